// Streams over files the tests make themselves, without the data folders:
// a whole file, or a window of one as an archive member would be.
#pragma once
#include "files/files_local.h"
#include "testsupport/rvtest.h"

#include <cstdlib>
#include <string>
#include <vector>

// A fresh path in the test's private folder.
inline std::string fixture_path(const char *stem)
{
    static int serial;
    return rvtest_dir() + stem + std::to_string(serial++);
}

// A stream reading bytes [base, base + size) of path; null when the open or
// the attach fails (a bad gzip header, say).
inline Stream *fixture_window(const std::string &path, int32_t base, int32_t size, int gzip = 0,
                              int scrambled = 0)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f || fseek(f, base, SEEK_SET) != 0)
        return nullptr;
    Stream *s = stream_alloc();
    if (!stream_attach(s, f, base, size, gzip, scrambled)) {
        free(s);
        return nullptr;
    }
    return s;
}

// A stream reading the whole of bytes, written to a file first.
inline Stream *fixture_bytes(const std::vector<uint8_t> &bytes, int gzip = 0, int scrambled = 0)
{
    std::string path = fixture_path("bytes");
    if (!rvtest_write_file(path, bytes.data(), bytes.size()))
        return nullptr;
    return fixture_window(path, 0, STREAM_SIZE_UNLIMITED, gzip, scrambled);
}

inline Stream *fixture_text(const std::string &text)
{
    return fixture_bytes(std::vector<uint8_t>(text.begin(), text.end()));
}

// Everything left in s, by getc (the byte path) or in large reads.
inline std::vector<uint8_t> fixture_drain(Stream *s, int by_bytes = 0)
{
    std::vector<uint8_t> out;
    if (by_bytes) {
        for (int c; (c = stream_getc(s)) >= 0;)
            out.push_back(static_cast<uint8_t>(c));
        return out;
    }
    uint8_t buf[5000];  // not a multiple of the 1024-byte window
    for (int32_t n; (n = stream_read(s, buf, sizeof buf)) > 0;)
        out.insert(out.end(), buf, buf + n);
    return out;
}
