// A terrain GL table that keeps what the draw and the update hand over:
// every fan (with the node that drew it), every ground texture bind and
// every GPU area render, for the level-of-detail and update tests.
#pragma once
#include "terrain/terrain_local.h"

#include <vector>

struct RecordedFan {
    int32_t l, i, j;
    std::vector<float> xyz, uv;  // centre first
    uint32_t colour;             // the colour texture bound for it
};
struct RecordedArea {
    uint32_t colour;
    int32_t cx, cz, size;
};
struct GlRecord {
    std::vector<RecordedFan> fans;
    std::vector<RecordedArea> areas;
    int binds = 0;
    uint32_t bound = 0;
    int begins = 0, ends = 0;
};
inline GlRecord g_gl_record;

inline const TerrainGl g_recording_gl = {
    .placeholder_filter = [](const Terrain *, uint32_t) {},
    .draw_begin = [](const Terrain *) { g_gl_record.begins++; },
    .draw_end = [](const Terrain *) { g_gl_record.ends++; },
    .bind =
        [](const Terrain *, uint32_t colour, uint32_t, uint32_t) {
            g_gl_record.binds++;
            g_gl_record.bound = colour;
        },
    .fan =
        [](const Terrain *, int32_t l, int32_t i, int32_t j, const float *xyz, const float *uv, int32_t count) {
            g_gl_record.fans.push_back({l, i, j, std::vector<float>(xyz, xyz + 3 * count),
                                        std::vector<float>(uv, uv + 2 * count), g_gl_record.bound});
        },
    .render_area =
        [](Terrain *, uint32_t colour, uint32_t, uint32_t, int32_t cx, int32_t cz, int32_t size) {
            g_gl_record.areas.push_back({colour, cx, cz, size});
        },
};

// Records for one scope, then hands the card back to the device.
struct RecordGl {
    RecordGl()
    {
        g_gl_record = GlRecord{};
        g_terrain_gl_override = &g_recording_gl;
    }
    ~RecordGl() { g_terrain_gl_override = nullptr; }
    RecordGl(const RecordGl &) = delete;
    RecordGl &operator=(const RecordGl &) = delete;
};
