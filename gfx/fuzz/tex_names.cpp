// Texture names and the files behind them, from arbitrary bytes: the first
// line is the name handed to the texture manager, and the rest, split at
// lines of "--", becomes the files "t/a", "t/b" and "t/c" of a private data
// folder (a LINK, an ANIM1 sequence, a picture, anything). "$OUT" anywhere
// stands for a folder outside the data folders, which holds pictures, a PNG
// and a FIFO that would all load if reached; the working folder is inside
// it too, with a "plain.ppm" of its own.
//
// Whatever the name and the files say (a '!' before an absolute path or a
// "../", a plain name, a LINK chain, a .seq frame), no file outside the data
// folders may be opened: inotify watches the outside folders, and any open
// there ends the run.
#include "files/files.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "testsupport/fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::string g_root, g_out, g_data;  // each ends in '/'
static int g_watch = -1;

static int write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const size_t written = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f);
    return fclose(f) == 0 && written == bytes.size();
}

static std::string ppm() { return "P6\n2 2\n255\n" + std::string(12, '\x7f'); }

// Any open inside the watched outside folders since the last call.
static int outside_opened()
{
    alignas(struct inotify_event) char buf[4096];
    ssize_t n = read(g_watch, buf, sizeof buf);
    return n > 0;
}

static std::string expand(std::string text)
{
    for (size_t at; (at = text.find("$OUT")) != std::string::npos;)
        text.replace(at, 4, g_out);
    return text;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_root = fuzz_private_folder("tex_names", "data");
    g_out = g_root + "out/";
    g_data = g_root + "data/";
    mkdir(g_out.c_str(), 0700);
    mkdir((g_out + "cwd").c_str(), 0700);
    mkdir((g_data + "t").c_str(), 0700);
    const uint8_t rgb[12] = {};
    if (!write_file(g_out + "bait.ppm", ppm()) || !write_file(g_out + "cwd/plain.ppm", ppm()) ||
        !img_write_png_rgb((g_out + "bait.png").c_str(), rgb, 2, 2) || mkfifo((g_out + "pipe").c_str(), 0600) ||
        mkfifo((g_out + "cwd/pipe").c_str(), 0600))
        abort();
    g_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_watch < 0 || inotify_add_watch(g_watch, g_out.c_str(), IN_OPEN) < 0 ||
        inotify_add_watch(g_watch, (g_out + "cwd").c_str(), IN_OPEN) < 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Into the outside folder only now: libFuzzer has read its corpus folders,
    // which may be named relative to where it started.
    static int moved;
    if (!moved) {
        if (chdir((g_out + "cwd").c_str()) != 0)
            abort();
        moved = 1;
    }
    if (size > (1 << 16))
        return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t eol = input.find('\n');
    const std::string name = expand(input.substr(0, eol));
    std::vector<std::string> files;
    if (eol != std::string::npos) {
        std::string rest = input.substr(eol + 1);
        for (size_t at; files.size() < 2 && (at = rest.find("\n--\n")) != std::string::npos;) {
            files.push_back(rest.substr(0, at));
            rest.erase(0, at + 4);
        }
        files.push_back(rest);
    }
    const char *const paths[3] = {"t/a", "t/b", "t/c"};
    for (int i = 0; i < 3; i++)
        write_file(g_data + paths[i], i < int(files.size()) ? expand(files[i]) : std::string());
    outside_opened();  // what the writes above did is not the manager's
    tex_reset();
    tex_load(name.c_str());
    uint8_t *pixels;
    int32_t w, h;
    if (tex_load_image(name.c_str(), &pixels, &w, &h) && (w < 1 || h < 1))
        abort();
    tex_load("@t/a");
    if (outside_opened())
        abort();  // a name from a data file reached a file outside the data folders
    return 0;
}
