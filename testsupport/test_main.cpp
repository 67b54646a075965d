// Test main: a private temporary folder per test process, removed at exit.
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_test_dir;

const std::string &rvtest_dir() { return g_test_dir; }

static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

int main(int argc, char **argv)
{
    char tmpl[] = "/tmp/rvtest.XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("mkdtemp");
        return 1;
    }
    g_test_dir = std::string(tmpl) + "/";
    std::string home = g_test_dir + "user", xdg = g_test_dir + "xdg", rv = g_test_dir + "rvhome";
    mkdir(home.c_str(), 0700);
    mkdir(xdg.c_str(), 0700);
    mkdir(rv.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("RV_HOME", rv.c_str(), 1);
    unsetenv("LOAM_LOGFILE");
    unsetenv("LOAM_LOGFILE_FLAGS");
    unsetenv("LOAM_OPTIONS");
    // Under Xvfb a display exists: a message box on the fatal path would wait
    // for a click forever. Its text still goes to standard error.
    setenv("LOAM_NO_ERROR_BOX", "1", 1);

    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (!getenv("RVTEST_KEEP"))
        nftw(tmpl, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return rc;
}
