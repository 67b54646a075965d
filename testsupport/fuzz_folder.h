// For fuzz targets: a private temporary folder as the data folder, so names
// the input gives find nothing of the user's. HOME and RV_HOME point at it
// (RV_HOME at its subfolder data, when given), the per-user folder at a
// folder that does not exist, and the log nowhere. The folder and all in it
// go at exit. Returns its path, ending in '/'; every file a target writes
// lies in it.
//
// The folder is made in memory (/dev/shm) where there is one: a target
// rewrites a file for every input, which on a disk means a write-back per
// input and a few hundred inputs a second at best.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline std::string fuzz_temp_base()
{
    struct stat st;
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm/";
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp == '/' ? std::string(tmp) + "/" : std::string("/tmp/");
}

inline std::string fuzz_private_folder(const char *tag, const char *data = nullptr)
{
    static std::string root;
    if (!root.empty())
        return root;
    std::string pattern = fuzz_temp_base() + "rv_fuzz_" + tag + "_XXXXXX";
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

// Writes size bytes as the file at path, over what it held; 1 when all went
// through. The file is not emptied first (a file cut to nothing and closed
// is flushed to a disk at once), only cut to the new size afterwards.
inline int fuzz_write_file(const std::string &path, const void *data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, p + done, size - done, off_t(done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const int ok = done == size && ftruncate(fd, off_t(size)) == 0;
    return close(fd) == 0 && ok;
}

// The input as the file name in the private folder (made with tag when it
// is not yet); its path, or empty when the write fails.
inline std::string fuzz_input_file(const char *tag, const char *name, const void *data, size_t size)
{
    const std::string path = fuzz_private_folder(tag) + name;
    return fuzz_write_file(path, data, size) ? path : std::string();
}
