// The graphics variants the bike setup offers: riding gear, helmets, the
// current bike's paint and wheels, each a list of data names found in the
// data folders beside a built-in "default".
#include "game/settings.h"

#include "files/files.h"
#include "riders/bike_models.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>

// Builds the choice lists for gear, helmets, paint and wheels by scanning the file list for
// pictures whose base name starts with a given prefix. Each list keeps paths and names in step,
// with the built-in default at index 0 as a null path. The menu controls borrow the name arrays
// directly, so they must be pointed at them again after each rebuild and moved away before the
// lists are released. The paint list alone depends on the chosen bike.
GraphicsVariants g_rider_variants, g_head_variants, g_bike_variants, g_wheel_variants;
const char *g_bike_graphics_prefixes[BIKE_MODEL_COUNT];

// Set once the four lists exist; until then a bike change only resets the paint choice and path
// lookups give null.
static int32_t g_variants_built;

// Tests the first n characters, so the caller can shorten n to ignore an ending it has already
// handled.
static bool ends_with(const char *s, size_t n, const char *tail)
{
    const size_t t = strlen(tail);
    return n >= t && memcmp(s + n - t, tail, t) == 0;
}

// The length of the name without ".png" or ".png.scram", or 0 when it is no
// colour picture (other extensions, normal and specular maps).
static size_t picture_stem(const char *name)
{
    // For "rider_body-red.png.scram" n goes from 24 to 18 and the result is 14, the length of
    // "rider_body-red".
    size_t n = strlen(name);
    if (ends_with(name, n, ".png.scram"))
        n -= strlen(".scram");
    else if (!ends_with(name, n, ".png"))
        return 0;
    // The ".scram" ending is already cut from n, so this refuses maps in either form.
    if (ends_with(name, n, "_norm.png") || ends_with(name, n, "_spec.png"))
        return 0;
    return n - strlen(".png");
}

// A bike's paint prefix: its texture's base without ".png", then '-'. Made
// from the model table on first use (not by a global constructor, which
// could run before the table's).
static char g_bike_prefix_texts[BIKE_MODEL_COUNT][64];
static int32_t g_bike_prefixes_made;

static void make_bike_prefixes()
{
    if (g_bike_prefixes_made)
        return;
    g_bike_prefixes_made = 1;
    for (int32_t i = 0; i < BIKE_MODEL_COUNT; i++) {
        // A model without an entry or a texture file keeps a null prefix, which later yields a
        // list with only the default.
        const char *file = g_bike_models[i] ? g_bike_models[i]->bike_texture_file : nullptr;
        g_bike_graphics_prefixes[i] = nullptr;
        if (!file)
            continue;
        const char *slash = strrchr(file, '/');
        // The base starts after the last slash, or after a leading '@' when there is no folder:
        // "@bike.png" gives "bike-".
        const char *base = slash ? slash + 1 : file[0] == '@' ? file + 1 : file;
        const char *dot = strrchr(base, '.');
        const int n = int(dot ? dot - base : int(strlen(base)));
        snprintf(g_bike_prefix_texts[i], sizeof g_bike_prefix_texts[i], "%.*s-", n, base);
        g_bike_graphics_prefixes[i] = g_bike_prefix_texts[i];
    }
}

// Lends the list's own array to the control, so the pointer holds only until names next changes. A
// selection outside the new list falls back to 0, the default.
static void point_choice(ChoiceControl *c, GraphicsVariants *v)
{
    c->options = v->names.data();
    c->count = int32_t(v->names.size());
    if (c->current < 0 || c->current >= c->count)
        c->current = 0;
}

void menu_list_graphics_variants(std::vector<const char *> *paths, std::vector<const char *> *names,
                                 const char *prefix)
{
    paths->clear();
    names->clear();
    paths->push_back(nullptr);
    names->push_back("default");
    if (!prefix || !*prefix)
        return;
    const size_t p = strlen(prefix);
    for (const char *const *f = file_list_names(); f && *f; f++) {
        const char *name = *f;
        const size_t stem = picture_stem(name);
        if (!stem)
            continue;
        const char *slash = strrchr(name, '/');
        const char *base = slash ? slash + 1 : name;
        // For "gear/rider_body-red.png" the stem is 19 and the base starts at 5, leaving 14; after
        // the 11-character prefix the shown name is "red".
        const size_t base_stem = stem - size_t(base - name);
        // The length test also keeps base_stem - p below from wrapping around.
        if (base_stem < p || strncmp(base, prefix, p) != 0)
            continue;
        const std::string path = "@" + std::string(name, stem) + ".png";
        // The strings built here are temporaries, so the lists hold the pool's pointers instead.
        paths->push_back(str_pool_intern(path.c_str()));
        names->push_back(str_pool_intern(std::string(base + p, base_stem - p).c_str()));
    }
}

// Null when the selection is out of range or the model has no texture.
const char *setup_bike_graphics_prefix()
{
    make_bike_prefixes();
    const int32_t b = g_setup_bike.current;
    return b >= 0 && b < BIKE_MODEL_COUNT ? g_bike_graphics_prefixes[b] : nullptr;
}

// The controls are pointed only after their lists are filled, since filling can move the arrays.
void setup_build_graphics_lists()
{
    menu_list_graphics_variants(&g_rider_variants.paths, &g_rider_variants.names, "rider_body-");
    menu_list_graphics_variants(&g_head_variants.paths, &g_head_variants.names, "rider_head-");
    menu_list_graphics_variants(&g_bike_variants.paths, &g_bike_variants.names, setup_bike_graphics_prefix());
    menu_list_graphics_variants(&g_wheel_variants.paths, &g_wheel_variants.names, "wheels-");
    point_choice(&g_setup_rider_texture, &g_rider_variants);
    point_choice(&g_setup_head_texture, &g_head_variants);
    point_choice(&g_setup_bike_texture, &g_bike_variants);
    point_choice(&g_setup_wheel_texture, &g_wheel_variants);
    g_variants_built = 1;
}

void setup_rebuild_bike_graphics()
{
    // An index into the previous bike's paints means nothing for the new one.
    g_setup_bike_texture.current = 0;
    if (!g_variants_built)
        return;  // the start-up lists are not made yet: "default" only
    menu_list_graphics_variants(&g_bike_variants.paths, &g_bike_variants.names, setup_bike_graphics_prefix());
    point_choice(&g_setup_bike_texture, &g_bike_variants);
}

void setup_forget_graphics_lists()
{
    // Static, because the controls keep pointing at it after the return.
    static const char *only_default[] = {"default"};
    for (ChoiceControl *c : {&g_setup_rider_texture, &g_setup_head_texture, &g_setup_bike_texture,
                             &g_setup_wheel_texture}) {
        c->options = only_default;
        c->count = 1;
        c->current = 0;
    }
    // Emptied only now that no control refers to their arrays.
    for (GraphicsVariants *v : {&g_rider_variants, &g_head_variants, &g_bike_variants, &g_wheel_variants})
        *v = GraphicsVariants{};
    g_variants_built = 0;
}

const char *setup_variant_path(const ChoiceControl *choice)
{
    const GraphicsVariants *v = choice == &g_setup_rider_texture  ? &g_rider_variants
                                : choice == &g_setup_head_texture ? &g_head_variants
                                : choice == &g_setup_bike_texture ? &g_bike_variants
                                : choice == &g_setup_wheel_texture ? &g_wheel_variants
                                                                   : nullptr;
    // The control must still be showing this list's own array; otherwise its index would not match
    // the paths.
    if (!v || !g_variants_built || choice->options != v->names.data())
        return nullptr;
    const int32_t i = choice->current;
    // Null also stands for the default at index 0, so callers cannot tell it from a failed lookup.
    return i >= 0 && size_t(i) < v->paths.size() ? v->paths[size_t(i)] : nullptr;
}
