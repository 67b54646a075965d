// Test main: a private temporary folder per test process, removed at exit,
// with a fresh folder of its own for each test inside it. A test program
// run whole runs every test in one process, so before each test the
// folders are made anew and the resets the modules registered run: each
// test starts as if it had the process to itself (as CTest runs them).
#include "testsupport/rvtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

static std::string g_process_dir;  // the process's own folder
static std::string g_test_dir;     // this test's folder inside it

const std::string &rvtest_dir() { return g_test_dir; }

static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

static std::vector<void (*)()> &resets()
{
    static std::vector<void (*)()> list;
    return list;
}

int rvtest_register_reset(void (*reset)())
{
    resets().push_back(reset);
    return 1;
}

// Points HOME, XDG_DATA_HOME and RV_HOME at new empty folders below dir.
static void make_test_folders(const std::string &dir)
{
    g_test_dir = dir;
    mkdir(dir.c_str(), 0700);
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
}

// The environment as main left it; a test may change it (no display, other
// options), so it is put back before the next.
static std::vector<std::string> g_environment;

static void save_environment()
{
    for (char **e = environ; *e; e++)
        g_environment.push_back(*e);
}

static void restore_environment()
{
    clearenv();
    for (const std::string &e : g_environment) {
        const size_t eq = e.find('=');
        if (eq != std::string::npos)
            setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
}

struct FreshStart : testing::EmptyTestEventListener {
    int count = 0;
    char cwd[4096] = "";
    void OnTestStart(const testing::TestInfo &) override
    {
        if (!getcwd(cwd, sizeof cwd))
            cwd[0] = 0;
        if (count++ == 0)
            return;  // the first test has the folders main made
        restore_environment();
        make_test_folders(g_process_dir + "t" + std::to_string(count) + "/");
        for (void (*reset)() : resets())
            reset();
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        if (cwd[0] && chdir(cwd) != 0)
            perror("chdir");
    }
};

int main(int argc, char **argv)
{
    char tmpl[] = "/tmp/rvtest.XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("mkdtemp");
        return 1;
    }
    g_process_dir = std::string(tmpl) + "/";
    make_test_folders(g_process_dir);
    // Under Xvfb a display exists: a message box on the fatal path would wait
    // for a click forever. Its text still goes to standard error.
    setenv("LOAM_NO_ERROR_BOX", "1", 1);
    save_environment();

    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    int rc = RUN_ALL_TESTS();
    if (!getenv("RVTEST_KEEP"))
        nftw(tmpl, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return rc;
}
