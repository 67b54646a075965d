// Writing models: QM files (our data tool and tests) and POV-Ray "mesh2"
// blocks (the editor's scene export).
#include "gfx/model_local.h"

#include "files/files.h"
#include "gfx/shader.h"

#include <cstdio>
#include <cstdlib>

// Writes are checked once, at the end, through the stream's error flag.
static int ok_so_far(Stream *s, int ok) { return ok && !stream_error(s); }

// The shortest text ("%.6g" up to "%.9g") that reads back as exactly v.
struct FloatText {
    // Room for the longest "%.9g" result of a float, with sign, exponent and terminator.
    char text[32];
};

static FloatText float_text(float v)
{
    FloatText t;
    // Nine significant digits identify any finite float, so the last try succeeds: 0.1f stops at
    // six digits, a third needs eight. A NaN equals nothing and keeps the nine-digit text.
    for (int digits = 6; digits <= 9; digits++) {
        snprintf(t.text, sizeof t.text, "%.*g", digits, double(v));
        if (strtof(t.text, nullptr) == v)
            break;
    }
    return t;
}

// Numbers separated by single spaces (the first after `lead`), then a line end.
static int write_floats(Stream *s, const char *lead, const float *v, int count, const char *end)
{
    int ok = stream_puts(s, lead) >= 0;
    for (int i = 0; ok && i < count; i++)
        ok = stream_printf(s, "%s%s", i ? " " : "", float_text(v[i]).text) > 0;
    return ok && stream_puts(s, end) >= 0;
}

static int write_qm_part(const ModelPart *p, Stream *s)
{
    const int32_t n = p->vertex_count;
    const int skinned = p->bone_count > 0;
    // A skinned part keeps its rest pose in the second half of these arrays, since model_skin
    // overwrites the first half with the current pose. The file must hold the rest pose.
    const float *pos = p->positions + (skinned ? 3 * n : 0), *nrm = p->normals + (skinned ? 3 * n : 0);
    // The second value is the alpha, taken from the colour only when shininess is negative. A
    // 12-segment wheel writes "8 1 0.15 0.15 0.15 52 48", counts included.
    const float material[5] = {p->shininess, p->shininess < 0 ? p->colour[3] : 1.0f, p->colour[0], p->colour[1],
                               p->colour[2]};
    int ok = write_floats(s, "", material, 5, "") && stream_printf(s, " %d %d\n", n, p->face_count) > 0;
    for (int32_t i = 0; ok && i < n; i++) {
        const float *v = pos + 3 * i, *vn = nrm + 3 * i, *uv = p->uvs + 2 * i;
        // The file's v runs the other way: a stored 0.25 is written as 0.75.
        const float vertex[8] = {v[0], v[1], v[2], vn[0], vn[1], vn[2], uv[0], 1.0f - uv[1]};
        // The file has one weight for each bone, in bone order, instead of four weight and index
        // pairs. With two bones, 0.25 on bone 1 and 0.75 on bone 0 become "0.75 0.25"; slots
        // naming the same bone add up.
        float per_bone[MAX_BONE] = {};
        for (int k = 0; skinned && k < 4; k++) {
            const int32_t b = p->bone_indices[4 * i + k];
            // Slots of weight 0 are tested too, so unused ones also need an index in range.
            if (b < 0 || b >= p->bone_count)
                return 0;  // a maker's mistake: no file could say this
            per_bone[b] += p->bone_weights[4 * i + k];
        }
        ok = write_floats(s, "", vertex, 8, skinned ? " " : "\n") &&
             (!skinned || write_floats(s, "", per_bone, p->bone_count, "\n"));
    }
    for (int32_t f = 0; ok && f < p->face_count; f++)
        ok = stream_printf(s, "%d %d %d\n", p->faces[3 * f], p->faces[3 * f + 1], p->faces[3 * f + 2]) > 0;
    return ok;
}

int model_write_qm(const Model *m, Stream *s, const char *skeleton)
{
    if (!m)
        return 0;
    // The header gives one bone count for the whole file, so the parts must agree. Testing first
    // means a mismatch writes nothing.
    for (const ModelPart *p = m; p; p = p->next)
        if (p->bone_count != m->bone_count)
            return 0;
    int ok;
    // A null or empty skeleton name becomes "skeleton", so the header keeps its third word.
    if (m->bone_count > 0)
        ok = stream_printf(s, "QM2 %d %s\n", m->bone_count, skeleton && *skeleton ? skeleton : "skeleton") > 0;
    else
        ok = stream_puts(s, "QM1\n") >= 0;
    for (const ModelPart *p = m; ok && p; p = p->next)
        ok = write_qm_part(p, s);
    // Flushing pushes out buffered text, so that a late write failure is seen before success is
    // returned.
    ok = ok && stream_flush(s) == 0;
    return ok_so_far(s, ok);
}

// ---------------------------------------------------------------- POV-Ray

static int pov_vectors(Stream *s, const char *block, const float *v, int32_t count, int size)
{
    int ok = stream_printf(s, "\t%s {\n\t\t%d\n", block, count) > 0;
    for (int32_t i = 0; ok && i < count; i++) {
        // Commas separate the entries, with none after the last.
        const char *comma = i + 1 < count ? "," : "";
        if (size == 3)
            ok = stream_printf(s, "\t\t<%f,%f,%f>%s\n", v[3 * i], v[3 * i + 1], v[3 * i + 2], comma) > 0;
        else
            ok = stream_printf(s, "\t\t<%f,%f>%s\n", v[2 * i], v[2 * i + 1], comma) > 0;
    }
    return ok && stream_puts(s, "\t}\n") >= 0;
}

// Writes this part alone, without following next, and from the start of the arrays, so a part
// posed by model_skin is exported in that pose. Texture coordinates go out as stored, without the
// flip of the QM format.
int model_write_pov(const ModelPart *p, Stream *s)
{
    if (!p)
        return 0;
    int ok = stream_puts(s, "mesh2 {\n") >= 0;
    ok = ok && pov_vectors(s, "vertex_vectors", p->positions, p->vertex_count, 3);
    ok = ok && pov_vectors(s, "normal_vectors", p->normals, p->vertex_count, 3);
    ok = ok && pov_vectors(s, "uv_vectors", p->uvs, p->vertex_count, 2);
    ok = ok && stream_printf(s, "\tface_indices {\n\t\t%d\n", p->face_count) > 0;
    for (int32_t f = 0; ok && f < p->face_count; f++) {
        const int32_t *v = p->faces + 3 * f;
        ok = stream_printf(s, "\t\t<%d,%d,%d>%s\n", v[0], v[1], v[2], f + 1 < p->face_count ? "," : "") > 0;
    }
    ok = ok && stream_puts(s, "\t}\n}\n") >= 0;
    return ok_so_far(s, ok);
}
