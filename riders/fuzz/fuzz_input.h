// Shared by the rider module's fuzz targets: the input handed to a reader
// as a file (the readers take streams), one per fuzzing process and
// target, removed at exit.
#pragma once
#include "files/files.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The input as an open stream; null when it is too large or the file
// cannot be written.
inline Stream *fuzz_input_stream(const char *tag, const uint8_t *data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        path = std::string("/tmp/rv_fuzz_") + tag + "_" + std::to_string(getpid());
        atexit([] { remove(path.c_str()); });
    }
    if (size > (1 << 20))
        return nullptr;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return nullptr;
    size_t written = size ? fwrite(data, 1, size, f) : 0;
    if (fclose(f) != 0 || written != size)
        return nullptr;
    return stream_open(path.c_str(), "rb");
}
