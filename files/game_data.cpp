// The start-up check for the game data: the first search folder whose
// "zzzz.saf" carries the expected digest over its first MiB. The archive's
// first member is a manifest with the size and digest of every other member,
// so the first MiB binds the whole data set. This tells a wrong or stale data
// set from the right one; it protects nothing.
#include "files/files.h"
#include "files/files_local.h"
#include "loam/loam.h"

constexpr int32_t GAME_DATA_DIGEST_BYTES = 1048576;

static int archive_matches(const char *path, const char *expected_hex)
{
    FILE *f = file_open_regular(path, "rb");
    if (!f)
        return 0;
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
    fclose(f);
    rmd160_final(&ctx);
    return rmd160_hex_equals(expected_hex, ctx.digest);
}

int file_find_game_data_with(const char *expected_hex)
{
    if (const char *user = file_search_folder(0)) {
        file_make_folders(user);
        // Nothing may be logged before this: the log names its file once.
        char log_name[FILE_PATH_MAX];
        int n = snprintf(log_name, sizeof log_name, "%slastlog.txt", user);
        if (n > 0 && (size_t)n < sizeof log_name)
            loam_log_set_file(log_name);
    }
    for (int i = 0; const char *folder = file_search_folder(i); i++) {
        char path[FILE_PATH_MAX];
        if (file_folder_path(folder, "zzzz.saf", path, sizeof path) && archive_matches(path, expected_hex))
            return 1;
    }
    return 0;
}
