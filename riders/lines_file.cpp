// The lines files ("lines_novice", "lines_amateur", "lines_expert" in the
// track folder): a head "ct03 <sections>", then per section its entry
// count and per entry a line of nine integers followed by its sample lines
// "[x y z] speed roll".
//
// Entries are delimited by lines, and each item is read within its line
// (the scanner's own blanks would run on into the next one). A damaged
// entry, whether its line, a sample or a sample list cut short, leaves its
// slot empty and reading goes on at the next line that is no sample: the
// next entry, or the next section's count. Everything read is checked
// before use: a sample count outside 0..LINE_MAX_SAMPLES or a negative
// statistic marks the entry damaged. Each entry read consumes at least one
// line, and the end of the file ends the read, so an absurd entry count
// cannot keep the reader going.
#include "riders/lines_local.h"

#include "loam/loam.h"
#include "riders/robots.h"
#include "state/program.h"
#include "state/track.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

// Blanks within the line, never its end.
static void skip_blanks(Stream *s) { stream_scanf(s, "%*[ \t\r\v\f]"); }

// After blanks: 1 when the line ends here (its end consumed), -1 when the
// file does, 0 when more text follows.
static int line_end(Stream *s)
{
    char c[2];
    skip_blanks(s);
    return stream_scanf(s, "%1[\n]", c);
}

// The rest of a damaged line, its end included.
static void skip_line(Stream *s)
{
    for (int c = stream_getc(s); c >= 0 && c != '\n'; c = stream_getc(s)) {
    }
}

// To the start of the next entry's or section's line, past blank lines and
// sample lines (those of a damaged or dropped entry, or more than an entry
// counted). 0 when the file ends first.
static int skip_to_item(Stream *s)
{
    for (;;) {
        stream_scanf(s, " ");
        if (line_end(s) < 0)
            return 0;
        if (stream_scanf(s, "[") != 0)
            return 1;
        skip_line(s);
    }
}

// One number of the current line ("%d" into an int32_t, "%f" into a
// float). 0 when the line ends first (its end consumed: *at_start set) or
// the text there is no number.
template <typename T>
static int line_number(Stream *s, T *v, int *at_start)
{
    if (line_end(s)) {
        *at_start = 1;
        return 0;
    }
    if constexpr (std::is_same_v<T, float>)
        return stream_scanf(s, "%f", v) == 1;
    else
        return stream_scanf(s, "%d", v) == 1;
}

// One sample line. 0 when the line is no sample (the list is short: the
// line, untouched, belongs to what follows) or is damaged; *at_start then
// tells whether the stream is at the start of a line.
static int read_sample(Stream *s, LineSample *p, int *at_start)
{
    *at_start = 1;
    stream_scanf(s, " ");
    if (stream_scanf(s, "[") != 0)
        return 0;
    *at_start = 0;
    if (!line_number(s, &p->x, at_start) || !line_number(s, &p->y, at_start) || !line_number(s, &p->z, at_start))
        return 0;
    skip_blanks(s);
    if (stream_scanf(s, "]") != 0 || !line_number(s, &p->speed, at_start) || !line_number(s, &p->roll, at_start))
        return 0;
    if (line_end(s) == 0)
        return 0;
    *at_start = 1;
    return 1;
}

// An entry's line: nine integers and nothing more. 1 when whole, 0 when
// damaged (*at_start as above), -1 when the file ends before it.
static int read_head(Stream *s, int32_t v[9], int *at_start)
{
    *at_start = 1;
    if (!skip_to_item(s))
        return -1;
    *at_start = 0;
    for (int i = 0; i < 9; i++)
        if (!line_number(s, &v[i], at_start))
            return 0;
    if (line_end(s) == 0)
        return 0;
    *at_start = 1;
    return 1;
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
    int at_start = 1;
    int head = read_head(s, v, &at_start);
    if (head < 0)
        return -1;
    int32_t count = v[0];
    bool damaged = !head || count < 0 || count > LINE_MAX_SAMPLES;
    for (int i = 1; i < 9 && !damaged; i++)
        damaged = v[i] < 0;
    if (damaged || !e) {
        if (!at_start)
            skip_line(s);
        return damaged ? 0 : 1;  // the samples are passed over by the next read
    }
    LineSample *samples = nullptr;
    if (count > 0) {
        samples = static_cast<LineSample *>(mem_alloc_or_die(size_t(count) * sizeof(LineSample)));
        for (int32_t i = 0; i < count; i++) {
            if (!read_sample(s, &samples[i], &at_start)) {
                free(samples);
                lines_entry_empty(e);  // a broken entry leaves its slot empty
                if (!at_start)
                    skip_line(s);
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
        // The count's line holds the count alone; anything else and the
        // sections can no longer be told apart.
        int32_t n = 0;
        int at_start = 0;
        if (!skip_to_item(s) || !line_number(s, &n, &at_start) || n < 0 || line_end(s) == 0)
            break;
        if (g_debug_level)
            loam_log("%d: %d\n", sec, n);
        LineEntry *e = lines_section(sec);
        for (int32_t k = 0; k < n; k++)
            if (lines_read_entry(s, k < LINE_CANDIDATES ? &e[k] : nullptr) < 0)
                return 1;  // the file ended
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
        const int error = stream_write_errno(s);
        stream_abandon_replace(s);  // the old file stays
        msg_printf_loud("Error writing '%.512s': %s\n", track_file_name(name).c_str(),
                        error ? strerror(error) : "the lines could not be written");
        return 0;
    }
    return stream_commit_replace(s);
}
