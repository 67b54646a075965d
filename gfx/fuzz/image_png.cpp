// PNG from arbitrary bytes, in two shapes chosen by the first byte:
//  - even: the rest is the chunk stream after the signature. Chunk CRCs are
//    rewritten to match, so the fuzzer gets past them to libpng's chunk and
//    inflate handling and to our transforms, size caps and info text.
//  - odd: the next 8 bytes pick sides, colour type, depth, interlace,
//    transparency and text; a valid PNG of that kind is made with libpng
//    from the remaining bytes, and then, when the input says, cut short or
//    given one flipped byte.
// Each file goes through img_read_png, img_read_png_gray16 and img_load_rgba.
#include "files/files.h"
#include "gfx/fuzz/image_fuzz_file.h"
#include "gfx/image.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

static uint32_t get32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

static void fix_crcs(std::vector<uint8_t> &png)
{
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = get32(&png[at]);
        if (length > png.size() - at - 12)
            break;
        uint32_t crc = uint32_t(crc32(0, &png[at + 4], uInt(length + 4)));
        uint8_t *out = &png[at + 8 + length];
        for (int i = 0; i < 4; i++) out[i] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

static void mem_write(png_structp png, png_bytep data, size_t n)
{
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

static void mem_flush(png_structp) {}

struct Made {
    png_structp png;
    png_infop info;
    png_bytep *rows;
    png_color palette[16];
    png_byte alpha[16];
    png_text text;
    int w, h, colour, depth, interlace, with_trns, with_text;
    std::vector<uint8_t> *out;
};

// Calls setjmp: no locals with destructors.
static int write_made(Made *m)
{
    if (setjmp(png_jmpbuf(m->png)))
        return 0;
    png_set_write_fn(m->png, m->out, mem_write, mem_flush);
    png_set_IHDR(m->png, m->info, m->w, m->h, m->depth, m->colour,
                 m->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (m->colour == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(m->png, m->info, m->palette, 16);
    if (m->with_trns && m->colour == PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS(m->png, m->info, m->alpha, 16, nullptr);
    if (m->with_text)
        png_set_text(m->png, m->info, &m->text, 1);
    png_set_rows(m->png, m->info, m->rows);
    png_write_png(m->png, m->info, PNG_TRANSFORM_IDENTITY, nullptr);
    return 1;
}

static std::vector<uint8_t> make_png(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    if (size < 8)
        return out;
    static const int colours[5] = { PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE,
                                    PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB_ALPHA };
    static const int depths[5] = { 1, 2, 4, 8, 16 };
    Made m = {};
    m.w = 1 + data[0] % 48;
    m.h = 1 + data[1] % 48;
    m.colour = colours[data[2] % 5];
    m.depth = depths[data[3] % 5];
    // Keep the depth legal for the colour type.
    if (m.colour == PNG_COLOR_TYPE_PALETTE && m.depth == 16)
        m.depth = 8;
    if (m.colour != PNG_COLOR_TYPE_GRAY && m.colour != PNG_COLOR_TYPE_PALETTE && m.depth < 8)
        m.depth = 8;
    if (m.colour == PNG_COLOR_TYPE_PALETTE && m.depth < 4)
        m.depth = 4;  // 16 palette entries are used
    // data[4]: bit 0 interlace, 1 tRNS, 2 text, 3 damage the file, 4 by a
    // flipped byte (else cut short); data[5..7]: where.
    m.interlace = data[4] & 1;
    m.with_trns = (data[4] >> 1) & 1;
    m.with_text = (data[4] >> 2) & 1;
    const int damage = (data[4] >> 3) & 1, flip = (data[4] >> 4) & 1;
    const uint32_t where = get32(&data[4]) & 0xFFFFFF;
    data += 8;
    size -= 8;
    for (int i = 0; i < 16; i++) {
        m.palette[i] = { uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7) };
        m.alpha[i] = uint8_t(i * 17);
    }
    static char key[] = "Comment", text[] = "[mip_max_alpha][mip_custom]";
    m.text.compression = PNG_TEXT_COMPRESSION_NONE;
    m.text.key = key;
    m.text.text = text;
    m.text.text_length = strlen(text);
    const int channels = m.colour == PNG_COLOR_TYPE_RGB ? 3 : m.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : m.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const size_t stride = (size_t(m.w) * channels * m.depth + 7) / 8;
    std::vector<uint8_t> pixels(stride * m.h);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = size ? data[i % size] : uint8_t(i);
    if (m.colour == PNG_COLOR_TYPE_PALETTE && m.depth == 8)
        for (auto &b : pixels) b &= 15;
    std::vector<png_bytep> rows(m.h);
    for (int y = 0; y < m.h; y++) rows[y] = pixels.data() + stride * y;
    m.rows = rows.data();
    m.out = &out;
    m.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    m.info = png_create_info_struct(m.png);
    int ok = write_made(&m);
    png_destroy_write_struct(&m.png, &m.info);
    if (!ok) {
        out.clear();
        return out;
    }
    if (damage && !out.empty()) {
        size_t at = where % out.size();
        if (flip)
            out[at] ^= 0x5a;
        else
            out.resize(at);
    }
    return out;
}

// Sides declared by the IHDR chunk, when it comes first; 0 otherwise.
static uint64_t declared_pixels(const std::vector<uint8_t> &png)
{
    if (png.size() < 8 + 16 || memcmp(&png[12], "IHDR", 4) != 0)
        return 0;
    return uint64_t(get32(&png[16])) * get32(&png[20]);
}

static void read_all(const char *path, uint64_t pixels)
{
    // Pictures this large are refused or read alike by all three readers;
    // reading them three times (one with an RGB and an RGBA chain alive at
    // once) would only exhaust the fuzzer's memory limit.
    if (pixels > (uint64_t(1) << 22)) {
        uint16_t *samples;
        int32_t w, h;
        if (img_read_png_gray16(path, &samples, &w, &h))
            free(samples);
        return;
    }
    uint8_t *px;
    int32_t w, h, ch;
    char *info;
    if (img_read_png(path, &px, &w, &h, &ch, &info)) {
        volatile uint8_t last = px[img_chain_pixels(w, h) * size_t(ch) - 1];
        (void)last;
        free(px);
        free(info);
    }
    uint16_t *samples;
    if (img_read_png_gray16(path, &samples, &w, &h)) {
        volatile uint16_t last = samples[size_t(w) * size_t(h) - 1];
        (void)last;
        free(samples);
    }
    if (img_load_rgba(path, &px, &w, &h))
        free(px);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    std::vector<uint8_t> png;
    if (data[0] & 1) {
        png = make_png(data + 1, size - 1);
    } else {
        static const uint8_t sig[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        png.assign(sig, sig + 8);
        png.insert(png.end(), data + 1, data + size);
        fix_crcs(png);
    }
    if (const char *path = fuzz_file_write("png", png.data(), png.size()))
        read_all(path, declared_pixels(png));
    return 0;
}
