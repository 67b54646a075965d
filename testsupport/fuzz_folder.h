// For fuzz targets: a private temporary folder as the data folder, so names
// the input gives find nothing of the user's. HOME and RV_HOME point at it
// (RV_HOME at its subfolder data, when given), the per-user folder at a
// folder that does not exist, and the log nowhere. The folder and all in it
// go at exit. Returns its path, ending in '/'.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

inline std::string fuzz_private_folder(const char *tag, const char *data = nullptr)
{
    static std::string root;
    if (!root.empty())
        return root;
    std::string pattern = std::string("/tmp/rv_fuzz_") + tag + "_XXXXXX";
    if (!mkdtemp(pattern.data()))
        abort();
    root = pattern + "/";
    atexit([] {
        nftw(root.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    });
    const std::string rv_home = data ? root + data + "/" : root;
    mkdir(rv_home.c_str(), 0700);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "no-such-folder").c_str(), 1);
    setenv("RV_HOME", rv_home.c_str(), 1);
    setenv("LOAM_LOGFILE", "/dev/null", 1);
    return root;
}
