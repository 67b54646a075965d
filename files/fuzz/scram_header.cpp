// Arbitrary bytes against the scrambled-file reader.
//
// Input: mode byte, two window bytes, then the rest. An even mode feeds the
// rest as the file itself (headers that are not ours). An odd mode takes one
// of a few genuine scrambled files (made once, since making a header costs
// far more than reading one), flips the bytes that the rest names as
// (position, mask) pairs and may cut it short, so the body paths are
// reached too. Reads use varying sizes and must never pass the window.
#include "files/files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

static constexpr size_t PAYLOAD_SIZES[] = {0, 1, 15, 16, 17, 20, 33, 64, 100, 257};
static constexpr size_t FILE_COUNT = sizeof PAYLOAD_SIZES / sizeof PAYLOAD_SIZES[0];

static std::vector<uint8_t> scrambled(size_t n)
{
    std::vector<uint8_t> payload(n);
    for (size_t i = 0; i < n; i++)
        payload[i] = uint8_t(i * 131 + 7);
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    if (!f)
        abort();
    if (!scram_write(f, payload.data(), n))
        abort();
    fclose(f);
    std::vector<uint8_t> out(buf, buf + size);
    free(buf);
    return out;
}

static const std::vector<uint8_t> &genuine(size_t which)
{
    static std::vector<uint8_t> files[FILE_COUNT];
    if (files[which].empty())
        files[which] = scrambled(PAYLOAD_SIZES[which]);
    return files[which];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    uint8_t mode = data[0];
    uint16_t window_knob = uint16_t(data[1] | data[2] << 8);
    data += 3, size -= 3;

    std::vector<uint8_t> file;
    if (mode & 1) {
        file = genuine((mode >> 1) % FILE_COUNT);
        for (size_t i = 0; i + 2 < size; i += 3)
            file[(data[i] | data[i + 1] << 8) % file.size()] ^= data[i + 2];
        if (mode & 0x80)
            file.resize(file.size() - size % file.size());
    } else {
        file.assign(data, data + size);
    }
    file.push_back(0x5A);  // never empty, and a byte past every window

    int64_t window = (window_knob & 0x8000) ? SCRAM_WHOLE_FILE : int64_t(window_knob % (file.size() + 1)) - 1;
    FILE *f = fmemopen(file.data(), file.size(), "rb");
    if (!f)
        return 0;
    ScramReader *r = scram_open(f, window);
    if (r) {
        uint8_t buf[100];
        for (int step = 0; step < 100000; step++) {
            int32_t want = 1 + (step * 37 + mode) % int32_t(sizeof buf);
            int32_t got = scram_read(r, buf, want);
            if (got < 0 || got > want)
                abort();
            if (got == 0)
                break;
        }
        if (window != SCRAM_WHOLE_FILE && ftell(f) > (window < 0 ? 0 : window))
            abort();  // read past the window
        scram_close(r);
    }
    fclose(f);
    return 0;
}
