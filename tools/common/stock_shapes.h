// The stock bike-part collision shapes: our own sphere clouds for a dirt
// bike and its rider, written as ".shp" files for the starter data.
#pragma once
#include <cstdint>
#include <cstdio>

struct ShapePoint;

// A ".shp" text: the count, then one line per point. Each number is the
// shortest text that reads back as the same float, so reading the file
// gives exactly these points. 1, or 0 when a write failed.
int shape_text_write(FILE *out, const ShapePoint *points, int32_t count);

// The points of stock shape i (in g_stock_shape_names order) and their count.
const ShapePoint *stock_shape_points(int i, int32_t *count);

// Writes the seven files into folder dir (created when missing), each named
// as its data name without the '@'. 1, or 0 after printing why.
int stock_shapes_write(const char *dir);

// RIPEMD-160 over the contents of the seven files in dir, in order, as 40
// lower-case hex digits; a file that does not open adds nothing, as at
// start-up. 1, or 0 when a file could not be read to its end.
int stock_shapes_digest(const char *dir, char hex[41]);
