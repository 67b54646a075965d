// Bikes and riders: every rigid part drawn at the pose of its physics body,
// the figure skinned from the bones of its pose, then the reflective parts
// again in an additive pass. The pose is worked out on copies of the
// bodies' poses (the torso lean included), so nothing here moves a body.
#include "present/present.h"

#include "game/globals/game_globals.h"
#include "gfx/gfx.h"
#include "gfx/gl_local.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <ode/ode.h>

namespace {

const RenderModelOps GFX_MODEL_OPS = {
    .draw = model_draw,
    .draw_reflection = model_draw_reflection,
    .draw_skinned = model_draw_skinned,
    .draw_reflection_skinned = model_draw_reflection_skinned,
    .has_reflection = model_has_reflection,
};

void active_unit(GLenum unit)
{
    if (g_gl.glActiveTextureARB)
        g_gl.glActiveTextureARB(unit);
}

// Texture t on a unit above 0, 2D texturing there on with it or off without.
void bind_unit(GLenum unit, uint32_t t)
{
    active_unit(unit);
    if (t) {
        glBindTexture(GL_TEXTURE_2D, t);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void push_pose(const float pos[3], const float rot[9])
{
    const float m[16] = {rot[0], rot[3], rot[6], 0, rot[1], rot[4], rot[7], 0,
                         rot[2], rot[5], rot[8], 0, 0,      0,      0,      1};
    glPushMatrix();
    glTranslatef(pos[0], pos[1], pos[2]);
    glMultMatrixf(m);
}

// What one call draws with: the bodies' poses as floats and the figure.
struct BikeFrame {
    const Rider *r;
    const float *eye;
    PoseBody bodies[RIDER_BODY_COUNT];
    Model *figure;  // null when the figure is not drawn
    FigurePose pose;
    int hide_rear;
};

void rigid(const BikeFrame &f, Model *m, int body, int reflection)
{
    if (!m)
        return;
    const PoseBody &b = f.bodies[body];
    push_pose(b.pos, b.rot);
    (reflection ? g_render_model_ops->draw_reflection : g_render_model_ops->draw)(m, f.eye, b.pos, b.rot);
    glPopMatrix();
}

void skinned(const BikeFrame &f, Model *m, int reflection)
{
    if (!m)
        return;
    const PoseBody &b = f.bodies[RIDER_BODY_RIDER];
    (reflection ? g_render_model_ops->draw_reflection_skinned : g_render_model_ops->draw_skinned)(
        m, f.eye, b.pos, b.rot, &f.r->model.pose_points[0][0], f.pose.translations, f.pose.rotations, FIGURE_BONES);
}

void head(const BikeFrame &f, int reflection)
{
    push_pose(f.pose.head_pos, f.pose.head_rot);
    (reflection ? g_render_model_ops->draw_reflection : g_render_model_ops->draw)(f.r->head_model, f.eye,
                                                                                 f.pose.head_pos, f.pose.head_rot);
    glPopMatrix();
}

void lit_pass(const BikeFrame &f, int mode)
{
    const Rider *r = f.r;
    render_bind_part_textures(r->bike_texture, r->bike_normal_map, r->bike_specular_map);
    rigid(f, r->frame_model, RIDER_BODY_FRAME, 0);
    rigid(f, r->fork_upper_model, RIDER_BODY_FORK_UPPER, 0);
    rigid(f, r->fork_lower_model, RIDER_BODY_FORK_LOWER, 0);
    if (!f.hide_rear)
        rigid(f, r->swingarm_model, RIDER_BODY_SWINGARM, 0);
    render_bind_part_textures(r->wheel_texture, r->wheel_normal_map, r->wheel_specular_map);
    rigid(f, r->front_wheel_model, RIDER_BODY_FRONT_WHEEL, 0);
    if (!f.hide_rear)
        rigid(f, r->rear_wheel_model, RIDER_BODY_REAR_WHEEL, 0);
    if (f.figure) {
        render_bind_part_textures(r->body_texture, r->body_normal_map, r->body_specular_map);
        skinned(f, f.figure, 0);
    }
    if (mode == 0 && r->head_model) {
        render_bind_part_textures(r->head_texture, r->head_normal_map, r->head_specular_map);
        head(f, 0);
    }
    render_bind_part_textures(r->number_plate_texture, 0, 0);
    rigid(f, r->front_plate_model, RIDER_BODY_FORK_UPPER, 0);
    rigid(f, r->side_plates_model, RIDER_BODY_FRAME, 0);
    if (mode == 0 && f.figure)
        skinned(f, r->rider_plate_model, 0);
}

// One batch of the reflection pass: the unit-1 texture bound once, before
// the first part that has a reflection.
struct Batch {
    const BikeFrame *f;
    uint32_t unit1;
    int bound;
};

int reflects(Batch *b, Model *m)
{
    if (!m || !g_render_model_ops->has_reflection(m))
        return 0;
    if (!b->bound)
        render_bind_texture_unit1(b->unit1);
    b->bound = 1;
    return 1;
}

void reflection_pass(const BikeFrame &f, int mode)
{
    const Rider *r = f.r;
    Batch bike = {&f, r->bike_normal_map, 0};
    if (reflects(&bike, r->frame_model))
        rigid(f, r->frame_model, RIDER_BODY_FRAME, 1);
    if (reflects(&bike, r->fork_upper_model))
        rigid(f, r->fork_upper_model, RIDER_BODY_FORK_UPPER, 1);
    if (!f.hide_rear && reflects(&bike, r->fork_lower_model))
        rigid(f, r->fork_lower_model, RIDER_BODY_FORK_LOWER, 1);
    if (!f.hide_rear && reflects(&bike, r->swingarm_model))
        rigid(f, r->swingarm_model, RIDER_BODY_SWINGARM, 1);
    Batch wheels = {&f, r->wheel_normal_map, 0};
    if (!f.hide_rear && reflects(&wheels, r->front_wheel_model))
        rigid(f, r->front_wheel_model, RIDER_BODY_FRONT_WHEEL, 1);
    if (!f.hide_rear && reflects(&wheels, r->rear_wheel_model))
        rigid(f, r->rear_wheel_model, RIDER_BODY_REAR_WHEEL, 1);
    Batch figure = {&f, r->body_normal_map, 0};
    if (f.figure && reflects(&figure, f.figure))
        skinned(f, f.figure, 1);
    Batch helmet = {&f, r->head_normal_map, 0};
    if (mode == 0 && reflects(&helmet, r->head_model))
        head(f, 1);
    Batch plates = {&f, 0, 0};
    if (reflects(&plates, r->front_plate_model))
        rigid(f, r->front_plate_model, RIDER_BODY_FORK_UPPER, 1);
    if (reflects(&plates, r->side_plates_model))
        rigid(f, r->side_plates_model, RIDER_BODY_FRAME, 1);
    if (mode == 0 && f.figure && reflects(&plates, r->rider_plate_model))
        skinned(f, r->rider_plate_model, 1);
}



void draw_robot_line(const Rider *r)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    const LineSample *s = static_cast<const LineSample *>(r->followed_line.data);
    for (int32_t i = 0; s && i < r->followed_line.count; i++) {
        static const float WHITE[3] = {1, 1, 1}, GREY[3] = {0.5f, 0.5f, 0.5f}, BLUE[3] = {0.5f, 0.5f, 1.0f};
        const float p[3] = {s[i].x, s[i].y, s[i].z};
        if (i == r->follow_index)
            render_draw_marker(p, WHITE, 0.25f);
        else
            render_draw_marker(p, s[i].speed >= 0 ? GREY : BLUE, 0.125f);
    }
    glEnd();
}

}  // namespace

const RenderModelOps *g_render_model_ops = &GFX_MODEL_OPS;

void render_push_body_matrix(dxBody *body, float pos[3], float rot[9])
{
    PoseBody b;
    pose_read_body(body, &b);
    for (int i = 0; i < 3; i++)
        pos[i] = b.pos[i];
    for (int i = 0; i < 9; i++)
        rot[i] = b.rot[i];
    push_pose(pos, rot);
}

void render_bind_part_textures(uint32_t colour, uint32_t normal, uint32_t specular)
{
    if (!g_use_shaders) {
        glBindTexture(GL_TEXTURE_2D, colour);
        return;
    }
    const int spec = normal && specular;
    bind_unit(GL_TEXTURE2_ARB, spec ? specular : 0);
    bind_unit(GL_TEXTURE1_ARB, normal);
    active_unit(GL_TEXTURE0_ARB);
    shader_use(spec ? 5 : normal ? 3 : 1);
    glBindTexture(GL_TEXTURE_2D, colour);
}

void render_bind_texture_unit1(uint32_t texture)
{
    if (!g_use_shaders)
        return;
    bind_unit(GL_TEXTURE1_ARB, texture);
    active_unit(GL_TEXTURE0_ARB);
    shader_use(texture ? 4 : 2);
}

void render_draw_marker(const float p[3], const float colour[3], float h)
{
    static const float FIRST[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, SECOND[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    glColor3f(0, 0, 0);
    for (const auto &c : FIRST)
        glVertex3f(p[0] + 1.5f * c[0], p[1], p[2] + 1.5f * c[1]);
    for (const auto &c : SECOND)
        glVertex3f(p[0] + 1.5f * c[0], p[1], p[2] + 1.5f * c[1]);
    glColor3f(colour[0], colour[1], colour[2]);
    for (const auto &c : FIRST)
        glVertex3f(p[0] + c[0], p[1] + h, p[2] + c[1]);
    for (const auto &c : SECOND)
        glVertex3f(p[0] + c[0], p[1] - h, p[2] + c[1]);
}

void render_draw_bike(const Rider *r, int32_t mode, const float eye[3])
{
    const float alpha = g_draw_alpha;
    BikeFrame f{};
    f.r = r;
    f.eye = eye;
    f.hide_rear = mode != 0 && r->crash_timer == 0;
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        pose_read_body(r->bodies[i], &f.bodies[i]);
    // The torso lean and every bone on copies of the poses.
    FigureInput in;
    render_figure_input(r, &in);
    f.bodies[RIDER_BODY_RIDER] = in.rider;
    if (mode != 1 && r->body_model) {
        f.figure = mode == 2 && r->body_fp_model ? r->body_fp_model : r->body_model;
        render_pose_figure(&r->model, &in, &f.pose);
    } else if (mode == 0) {
        render_pose_head(&r->model, &in, f.pose.head_pos, f.pose.head_rot);
    }

    glEnable(GL_LIGHTING);
    const float material[4] = {1, 1, 1, alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT, material);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    lit_pass(f, mode);

    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ONE);
    if (g_use_shaders) {
        active_unit(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        active_unit(GL_TEXTURE0_ARB);
    }
    glBindTexture(GL_TEXTURE_2D, g_sky_textures[SKY_SLOTS - 1]);
    reflection_pass(f, mode);
    if (g_use_shaders) {
        active_unit(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        active_unit(GL_TEXTURE0_ARB);
        shader_use(0);
    }
    if (g_debug_level == 2)
        draw_robot_line(r);
}
