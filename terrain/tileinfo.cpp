// "tileinfo": the keyword file that defines a track's ground tiles.
//
// Each tile is built up in a draft (points counted as they come, roost
// slots filled in order) and stored by "addtile": its curve points sorted by
// key with the exchange sort the files were always read with (not stable,
// so equal keys keep that sort's order), every slot copied. A tile still
// being defined when the file ends is dropped; reading stops once 256 tiles
// are stored.
#include "terrain/tile_info.h"

#include "gfx/texture.h"
#include "terrain/terrain_local.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns a stream of keyword lines into the per-tile tables of a Terrain. Each line is cut in place
// into keyword and argument, and the keyword picks a helper that changes the single draft held by
// tile_info_load. The draft starts out full of defaults, so a tile that leaves a setting out still
// stores usable values. A bad line costs a warning and reading goes on. The terrain's tile_count
// is both the slot the next stored tile takes and the loop's stopping test. Transition codes wait
// until the last line has been read, because they compare the names of all stored tiles.
struct TileDraft {
    float friction_value[TILE_CURVE_POINTS], friction_key[TILE_CURVE_POINTS];
    int friction_count;
    float roll_value[TILE_CURVE_POINTS][2], roll_key[TILE_CURVE_POINTS];
    int roll_count;
    RoostParams roost[TILE_ROOST_SLOTS];
    int roost_count;
    ErodeParams erode;
    uint32_t texture;
    uint8_t *pixels;
    int32_t width, height;
    char *texture_name;  // owned; null when none
};

// Frees the old name before wiping the draft, so texture_name must be null or owned on entry; a
// draft on the stack has to be zeroed before its first call. The pixels pointer is cleared without
// a free because store_tile has just given it to the terrain.
static void draft_start(TileDraft *d)
{
    free(d->texture_name);
    *d = TileDraft{};
    for (int p = 0; p < TILE_CURVE_POINTS; p++) {
        d->friction_value[p] = 1.0f;
        d->roll_value[p][0] = 5.0f;
        d->roll_value[p][1] = 15.0f;
    }
    // The default curve is one point with key 1; the other slots keep key 0. The counts stay 0, so
    // the first point from the file overwrites this slot instead of following it.
    d->friction_key[0] = 1.0f;
    d->roll_key[0] = 1.0f;
    const uint32_t roost_texture = tex_load("@roost.png");
    for (RoostParams &r : d->roost) {
        r = tile_roost_defaults();
        r.texture = roost_texture;
    }
    d->erode = tile_erode_defaults();
}

// Up to count numbers from text; how many were read.
static int read_numbers(const char *text, double *out, int count)
{
    // Stops at the first thing that is not a number. Entries of out from the returned count on are
    // not results, so callers compare the count before using them.
    int got = 0;
    while (got < count && terrain_parse_number(text, &out[got], &text))
        got++;
    return got;
}

// A colour byte: the value truncated toward zero, its low 8 bits.
static uint8_t low_byte(double v)
{
    // Reduced before the cast, since converting an out-of-range double to uint8_t is undefined.
    // 300 gives 44; -1.5 truncates to -1 and wraps to 255.
    double w = std::fmod(std::trunc(v), 256.0);
    if (w < 0)
        w += 256.0;
    return uint8_t(w);
}

static void set_texture(Terrain *t, TileDraft *d, const char *name)
{
    free(d->texture_name);
    // The name points into the line buffer, which the next read overwrites, hence the copy. It is
    // kept even when the picture fails to load, so the tile can still take part in transitions.
    d->texture_name = mem_strdup_or_die(name);
    d->texture = 0;
    d->pixels = nullptr;
    d->width = d->height = 0;
    // One of two results is filled, by mode: pixels with their size for the CPU, or a texture
    // handle. The other stays null or 0.
    if (t->texture_mode == TERRAIN_TEXTURE_CPU) {
        if (!tex_load_image(name, &d->pixels, &d->width, &d->height))
            d->pixels = nullptr, d->width = d->height = 0;
    } else {
        d->texture = tex_load(name);
    }
}

static void add_friction(TileDraft *d, const char *arg)
{
    double v[2];
    if (read_numbers(arg, v, 2) < 2) {
        msg_print("tileinfo warning: bad friction parameters\n");
        return;
    }
    if (d->friction_count == TILE_CURVE_POINTS) {
        msg_print("tileinfo warning: too many friction points\n");
        return;
    }
    // Negative values become 0. fmax also prefers a number to a NaN, so neither values nor keys
    // can be NaN when sort_points compares them.
    d->friction_value[d->friction_count] = float(std::fmax(v[0], 0.0));
    d->friction_key[d->friction_count] = std::fmax(float(v[1]), TILE_KEY_MIN);
    d->friction_count++;
}

static void add_roll(TileDraft *d, const char *arg)
{
    double v[3];
    if (read_numbers(arg, v, 3) < 3) {
        msg_print("tileinfo warning: bad roll_resist parameters\n");
        return;
    }
    if (d->roll_count == TILE_CURVE_POINTS) {
        msg_print("tileinfo warning: too many roll_resist points\n");
        return;
    }
    // The first two numbers are the pair of resistance values and the third is the key that
    // sort_points orders by.
    d->roll_value[d->roll_count][0] = float(std::fmax(v[0], 0.0));
    d->roll_value[d->roll_count][1] = float(std::fmax(v[1], 0.0));
    d->roll_key[d->roll_count] = std::fmax(float(v[2]), TILE_KEY_MIN);
    d->roll_count++;
}

struct ErodeKey {
    const char *keyword;
    float ErodeParams::*field;
};
static const ErodeKey k_erode_keys[] = {
    {"erode_depth", &ErodeParams::depth},       {"erode_lower", &ErodeParams::lower},
    {"erode_upper", &ErodeParams::upper},       {"erode_displacement", &ErodeParams::displacement},
    {"erode_radius", &ErodeParams::radius},     {"erode_max_slope", &ErodeParams::max_slope},
    {"erode_off_speed", &ErodeParams::off_speed}, {"erode_on_speed", &ErodeParams::on_speed},
};

// 1 when keyword is an erosion key (handled, warning included).
static int set_erode(TileDraft *d, const char *keyword, const char *arg)
{
    for (const ErodeKey &k : k_erode_keys) {
        if (strcmp(keyword, k.keyword) != 0)
            continue;
        double v;
        if (!terrain_parse_number(arg, &v, nullptr))
            msg_printf("tileinfo warning: bad %s\n", k.keyword);
        else
            d->erode.*k.field = float(v);
        // Returned after a bad number too, or apply_line would add an unknown identifier warning.
        // The field then keeps its earlier value.
        return 1;
    }
    return 0;
}

enum RoostField : int { ROOST_FLOAT, ROOST_COLOUR, ROOST_FADE };
// kind says which one of the three member pointers is set; the other two are null and must not be
// followed.
struct RoostKey {
    const char *key;  // with its '='
    RoostField kind;
    float RoostParams::*real;
    uint8_t RoostParams::*colour;
    int8_t RoostParams::*fade;
};
// Keys are matched as prefixes, and the '=' makes that a whole-word match: "r=" cannot catch
// "randomize=5". No key begins another, so their order does not matter.
static const RoostKey k_roost_keys[] = {
    {"count=", ROOST_FLOAT, &RoostParams::count, nullptr, nullptr},
    {"dig=", ROOST_FLOAT, &RoostParams::dig, nullptr, nullptr},
    {"slip_threshold=", ROOST_FLOAT, &RoostParams::slip_threshold, nullptr, nullptr},
    {"slow_angle=", ROOST_FLOAT, &RoostParams::slow_angle, nullptr, nullptr},
    {"fast_angle=", ROOST_FLOAT, &RoostParams::fast_angle, nullptr, nullptr},
    {"slow_speed=", ROOST_FLOAT, &RoostParams::slow_speed, nullptr, nullptr},
    {"fast_speed=", ROOST_FLOAT, &RoostParams::fast_speed, nullptr, nullptr},
    {"size=", ROOST_FLOAT, &RoostParams::size, nullptr, nullptr},
    {"grow=", ROOST_FLOAT, &RoostParams::grow, nullptr, nullptr},
    {"drag=", ROOST_FLOAT, &RoostParams::drag, nullptr, nullptr},
    {"vscale=", ROOST_FLOAT, &RoostParams::vscale, nullptr, nullptr},
    {"randomize=", ROOST_FLOAT, &RoostParams::randomize, nullptr, nullptr},
    {"r=", ROOST_COLOUR, nullptr, &RoostParams::r, nullptr},
    {"g=", ROOST_COLOUR, nullptr, &RoostParams::g, nullptr},
    {"b=", ROOST_COLOUR, nullptr, &RoostParams::b, nullptr},
    {"a=", ROOST_COLOUR, nullptr, &RoostParams::a, nullptr},
    {"fade_r=", ROOST_FADE, nullptr, nullptr, &RoostParams::fade_r},
    {"fade_g=", ROOST_FADE, nullptr, nullptr, &RoostParams::fade_g},
    {"fade_b=", ROOST_FADE, nullptr, nullptr, &RoostParams::fade_b},
    {"fade_a=", ROOST_FADE, nullptr, nullptr, &RoostParams::fade_a},
};

static void apply_roost_token(RoostParams *r, const char *token)
{
    if (strncmp(token, "texture=", 8) == 0) {
        r->texture = tex_load(token + 8);  // judges the name
        return;
    }
    if (strncmp(token, "splash=", 7) == 0) {
        double v;
        if (!terrain_parse_number(token + 7, &v, nullptr))
            msg_print("tileinfo warning: bad splash\n");
        else if (v != 0)
            r->kind = 2;
        return;
    }
    for (const RoostKey &k : k_roost_keys) {
        size_t len = strlen(k.key);
        if (strncmp(token, k.key, len) != 0)
            continue;
        double v = 0;
        int ok = terrain_parse_number(token + len, &v, nullptr);
        if (!ok) {
            // The length less one leaves the '=' out of the message.
            msg_printf("tileinfo warning: bad %.*s\n", int(len - 1), k.key);
            v = 0;  // a bad number stores 0
        }
        // Fades are divided by 128 and then truncated, so -256 becomes -2 per tick (byte 254 read
        // as signed), while anything between -128 and 128 becomes 0.
        if (k.kind == ROOST_FLOAT)
            r->*k.real = float(v);
        else if (k.kind == ROOST_COLOUR)
            r->*k.colour = low_byte(v);
        else
            r->*k.fade = int8_t(low_byte(v / 128.0));  // per second in the file, per tick here
        return;
    }
    msg_printf("tileinfo warning: unknown roost parameter '%.40s'\n", token);
}

static int is_roost_separator(char c) { return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\b'; }

static void add_roost(TileDraft *d, const char *arg)
{
    if (d->roost_count == TILE_ROOST_SLOTS) {
        msg_print("tileinfo warning: too many roost types\n");
        return;
    }
    // The slot is taken before any token is read, so a bare "roost" line still switches on one
    // slot with default settings.
    RoostParams *r = &d->roost[d->roost_count++];
    r->kind = 1;
    char token[1024];
    const char *p = arg;
    while (*p) {
        while (*p && is_roost_separator(*p))
            p++;
        if (!*p)
            break;
        size_t n = 0;
        int quoted = 0;
        // Quotes are dropped but protect separators: texture="my dust.png" arrives as one token,
        // texture=my dust.png. An unclosed quote runs to the end of the line.
        for (; *p && (quoted || !is_roost_separator(*p)); p++) {
            if (*p == '"')
                quoted = !quoted;
            else if (n + 1 < sizeof token)
                token[n++] = *p;
        }
        token[n] = 0;
        apply_roost_token(r, token);
    }
}

// Values lie flat, values_per_point floats to a point, and move with their key. Keys 2, 2, 1 show
// the order of equals: the 1 changes places with the first 2, which ends up behind the second. A
// stable sort would give such curves another order.
static void sort_points(float *key, float *value, int values_per_point, int count)
{
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) {
            if (!(key[j] < key[i]))
                continue;
            std::swap(key[i], key[j]);
            for (int v = 0; v < values_per_point; v++)
                std::swap(value[i * values_per_point + v], value[j * values_per_point + v]);
        }
}

static void store_tile(Terrain *t, TileDraft *d, char **short_names)
{
    // Needs a free slot; the loop in tile_info_load checks that before each line.
    const int32_t tile = t->tile_count;
    t->tile_texture[tile] = d->texture;
    t->tile_pixels[tile] = d->pixels;
    t->tile_width[tile] = d->width;
    t->tile_height[tile] = d->height;
    // Just the points read are sorted. Taking in the unused slots would bring their 0 keys to the
    // front of the curve.
    sort_points(d->friction_key, d->friction_value, 1, d->friction_count);
    sort_points(d->roll_key, &d->roll_value[0][0], 2, d->roll_count);
    memcpy(t->friction_value[tile], d->friction_value, sizeof d->friction_value);
    memcpy(t->friction_key[tile], d->friction_key, sizeof d->friction_key);
    memcpy(t->roll_value[tile], d->roll_value, sizeof d->roll_value);
    memcpy(t->roll_key[tile], d->roll_key, sizeof d->roll_key);
    memcpy(t->roost[tile], d->roost, sizeof d->roost);
    t->erode[tile] = d->erode;
    short_names[tile] = d->texture_name ? tile_short_name(d->texture_name) : nullptr;
    t->tile_count = tile + 1;
}

// Splits a line into its keyword and argument in place; null keyword for a
// line with nothing on it.
static const char *split_line(char *line, const char **arg)
{
    char *p = line;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    if (!*p)
        return nullptr;
    char *keyword = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
        p++;
    char *rest = p;
    // Steps past the cut only when there was a character to replace; at the end of the text, rest
    // stays on the terminator and the argument is empty.
    if (*p)
        *p++ = 0, rest = p;
    while (*rest == ' ' || *rest == '\t')
        rest++;
    // Cuts the line end but keeps inner and trailing spaces, so "texture a b.png" names "a b.png".
    rest[strcspn(rest, "\r\n")] = 0;
    *arg = rest;
    return keyword;
}

static void apply_line(Terrain *t, TileDraft *d, char *line, char **short_names)
{
    const char *arg = "";
    const char *keyword = split_line(line, &arg);
    if (!keyword)
        return;
    if (strcmp(keyword, "texture") == 0)
        set_texture(t, d, arg);
    else if (strcmp(keyword, "friction") == 0)
        add_friction(d, arg);
    else if (strcmp(keyword, "roll_resist") == 0)
        add_roll(d, arg);
    else if (strcmp(keyword, "roost") == 0)
        add_roost(d, arg);
    else if (strcmp(keyword, "addtile") == 0) {
        // Store first, then reset: the reset frees the name that store_tile copies from.
        store_tile(t, d, short_names);
        draft_start(d);
    } else if (!set_erode(d, keyword, arg))
        msg_printf("tileinfo warning: Unknown identifier '%.950s'\n", keyword);
}

int tile_info_load(Terrain *t, Stream *s)
{
    char *short_names[TERRAIN_TILE_SLOTS] = {};
    TileDraft d = {};
    draft_start(&d);
    char line[1024];
    t->tile_count = 0;
    while (t->tile_count < TERRAIN_TILE_SLOTS && stream_gets(s, line, sizeof line))
        apply_line(t, &d, line, short_names);
    // Releases the name of the draft left over after the last "addtile".
    free(d.texture_name);
    // Run after the loop so a name can refer to tiles defined later in the file. It also frees
    // every short name.
    tile_set_transitions(t, short_names);
    return 1;
}
