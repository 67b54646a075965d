// Engine sound files from arbitrary bytes: the first byte picks the reader,
// a ".braap" definition applied to a profile or a sound table (its cells
// may name the one wave file the fuzzer keeps in the data folder). Every
// table read is freed again, so each input is read afresh.
#include "present/sound_local.h"

#include "files/files.h"
#include "present/sound.h"
#include "testsupport/fuzz_folder.h"

#include <string>

static std::string g_path, g_table;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_path.empty()) {
        const std::string root = fuzz_private_folder("sound_files", "data");
        const std::string dir = root + "data/";  // the data folder, where "@fz.table" is found
        g_path = root + "input.braap";
        g_table = dir + "fz.table";
        static const uint8_t wave[] = {0, 16, 0, 32, 0, 240, 0, 224};
        fuzz_write_file(dir + "fz.raw", wave, sizeof wave);
        fuzz_write_file(g_table, wave, 1);
        sound_builtin_init();
    }
    if (size < 1 || size > (1 << 16))
        return 0;
    if (data[0] & 1) {
        if (!fuzz_write_file(g_table, data + 1, size - 1))
            return 0;
        sound_table_load("@fz.table");
    } else {
        if (!fuzz_write_file(g_path, data + 1, size - 1))
            return 0;
        Stream *s = stream_open(g_path.c_str(), "rb");
        if (!s)
            return 0;
        SoundProfile p = g_profile_two_stroke;
        sound_read_braap(s, &p);
        stream_close(s);
    }
    sound_tables_free();
    return 0;
}
