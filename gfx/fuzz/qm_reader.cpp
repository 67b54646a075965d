// The QM model reader on arbitrary bytes. Whatever loads is written back by
// our writer, and what the writer makes must load again with the same
// shape; then it is posed and environment-mapped. So a model the reader
// accepts is whole inside its arrays, and the writer and reader agree.
#include "files/files.h"
#include "gfx/fuzz/image_fuzz_file.h"
#include "gfx/model.h"
#include "gfx/model_local.h"
#include "gfx/shader.h"
#include "state/graphics.h"

#include <cstdlib>
#include <string>

static void pose(Model *m)
{
    float centres[3 * MAX_BONE] = {}, translations[3 * MAX_BONE] = {}, rotations[9 * MAX_BONE] = {};
    for (int b = 0; b < MAX_BONE; b++) {
        rotations[9 * b] = 0;   // a quarter turn about z for every bone
        rotations[9 * b + 1] = 1;
        rotations[9 * b + 3] = -1;
        rotations[9 * b + 8] = 1;
        translations[3 * b + 1] = float(b);
    }
    const float eye[3] = {3, 4, 5}, at[3] = {0, 0, 0}, turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (ModelPart *p = m; p; p = p->next) {
        model_skin(p, centres, translations, rotations, p->bone_count);
        model_env_uvs(p, eye, at, turn);
    }
}

static void write_and_read_back(const Model *m)
{
    static const std::string path = fuzz_private_folder("qm") + "output";
    Stream *s = stream_open(path.c_str(), "wb");
    if (!s)
        return;
    const int written = model_write_qm(m, s, "fuzz") && model_write_pov(m, s);
    stream_close(s);
    // The POV text after the model ends its parts: the reader stops there.
    Model *back = written ? model_read(path.c_str()) : nullptr;
    if (!back)
        abort();
    const Model *a = m, *b = back;
    for (; a && b; a = a->next, b = b->next)
        if (a->vertex_count != b->vertex_count || a->face_count != b->face_count || a->bone_count != b->bone_count)
            abort();
    if (a || b)
        abort();
    model_free(back);
    remove(path.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    g_use_shaders = 0;
    const char *path = fuzz_file_write("qm", data, size);
    if (!path)
        return 0;
    if (Model *m = model_read(path)) {
        write_and_read_back(m);
        pose(m);
        model_free(m);
    }
    return 0;
}
