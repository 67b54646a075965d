// The scene export: the track as a POV-Ray scene description, "track.pov"
// in the track folder. It only declares objects: one mesh per distinct
// statue model, the statues and the billboards as unions of placed
// objects, and the ground as a height field of the folder's "terrain.png"
// (which the save writes). A scene that includes it places them and
// defines the billboard macros it calls.
//
// Texture names go into the file between quotes, so a name holding a
// quote, a backslash or a control character (track files come from
// anywhere) gets no texture line instead of breaking the scene.
#include "editor/editor.h"

#include "editor/editor_local.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "state/track.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

static const Statue *statue_at(int32_t i) { return static_cast<const Statue *>(grow_array_at(&g_statues, i)); }
static const Billboard *billboard_at(int32_t i) { return static_cast<const Billboard *>(grow_array_at(&g_billboards, i)); }

// Drops a single leading '@': "@tree.png" gives "tree.png" and "@@a" gives "@a". The result points
// into the caller's string, so it lives no longer than that does, and the name must not be null.
static const char *no_at(const char *name) { return name[0] == '@' ? name + 1 : name; }

// The cast matters where char is signed: a byte of 0x80 or more, as in a UTF-8 name, would
// otherwise count as negative and be refused as a control character.
static int quotable(const char *name)
{
    for (const char *c = name; *c; c++)
        if (*c == '"' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20)
            return 0;
    return 1;
}

// Declarations and references both pass through here, so one name yields the same identifier in
// both places, even when the buffer cuts it short.
static int write_identifier(Stream *s, const char *name)
{
    char id[1100];
    editor_pov_identifier(name, id, sizeof id);
    return stream_puts(s, id) >= 0;
}

// Returns 0 only when a write fails. A missing or refused texture returns 1, so the caller's &&
// chain goes on and the statue is still written, just without this line.
static int write_texture_line(Stream *s, const char *texture)
{
    if (!texture || !texture[0])
        return 1;
    const char *name = no_at(texture);
    if (!quotable(name)) {
        msg_printf("Texture name '%.900s' left out of the scene\n", name);
        return 1;
    }
    const size_t len = strlen(texture);
    const char *type = len >= 5 && strcmp(texture + len - 4, ".ppm") == 0 ? "ppm" : "png";
    return stream_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n", type,
                         name) > 0;
}

static int write_statues(Stream *s)
{
    const int32_t count = g_statues.count;
    if (count <= 0)
        return 1;
    int ok = 1;
    // One flag per statue, set when an earlier statue has the same model name. Names are compared
    // as text, so separate model objects sharing a name still give one mesh.
    std::vector<char> declared(size_t(count), 0);
    for (int32_t i = 0; ok && i < count; i++) {
        const Statue *st = statue_at(i);
        if (declared[size_t(i)] || !st->model || !st->model->name)
            continue;
        for (int32_t j = i + 1; j < count; j++) {
            const Statue *later = statue_at(j);
            if (later->model && later->model->name && strcmp(later->model->name, st->model->name) == 0)
                declared[size_t(j)] = 1;
        }
        ok = stream_puts(s, "#declare ") >= 0 && write_identifier(s, st->model->name) &&
             stream_puts(s, " = ") >= 0 && model_write_pov(st->model, s);
    }
    // The second pass places every statue that has a named model, duplicates included, by
    // referring to the meshes declared above; they must therefore come first in the file.
    ok = ok && stream_puts(s, "#declare statues = union {\n") >= 0;
    for (int32_t i = 0; ok && i < count; i++) {
        const Statue *st = statue_at(i);
        if (!st->model || !st->model->name)
            continue;
        // The nine values go out transposed, in the order 0 3 6, 1 4 7, 2 5 8. The last three
        // zeros leave the matrix without an offset, and the translate after it sets the position.
        const float *m = st->orientation;
        ok = stream_puts(s, "\tobject {\n\t\t") >= 0 && write_identifier(s, st->model->name) &&
             stream_puts(s, "\n") >= 0 && write_texture_line(s, tex_name(st->texture)) &&
             stream_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", double(m[0]), double(m[3]),
                           double(m[6]), double(m[1]), double(m[4]), double(m[7]), double(m[2]), double(m[5]),
                           double(m[8])) > 0 &&
             stream_printf(s, "\t\ttranslate <%f,%f,%f>\n\t}\n", double(st->x), double(st->y), double(st->z)) > 0;
    }
    return ok && stream_puts(s, "}\n") >= 0;
}

static int write_billboards(Stream *s)
{
    int ok = stream_puts(s, "#declare billboards = union {\n") >= 0;
    for (int32_t i = 0; ok && i < g_billboards.count; i++) {
        const Billboard *b = billboard_at(i);
        const char *name = tex_name(b->texture);
        if (!name || !name[0])
            continue;
        // The billboard is written as a macro call: texture "@tree.png" becomes "tree()".
        ok = stream_puts(s, "object {\n\t") >= 0 && write_identifier(s, name) &&
             stream_printf(s, "()\n\ttranslate <%f,%f,%f>\n}\n", double(b->x), double(b->y), double(b->z)) > 0;
    }
    return ok && stream_puts(s, "}\n") >= 0;
}

// Keeps the last path part without its extension and turns everything but letters and digits into
// '_'. The slash itself is kept as a character, so "@maps/tree-1.png" gives "_tree_1", while
// "2x.png" gives "_2x". A null name gives an empty string.
void editor_pov_identifier(const char *name, char *out, size_t size)
{
    if (!size)
        return;
    size_t at = 0;
    // Holds back one byte for the terminator; characters beyond that are dropped.
    auto put = [&](char c) {
        if (at + 1 < size)
            out[at++] = c;
    };
    if (name) {
        name = no_at(name);
        const char *slash = strrchr(name, '/');
        const char *part = slash ? slash : name;
        // Searched only after the last slash, so a dot in a folder name does not end the
        // identifier.
        const char *dot = strrchr(part, '.');
        const char *end = dot ? dot : part + strlen(part);
        if (isdigit(static_cast<unsigned char>(part[0])))
            put('_');
        for (const char *c = part; c < end; c++)
            put(isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
    }
    out[at] = 0;
}

int editor_write_pov(Stream *s)
{
    const Terrain *t = g_editor.terrain ? g_editor.terrain : g_terrain;
    int ok = write_statues(s) && write_billboards(s);
    // POV-Ray applies these in the order written. The flip and shift turn z into 1 - z (0.25
    // becomes 0.75) while the field is still one unit wide, so they must precede the scaling. With
    // heights from 10 to 50, the field is scaled by 40 and raised by 10.
    ok = ok && stream_printf(s,
                             "#declare ground = height_field {\n\tpng \"terrain.png\"\n"
                             "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n"
                             "\ttranslate <0,%f,0>\n}\n",
                             double(t->side), double(t->max_height) - double(t->min_height), double(t->side),
                             double(t->min_height)) > 0;
    return ok && !stream_error(s);
}

void editor_export_pov()
{
    if (!editor_track_dir_ok(g_track_dir)) {
        msg_printf("Refused to export into the track folder '%.900s'\n", g_track_dir ? g_track_dir : "");
        return;
    }
    char name[1100];
    snprintf(name, sizeof name, "@%s/track.pov", g_track_dir);
    Stream *s = stream_open_replace(name);
    if (!s)
        return;  // the opener said which file and why
    if (editor_write_pov(s)) {
        stream_commit_replace(s);  // a failure is said there
        return;
    }
    // The error is fetched before the stream is given up. Zero means no system error was recorded,
    // hence the general wording below.
    const int error = stream_write_errno(s);
    stream_abandon_replace(s);
    msg_printf_loud("Error writing '%.950s': %s\n", name, error ? strerror(error) : "the scene could not be written");
}
