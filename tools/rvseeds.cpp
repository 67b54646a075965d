// rvseeds DIR: writes the fuzz targets' seed inputs into DIR/<target>/,
// the ones that hold bytes a build script cannot write (gzip and scrambled
// files, packed rider states, a whole height-field sample block, archives).
// Each seed is a small well-formed start for the fuzzer to mutate.
#include "files/files.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace {

std::string g_dir;
int g_failed;

void seed(const char *target, const char *name, const std::string &bytes)
{
    const std::string folder = g_dir + "/" + target;
    mkdir(g_dir.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) || fclose(f) != 0) {
        fprintf(stderr, "rvseeds: can't write '%s': %s\n", path.c_str(), strerror(errno));
        g_failed = 1;
    }
}

std::string gzip(const std::string &bytes)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string scrambled(const std::string &bytes)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    if (!f || !scram_write(f, bytes.data(), bytes.size()))
        g_failed = 1;
    if (f)
        fclose(f);
    std::string out(buf ? buf : "", size);
    free(buf);
    return out;
}

std::string saf(const std::vector<std::pair<std::string, std::string>> &members)
{
    std::string table, data;
    for (const auto &m : members) {
        table += std::to_string(m.second.size()) + " " + m.first + "\n";
        data += m.second;
    }
    return table + "-\n" + data;
}

void file_layer_seeds()
{
    const std::string text = "friction 1.0 4\nroll_resist 5 15 1\naddtile\n";
    seed("gzip", "text", gzip(text) + "\x80");
    seed("gzip", "empty", gzip("") + "\x01");
    seed("gzip", "two_blocks", gzip(std::string(40000, 'r') + text) + "\x40");
    seed("scanner", "tileinfo", "texture @t/dirt.ppm\nfriction 1.0 4\nroost count=12 \"texture=@t/a b.png\"\n");
    seed("scanner", "numbers", "[ 1.5e2 -.5 ] 0x1f 017 %% # comment\nct03 3  1 2 3 \n");
    // scram_header: mode, two window bytes, then flips (odd modes use a genuine file).
    seed("scram_header", "genuine_whole", std::string("\x01\x00\x80", 3));
    seed("scram_header", "genuine_window", std::string("\x05\x40\x00", 3));
    seed("scram_header", "genuine_flipped_cut", std::string("\x87\x00\x80\x44\x00\x01", 6));
    seed("scram_header", "as_is", std::string("\x00\x00\x80", 3) + scrambled("twenty bytes of text"));
    seed("archive", "variants",
         saf({{"a.txt", "plain member"}, {"b.txt.gz", gzip("gzip member")}, {"c.txt.scram", scrambled("scram")},
              {"d.txt.gz.scram", scrambled(gzip("both"))}, {"Sub//E.txt", "case and slashes"}}));
    seed("archive", "nested", saf({{"inner.saf", saf({{"x", "y"}})}, {"x", "outer"}}));
}

void graphics_seeds()
{
    const std::string plain(1, '\0');  // the first byte picks the side file's variant
    seed("png_info", "plain", plain + "[compress]\n");
    seed("png_info", "alpha", plain + "[mip_max_alpha][x]");
    seed("png_info", "custom", plain + "[mip_custom]");
    seed("png_info", "gz", "\x01" + gzip("[compress]" + std::string(200, ' ')));
    seed("png_info", "scram", "\x02" + scrambled("[mip_max_alpha]"));
    const std::string ppm = "P6\n2 2\n255\n" + std::string(12, 'p');
    seed("tex_names", "link_abs", "@t/a\nLINK !$OUT/bait.ppm\n");
    seed("tex_names", "link_chain", "@t/a\nLINK @t/b\n--\nLINK !../bait.ppm\n--\n" + ppm);
    seed("tex_names", "bang_relative", "!../bait.ppm\n");
    seed("tex_names", "plain", "plain.ppm\nLINK plain.ppm\n");
    seed("tex_names", "pipe", "!$OUT/pipe\nLINK pipe\n");
    seed("tex_names", "seq", "@t/a\nANIM1 2 2 4 1 0 1\nPNG !$OUT/bait.png\nPNG @t/b\n--\n" + ppm);
    seed("tex_names", "picture", "!@t/c\n\n--\n\n--\n" + ppm);
}

void terrain_seeds()
{
    // A whole level-7 sample block after the ':'.
    std::string hf = "07 4.0 0.0 10.0\n:";
    for (int32_t i = 0; i < 257 * 257; i++) {
        const uint16_t s = uint16_t(i * 37 % 65536);
        hf += char(s & 0xff);
        hf += char(s >> 8);
    }
    seed("terrain_hf", "whole_samples", hf);
}

void rider_seeds()
{
    riders_init();
    physics_world_open();
    if (!terrain_make_grid(g_terrain, 7, 2.0f)) {
        g_failed = 1;
        return;
    }
    Rider *r = rider_create(g_bike_models[0]->name, 0, "1", nullptr, nullptr, nullptr, nullptr);
    if (!r) {
        g_failed = 1;
        return;
    }
    uint8_t state[PACKED_STATE_SIZE];
    rider_pack_state(r, state);
    const std::string packed(reinterpret_cast<const char *>(state), sizeof state);
    // The control byte: version in its low two bits, "down before" in bit 3,
    // ticks - 2 in the high four.
    seed("apply_state", "v5_one_tick", std::string("\x30", 1) + packed);
    seed("apply_state", "v5_down", std::string("\x38", 1) + packed);
    seed("apply_state", "v4", std::string("\x31", 1) + packed.substr(0, PACKED_STATE_V4_SIZE));
    seed("apply_state", "v5_extrapolated", std::string("\xf4", 1) + packed);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: rvseeds DIR\n");
        return 2;
    }
    g_dir = argv[1];
    file_layer_seeds();
    graphics_seeds();
    terrain_seeds();
    rider_seeds();
    return g_failed;
}
