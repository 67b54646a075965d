/*
 * Keeps one folder path in a static string, empty until the folder exists; installing the archive
 * asks for it too, so either function can come first.
 */
#include "bench/common/bench_dir.h"

#include "testsupport/rvtest.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>
#include <vector>

static std::string g_bench_dir;

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }
// Depth first, so a folder is empty when remove() reaches it; links are removed, not followed.
static void remove_bench_dir() { nftw(g_bench_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

const std::string &bench_temp_dir()
{
    if (g_bench_dir.empty()) {
        char tmpl[] = "/tmp/rvbench.XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        g_bench_dir = tmpl;
        // Registered after the static string's construction, so it runs before the string is
        // destroyed.
        atexit(remove_bench_dir);
        // The file layer's search folders come from these: a benchmark
        // never reads or writes a real user's folders.
        setenv("HOME", tmpl, 1);
        setenv("XDG_DATA_HOME", tmpl, 1);
        setenv("RV_HOME", tmpl, 1);
    }
    return g_bench_dir;
}

int bench_install_archive()
{
    // readlink writes no terminator; the zero fill and the spare byte supply it.
    char exe[PATH_MAX] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return 0;
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/') + 1);
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(dir + "../bin/zzzz.saf", &ok);
    return ok && rvtest_write_file(bench_temp_dir() + "/zzzz.saf", archive.data(), archive.size());
}
