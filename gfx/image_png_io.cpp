// libpng over our streams, and libpng's error handlers. A libpng error
// longjmps back to the setjmp of the function that drives libpng, skipping
// every frame in between: nothing here holds an object with a destructor.
#include "gfx/image_local.h"

#include "files/files.h"
#include "loam/loam.h"

#include <algorithm>

void img_png_read_cb(png_structp png, png_bytep data, size_t length)
{
    Stream *s = static_cast<Stream *>(png_get_io_ptr(png));
    while (length > 0) {
        int32_t want = int32_t(std::min<size_t>(length, size_t(1) << 30));
        int32_t got = stream_read(s, data, want);
        if (got <= 0)
            png_error(png, "file ends early");
        data += got;
        length -= size_t(got);
    }
}

void img_png_write_cb(png_structp png, png_bytep data, size_t length)
{
    Stream *s = static_cast<Stream *>(png_get_io_ptr(png));
    if (stream_write(s, data, length) != length)
        png_error(png, "write failed");
}

void img_png_flush_cb(png_structp png)
{
    Stream *s = static_cast<Stream *>(png_get_io_ptr(png));
    if (stream_flush(s) != 0)
        png_error(png, "write failed");
}

void img_png_error_cb(png_structp png, png_const_charp message)
{
    loam_log("PNG error: %.200s\n", message);
    png_longjmp(png, 1);
}

void img_png_warning_cb(png_structp, png_const_charp) {}
