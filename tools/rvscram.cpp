// rvscram IN OUT: writes IN as a scrambled file OUT, for our data and tests.
// Scrambling is obfuscation only (see files/scram.cpp).
#include "files/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// The whole input is read into memory before the output is created, so an unreadable or oversized
// input leaves an existing OUT untouched; the payload is then scrambled in one call.
static int read_whole(const char *path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "rvscram: can't open '%.950s': %s\n", path, strerror(errno));
        return 0;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before the insert, so the payload never grows past INT32_MAX bytes; exactly that
        // many still pass.
        if (out->size() + n > size_t(INT32_MAX)) {
            fprintf(stderr, "rvscram: '%.950s' is too large (at most %d bytes)\n", path, INT32_MAX);
            fclose(f);
            return 0;
        }
        out->insert(out->end(), buf, buf + n);
    }
    int ok = !ferror(f);
    fclose(f);
    if (!ok)
        fprintf(stderr, "rvscram: error reading '%.950s'\n", path);
    return ok;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: rvscram IN OUT\n");
        return 2;
    }
    std::vector<uint8_t> payload;
    if (!read_whole(argv[1], &payload))
        return 1;
    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "rvscram: can't create '%.950s': %s\n", argv[2], strerror(errno));
        return 1;
    }
    int ok = scram_write(out, payload.data(), payload.size());
    // fclose stands first in the test so that the file is closed even after a failed scram_write,
    // and a failed final flush counts as an error too.
    ok = (fclose(out) == 0) && ok;
    if (!ok) {
        fprintf(stderr, "rvscram: error writing '%.950s'\n", argv[2]);
        remove(argv[2]);
        return 1;
    }
    return 0;
}
