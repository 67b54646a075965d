// Engine sound definition files (".braap"): one keyword a line, '#' starts
// a comment, lines of no keyword are ignored. "pipe", "minrpm",
// "lowtorque" and "hightorque" stand at the start of the line and count
// when their first number converts; "bias", "scale" and "soundtable" may
// follow white space and are followed by it.
#include "present/sound_local.h"

#include "files/files.h"
#include "present/sound.h"
#include "riders/riders.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

static constexpr int32_t LINE_SIZE = 1024;

// A finite number at *p after white space; advances past it. Numbers are
// read in the C locale the program runs in; "nan" and "inf" do not count.
static int take_float(const char **p, float *out)
{
    const char *s = *p;
    while (isspace((unsigned char)*s))
        s++;
    if (!(isdigit((unsigned char)*s) || *s == '-' || *s == '+' || *s == '.'))
        return 0;
    char *end;
    float v = strtof(s, &end);
    if (end == s || !std::isfinite(v))
        return 0;
    *out = v;
    *p = end;
    return 1;
}

static int take_int(const char **p, int32_t *out)
{
    const char *s = *p;
    while (isspace((unsigned char)*s))
        s++;
    char *end;
    errno = 0;
    long v = strtol(s, &end, 10);
    if (end == s || errno || v < INT32_MIN || v > INT32_MAX)
        return 0;
    *out = (int32_t)v;
    *p = end;
    return 1;
}

// The keyword at the start of line, then its first number.
static int leading(const char *line, const char *word, const char **rest)
{
    size_t n = strlen(word);
    if (strncmp(line, word, n))
        return 0;
    *rest = line + n;
    return 1;
}

// The keyword after optional white space, followed by white space or the
// end; *rest is what follows it.
static int word_at(const char *line, const char *word, const char **rest)
{
    while (*line == ' ' || *line == '\t')
        line++;
    size_t n = strlen(word);
    if (strncmp(line, word, n) || (line[n] && !isspace((unsigned char)line[n])))
        return 0;
    *rest = line + n;
    return 1;
}

static int32_t read_numbers(const char *p, float *out)
{
    int32_t n = 0;
    while (n < SOUND_MAX_PATTERN && take_float(&p, &out[n]))
        n++;
    return n;
}

static int apply_pipe(const char *p, SoundProfile *profile)
{
    float length, spread = 0.91820717f, gain = -0.85f;
    int32_t first = 0, last = SOUND_PIPE_TAPS - 1;
    if (!take_float(&p, &length))
        return 0;
    if (take_float(&p, &spread) && take_float(&p, &gain) && take_int(&p, &first))
        take_int(&p, &last);
    sound_set_pipe(profile, length, spread, gain, first, last);
    return 1;
}

static int apply_value(const char *p, float *field)
{
    float v;
    if (!take_float(&p, &v))
        return 0;
    *field = v;
    return 1;
}

static void apply_table(const char *p, SoundProfile *profile)
{
    while (isspace((unsigned char)*p))
        p++;
    char name[LINE_SIZE];
    size_t n = strlen(p);
    while (n && isspace((unsigned char)p[n - 1]))
        n--;
    memcpy(name, p, n);
    name[n] = 0;
    if (!n)
        return;
    if (const SoundTable *t = sound_table_load(name))
        profile->table = t;
}

static void apply_line(char *line, SoundProfile *profile)
{
    if (char *hash = strchr(line, '#'))
        *hash = 0;
    const char *rest;
    if (leading(line, "pipe", &rest) && apply_pipe(rest, profile))
        return;
    if (leading(line, "minrpm", &rest) && apply_value(rest, &profile->minrpm))
        return;
    if (leading(line, "lowtorque", &rest) && apply_value(rest, &profile->lowtorque))
        return;
    if (leading(line, "hightorque", &rest) && apply_value(rest, &profile->hightorque))
        return;
    if (word_at(line, "bias", &rest)) {
        profile->bias_count = read_numbers(rest, profile->bias);
        return;
    }
    if (word_at(line, "scale", &rest)) {
        profile->scale_count = read_numbers(rest, profile->scale);
        return;
    }
    if (word_at(line, "soundtable", &rest))
        apply_table(rest, profile);
}

void sound_read_braap(Stream *s, SoundProfile *profile)
{
    char line[LINE_SIZE];
    while (stream_gets(s, line, (int)sizeof line))
        apply_line(line, profile);
}

Stream *sound_default_braap(const Rider *rider)
{
    static const struct { const char *bike_class, *file; } DEFAULTS[] = {
        {"50", "@default50.braap"},     {"125", "@default125.braap"}, {"250f", "@default250f.braap"},
        {"250", "@default250.braap"},   {"450f", "@default450f.braap"},
    };
    const char *c = rider ? rider_get_bike_class(rider) : nullptr;
    if (!c)
        return nullptr;
    for (const auto &d : DEFAULTS)
        if (!strcmp(c, d.bike_class))
            return stream_open(d.file, "rb");
    return nullptr;
}
