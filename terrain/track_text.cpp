// What the track folder's readers share: file names inside the folder,
// the check every name read from a track file passes, the digest of a
// file, and a small scanner for the line-oriented files (numbers in the
// track files' grammar only, so "nan", "inf" and the locale never reach a
// position).
#include "terrain/track_local.h"

#include <cfloat>
#include <cstring>

std::string track_file(const char *folder, const char *file)
{
    return std::string("@") + (folder ? folder : "") + "/" + file;
}

const char *track_ref(const char *name)
{
    if (!name || !*name || strcmp(name, "null") == 0)
        return nullptr;
    return file_data_ref_is_safe(name) ? name : nullptr;
}

void track_digest_file(Rmd160Context *ctx, const char *name)
{
    Stream *s = stream_open(name, "rb");
    if (!s)
        return;
    uint8_t piece[1024];
    for (;;) {
        int32_t got = stream_read(s, piece, int32_t(sizeof piece));
        if (got <= 0)
            break;
        rmd160_update(ctx, piece, got);
    }
    stream_close(s);
}

static int is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void track_skip_space(const char **p)
{
    while (is_space(**p))
        (*p)++;
}

int track_scan_char(const char **p, char c)
{
    const char *q = *p;
    track_skip_space(&q);
    if (*q != c)
        return 0;
    *p = q + 1;
    return 1;
}

int track_scan_float(const char **p, float *out)
{
    const char *q = *p;
    track_skip_space(&q);
    double v = 0;
    if (!terrain_parse_number(q, &v, &q) || v > FLT_MAX || v < -FLT_MAX)
        return 0;
    *out = float(v);
    *p = q;
    return 1;
}

int track_scan_vector(const char **p, float *out, int32_t n)
{
    if (!track_scan_char(p, '['))
        return 0;
    int32_t got = 0;
    while (got < n && track_scan_float(p, &out[got]))
        got++;
    return got;
}

int track_scan_vector_closed(const char **p, float *out, int32_t n)
{
    const char *q = *p;
    if (track_scan_vector(&q, out, n) != n || !track_scan_char(&q, ']'))
        return 0;
    *p = q;
    return 1;
}

int track_scan_word(const char **p, char *out, int32_t size)
{
    const char *q = *p;
    track_skip_space(&q);
    int32_t len = 0;
    while (q[len] && !is_space(q[len]))
        len++;
    if (len == 0 || size < 1)
        return 0;
    const int32_t keep = len < size - 1 ? len : size - 1;
    memcpy(out, q, size_t(keep));
    out[keep] = 0;
    *p = q + keep;
    return 1;
}
