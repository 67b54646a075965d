// Shared by the rider module's fuzz targets: the input handed to a reader
// as a file (the readers take streams), one per fuzzing process and
// target, in its private folder (removed at exit).
#pragma once
#include "files/files.h"
#include "testsupport/fuzz_folder.h"

#include <string>

// The input as an open stream; null when it is too large or the file
// cannot be written.
inline Stream *fuzz_input_stream(const char *tag, const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return nullptr;
    const std::string path = fuzz_input_file(tag, "input", data, size);
    return path.empty() ? nullptr : stream_open(path.c_str(), "rb");
}
