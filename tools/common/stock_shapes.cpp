// The stock shapes, designed for the rest pose that every bike row shares
// (frame at (0, 1.98, 3.6), steering head (0, 2.9, 2.16), fork lower
// (0, 1.77, 1.59), swingarm (0, 1.34, 4.99), wheels at (0, 1.09, 1.11) and
// (0, 1.04, 6), rider (0, 4.5, 4.12)). Points are in each body's own frame.
//
// Frame: tank, seat and rear fender along the top, the engine low in the
// middle, radiators and side panels to either side, the foot pegs. The
// engine's underside is 1.25 ft above the ground at rest, so the frame
// clears the ground under sag and only touches on a big landing.
// Fork upper: handlebar, grips, top clamp with the number plate, tubes.
// Fork lower: two legs down to the axle lugs, the front fender.
// Swingarm: two arms from the pivot to the axle.
// Wheels: eight tyre-sized spheres round the rim circle (used when the wheel
// strikes another rider).
// Rider: helmet, chest, shoulders, pelvis and knees. Nothing of the rider
// reaches the ground riding upright or leaning 45 degrees (the knees stay
// 1.7 ft up), since the rider's touch counts as a mishap.
#include "tools/common/stock_shapes.h"

#include "files/files.h"
#include "riders/shapes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

// Surfaces: bodywork and rider are firm but give a little; tyres are grippy
// and stiffer.
static constexpr float BODY_MU = 0.6f, BODY_K = 10000, BODY_C = 1000;
static constexpr float RIDER_MU = 0.6f, RIDER_K = 8000, RIDER_C = 800;
static constexpr float TYRE_MU = 0.9f, TYRE_K = 20000, TYRE_C = 1500;

static constexpr ShapePoint FRAME[] = {
    {0, 0.77f, -1.0f, 0.35f, BODY_MU, BODY_K, BODY_C},        // tank front
    {0, 0.72f, -0.3f, 0.35f, BODY_MU, BODY_K, BODY_C},        // tank rear
    {0, 0.77f, 0.5f, 0.3f, BODY_MU, BODY_K, BODY_C},          // seat
    {0, 0.87f, 1.4f, 0.3f, BODY_MU, BODY_K, BODY_C},          // rear fender
    {0, -0.33f, -0.65f, 0.4f, BODY_MU, BODY_K, BODY_C},       // engine front
    {0, -0.28f, 0, 0.4f, BODY_MU, BODY_K, BODY_C},            // engine rear
    {-0.45f, 0.22f, -0.9f, 0.25f, BODY_MU, BODY_K, BODY_C},   // radiators
    {0.45f, 0.22f, -0.9f, 0.25f, BODY_MU, BODY_K, BODY_C},
    {-0.4f, 0.32f, 0.7f, 0.25f, BODY_MU, BODY_K, BODY_C},     // side panels
    {0.4f, 0.32f, 0.7f, 0.25f, BODY_MU, BODY_K, BODY_C},
    {-0.6f, -0.557f, 0.584f, 0.15f, BODY_MU, BODY_K, BODY_C}, // foot pegs
    {0.6f, -0.557f, 0.584f, 0.15f, BODY_MU, BODY_K, BODY_C},
};

static constexpr ShapePoint FORK_UPPER[] = {
    {0, 1.0f, 0.55f, 0.2f, BODY_MU, BODY_K, BODY_C},          // handlebar
    {-0.55f, 1.07f, 0.65f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {0.55f, 1.07f, 0.65f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {-1.0f, 1.13f, 0.74f, 0.15f, BODY_MU, BODY_K, BODY_C},    // grips
    {1.0f, 1.13f, 0.74f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {0, 0.15f, -0.25f, 0.3f, BODY_MU, BODY_K, BODY_C},        // top clamp, number plate
    {-0.417f, -0.35f, -0.18f, 0.15f, BODY_MU, BODY_K, BODY_C}, // fork tubes
    {0.417f, -0.35f, -0.18f, 0.15f, BODY_MU, BODY_K, BODY_C},
};

static constexpr ShapePoint FORK_LOWER[] = {
    {-0.417f, 0, 0, 0.15f, BODY_MU, BODY_K, BODY_C},          // legs
    {0.417f, 0, 0, 0.15f, BODY_MU, BODY_K, BODY_C},
    {-0.417f, -0.34f, -0.24f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {0.417f, -0.34f, -0.24f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {-0.417f, -0.62f, -0.44f, 0.13f, BODY_MU, BODY_K, BODY_C}, // axle lugs
    {0.417f, -0.62f, -0.44f, 0.13f, BODY_MU, BODY_K, BODY_C},
    {0, 0.33f, -0.59f, 0.25f, BODY_MU, BODY_K, BODY_C},       // front fender
};

static constexpr ShapePoint SWINGARM[] = {
    {-0.417f, 0.16f, -0.545f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {0.417f, 0.16f, -0.545f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {-0.417f, -0.03f, 0.095f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {0.417f, -0.03f, 0.095f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {-0.417f, -0.22f, 0.735f, 0.15f, BODY_MU, BODY_K, BODY_C},
    {0.417f, -0.22f, 0.735f, 0.15f, BODY_MU, BODY_K, BODY_C},
};

// Eight spheres every 45 degrees round a rim circle of radius r in the y-z plane.
static constexpr ShapePoint rim(float y, float z) { return {0, y, z, 0.333333f, TYRE_MU, TYRE_K, TYRE_C}; }
static constexpr ShapePoint FRONT_WHEEL[] = {
    rim(0.833333f, 0),         rim(0.589256f, 0.589256f),   rim(0, 0.833333f),
    rim(-0.589256f, 0.589256f), rim(-0.833333f, 0),         rim(-0.589256f, -0.589256f),
    rim(0, -0.833333f),        rim(0.589256f, -0.589256f),
};
static constexpr ShapePoint REAR_WHEEL[] = {
    rim(0.75f, 0),           rim(0.53033f, 0.53033f), rim(0, 0.75f),
    rim(-0.53033f, 0.53033f), rim(-0.75f, 0),         rim(-0.53033f, -0.53033f),
    rim(0, -0.75f),          rim(0.53033f, -0.53033f),
};

static constexpr ShapePoint RIDER[] = {
    {0, 0.808383f, -0.943369f, 0.45f, RIDER_MU, RIDER_K, RIDER_C},         // helmet
    {0, 0.25f, -0.45f, 0.5f, RIDER_MU, RIDER_K, RIDER_C},                  // chest
    {-0.556f, 0.580375f, -0.654514f, 0.25f, RIDER_MU, RIDER_K, RIDER_C},   // shoulders
    {0.556f, 0.580375f, -0.654514f, 0.25f, RIDER_MU, RIDER_K, RIDER_C},
    {0, -0.75f, 0.35f, 0.45f, RIDER_MU, RIDER_K, RIDER_C},                 // pelvis
    {-0.5f, -1.5f, -0.4f, 0.3f, RIDER_MU, RIDER_K, RIDER_C},               // knees
    {0.5f, -1.5f, -0.4f, 0.3f, RIDER_MU, RIDER_K, RIDER_C},
};

struct StockShape {
    const ShapePoint *points;
    int32_t count;
};
template <size_t N> static constexpr StockShape stock(const ShapePoint (&p)[N]) { return {p, (int32_t)N}; }

// In g_stock_shape_names order.
static constexpr StockShape STOCK[STOCK_SHAPE_COUNT] = {
    stock(FRAME), stock(FORK_UPPER), stock(FORK_LOWER), stock(SWINGARM), stock(FRONT_WHEEL), stock(REAR_WHEEL),
    stock(RIDER),
};

// The shortest decimal text that reads back as v.
static void float_text(float v, char *out, size_t size)
{
    for (int digits = 6; digits <= 9; digits++) {
        snprintf(out, size, "%.*g", digits, (double)v);
        if (strtof(out, nullptr) == v)
            return;
    }
}

static std::string file_in(const char *dir, int i)
{
    std::string path = dir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + (g_stock_shape_names[i] + 1);  // without the '@'
}

int shape_text_write(FILE *out, const ShapePoint *points, int32_t count)
{
    int ok = fprintf(out, "%d\n", (int)count) > 0;
    for (int32_t i = 0; i < count && ok; i++) {
        const ShapePoint &p = points[i];
        const float v[7] = {p.x, p.y, p.z, p.radius, p.friction, p.spring, p.damper};
        for (int k = 0; k < 7 && ok; k++) {
            char text[32];
            float_text(v[k], text, sizeof text);
            ok = fprintf(out, k < 6 ? "%s " : "%s\n", text) > 0;
        }
    }
    return ok;
}

const ShapePoint *stock_shape_points(int i, int32_t *count)
{
    *count = STOCK[i].count;
    return STOCK[i].points;
}

int stock_shapes_write(const char *dir)
{
    if (mkdir(dir, 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "rvshapes: %s: %s\n", dir, strerror(errno));
        return 0;
    }
    for (int i = 0; i < STOCK_SHAPE_COUNT; i++) {
        std::string path = file_in(dir, i), temp = path + ".tmp";
        FILE *f = fopen(temp.c_str(), "wb");
        if (!f) {
            fprintf(stderr, "rvshapes: %s: %s\n", temp.c_str(), strerror(errno));
            return 0;
        }
        int ok = shape_text_write(f, STOCK[i].points, STOCK[i].count);
        ok &= fclose(f) == 0;
        if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
            fprintf(stderr, "rvshapes: cannot write %s\n", path.c_str());
            remove(temp.c_str());
            return 0;
        }
    }
    return 1;
}

int stock_shapes_digest(const char *dir, char hex[41])
{
    Rmd160Context ctx;
    rmd160_init(&ctx);
    int ok = 1;
    for (int i = 0; i < STOCK_SHAPE_COUNT; i++) {
        FILE *f = fopen(file_in(dir, i).c_str(), "rb");
        if (!f)
            continue;
        uint8_t piece[1024];
        size_t n;
        while ((n = fread(piece, 1, sizeof piece, f)) > 0)
            rmd160_update(&ctx, piece, (int32_t)n);
        ok &= !ferror(f);
        fclose(f);
    }
    rmd160_final(&ctx);
    rmd160_hex(ctx.digest, hex);
    return ok;
}
