// The demo header from arbitrary bytes: written to a private data folder
// and read back as the game reads a demo.
#include "demo/demo.h"
#include "files/files.h"
#include "riders/rider_state.h"
#include "testsupport/fuzz_folder.h"

#include <cstdio>
#include <string>

static std::string g_data;
static DemoHeader g_header;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_data = fuzz_private_folder("demo_header");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = g_data + "fuzz.rvdemo";
    if (!fuzz_write_file(path, data, size))
        return 0;
    Stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return 0;
    if (demo_header_read(s, &g_header)) {
        uint8_t record[PACKED_STATE_SIZE];
        if (stream_seek(s, demo_block_offset(&g_header, 1)))
            stream_read(s, record, demo_record_size(g_header.version));
    }
    stream_close(s);
    return 0;
}
