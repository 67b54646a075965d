// Output helpers of the track tool: PNG files (RGB or RGBA, rows top to
// bottom, no time stamp or other chunk that would change between builds),
// paths and text.
#include "tools/common/course.h"

#include <png.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <vector>

// Holds only trivially destructible locals: a libpng error longjmps here.
static int write_rows(FILE *f, png_structp png, png_infop info, png_bytep *rows, int32_t width, int32_t height,
                      int channels)
{
    if (setjmp(png_jmpbuf(png)))
        return 0;
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return 1;
}

void course_appendf(std::string *out, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

void course_path(char *out, size_t size, const char *folder, const char *name)
{
    snprintf(out, size, "%s/%s", folder, name);
}

int course_write_png(const char *path, const uint8_t *pixels, int32_t width, int32_t height, int channels)
{
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "can't write '%s'\n", path);
        return 0;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; y++)
        rows[size_t(y)] = const_cast<png_bytep>(pixels + size_t(y) * size_t(width) * size_t(channels));
    int ok = info && write_rows(f, png, info, rows.data(), width, height, channels);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    ok &= fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "can't write '%s'\n", path);
    return ok;
}
