// PNG writers: the 16-bit grey height map, the RGB screenshot and the RGBA
// pictures of our data tools.
//
// A write counts only when every byte reached the file: a short write or a
// failed flush raises a libpng error (longjmp to write_body's setjmp), and
// the final flush and close are checked too, so a full disk reports 0.
// write_body holds only trivially destructible locals.
#include "gfx/image.h"

#include "files/files.h"
#include "gfx/image_local.h"
#include "loam/loam.h"

#include <bit>
#include <cstdlib>
#include <type_traits>

struct PngWriteJob {
    Stream *s;
    png_structp png;
    png_infop info;
    png_bytep *rows;  // into the caller's pixels
    int32_t width, height;
    int depth, colour, transforms;
};
static_assert(std::is_trivially_destructible_v<PngWriteJob>);

static int write_body(PngWriteJob *job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return 0;
    png_set_write_fn(job->png, job->s, img_png_write_cb, img_png_flush_cb);
    png_set_IHDR(job->png, job->info, png_uint_32(job->width), png_uint_32(job->height), job->depth, job->colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(job->png, job->info, job->rows);
    png_write_png(job->png, job->info, job->transforms, nullptr);
    return 1;
}

// One PNG into s; bottom_up: the buffer's first row is the file's last.
static int write_png(Stream *s, const uint8_t *pixels, int32_t width, int32_t height, int channel_bytes, int depth,
                     int colour, int transforms, int bottom_up)
{
    if (width < 1 || height < 1 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE)
        return 0;
    PngWriteJob job = {};
    job.s = s;
    job.width = width;
    job.height = height;
    job.depth = depth;
    job.colour = colour;
    job.transforms = transforms;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, img_png_error_cb, img_png_warning_cb);
    if (!job.png)
        return 0;
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_write_struct(&job.png, nullptr);
        return 0;
    }
    const size_t stride = size_t(width) * size_t(channel_bytes);
    job.rows = static_cast<png_bytep *>(mem_alloc_or_die(sizeof(png_bytep) * size_t(height)));
    for (int32_t y = 0; y < height; y++) {
        const int32_t src = bottom_up ? height - 1 - y : y;
        // libpng copies each row before transforming it, so the caller's
        // buffer is only read.
        job.rows[y] = const_cast<png_bytep>(pixels + size_t(src) * stride);
    }
    int ok = write_body(&job);
    png_destroy_write_struct(&job.png, &job.info);
    free(job.rows);
    return ok && stream_flush(s) == 0;
}

static int write_named(const char *name, int (*write)(Stream *, const void *, int32_t, int32_t), const void *pixels,
                       int32_t width, int32_t height)
{
    Stream *s = stream_open(name, "wb");
    if (!s) {
        loam_log("Can't write '%.950s'\n", name);
        return 0;
    }
    int ok = write(s, pixels, width, height);
    if (!stream_close(s))
        ok = 0;
    if (!ok)
        loam_log("Can't write '%.950s'\n", name);
    return ok;
}

static int write_gray16(Stream *s, const void *samples, int32_t width, int32_t height)
{
    return img_write_png_gray16_stream(s, static_cast<const uint16_t *>(samples), width, height);
}

static int write_rgb(Stream *s, const void *pixels, int32_t width, int32_t height)
{
    return write_png(s, static_cast<const uint8_t *>(pixels), width, height, 3, 8, PNG_COLOR_TYPE_RGB,
                     PNG_TRANSFORM_IDENTITY, 1);
}

static int write_rgba(Stream *s, const void *pixels, int32_t width, int32_t height)
{
    return write_png(s, static_cast<const uint8_t *>(pixels), width, height, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_TRANSFORM_IDENTITY, 0);
}

int img_write_png_gray16_stream(Stream *s, const uint16_t *samples, int32_t width, int32_t height)
{
    // PNG stores big-endian samples; ours are in machine order.
    const int swap = std::endian::native == std::endian::little ? PNG_TRANSFORM_SWAP_ENDIAN : 0;
    return write_png(s, reinterpret_cast<const uint8_t *>(samples), width, height, 2, 16, PNG_COLOR_TYPE_GRAY, swap,
                     0);
}

int img_write_png_gray16(const char *name, const uint16_t *samples, int32_t width, int32_t height)
{
    return write_named(name, write_gray16, samples, width, height);
}

int img_write_png_rgb_stream(Stream *s, const uint8_t *pixels, int32_t width, int32_t height)
{
    return write_rgb(s, pixels, width, height);
}

int img_write_png_rgb(const char *name, const uint8_t *pixels, int32_t width, int32_t height)
{
    return write_named(name, write_rgb, pixels, width, height);
}

int img_write_png_rgba(const char *name, const uint8_t *pixels, int32_t width, int32_t height)
{
    return write_named(name, write_rgba, pixels, width, height);
}
