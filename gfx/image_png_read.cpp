// PNG readers through libpng: 8-bit RGB/RGBA textures with their info text
// and mip chain (img_read_png), and any PNG as 16-bit grey (height maps).
//
// libpng reports errors by longjmp to the setjmp in read_rgb_body or
// read_gray16_body. Those functions hold only trivially destructible locals,
// and everything they allocate hangs off a PngReadJob owned by the caller,
// so the caller frees the same things whether libpng returned or jumped.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/image_local.h"
#include "loam/loam.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

// How the picture and its side file are opened: stream_open for the
// program's own names and paths, stream_open_data_ref for names read from
// data files.
typedef Stream *(*PngOpener)(const char *name);

struct PngReadJob {
    PngOpener open;
    Stream *s;
    png_structp png;
    png_infop info;
    png_infop end;
    uint8_t *pixels;  // owned until handed over
    png_bytep *rows;  // into pixels
    char *text;       // info text so far, owned; null when empty
    size_t text_length;
    int32_t width, height, channels;
};
static_assert(std::is_trivially_destructible_v<PngReadJob>);

static constexpr png_alloc_size_t PNG_CHUNK_MAX_BYTES = 8000000;
static constexpr png_uint_32 PNG_CHUNK_CACHE_MAX = 1000;  // ancillary chunks kept per file
static constexpr size_t PNG_SIDE_FILE_MAX = 65536;        // bytes of a ".info" side file read
static constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;

// libpng's own allocations (row buffers, inflate state, ancillary chunks)
// are small for any picture within our caps; a chunk that declares a huge
// length would otherwise make libpng allocate it before reading it. Refused
// here, libpng skips the chunk or fails the read.
static void *png_bounded_malloc(png_structp, png_alloc_size_t size)
{
    return size <= PNG_CHUNK_MAX_BYTES * 2 ? malloc(size ? size : 1) : nullptr;
}

static void png_bounded_free(png_structp, png_voidp p) { free(p); }

// Opens name, checks the signature and creates the reader; 0 when any fails.
static int png_job_open(const char *name, PngReadJob *job, PngOpener open)
{
    *job = PngReadJob{};
    job->open = open;
    job->s = open(name);
    if (!job->s)
        return 0;
    png_byte sig[8];
    if (stream_read(job->s, sig, 8) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        stream_close(job->s);
        return 0;
    }
    job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, img_png_error_cb, img_png_warning_cb, nullptr,
                                        png_bounded_malloc, png_bounded_free);
    if (job->png) {
        job->info = png_create_info_struct(job->png);
        job->end = png_create_info_struct(job->png);
    }
    if (!job->png || !job->info || !job->end) {
        png_destroy_read_struct(job->png ? &job->png : nullptr, job->info ? &job->info : nullptr,
                                job->end ? &job->end : nullptr);
        stream_close(job->s);
        return 0;
    }
    return 1;
}

static void png_job_close(PngReadJob *job)
{
    png_destroy_read_struct(&job->png, &job->info, &job->end);
    free(job->rows);
    free(job->pixels);
    free(job->text);
    stream_close(job->s);
    *job = PngReadJob{};
}

static void job_append_text(PngReadJob *job, const char *bytes, size_t n)
{
    if (n == 0)
        return;
    job->text = static_cast<char *>(mem_realloc_or_die(job->text, job->text_length + n + 1));
    memcpy(job->text + job->text_length, bytes, n);
    job->text_length += n;
    job->text[job->text_length] = 0;
}

static void job_append_chunks(PngReadJob *job, png_infop info)
{
    png_textp text = nullptr;
    int count = 0;
    png_get_text(job->png, info, &text, &count);
    for (int i = 0; i < count; i++)
        if (text[i].text)
            job_append_text(job, text[i].text, strlen(text[i].text));
}

// Reads the header through libpng; sides beyond our caps raise a libpng error.
static void job_read_header(PngReadJob *job, png_uint_32 *w, png_uint_32 *h, int *depth, int *colour)
{
    png_set_read_fn(job->png, job->s, img_png_read_cb);
    png_set_sig_bytes(job->png, 8);
    png_set_user_limits(job->png, IMG_MAX_SIDE, IMG_MAX_SIDE);
    // Ancillary chunks (text, profiles) are read whole; bound what one may
    // make libpng allocate, as libpng's own safe limits do.
    png_set_chunk_malloc_max(job->png, PNG_CHUNK_MAX_BYTES);
    png_set_chunk_cache_max(job->png, PNG_CHUNK_CACHE_MAX);
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, w, h, depth, colour, nullptr, nullptr, nullptr);
}

// Row pointers into job->pixels, stride bytes apart.
static void job_make_rows(PngReadJob *job, size_t stride)
{
    job->rows = static_cast<png_bytep *>(mem_alloc_or_die(sizeof(png_bytep) * size_t(job->height)));
    for (int32_t y = 0; y < job->height; y++) job->rows[y] = job->pixels + size_t(y) * stride;
}

static int read_rgb_body(PngReadJob *job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    png_uint_32 w, h;
    int depth, colour;
    job_read_header(job, &w, &h, &depth, &colour);
    int channels = (colour & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
    if (png_get_valid(job->png, job->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(job->png);
        channels = 4;
    }
    size_t bytes;
    if (!img_size_check(int32_t(w), int32_t(h), channels, 1, &bytes))
        return 0;
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(job->png);
    if (depth == 16)
        png_set_strip_16(job->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job->png);
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    if (png_get_rowbytes(job->png, job->info) != size_t(w) * size_t(channels))
        png_error(job->png, "unexpected row layout");
    job->width = int32_t(w);
    job->height = int32_t(h);
    job->channels = channels;
    job->pixels = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    job_make_rows(job, size_t(w) * size_t(channels));
    png_read_image(job->png, job->rows);
    png_read_end(job->png, job->end);
    job_append_chunks(job, job->info);
    job_append_chunks(job, job->end);
    return 1;
}

static int read_gray16_body(PngReadJob *job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    png_uint_32 w, h;
    int depth, colour;
    job_read_header(job, &w, &h, &depth, &colour);
    size_t bytes;
    if (!img_size_check(int32_t(w), int32_t(h), 2, 0, &bytes))
        return 0;
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(job->png);
    if (depth == 16 && LITTLE_ENDIAN_HOST)
        png_set_swap(job->png);
    // Always: a palette with transparency expands to an alpha channel too.
    png_set_strip_alpha(job->png);
    if (colour & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(job->png, PNG_ERROR_ACTION_NONE, -1, -1);
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    const int out_depth = png_get_bit_depth(job->png, job->info);
    if (png_get_channels(job->png, job->info) != 1 ||
        png_get_rowbytes(job->png, job->info) != size_t(w) * (out_depth == 16 ? 2 : 1))
        png_error(job->png, "unexpected row layout");
    job->width = int32_t(w);
    job->height = int32_t(h);
    job->channels = 1;
    job->pixels = static_cast<uint8_t *>(mem_alloc_or_die(bytes));
    job_make_rows(job, size_t(w) * 2);
    png_read_image(job->png, job->rows);
    png_read_end(job->png, job->end);
    if (out_depth != 16) {
        // Widen in place from the last pixel back: byte v becomes v x 257.
        for (int32_t y = 0; y < job->height; y++) {
            uint8_t *row = job->rows[y];
            for (int32_t x = job->width - 1; x >= 0; x--) row[2 * x] = row[2 * x + 1] = row[x];
        }
    }
    return 1;
}

// Appends the side file name + ".info" (any variant) to the info text when
// it opens, up to PNG_SIDE_FILE_MAX bytes: the text only carries a few
// keys, and a small gzip variant could otherwise inflate to gigabytes.
static void job_append_side_file(PngReadJob *job, const char *name)
{
    std::string side = std::string(name) + ".info";
    Stream *s = job->open(side.c_str());
    if (!s)
        return;
    char buf[4096];
    size_t total = 0;
    int32_t got;
    while (total < PNG_SIDE_FILE_MAX && (got = stream_read(s, buf, int32_t(sizeof buf))) > 0) {
        const size_t take = std::min(size_t(got), PNG_SIDE_FILE_MAX - total);
        job_append_text(job, buf, take);
        total += take;
    }
    if (total == PNG_SIDE_FILE_MAX && stream_getc(s) >= 0)
        msg_printf("Warning: '%.900s' is longer than %d bytes; the rest is ignored\n", side.c_str(),
                   int(PNG_SIDE_FILE_MAX));
    stream_close(s);
}

// Copies the levels of a custom-mip picture (level 0 in the top two thirds,
// the rest packed below it) into a new chain buffer. Null when a level's
// rectangle would leave the picture (narrow or odd shapes).
static uint8_t *copy_custom_levels(const uint8_t *src, int32_t width, int32_t height, int channels)
{
    const size_t ch = size_t(channels), src_row = size_t(width) * ch;
    int32_t lw = width, lh = height / 3 * 2, x = 0, y = 0;
    uint8_t *chain = static_cast<uint8_t *>(mem_alloc_or_die(img_chain_pixels(lw, lh) * ch));
    uint8_t *out = chain;
    for (;;) {
        if (x + lw > width || y + lh > height) {
            free(chain);
            return nullptr;
        }
        for (int32_t r = 0; r < lh; r++) {
            memcpy(out, src + size_t(y + r) * src_row + size_t(x) * ch, size_t(lw) * ch);
            out += size_t(lw) * ch;
        }
        if (size_t(lw) * size_t(lh) <= 1)
            return chain;
        // Below this level, unless that reaches the bottom: then to its right.
        if (y + lh >= height)
            x += lw;
        else
            y += lh;
        lw = lw / 2 > 1 ? lw / 2 : 1;
        lh = lh / 2 > 1 ? lh / 2 : 1;
    }
}

// The chain of a picture just read, as its info text asks.
static void job_finish_chain(PngReadJob *job, const char *name)
{
    const char *text = job->text ? job->text : "";
    if (strstr(text, "[mip_custom]")) {
        if (job->height % 3 != 0) {
            msg_printf("Warning: Invalid height for custom MIP map in '%.950s'", name);
        } else if (uint8_t *chain = copy_custom_levels(job->pixels, job->width, job->height, job->channels)) {
            free(job->pixels);
            job->pixels = chain;
            job->height = job->height / 3 * 2;
            return;
        } else {
            msg_printf("Warning: Invalid custom MIP map layout in '%.950s'", name);
        }
    }
    const int option = strstr(text, "[mip_max_alpha]") ? IMG_MIP_MAX_ALPHA : 0;
    img_build_mips(job->pixels, job->width, job->height, job->channels, option);
}

static Stream *open_program_name(const char *name)
{
    return stream_open(name, "rb");
}

static int read_png(const char *name, PngOpener open, uint8_t **pixels, int32_t *width, int32_t *height, int32_t *channels,
                    char **info)
{
    PngReadJob job;
    if (!png_job_open(name, &job, open))
        return 0;
    if (!read_rgb_body(&job)) {
        png_job_close(&job);
        return 0;
    }
    job_append_side_file(&job, name);
    job_finish_chain(&job, name);
    *pixels = job.pixels;
    *width = job.width;
    *height = job.height;
    *channels = job.channels;
    *info = job.text;
    job.pixels = nullptr;
    job.text = nullptr;
    png_job_close(&job);
    return 1;
}

int img_read_png(const char *name, uint8_t **pixels, int32_t *width, int32_t *height, int32_t *channels, char **info)
{
    return read_png(name, open_program_name, pixels, width, height, channels, info);
}

int img_read_png_data_ref(const char *name, uint8_t **pixels, int32_t *width, int32_t *height, int32_t *channels,
                          char **info)
{
    return read_png(name, stream_open_data_ref, pixels, width, height, channels, info);
}

int img_read_png_gray16(const char *name, uint16_t **samples, int32_t *width, int32_t *height)
{
    PngReadJob job;
    if (!png_job_open(name, &job, open_program_name))
        return 0;
    if (!read_gray16_body(&job)) {
        png_job_close(&job);
        return 0;
    }
    *samples = reinterpret_cast<uint16_t *>(job.pixels);
    *width = job.width;
    *height = job.height;
    job.pixels = nullptr;
    png_job_close(&job);
    return 1;
}
