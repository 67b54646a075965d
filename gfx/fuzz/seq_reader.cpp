// The ".seq" reader from arbitrary bytes: the input is the file after its
// "ANIM1" token. Data names ('@') look only inside a private empty folder,
// so frames named by the input find nothing of the user's.
#include "files/files.h"
#include "gfx/fuzz/image_fuzz_file.h"
#include "gfx/image.h"
#include "gfx/tex_local.h"
#include "testsupport/fuzz_folder.h"

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_private_folder("seq");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const char *path = fuzz_file_write("seq", data, size);
    if (!path)
        return 0;
    if (Stream *s = stream_open(path, "rb")) {
        TexSeq seq;
        if (tex_seq_read(s, "fuzz.seq", &seq)) {
            // Every step names a frame, and every frame's chain is whole.
            for (int32_t i = 0; i < seq.step_count; i++)
                if (seq.steps[i] < 0 || seq.steps[i] >= seq.frame_count || seq.ticks_per_step < 1)
                    abort();
            for (int32_t i = 0; i < seq.frame_count; i++) {
                const TexAnimFrame &f = seq.frames[i];
                volatile uint8_t last = f.pixels[img_chain_pixels(f.width, f.height) * size_t(f.channels) - 1];
                (void)last;
            }
            tex_seq_free(&seq);
        }
        stream_close(s);
    }
    return 0;
}
