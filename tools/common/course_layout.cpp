// The centre line of the current track and the ground it shapes: a closed
// spline through its fixed points, resampled evenly along its length, with
// its jumps, rollers and whoops along the bed, berms on the outside of the
// turns, the start pad, and the hills of the rim around it all.
#include "tools/common/course.h"

#include "terrain/track_gen.h"

#include <cmath>
#include <cstring>

static constexpr int MAX_POINTS = 64;
static constexpr int SPLINE_STEPS = 256;  // parameter steps per spline segment before resampling

static float hills(float x, float z)
{
    const CourseDef *d = course_def();
    const float *h = d->hills;
    const TerrainGenHills k = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10],
                               d->seed, d->mounds, d->mound_count};
    return terrain_gen_hills(&k, x - COURSE_ORIGIN, z - COURSE_ORIGIN);
}

struct Built {
    CourseLoop loop;
    float point_s[MAX_POINTS];
    float pad_height;
    int ready;
};
static Built g_built;

static float wrap_s(const CourseLoop *l, float s)
{
    s = fmodf(s, l->length);
    return s < 0 ? s + l->length : s;
}

static float profile_height(const Built *b, float s)
{
    const CourseLoop *l = &b->loop;
    float total = 0;
    const CourseDef *d = course_def();
    for (int k = 0; k < d->profile_count; k++) {
        const CourseProfile &p = d->profiles[k];
        const float o = wrap_s(l, s - b->point_s[p.point] - p.offset);
        if (p.count == 0) {
            if (o < p.length) {
                const float w = sinf(float(M_PI) * o / p.period);
                total += p.height * w * w;
            }
            continue;
        }
        if (o >= p.at[p.count - 1])
            continue;
        for (int i = 0; i + 1 < p.count; i++)
            if (o >= p.at[i] && o < p.at[i + 1])
                total += p.h[i] + (p.h[i + 1] - p.h[i]) * terrain_gen_smoothstep(p.at[i], p.at[i + 1], o);
    }
    return total;
}

// The start frame: origin at the slots' row on the centre line, f forward, l to the left.
struct StartFrame {
    float ox, oz, fx, fz, lx, lz;
};
static StartFrame start_frame(const CourseLoop *l)
{
    StartFrame f;
    course_point(l, l->start_s, &f.ox, &f.oz, &f.fx, &f.fz);
    f.lx = f.fz;  // left of travel: with x right and z towards the viewer, (dz, -dx)
    f.lz = -f.fx;
    return f;
}

// The pad's half width a ft after the slots' row: wide enough for the 40
// slots, then a funnel down to the track.
static constexpr float PAD_BACK = 20.0f, PAD_FULL = 25.0f, PAD_END = 160.0f, PAD_BLEND = 14.0f;
static float pad_half_width(float a)
{
    const float full = 0.5f * COURSE_SLOT_SPACING * COURSE_START_SLOTS + 4.0f;
    if (a <= PAD_FULL)
        return full;
    return full + (COURSE_HALF_WIDTH + 1.0f - full) * (a - PAD_FULL) / (PAD_END - PAD_FULL);
}
// Distance outside the pad (0 inside).
static float pad_outside(const CourseLoop *l, float x, float z)
{
    const StartFrame f = start_frame(l);
    const float a = (x - f.ox) * f.fx + (z - f.oz) * f.fz, b = (x - f.ox) * f.lx + (z - f.oz) * f.lz;
    const float along = a < -PAD_BACK ? -PAD_BACK - a : (a > PAD_END ? a - PAD_END : 0);
    const float w = pad_half_width(a < -PAD_BACK ? -PAD_BACK : (a > PAD_END ? PAD_END : a));
    const float across = fabsf(b) > w ? fabsf(b) - w : 0;
    return hypotf(along, across);
}

static void build(Built *b)
{
    CourseLoop *l = &b->loop;
    const CourseDef *d = course_def();
    const int point_count = d->point_count < MAX_POINTS ? d->point_count : MAX_POINTS;
    // Dense Catmull-Rom samples, with the arc length of each control point.
    const int DENSE = point_count * SPLINE_STEPS;
    static float px[MAX_POINTS * SPLINE_STEPS + 1], pz[MAX_POINTS * SPLINE_STEPS + 1], arc[MAX_POINTS * SPLINE_STEPS + 1];
    float pts[MAX_POINTS][2];
    for (int k = 0; k < point_count; k++)
        pts[k][0] = d->points[k][0] + COURSE_ORIGIN, pts[k][1] = d->points[k][1] + COURSE_ORIGIN;
    for (int k = 0; k < point_count; k++) {
        const float *p0 = pts[(k + point_count - 1) % point_count], *p1 = pts[k];
        const float *p2 = pts[(k + 1) % point_count], *p3 = pts[(k + 2) % point_count];
        for (int j = 0; j < SPLINE_STEPS; j++) {
            const float t = float(j) / SPLINE_STEPS, t2 = t * t, t3 = t2 * t;
            auto cr = [&](int c) {
                return 0.5f * (2 * p1[c] + (p2[c] - p0[c]) * t + (2 * p0[c] - 5 * p1[c] + 4 * p2[c] - p3[c]) * t2 +
                               (3 * p1[c] - p0[c] - 3 * p2[c] + p3[c]) * t3);
            };
            px[k * SPLINE_STEPS + j] = cr(0);
            pz[k * SPLINE_STEPS + j] = cr(1);
        }
    }
    px[DENSE] = px[0];
    pz[DENSE] = pz[0];
    arc[0] = 0;
    for (int i = 0; i < DENSE; i++)
        arc[i + 1] = arc[i] + hypotf(px[i + 1] - px[i], pz[i + 1] - pz[i]);
    l->length = arc[DENSE];
    l->step = l->length / COURSE_SAMPLES;
    for (int k = 0; k < point_count; k++)
        b->point_s[k] = arc[k * SPLINE_STEPS];
    // Even samples along the length.
    int j = 0;
    for (int i = 0; i < COURSE_SAMPLES; i++) {
        const float s = float(i) * l->step;
        while (j + 1 < DENSE && arc[j + 1] < s)
            j++;
        const float u = (s - arc[j]) / (arc[j + 1] - arc[j]);
        l->x[i] = px[j] + (px[j + 1] - px[j]) * u;
        l->z[i] = pz[j] + (pz[j + 1] - pz[j]) * u;
    }
    for (int i = 0; i < COURSE_SAMPLES; i++) {
        const int a = (i + COURSE_SAMPLES - 1) % COURSE_SAMPLES, c = (i + 1) % COURSE_SAMPLES;
        const float ddx = l->x[c] - l->x[a], ddz = l->z[c] - l->z[a], len = hypotf(ddx, ddz);
        l->dx[i] = ddx / len;
        l->dz[i] = ddz / len;
    }
    // Curvature from the turn of the heading over a few samples, smoothed;
    // + when the loop turns to the rider's left.
    static float raw[COURSE_SAMPLES];
    for (int i = 0; i < COURSE_SAMPLES; i++) {
        const int a = (i + COURSE_SAMPLES - 6) % COURSE_SAMPLES, c = (i + 6) % COURSE_SAMPLES;
        const float cross = l->dx[a] * l->dz[c] - l->dz[a] * l->dx[c];
        raw[i] = -asinf(cross < -1 ? -1 : (cross > 1 ? 1 : cross)) / (12 * l->step);
    }
    for (int i = 0; i < COURSE_SAMPLES; i++) {
        float sum = 0;
        for (int k = -24; k <= 24; k++)
            sum += raw[(i + k + COURSE_SAMPLES) % COURSE_SAMPLES];
        l->curvature[i] = sum / 49.0f;
    }
    l->start_s = 0;
    // The bed follows the hills, averaged along the loop so it rolls
    // gently; the start straight is held level with the pad.
    static float base[COURSE_SAMPLES];
    for (int i = 0; i < COURSE_SAMPLES; i++)
        base[i] = hills(l->x[i], l->z[i]);
    const int window = int(90.0f / l->step);
    for (int i = 0; i < COURSE_SAMPLES; i++) {
        float sum = 0;
        for (int k = -window; k <= window; k++)
            sum += base[(i + k + COURSE_SAMPLES) % COURSE_SAMPLES];
        l->bed[i] = sum / float(2 * window + 1) - 1.5f;
    }
    b->pad_height = l->bed[0];
    for (int i = 0; i < COURSE_SAMPLES; i++) {
        float s = float(i) * l->step;
        if (s > l->length / 2)
            s -= l->length;  // -length/2 .. length/2 around the start
        const float flat = terrain_gen_smoothstep(-140, -60, s) * (1 - terrain_gen_smoothstep(PAD_END + 40, PAD_END + 140, s));
        l->bed[i] = l->bed[i] + (b->pad_height - l->bed[i]) * flat + profile_height(b, float(i) * l->step);
    }
    b->ready = 1;
}

static const Built *built()
{
    if (!g_built.ready)
        build(&g_built);
    return &g_built;
}

const CourseLoop *course_loop() { return &built()->loop; }

void course_forget_loop() { g_built.ready = 0; }

void course_point(const CourseLoop *l, float s, float *x, float *z, float *dx, float *dz)
{
    s = wrap_s(l, s);
    const float f = s / l->step;
    const int i = int(f) % COURSE_SAMPLES, j = (i + 1) % COURSE_SAMPLES;
    const float u = f - floorf(f);
    *x = l->x[i] + (l->x[j] - l->x[i]) * u;
    *z = l->z[i] + (l->z[j] - l->z[i]) * u;
    const float ddx = l->dx[i] + (l->dx[j] - l->dx[i]) * u, ddz = l->dz[i] + (l->dz[j] - l->dz[i]) * u;
    const float len = hypotf(ddx, ddz);
    *dx = ddx / len;
    *dz = ddz / len;
}

CourseNear course_nearest(const CourseLoop *l, float x, float z)
{
    // Coarse pass over every 16th sample, then the segments around the best.
    int best = 0;
    float best_d2 = 1e30f;
    for (int i = 0; i < COURSE_SAMPLES; i += 16) {
        const float ddx = x - l->x[i], ddz = z - l->z[i];
        if (ddx * ddx + ddz * ddz < best_d2)
            best_d2 = ddx * ddx + ddz * ddz, best = i;
    }
    CourseNear n = {0, 0, 1e30f, 0};
    for (int k = -24; k <= 24; k++) {
        const int i = (best + k + COURSE_SAMPLES) % COURSE_SAMPLES, j = (i + 1) % COURSE_SAMPLES;
        const float sx = l->x[j] - l->x[i], sz = l->z[j] - l->z[i];
        const float len2 = sx * sx + sz * sz;
        float u = ((x - l->x[i]) * sx + (z - l->z[i]) * sz) / len2;
        u = u < 0 ? 0 : (u > 1 ? 1 : u);
        const float qx = l->x[i] + u * sx, qz = l->z[i] + u * sz;
        const float d = hypotf(x - qx, z - qz);
        if (d < n.d) {
            n.i = i;
            n.d = d;
            n.s = (float(i) + u) * l->step;
            // Left of travel is (dz, -dx) for a heading (dx, dz).
            n.lateral = (x - qx) * l->dz[i] - (z - qz) * l->dx[i];
        }
    }
    return n;
}

void course_slot(const CourseLoop *l, int32_t slot, float *x, float *z, float *angle)
{
    const StartFrame f = start_frame(l);
    const float b = (float(slot) - 0.5f * float(COURSE_START_SLOTS - 1)) * COURSE_SLOT_SPACING;
    *x = f.ox + f.lx * b;
    *z = f.oz + f.lz * b;
    // A bike with heading a faces (-sin a, -cos a).
    *angle = atan2f(-f.fx, -f.fz);
}

float course_pad_distance(const CourseLoop *l, float x, float z) { return pad_outside(l, x, z); }

int32_t course_feature_arcs(float *arcs, int32_t max)
{
    const Built *b = built();
    const CourseDef *d = course_def();
    int32_t n = 0;
    for (int k = 0; k < d->profile_count; k++)
        if (n < max)
            arcs[n++] = b->point_s[d->profiles[k].point] + d->profiles[k].offset;
    return n;
}

float course_point_arc(int32_t k)
{
    const int32_t count = course_def()->point_count;
    return built()->point_s[((k % count) + count) % count];
}

float course_rim_height(float x, float z)
{
    // A rounded square measure from the middle (1 at the middle of an
    // edge), bent by slow noise so the crest meanders: flat over the
    // layout square, rising to a crest some 150 ft in from the edge, then
    // falling a little to the edge itself, so the crest hides the edge.
    const CourseDef *d = course_def();
    const float c = 0.5f * COURSE_SIDE;
    const float u = fabsf(x - c) / c, v = fabsf(z - c) / c;
    const float q = sqrtf(sqrtf(u * u * u * u + v * v * v * v)) +
                    0.05f * (terrain_gen_noise(x, z, 300.0f, d->seed + 50) - 0.5f);
    const float crest = d->rim_height * (0.75f + 0.5f * terrain_gen_noise(x, z, 420.0f, d->seed + 51));
    const float rise = terrain_gen_smoothstep(0.55f, 0.86f, q);
    const float fall = terrain_gen_smoothstep(0.88f, 1.25f, q);
    return crest * (rise - 0.4f * fall);
}

float course_ground_height(const CourseLoop *l, float x, float z)
{
    const Built *b = built();
    const CourseNear n = course_nearest(l, x, z);
    const float bed = l->bed[n.i] + (l->bed[(n.i + 1) % COURSE_SAMPLES] - l->bed[n.i]) * (n.s / l->step - float(n.i));
    // Berms: the outside of a turn rises with its curvature.
    const float k = l->curvature[n.i];
    const float berm = course_def()->berm * terrain_gen_smoothstep(0.006f, 0.022f, fabsf(k));
    const float outside = k > 0 ? -n.lateral : n.lateral;
    const float track = bed + berm * terrain_gen_smoothstep(-COURSE_HALF_WIDTH, COURSE_HALF_WIDTH + COURSE_SHOULDER, outside);
    const float ground = hills(x, z) + course_rim_height(x, z);
    const float w = 1.0f - terrain_gen_smoothstep(COURSE_HALF_WIDTH, COURSE_HALF_WIDTH + COURSE_SHOULDER, n.d);
    float h = ground + (track - ground) * w;
    const float pad = 1.0f - terrain_gen_smoothstep(0, PAD_BLEND, pad_outside(l, x, z));
    h += (b->pad_height - h) * pad;
    const float top = course_def()->max_height;
    return h < 0 ? 0 : (h > top ? top : h);
}

CourseGround course_ground_at(const CourseLoop *l, float x, float z)
{
    const Built *b = built();
    if (pad_outside(l, x, z) <= 2.0f)
        return COURSE_DIRT;
    const CourseNear n = course_nearest(l, x, z);
    if (n.d > COURSE_DIRT_HALF_WIDTH)
        return COURSE_GRASS;
    auto within = [&](const CourseStretch &st) {
        return n.s >= b->point_s[st.from] + st.from_offset && n.s < b->point_s[st.to] + st.to_offset &&
               fabsf(n.lateral) < st.half_width;
    };
    const CourseDef *d = course_def();
    if (within(d->mud))
        return COURSE_MUD;
    if (within(d->loam))
        return COURSE_LOAM;
    return COURSE_DIRT;
}

int32_t course_gate_arcs(const CourseLoop *l, float *arcs, int32_t max)
{
    // The first gate where the funnel has closed, then one every ~80 ft;
    // the finish line just before the pad.
    const float first = l->start_s + PAD_END + 10.0f, finish = l->length - 45.0f;
    const int32_t count = int32_t((finish - first) / 80.0f) + 1;
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < max; i++)
        arcs[n++] = first + (finish - first) * float(i) / float(count - 1);
    return n;
}
