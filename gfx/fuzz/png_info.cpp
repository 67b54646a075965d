// A PNG's ".info" side file from arbitrary bytes: the first byte picks the
// variant (plain, ".gz" or ".scram"; the rest is that file's bytes as they
// stand), beside a small valid PNG that is read as a texture's picture.
// The info text stays within the side file limit, whatever the variant
// inflates to, and the keys it may hold ("[mip_custom]", "[mip_max_alpha]",
// "[compress]") are acted on without harm.
#include "files/files.h"
#include "gfx/image.h"
#include "testsupport/fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_dir;  // the picture's folder, ending in '/'
static const char *const k_variants[3] = {".info", ".info.gz", ".info.scram"};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_dir = fuzz_private_folder("png_info");
    uint8_t pixels[6 * 9 * 3];
    for (size_t i = 0; i < sizeof pixels; i++)
        pixels[i] = uint8_t(i * 29);
    if (!img_write_png_rgb((g_dir + "x.png").c_str(), pixels, 6, 9))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const int which = data[0] % 3;
    for (const char *v : k_variants)
        remove((g_dir + "x.png" + v).c_str());
    FILE *f = fopen((g_dir + "x.png" + k_variants[which]).c_str(), "wb");
    if (!f)
        return 0;
    const size_t written = size > 1 ? fwrite(data + 1, 1, size - 1, f) : 0;
    if (fclose(f) != 0 || written != size - 1)
        return 0;
    uint8_t *pixels = nullptr;
    int32_t w = 0, h = 0, channels = 0;
    char *info = nullptr;
    if (img_read_png_data_ref("@x.png", &pixels, &w, &h, &channels, &info)) {
        if (info && strlen(info) > 65536)
            abort();  // the side file was read past its limit
        if (w < 1 || h < 1 || (channels != 3 && channels != 4))
            abort();
        volatile uint8_t last = pixels[img_chain_pixels(w, h) * size_t(channels) - 1];
        (void)last;
        free(pixels);
        free(info);
    }
    return 0;
}
