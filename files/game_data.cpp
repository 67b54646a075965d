// The start-up check for the game data: the first search folder whose
// "zzzz.saf" carries the expected digest over its first MiB. The archive's
// first member is a manifest with the size and digest of every other member,
// so the first MiB binds the whole data set. This tells a wrong or stale data
// set from the right one; it protects nothing.
#include "files/files.h"
#include "files/files_local.h"
#include "loam/loam.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

constexpr int32_t GAME_DATA_DIGEST_BYTES = 1048576;

// Why a folder's archive was not taken, or null when it matches.
static const char *archive_refusal(const char *path, const char *expected_hex, char *why, size_t size)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        snprintf(why, size, "%s", errno == ENOENT ? "no archive" : strerror(errno));
        return why;
    }
    FILE *f = file_open_regular(path, "rb");
    if (!f) {
        snprintf(why, size, "unreadable: %s", S_ISREG(st.st_mode) ? strerror(errno) : "not a regular file");
        return why;
    }
    Rmd160Context ctx;
    rmd160_init(&ctx);
    uint8_t buf[256];
    int32_t total = 0;
    while (total < GAME_DATA_DIGEST_BYTES) {
        int32_t want = GAME_DATA_DIGEST_BYTES - total < (int32_t)sizeof buf ? GAME_DATA_DIGEST_BYTES - total : (int32_t)sizeof buf;
        size_t n = fread(buf, 1, (size_t)want, f);
        if (n == 0)
            break;
        rmd160_update(&ctx, buf, (int32_t)n);
        total += (int32_t)n;
    }
    const int read_failed = ferror(f);
    fclose(f);
    rmd160_final(&ctx);
    if (rmd160_hex_equals(expected_hex, ctx.digest))
        return nullptr;
    if (read_failed)
        snprintf(why, size, "unreadable after %d bytes", (int)total);
    else if (total == 0)
        snprintf(why, size, "too short: empty");
    else
        snprintf(why, size, "digest mismatch over its first %d bytes: other or damaged data", (int)total);
    return why;
}

int file_find_game_data_with(const char *expected_hex)
{
    if (const char *user = file_user_folder()) {
        file_make_folders(user);
        // Nothing may be logged before this: the log names its file once.
        char log_name[FILE_PATH_MAX];
        int n = snprintf(log_name, sizeof log_name, "%slastlog.txt", user);
        if (n > 0 && (size_t)n < sizeof log_name)
            loam_log_set_file(log_name);
    }
    // Each folder's reason goes to the log at once and, when no folder has
    // the data, to standard error too: the message box only says that.
    std::string report;
    for (int i = 0; const char *folder = file_search_folder(i); i++) {
        char path[FILE_PATH_MAX], why[256];
        if (!file_folder_path(folder, "zzzz.saf", path, sizeof path))
            continue;
        const char *refusal = archive_refusal(path, expected_hex, why, sizeof why);
        if (!refusal)
            return 1;
        char line[FILE_PATH_MAX + 300];
        snprintf(line, sizeof line, "Game data: '%s': %s\n", path, refusal);
        loam_log("%s", line);
        report += line;
    }
    if (file_search_folder_count() == 0)
        report = "Game data: no folder to search (HOME, XDG_DATA_HOME and RV_HOME unset, program folder unknown)\n";
    fputs(report.c_str(), stderr);
    return 0;
}
