// The game started with a per-user folder that takes no more files and quit
// from the menu: the saves at exit keep the old files, and the one that
// fails says on standard error (the log sits in the same stuck folder)
// which file, by the path the player can look for, and why.
#include "game/main/tests/program_fixture.h"

#include <sys/resource.h>

// How the per-user folder refuses the save.
struct StuckFolder {
    const char *what;
    rlim_t file_size;  // every file the game writes held to this many bytes, or RLIM_INFINITY
    int read_only;     // the folder takes no new file (the game runs unprivileged)
    const char *line;  // before the config's path
    const char *reason;
};

// The program with its standard error on a pipe and standard output to
// /dev/null, in the stuck folder's conditions. It runs from a descriptor
// opened before root is given up, so no folder above it need be open.
static Child spawn_stuck(const std::vector<std::string> &argv, const std::string &xdg, const std::string &rv_home,
                         const StuckFolder &stuck)
{
    std::vector<std::string> env = program_environment(xdg, rv_home), copy = argv;
    std::vector<char *> envp = c_string_list(env), args = c_string_list(copy);
    const int exe = open(args[0], O_RDONLY | O_CLOEXEC);
    int fds[2];
    EXPECT_GE(exe, 0);
    EXPECT_EQ(pipe(fds), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit size = {stuck.file_size, stuck.file_size};
        const int null = open("/dev/null", O_WRONLY);
        if (setrlimit(RLIMIT_FSIZE, &size) != 0 || null < 0 || dup2(null, 1) < 0 || dup2(fds[1], 2) < 0)
            _exit(127);
        if (stuck.read_only && !fixture_give_up_root())
            _exit(126);
        close(fds[0]);
        fexecve(exe, args.data(), envp.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid > 0)
        spawned_children().push_back(pid);
    close(exe);
    close(fds[1]);
    return {pid, fds[0]};
}

TEST(SaveFailureRun, AStuckUserFolderIsSaidOnStandardErrorAtExit)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data();
    fixture_open_test_folders();
    ASSERT_EQ(chmod(rv_home.c_str(), 0755), 0);  // the data, for a game run unprivileged
    const StuckFolder cases[] = {
        // 1 KiB: less than the configuration the game writes back.
        {"a full folder", 1024, 0, "Error writing '", "File too large"},
        {"a read-only folder", RLIM_INFINITY, 1, "Can't write '", "Permission denied"},
    };
    int n = 0;
    for (const StuckFolder &stuck : cases) {
        SCOPED_TRACE(stuck.what);
        const std::string xdg = rvtest_dir() + "stuck_xdg" + std::to_string(n++), user = xdg + "/Rutvane";
        const std::string config = user + "/config";
        ASSERT_TRUE(rvtest_write_file(config, std::string("laps=7\n")));
        ASSERT_EQ(chmod(xdg.c_str(), 0755), 0);
        ASSERT_EQ(chmod(config.c_str(), 0644), 0);
        ASSERT_EQ(chmod(user.c_str(), stuck.read_only ? 0555 : 0700), 0);
        input.move(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y);
        Child c = spawn_stuck({program(), "--nosound"}, xdg, rv_home, stuck);
        std::string err;
        std::thread reader([&] {
            char ch;
            while (read_exact(c.out, &ch, 1))
                err += ch;
        });
        const int menu = input.wait_bright(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y, 150, 120);
        int status = -1;
        if (menu) {
            input.click_at(MENU_FIRST_ROW_X, MENU_QUIT_Y);
            input.press(KEY_RETURN);  // the quit screen: any key ends the game
        }
        if (!menu || !wait_until([&] { return waitpid(c.pid, &status, WNOHANG) == c.pid; })) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
        }
        reader.join();
        close(c.out);
        chmod(user.c_str(), 0700);
        ASSERT_TRUE(menu) << "the main menu never showed\n" << err;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                       << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
        const std::string line = stuck.line + config + "': " + stuck.reason + "\n";
        const size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said once\n" << err;
        EXPECT_EQ(fixture_text_of(config), "laps=7\n");
    }
}
