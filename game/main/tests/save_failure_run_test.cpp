// The game started with a per-user folder that takes no more bytes (a file
// size limit, as a full disk would be) and quit from the menu: the saves at
// exit keep the old files, and the one that fails says which and why on
// standard error, since the log sits in the same stuck folder.
#include "game/main/tests/program_fixture.h"

#include <sys/resource.h>

// The program with its standard error on a pipe, standard output to
// /dev/null, and every file it writes held to limit bytes.
static Child spawn_size_limited(const std::vector<std::string> &argv, const std::string &xdg,
                                const std::string &rv_home, rlim_t limit)
{
    std::vector<std::string> env = program_environment(xdg, rv_home), copy = argv;
    std::vector<char *> envp = c_string_list(env), args = c_string_list(copy);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit size = {limit, limit};
        const int null = open("/dev/null", O_WRONLY);
        if (setrlimit(RLIMIT_FSIZE, &size) != 0 || null < 0 || dup2(null, 1) < 0 || dup2(fds[1], 2) < 0)
            _exit(127);
        close(fds[0]);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid > 0)
        spawned_children().push_back(pid);
    close(fds[1]);
    return {pid, fds[0]};
}

TEST(SaveFailureRun, AFullUserFolderIsSaidOnStandardErrorAtExit)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under Xvfb";
    FakeInput input;
    ASSERT_TRUE(input.open()) << "the X test extension";
    const std::string rv_home = built_data(), xdg = rvtest_dir() + "full_xdg";
    const std::string config = xdg + "/Rutvane/config";
    ASSERT_TRUE(rvtest_write_file(config, std::string("laps=7\n")));
    input.move(MENU_FIRST_ROW_X, MENU_FIRST_ROW_Y);
    // 1 KiB: less than the configuration the game writes back.
    Child c = spawn_size_limited({program(), "--nosound"}, xdg, rv_home, 1024);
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
    ASSERT_TRUE(menu) << "the main menu never showed\n" << err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << err;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string line = "Error writing '" + config + "': File too large\n";
    const size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said once\n" << err;
    EXPECT_EQ(fixture_text_of(config), "laps=7\n");
}
