// The sky of the current track: one sky function (a zenith-to-horizon gradient,
// haze, a glow and disc toward the sun, value-noise clouds, a hazy ground
// below a sharp horizon) sampled for the five faces of the sky box and the
// polar environment map, so the faces join without seams and a face put on
// the wrong side shows at once. Also the lens-flare pictures and "lighting".
#include "tools/common/course.h"

#include "terrain/track_gen.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

static constexpr int32_t FACE_SIDE = 256, ENV_SIDE = 256, FLARE_SIDE = 128;

namespace {  // kept unnamed: another file defines a type of the same name

struct Rgb {
    float r, g, b;
};

}  // namespace

static Rgb rgb(CourseRgb c) { return {c.r, c.g, c.b}; }
static Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

static float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

static void unit_sun(float out[3])
{
    const float *sun = course_def()->sun;
    const float len = sqrtf(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (int c = 0; c < 3; c++)
        out[c] = sun[c] / len;
}

// Colour of the sky seen along the unit direction d.
static Rgb sky(const float d[3])
{
    const CourseDef *def = course_def();
    const Rgb zenith = rgb(def->zenith), horizon = rgb(def->horizon);
    const Rgb ground = rgb(def->ground), ground_haze = rgb(def->ground_haze);
    float sun[3];
    unit_sun(sun);
    const float e = d[1];
    if (e < 0) {
        // Below the horizon: a hazy ground, lighter toward the horizon, and a
        // clear step at the horizon itself.
        return mix(ground, ground_haze, expf(e * 14.0f));
    }
    Rgb c = mix(zenith, horizon, powf(1 - e, 4.0f));
    const float cosang = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
    const float toward = cosang > 0 ? cosang : 0;
    // Glow around the sun and a warm haze along the horizon beneath it.
    const float glow = 0.35f * powf(toward, 6.0f) + 0.55f * powf(toward, 60.0f);
    c = mix(c, rgb(def->sun_glow), clamp01(glow));
    c = mix(c, rgb(def->sun_haze), 0.35f * powf(1 - e, 12.0f) * (0.4f + 0.6f * toward));
    // Clouds on a plane above the ground, thinning toward the horizon.
    if (e > 0.01f) {
        const float px = d[0] / e * 400.0f, pz = d[2] / e * 400.0f;
        const float n = 0.5f * terrain_gen_noise(px, pz, 700.0f, def->seed + 300) +
                        0.3f * terrain_gen_noise(px, pz, 260.0f, def->seed + 301) +
                        0.2f * terrain_gen_noise(px, pz, 90.0f, def->seed + 302);
        const float cover = clamp01((n - def->cloud_cover) / 0.2f) * clamp01(e * 6.0f);
        const Rgb cloud = mix(Rgb{0.78f, 0.80f, 0.84f}, Rgb{1.0f, 0.98f, 0.94f}, 0.5f + 0.5f * toward);
        c = mix(c, cloud, 0.85f * cover);
    }
    if (cosang > 0.9996f)
        c = {1.0f, 0.99f, 0.92f};  // the sun's disc
    return c;
}

static void store(uint8_t *p, Rgb c)
{
    p[0] = uint8_t(clamp01(c.r) * 255 + 0.5f);
    p[1] = uint8_t(clamp01(c.g) * 255 + 0.5f);
    p[2] = uint8_t(clamp01(c.b) * 255 + 0.5f);
}

// The sky box faces as the drawing lays them: corners in drawing order get
// the texture corners (a, a), (a, b), (b, b), (b, a) with a = 1/128, b = 127/128,
// and texture row 0 is the picture's top row.
static const float k_faces[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // north, -z
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // east, +x
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // south, +z
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // west, -x
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},      // up, +y
};
static const char *const k_face_names[5] = {"sky-n.ppm", "sky-e.ppm", "sky-s.ppm", "sky-w.ppm", "sky-u.ppm"};

static void face_picture(int face, uint8_t *pixels)
{
    const float a = 1.0f / 128, b = 127.0f / 128;
    const float(*c)[3] = k_faces[face];
    for (int32_t y = 0; y < FACE_SIDE; y++)
        for (int32_t x = 0; x < FACE_SIDE; x++) {
            const float u = ((float(x) + 0.5f) / FACE_SIDE - a) / (b - a), v = ((float(y) + 0.5f) / FACE_SIDE - a) / (b - a);
            float d[3], len = 0;
            for (int k = 0; k < 3; k++) {
                d[k] = c[0][k] + (c[3][k] - c[0][k]) * u + (c[1][k] - c[0][k]) * v;
                len += d[k] * d[k];
            }
            len = sqrtf(len);
            for (float &k : d)
                k /= len;
            store(pixels + (size_t(y) * FACE_SIDE + size_t(x)) * 3, sky(d));
        }
}

// The polar map around +y: straight up in the middle, the horizon on the
// circle of radius 1/4, straight down at radius 1/2; x along the columns,
// z along the rows.
static void env_picture(uint8_t *pixels)
{
    for (int32_t y = 0; y < ENV_SIDE; y++)
        for (int32_t x = 0; x < ENV_SIDE; x++) {
            const float du = (float(x) + 0.5f) / ENV_SIDE - 0.5f, dv = (float(y) + 0.5f) / ENV_SIDE - 0.5f;
            const float r = hypotf(du, dv);
            const float angle = fminf(r, 0.5f) * 2.0f * float(M_PI);
            const float d[3] = {r > 0 ? sinf(angle) * du / r : 0, cosf(angle), r > 0 ? sinf(angle) * dv / r : 0};
            store(pixels + (size_t(y) * ENV_SIDE + size_t(x)) * 3, sky(d));
        }
}

// Lens-flare pictures, white with the brightness in alpha (drawn additively).
enum FlareShape { FLARE_GLOW, FLARE_RING, FLARE_HEX };
static void flare_picture(FlareShape shape, uint8_t *pixels)
{
    for (int32_t y = 0; y < FLARE_SIDE; y++)
        for (int32_t x = 0; x < FLARE_SIDE; x++) {
            const float u = (float(x) + 0.5f) / FLARE_SIDE * 2 - 1, v = (float(y) + 0.5f) / FLARE_SIDE * 2 - 1;
            const float r = hypotf(u, v);
            float a = 0;
            if (shape == FLARE_GLOW) {
                a = expf(-r * r * 9.0f) + 0.25f * expf(-r * r * 2.5f);
            } else if (shape == FLARE_RING) {
                const float k = (r - 0.75f) / 0.1f;
                a = 0.8f * expf(-k * k) + 0.08f * clamp01(1 - r);
            } else {
                // A hexagon: the largest of the three distances along its edge normals.
                float h = 0;
                for (int i = 0; i < 3; i++) {
                    const float t = float(i) * float(M_PI) / 3;
                    h = fmaxf(h, fabsf(u * cosf(t) + v * sinf(t)));
                }
                a = 0.5f * clamp01((0.8f - h) / 0.06f) * (0.6f + 0.4f * h);
            }
            a = clamp01(a) * (r < 1 ? 1 : 0);
            uint8_t *p = pixels + (size_t(y) * FLARE_SIDE + size_t(x)) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255 + 0.5f);
        }
}

int course_write_sky(const char *track, const char *root, const char *track_dir)
{
    // Cedar Creek's sky is the default every lighting file gets; a track
    // with a sky of its own keeps it in its folder and names it.
    const CourseDef *def = course_def();
    const char *sky_folder = def->own_sky ? track : root;
    std::vector<uint8_t> pixels(size_t(FACE_SIDE) * FACE_SIDE * 3);
    for (int f = 0; f < 5; f++) {
        face_picture(f, pixels.data());
        if (!terrain_gen_write_pnm(sky_folder, k_face_names[f], "P6", FACE_SIDE, FACE_SIDE, pixels.data(), pixels.size()))
            return 0;
    }
    pixels.resize(size_t(ENV_SIDE) * ENV_SIDE * 3);
    env_picture(pixels.data());
    if (!terrain_gen_write_pnm(sky_folder, "sky-env.ppm", "P6", ENV_SIDE, ENV_SIDE, pixels.data(), pixels.size()))
        return 0;
    pixels.resize(size_t(FLARE_SIDE) * FLARE_SIDE * 4);
    static const char *const names[3] = {"flare_glow.png", "flare_ring.png", "flare_hex.png"};
    char path[1024];
    for (int i = 0; i < 3; i++) {
        flare_picture(FlareShape(i), pixels.data());
        course_path(path, sizeof path, track, names[i]);
        if (!course_write_png(path, pixels.data(), FLARE_SIDE, FLARE_SIDE, 4))
            return 0;
    }
    // The fog takes the sky's colour just above the horizon, so the far
    // hills fade into it; the far plane holds the whole terrain. The sun's
    // flare: a glow at the sun, rings and hexagons along the line through
    // the middle of the view.
    float sun[3];
    unit_sun(sun);
    const float dir[3] = {sun[0], 0.02f, sun[2]}, len = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const float toward[3] = {-dir[0] / len, dir[1] / len, -dir[2] / len};  // away from the sun, the common view
    const Rgb haze = sky(toward);
    std::string text;
    char line[512];
    snprintf(line, sizeof line,
             "sun_vector [ %g %g %g ]\nsun_color [ %g %g %g ]\nambient [ %g %g %g ]\nglobal_ambient [ 0.25 0.25 0.28 ]\n"
             "fog [ %.3f %.3f %.3f ] %g\nnear_plane 0.25\nfar_plane 3200\n",
             double(def->sun[0]), double(def->sun[1]), double(def->sun[2]), double(def->sun_color[0]),
             double(def->sun_color[1]), double(def->sun_color[2]), double(def->ambient[0]), double(def->ambient[1]),
             double(def->ambient[2]), double(haze.r), double(haze.g), double(haze.b), double(def->fog_density));
    text += line;
    if (def->own_sky) {
        static const char *const keys[6] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
        for (int f = 0; f < 6; f++) {
            snprintf(line, sizeof line, "%s @%s/%s\n", keys[f], track_dir, f < 5 ? k_face_names[f] : "sky-env.ppm");
            text += line;
        }
    }
    static const struct { float along, r, g, b, scale; int picture; } elements[] = {
        {1.0f, 1.0f, 0.95f, 0.8f, 0.35f, 0}, {0.55f, 0.35f, 0.45f, 0.6f, 0.10f, 1}, {0.2f, 0.25f, 0.4f, 0.25f, 0.05f, 2},
        {-0.3f, 0.35f, 0.25f, 0.5f, 0.09f, 2},  {-0.8f, 0.25f, 0.35f, 0.45f, 0.18f, 1}, {-1.2f, 0.2f, 0.3f, 0.4f, 0.07f, 0},
    };
    for (const auto &e : elements) {
        snprintf(line, sizeof line, "flare_element [ 0 %g ] [ %g %g %g ] %g @%s/%s\n", double(e.along), double(e.r),
                 double(e.g), double(e.b), double(e.scale), track_dir, names[e.picture]);
        text += line;
    }
    snprintf(line, sizeof line, "flare_vector [ %g %g %g ]\n", double(def->sun[0]), double(def->sun[1]),
             double(def->sun[2]));
    text += line;
    return terrain_gen_write_text(track, "lighting", text.c_str());
}
