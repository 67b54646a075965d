// A ".saf" archive as a whole, from arbitrary bytes: the table, the file
// index built over it, member lookup by name (ignoring case) and the ".gz",
// ".scram" and ".gz.scram" variants inside the archive. Every listed name
// is opened both ways (stream_open and stream_open_data_ref), and with its
// variant suffix taken off; a plain member never delivers more bytes than
// its size, and every read ends.
#include "files/files.h"
#include "testsupport/fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_data;  // the private data folder, ending in '/'

// Bytes delivered by name (at most 4 MiB), or -1 when it does not open.
static int64_t read_name(const std::string &name, int data_ref)
{
    Stream *s = data_ref ? stream_open_data_ref(name.c_str()) : stream_open(name.c_str(), "rb");
    if (!s)
        return -1;
    uint8_t buf[4096];
    int64_t total = 0;
    for (int32_t n; (n = stream_read(s, buf, sizeof buf)) > 0 && total < (4 << 20);)
        total += n;
    stream_error(s);
    stream_close(s);
    return total;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_data = fuzz_private_folder("archive");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    if (!fuzz_write_file(g_data + "packs.saf", data, size))
        return 0;
    file_index_reset();
    file_index_build();
    int listed = 0;
    for (const char *const *n = file_list_names(); n && *n && listed < 64; n++, listed++) {
        const std::string name = *n;
        const int32_t at = file_index_find(&g_file_index, name.c_str());
        if (at < 0)
            abort();  // a listed name the index does not find
        const FileIndexEntry *e = static_cast<const FileIndexEntry *>(grow_array_at(&g_file_index, at));
        for (int data_ref : {0, 1}) {
            const int64_t got = read_name("@" + name, data_ref);
            const size_t len = name.size();
            const int variant = (len > 3 && !strcmp(name.c_str() + len - 3, ".gz")) ||
                                (len > 6 && !strcmp(name.c_str() + len - 6, ".scram"));
            if (!variant && e->source > 0 && got > e->size)
                abort();  // a member read past its end
            for (const char *suffix : {".gz.scram", ".scram", ".gz"}) {
                const size_t k = strlen(suffix);
                if (len > k && !strcmp(name.c_str() + len - k, suffix)) {
                    read_name("@" + name.substr(0, len - k), data_ref);
                    break;
                }
            }
        }
    }
    return 0;
}
