/*
 * Reads and writes whole files for tests and finds folders from the environment or the running
 * program's path; installing the archive chains these helpers.
 */
#include "testsupport/rvtest.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Looked up on each call, since the variables change between tests; they must be set.
std::string rvtest_user_dir() { return std::string(getenv("XDG_DATA_HOME")) + "/Rutvane/"; }
std::string rvtest_home_dir() { return std::string(getenv("RV_HOME")) + "/"; }

static void make_parents(const std::string &path)
{
    // Starts at 1 to skip a leading slash: "/a/b/f" makes "/a", then "/a/b", but not f.
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0700);
}

int rvtest_write_file(const std::string &path, const void *bytes, size_t n)
{
    make_parents(path);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t w = n ? fwrite(bytes, 1, n, f) : 0;
    // fclose comes first, so the file is closed even after a short write, and a failed flush gives
    // 0.
    return (fclose(f) == 0 && w == n) ? 1 : 0;
}

int rvtest_write_file(const std::string &path, const std::string &text)
{
    return rvtest_write_file(path, text.data(), text.size());
}

std::vector<uint8_t> rvtest_read_file(const std::string &path, int *ok)
{
    std::vector<uint8_t> out;
    FILE *f = fopen(path.c_str(), "rb");
    if (ok)
        *ok = f != nullptr;
    if (!f)
        return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

std::string rvtest_bin_dir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    // readlink adds no terminator; the byte held back above leaves room for it.
    buf[n] = 0;
    std::string s(buf);
    return s.substr(0, s.rfind('/') + 1);
}

int rvtest_install_built_archive()
{
    int ok = 0;
    std::vector<uint8_t> archive = rvtest_read_file(rvtest_bin_dir() + "../bin/zzzz.saf", &ok);
    return ok && rvtest_write_file(rvtest_home_dir() + "zzzz.saf", archive.data(), archive.size());
}
