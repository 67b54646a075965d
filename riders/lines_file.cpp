// The lines files ("lines_novice", "lines_amateur", "lines_expert" in the
// track folder): a head "ct03 <sections>", then per section its entry
// count and per entry nine integers and the samples "[x y z] speed roll".
//
// Everything read is checked before use: a sample count outside
// 0..LINE_MAX_SAMPLES or a negative statistic marks the entry damaged (its
// samples are read past and dropped), and a section stops at its first
// damaged entry, so an absurd entry count cannot keep the reader going.
#include "riders/lines_local.h"

#include "loam/loam.h"
#include "riders/robots.h"
#include "state/program.h"
#include "state/track.h"

#include <algorithm>
#include <cstring>
#include <string>

static constexpr const char *SAMPLE_FORMAT = " [ %f %f %f ] %f %f ";

// Reads and drops up to count samples; stops at the first broken one.
static void skip_samples(Stream *s, int32_t count)
{
    LineSample scratch;
    for (int32_t i = 0; i < count; i++)
        if (stream_scanf(s, SAMPLE_FORMAT, &scratch.x, &scratch.y, &scratch.z, &scratch.speed, &scratch.roll) != 5)
            return;
}

// Oversized statistics are halved (keeping the means per success) and
// then capped.
static void scale_statistics(LineEntry *e)
{
    for (int32_t i = 0; i < 17; i++) {
        if (e->span_ticks_sum <= LINE_STAT_CAP && e->successes <= LINE_COUNT_CAP && e->failures <= LINE_COUNT_CAP)
            break;
        int32_t h = e->successes / 2;
        if (h != 0) {
            e->ticks_sum = (e->ticks_sum / e->successes) * h;
            e->span_ticks_sum = (e->span_ticks_sum / e->successes) * h;
            e->successes = h;
        }
        e->failures /= 2;
    }
    e->ticks_sum = std::min(e->ticks_sum, LINE_STAT_CAP);
    e->span_ticks_sum = std::min(e->span_ticks_sum, LINE_STAT_CAP);
    e->successes = std::min(e->successes, LINE_COUNT_CAP);
    e->failures = std::min(e->failures, LINE_COUNT_CAP);
}

static std::string track_file_name(const char *name)
{
    return std::string("@") + g_track_dir + "/" + name;
}

int lines_read_entry(Stream *s, LineEntry *e)
{
    int32_t v[9];
    if (stream_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                     &v[8]) != 9)
        return 0;
    int32_t count = v[0];
    bool damaged = count < 0 || count > LINE_MAX_SAMPLES;
    for (int i = 1; i < 9; i++)
        damaged |= v[i] < 0;
    if (damaged) {
        skip_samples(s, std::clamp(count, 0, LINE_MAX_SAMPLES));
        return 0;
    }
    if (!e) {
        skip_samples(s, count);
        return 1;
    }
    LineSample *samples = nullptr;
    if (count > 0) {
        samples = static_cast<LineSample *>(mem_alloc_or_die(size_t(count) * sizeof(LineSample)));
        for (int32_t i = 0; i < count; i++) {
            LineSample &p = samples[i];
            if (stream_scanf(s, SAMPLE_FORMAT, &p.x, &p.y, &p.z, &p.speed, &p.roll) != 5) {
                free(samples);
                lines_entry_empty(e);  // a broken entry leaves its slot empty
                return 0;
            }
        }
    }
    free(e->samples);
    e->samples = samples;
    e->count = count;
    // Tick fields beyond "no time" mean nothing more than no time.
    e->record_ticks = std::min(v[1], LINE_NO_TIME);
    e->record_span_ticks = std::min(v[2], LINE_NO_TIME);
    e->successes = v[3];
    e->best_ticks = std::min(v[4], LINE_NO_TIME);
    e->best_span_ticks = std::min(v[5], LINE_NO_TIME);
    e->ticks_sum = v[6];
    e->span_ticks_sum = v[7];
    e->failures = v[8];
    e->id = ++g_line_next_id;
    scale_statistics(e);
    g_line_library_version++;
    return 1;
}

int lines_read(Stream *s)
{
    int32_t sections = 0;
    if (!g_line_library || stream_scanf(s, "ct03 %d ", &sections) != 1 || sections != g_line_sections)
        return 0;
    for (int32_t sec = 0; sec < g_line_sections; sec++) {
        int32_t n = 0;
        if (stream_scanf(s, " %d ", &n) != 1 || n < 0)
            break;
        if (g_debug_level)
            loam_log("%d: %d\n", sec, n);
        LineEntry *e = lines_section(sec);
        for (int32_t k = 0; k < n; k++)
            if (!lines_read_entry(s, k < LINE_CANDIDATES ? &e[k] : nullptr))
                break;
    }
    return 1;
}

int lines_load(int32_t skill)
{
    if (skill < 0 || skill > 2)
        return 0;
    g_lines_file_index = skill;
    if (!g_line_library || !g_track_dir)
        return 0;
    Stream *s = stream_open(track_file_name(g_lines_file_names[skill]).c_str(), "rb");
    if (!s)
        return 0;
    int ok = lines_read(s);
    stream_close(s);
    return ok;
}

int lines_write(Stream *s)
{
    int ok = stream_printf(s, "ct03 %d\n", g_line_sections) > 0;
    for (int32_t sec = 0; sec < g_line_sections && ok; sec++) {
        const LineEntry *e = lines_section(sec);
        int32_t n = 0;
        for (int32_t i = 0; i < LINE_CANDIDATES; i++)
            n += e[i].count > 0;
        ok &= stream_printf(s, "%d\n", n) > 0;
        for (int32_t i = 0; i < LINE_CANDIDATES && ok; i++) {
            const LineEntry &x = e[i];
            if (x.count <= 0)
                continue;
            ok &= stream_printf(s, "%d %d %d %d %d %d %d %d %d\n", x.count, x.record_ticks, x.record_span_ticks,
                                x.successes, x.best_ticks, x.best_span_ticks, x.ticks_sum, x.span_ticks_sum,
                                x.failures) > 0;
            for (int32_t k = 0; k < x.count && ok; k++) {
                const LineSample &p = x.samples[k];
                ok &= stream_printf(s, "[%f %f %f] %f %f\n", p.x, p.y, p.z, p.speed, p.roll) > 0;
            }
        }
    }
    return ok;
}

int lines_save(const char *name)
{
    if (!g_learn_lines || !g_line_library || !g_track_dir || !name)
        return 0;
    Stream *s = stream_open_replace(track_file_name(name).c_str());
    if (!s)
        return 0;
    if (!lines_write(s)) {
        stream_abandon_replace(s);  // the old file stays
        msg_printf("Error writing '%.512s'\n", name);
        return 0;
    }
    return stream_commit_replace(s);
}
