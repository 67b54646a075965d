// Bikes and riders: every rigid part drawn at the pose of its physics body,
// the figure skinned from the bones of its pose, then the reflective parts
// again in an additive pass; the bikes of a frame drawn together, part
// group by part group. The pose is worked out on copies of the
// bodies' poses (the torso lean included), so nothing here moves a body.
#include "present/bike.h"
#include "present/scene.h"

#include "gfx/gl_local.h"
#include "gfx/model.h"
#include "gfx/shader.h"
#include "riders/riders.h"
#include "state/graphics.h"
#include "state/program.h"
#include "terrain/track_lighting.h"

#include <ode/ode.h>

#include <algorithm>
#include <cstring>

static const RenderModelOps GFX_MODEL_OPS = {
    .draw = model_draw,
    .draw_reflection = model_draw_reflection,
    .draw_skinned = model_draw_skinned,
    .draw_reflection_skinned = model_draw_reflection_skinned,
    .has_reflection = model_has_reflection,
};

static void active_unit(GLenum unit)
{
    if (g_gl.glActiveTextureARB)
        g_gl.glActiveTextureARB(unit);
}

// Texture t on a unit above 0, 2D texturing there on with it or off without.
static void bind_unit(GLenum unit, uint32_t t)
{
    active_unit(unit);
    if (t) {
        glBindTexture(GL_TEXTURE_2D, t);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

static void push_pose(const float pos[3], const float rot[9])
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

static void rigid(const BikeFrame &f, Model *m, int body, int reflection)
{
    if (!m)
        return;
    const PoseBody &b = f.bodies[body];
    push_pose(b.pos, b.rot);
    (reflection ? g_render_model_ops->draw_reflection : g_render_model_ops->draw)(m, f.eye, b.pos, b.rot);
    glPopMatrix();
}

static void skinned(const BikeFrame &f, Model *m, int reflection)
{
    if (!m)
        return;
    const PoseBody &b = f.bodies[RIDER_BODY_RIDER];
    (reflection ? g_render_model_ops->draw_reflection_skinned : g_render_model_ops->draw_skinned)(
        m, f.eye, b.pos, b.rot, &f.r->model.pose_points[0][0], f.pose.translations, f.pose.rotations, FIGURE_BONES);
}

static void head(const BikeFrame &f, int reflection)
{
    push_pose(f.pose.head_pos, f.pose.head_rot);
    (reflection ? g_render_model_ops->draw_reflection : g_render_model_ops->draw)(f.r->head_model, f.eye,
                                                                                 f.pose.head_pos, f.pose.head_rot);
    glPopMatrix();
}

// One batch of the reflection pass: the unit-1 texture bound once, before
// the first part that has a reflection.
struct Batch {
    uint32_t unit1;
    int bound;
};

// The parts are drawn in groups of one set of textures each, every bike's
// share of a group before the next group and the bikes of a group in order
// of their textures: a software renderer pays for each texture and program
// switch about as much as for a small part, and the field's bikes share
// wheels, gear and often paint. Depth decides what shows, so the order
// between bikes changes no opaque pixel, and each reflection is added on
// its own part's depth after every lit part.
struct Group {
    // The rider's colour, normal and specular maps the group's lit parts
    // are bound with (units 0, 1, 2; null for none); the normal map goes
    // on unit 1 for its reflection.
    uint32_t Rider::*maps[3];
    // 1 when the bike has something of the group to draw in its mode.
    int (*present)(const BikeFrame &f, int mode);
    // The lit parts, or (reflection 1) the reflective ones, each part
    // asked first whether it has a reflection: `reflects` binds unit 1.
    void (*draw)(const BikeFrame &f, int mode, int reflection, Batch *b);
};

// The rider's map i of the group (0 colour, 1 normal, 2 specular), 0 for none.
static uint32_t group_map(const Group &g, int i, const Rider *r) { return g.maps[i] ? r->*g.maps[i] : 0; }

static void group_textures(const Group &g, const Rider *r, uint32_t out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = group_map(g, i, r);
}

static int reflects(Batch *b, Model *m)
{
    if (!m || !g_render_model_ops->has_reflection(m))
        return 0;
    if (!b->bound)
        render_bind_texture_unit1(b->unit1);
    b->bound = 1;
    return 1;
}

// A rigid part in the lit pass, or in the reflection pass when it has one.
static void part(const BikeFrame &f, Model *m, int body, int reflection, Batch *b)
{
    if (!reflection || reflects(b, m))
        rigid(f, m, body, reflection);
}

static void part_skinned(const BikeFrame &f, Model *m, int reflection, Batch *b)
{
    if (!reflection || reflects(b, m))
        skinned(f, m, reflection);
}

static int always(const BikeFrame &, int) { return 1; }
static void bike_draw(const BikeFrame &f, int, int reflection, Batch *b)
{
    const Rider *r = f.r;
    part(f, r->frame_model, RIDER_BODY_FRAME, reflection, b);
    part(f, r->fork_upper_model, RIDER_BODY_FORK_UPPER, reflection, b);
    // The reflection pass leaves out the lower fork with the rear.
    if (!reflection || !f.hide_rear)
        part(f, r->fork_lower_model, RIDER_BODY_FORK_LOWER, reflection, b);
    if (!f.hide_rear)
        part(f, r->swingarm_model, RIDER_BODY_SWINGARM, reflection, b);
}

static void wheels_draw(const BikeFrame &f, int, int reflection, Batch *b)
{
    const Rider *r = f.r;
    if (!reflection || !f.hide_rear)
        part(f, r->front_wheel_model, RIDER_BODY_FRONT_WHEEL, reflection, b);
    if (!f.hide_rear)
        part(f, r->rear_wheel_model, RIDER_BODY_REAR_WHEEL, reflection, b);
}

static int figure_present(const BikeFrame &f, int) { return f.figure != nullptr; }
static void figure_draw(const BikeFrame &f, int, int reflection, Batch *b) { part_skinned(f, f.figure, reflection, b); }

static int head_present(const BikeFrame &f, int mode) { return mode == 0 && f.r->head_model; }
static void head_draw(const BikeFrame &f, int, int reflection, Batch *b)
{
    if (!reflection || reflects(b, f.r->head_model))
        head(f, reflection);
}

static void plates_draw(const BikeFrame &f, int, int reflection, Batch *b)
{
    const Rider *r = f.r;
    part(f, r->front_plate_model, RIDER_BODY_FORK_UPPER, reflection, b);
    part(f, r->side_plates_model, RIDER_BODY_FRAME, reflection, b);
}
static int rider_plate_present(const BikeFrame &f, int mode) { return mode == 0 && f.figure; }
static void rider_plate_draw(const BikeFrame &f, int, int reflection, Batch *b)
{
    part_skinned(f, f.r->rider_plate_model, reflection, b);
}

// The rigid groups first, then the skinned: a program switch each way.
static const Group GROUPS[] = {
    {{&Rider::bike_texture, &Rider::bike_normal_map, &Rider::bike_specular_map}, always, bike_draw},
    {{&Rider::wheel_texture, &Rider::wheel_normal_map, &Rider::wheel_specular_map}, always, wheels_draw},
    {{&Rider::head_texture, &Rider::head_normal_map, &Rider::head_specular_map}, head_present, head_draw},
    {{&Rider::number_plate_texture, nullptr, nullptr}, always, plates_draw},
    {{&Rider::body_texture, &Rider::body_normal_map, &Rider::body_specular_map}, figure_present, figure_draw},
    {{&Rider::number_plate_texture, nullptr, nullptr}, rider_plate_present, rider_plate_draw},
};

namespace {  // kept unnamed: another file defines a type of the same name

// The bikes of one call, posed, and the order a group takes them in.
struct Field {
    BikeFrame frames[MAX_RIDERS];
    int32_t modes[MAX_RIDERS];
    int32_t order[MAX_RIDERS];
    int32_t count;
};

}  // namespace

static Field g_field;  // drawing happens on the one thread that has the context

// The field's bikes in order of the group's textures (slot order among
// equals), so that equal textures are bound once.
static void order_by_textures(Field *f, const Group &g, int reflection)
{
    auto key = [&](int32_t i, uint32_t out[3]) {
        if (reflection)
            out[0] = group_map(g, 1, f->frames[i].r), out[1] = out[2] = 0;
        else
            group_textures(g, f->frames[i].r, out);
    };
    for (int32_t i = 0; i < f->count; i++)
        f->order[i] = i;
    std::stable_sort(f->order, f->order + f->count, [&](int32_t a, int32_t b) {
        uint32_t ka[3], kb[3];
        key(a, ka);
        key(b, kb);
        return std::lexicographical_compare(ka, ka + 3, kb, kb + 3);
    });
}

static void lit_pass(Field *f)
{
    for (const Group &g : GROUPS) {
        order_by_textures(f, g, 0);
        uint32_t bound[3] = {0, 0, 0};
        int any = 0;
        for (int32_t k = 0; k < f->count; k++) {
            const int32_t i = f->order[k];
            const BikeFrame &bf = f->frames[i];
            if (!g.present(bf, f->modes[i]))
                continue;
            uint32_t t[3];
            group_textures(g, bf.r, t);
            if (!any || t[0] != bound[0] || t[1] != bound[1] || t[2] != bound[2])
                render_bind_part_textures(t[0], t[1], t[2]);
            any = 1;
            memcpy(bound, t, sizeof bound);
            g.draw(bf, f->modes[i], 0, nullptr);
        }
    }
}

static void reflection_pass(Field *f)
{
    for (const Group &g : GROUPS) {
        order_by_textures(f, g, 1);
        Batch batch = {0, 0};
        for (int32_t k = 0; k < f->count; k++) {
            const int32_t i = f->order[k];
            const BikeFrame &bf = f->frames[i];
            if (!g.present(bf, f->modes[i]))
                continue;
            const uint32_t map = group_map(g, 1, bf.r);
            if (batch.bound && map != batch.unit1)
                batch.bound = 0;
            batch.unit1 = map;
            g.draw(bf, f->modes[i], 1, &batch);
        }
    }
}

static void draw_robot_line(const Rider *r)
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

void render_draw_bikes(const BikeDraw *bikes, int32_t count, const float eye[3])
{
    Field *field = &g_field;
    field->count = 0;
    for (int32_t k = 0; k < count && field->count < MAX_RIDERS; k++) {
        const Rider *r = bikes[k].rider;
        const int32_t mode = bikes[k].mode;
        if (!r)
            continue;
        BikeFrame &f = field->frames[field->count];
        field->modes[field->count++] = mode;
        f = BikeFrame{};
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
    }
    if (!field->count)
        return;

    glEnable(GL_LIGHTING);
    const float material[4] = {1, 1, 1, g_draw_alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT, material);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    lit_pass(field);

    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ONE);
    if (g_use_shaders) {
        active_unit(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        active_unit(GL_TEXTURE0_ARB);
    }
    glBindTexture(GL_TEXTURE_2D, g_sky_textures[SKY_SLOTS - 1]);
    reflection_pass(field);
    if (g_use_shaders) {
        active_unit(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        active_unit(GL_TEXTURE0_ARB);
        shader_use(0);
    }
    if (g_debug_level == 2)
        for (int32_t k = 0; k < field->count; k++)
            draw_robot_line(field->frames[k].r);
}

void render_draw_bike(const Rider *r, int32_t mode, const float eye[3])
{
    const BikeDraw one = {r, mode};
    render_draw_bikes(&one, 1, eye);
}
