// The image fuzzers hand their input to the readers as a file: the PNG
// readers take a name, and a plain path opens as an ordinary stream. One
// file per fuzzing process, removed at exit.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const char *fuzz_file_path(const char *tag)
{
    static std::string path;
    if (path.empty()) {
        path = std::string("/tmp/rv_fuzz_") + tag + "_" + std::to_string(getpid());
        atexit([] { remove(path.c_str()); });
    }
    return path.c_str();
}

// Writes the bytes as the fuzz file; its path, or null when that fails.
inline const char *fuzz_file_write(const char *tag, const void *data, size_t size)
{
    const char *path = fuzz_file_path(tag);
    FILE *f = fopen(path, "wb");
    if (!f)
        return nullptr;
    size_t written = size ? fwrite(data, 1, size, f) : 0;
    if (fclose(f) != 0 || written != size)
        return nullptr;
    return path;
}
