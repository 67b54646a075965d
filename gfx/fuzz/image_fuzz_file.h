// The image fuzzers hand their input to the readers as a file: the PNG
// readers take a name, and a plain path opens as an ordinary stream. One
// file per fuzzing process, in its private folder (removed at exit).
#pragma once
#include "testsupport/fuzz_folder.h"

#include <cstdint>
#include <string>

// Writes the bytes as the fuzz file; its path, or null when that fails.
inline const char *fuzz_file_write(const char *tag, const void *data, size_t size)
{
    static std::string path;
    path = fuzz_input_file(tag, "input", data, size);
    return path.empty() ? nullptr : path.c_str();
}
