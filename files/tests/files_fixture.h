// Data folders the tests fill themselves: archives, gzip members, reading a
// data name whole, and running a built program.
//
// The search folders and the file index are built once per process, at the
// first use; every TEST runs in a process of its own (CTest), so each one
// lays out its folders first and then opens names.
#pragma once
#include "files/files_local.h"
#include "testsupport/rvtest.h"

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

extern char **environ;

using MemberList = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// A ".saf" archive holding members in the given order.
inline std::string fixture_saf(const MemberList &members)
{
    std::string table, data;
    for (const auto &m : members) {
        table += std::to_string(m.second.size()) + " " + m.first + "\n";
        data += m.second;
    }
    return table + "-\n" + data;
}

// bytes as a gzip file, made by zlib itself.
inline std::string fixture_gzip(const std::string &bytes)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = (Bytef *)bytes.data();
    z.avail_in = (uInt)bytes.size();
    z.next_out = (Bytef *)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The whole of a name read through stream_open; *ok = 0 when it does not open.
inline std::string fixture_read_name(const char *name, int *ok = nullptr)
{
    Stream *s = stream_open(name, "rb");
    if (ok)
        *ok = s != nullptr;
    std::string out;
    if (!s)
        return out;
    char buf[4096];
    for (int32_t n; (n = stream_read(s, buf, sizeof buf)) > 0;)
        out.append(buf, (size_t)n);
    stream_close(s);
    return out;
}

inline int fixture_exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Root writes anywhere (and CI runs as root), so a test of a folder that
// takes no files runs its check as "nobody". The test's own folder and the
// ones above it are opened to every user first, so the check can reach them.
constexpr uid_t FIXTURE_NOBODY = 65534;
inline void fixture_open_test_folders()
{
    for (std::string p = rvtest_dir(); p.size() > 5 && p != "/tmp/";) {
        chmod(p.c_str(), 0755);
        p = p.substr(0, p.rfind('/', p.size() - 2) + 1);
    }
}
// In a child process: 1 when it now runs unprivileged (as "nobody" if it was root).
inline int fixture_give_up_root()
{
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(FIXTURE_NOBODY) == 0 && setuid(FIXTURE_NOBODY) == 0);
}

// Runs a program with the environment changed as given (a null value
// unsets), standard output and error going to the given files; returns its
// exit status, or -1 when it could not run or did not exit normally.
inline int fixture_run(const std::vector<std::string> &argv,
                       const std::vector<std::pair<std::string, const char *>> &env_changes,
                       const std::string &out_path = "/dev/null", const std::string &err_path = "/dev/null")
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string entry = *e;
        int changed = 0;
        for (const auto &c : env_changes)
            changed |= entry.compare(0, c.first.size() + 1, c.first + "=") == 0;
        if (!changed)
            env.push_back(entry);
    }
    for (const auto &c : env_changes)
        if (c.second)
            env.push_back(c.first + "=" + c.second);
    std::vector<char *> envp, args;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (std::string &a : argv_copy)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline std::string fixture_text_of(const std::string &path)
{
    std::vector<uint8_t> bytes = rvtest_read_file(path);
    return std::string(bytes.begin(), bytes.end());
}
