// rvseeds DIR: writes the fuzz targets' seed inputs into DIR/<target>/,
// the ones that hold bytes a build script cannot write (gzip and scrambled
// files, packed rider states, a whole height-field sample block, archives,
// datagrams).
// Each seed is a small well-formed start for the fuzzer to mutate.
#include "files/files.h"
#include "net/net.h"
#include "riders/physics.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "terrain/terrain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

// Builds each seed as a byte string in memory and stores it as one file in its target's folder.
// Small builders nest to make the layered formats: compressed inside scrambled inside an archive,
// or a message inside a datagram inside a length-prefixed list. The output folder is shared state
// that must be set before the first seed is written. Failures are gathered in one flag instead of
// stopping the run, so the remaining groups are still written and the flag becomes the exit
// status.
static std::string g_dir;
static int g_failed;

// The mkdir results are ignored because the folders usually exist from an earlier seed; a folder
// that really could not be made shows up when fopen fails. Each mkdir makes one level only, so the
// parent of g_dir must already exist.
static void seed(const char *target, const char *name, const std::string &bytes)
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

static std::string gzip(const std::string &bytes)
{
    z_stream z = {};
    // Window bits of 15 ask for the full 32 KiB window, and adding 16 makes zlib write a gzip
    // header and trailer instead of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Sized from the worst case so that the single Z_FINISH call below can complete; total_out
    // then trims the unused end.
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

static std::string scrambled(const std::string &bytes)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    if (!f || !scram_write(f, bytes.data(), bytes.size()))
        g_failed = 1;
    // The stream sets buf and size reliably only on a flush or close, so the close must come
    // before the copy. The buffer belongs to the caller, hence the free.
    if (f)
        fclose(f);
    std::string out(buf ? buf : "", size);
    free(buf);
    return out;
}

// The table has one "size name" line per member and a "-" line to end it, then the data in the
// same order with no offsets, so table and data must be built in step. A member "x" holding "y"
// gives "1 x", "-" and "y", 7 bytes with the line feeds.
static std::string saf(const std::vector<std::pair<std::string, std::string>> &members)
{
    std::string table, data;
    for (const auto &m : members) {
        table += std::to_string(m.second.size()) + " " + m.first + "\n";
        data += m.second;
    }
    return table + "-\n" + data;
}

static void file_layer_seeds()
{
    const std::string text = "friction 1.0 4\nroll_resist 5 15 1\naddtile\n";
    seed("gzip", "text", gzip(text) + "\x80");
    seed("gzip", "empty", gzip("") + "\x01");
    seed("gzip", "two_blocks", gzip(std::string(40000, 'r') + text) + "\x40");
    seed("scanner", "tileinfo", "texture @t/dirt.ppm\nfriction 1.0 4\nroost count=12 \"texture=@t/a b.png\"\n");
    seed("scanner", "numbers", "[ 1.5e2 -.5 ] 0x1f 017 %% # comment\nct03 3  1 2 3 \n");
    // scram_header: mode, two window bytes, then flips (odd modes use a genuine file).
    seed("scram_header", "genuine_whole", std::string("\x01\x00\x80", 3));
    // Lengths are passed explicitly because these bytes include zeros: without the 3, the string
    // would end after 0x40.
    seed("scram_header", "genuine_window", std::string("\x05\x40\x00", 3));
    seed("scram_header", "genuine_flipped_cut", std::string("\x87\x00\x80\x44\x00\x01", 6));
    // Mode 0 is even, so the file bytes follow the three control bytes directly.
    seed("scram_header", "as_is", std::string("\x00\x00\x80", 3) + scrambled("twenty bytes of text"));
    // The suffixes follow the order of wrapping: "d.txt.gz.scram" is compressed first and
    // scrambled last, so it has to be unwrapped from the right.
    seed("archive", "variants",
         saf({{"a.txt", "plain member"}, {"b.txt.gz", gzip("gzip member")}, {"c.txt.scram", scrambled("scram")},
              {"d.txt.gz.scram", scrambled(gzip("both"))}, {"Sub//E.txt", "case and slashes"}}));
    seed("archive", "nested", saf({{"inner.saf", saf({{"x", "y"}})}, {"x", "outer"}}));
}

static void graphics_seeds()
{
    const std::string plain(1, '\0');  // the first byte picks the side file's variant
    seed("png_info", "plain", plain + "[compress]\n");
    seed("png_info", "alpha", plain + "[mip_max_alpha][x]");
    seed("png_info", "custom", plain + "[mip_custom]");
    seed("png_info", "gz", "\x01" + gzip("[compress]" + std::string(200, ' ')));
    seed("png_info", "scram", "\x02" + scrambled("[mip_max_alpha]"));
    // A 2 by 2 picture at three bytes a pixel needs exactly these 12 bytes after the header.
    const std::string ppm = "P6\n2 2\n255\n" + std::string(12, 'p');
    seed("tex_names", "link_abs", "@t/a\nLINK !$OUT/bait.ppm\n");
    seed("tex_names", "link_chain", "@t/a\nLINK @t/b\n--\nLINK !../bait.ppm\n--\n" + ppm);
    seed("tex_names", "bang_relative", "!../bait.ppm\n");
    seed("tex_names", "plain", "plain.ppm\nLINK plain.ppm\n");
    seed("tex_names", "pipe", "!$OUT/pipe\nLINK pipe\n");
    seed("tex_names", "seq", "@t/a\nANIM1 2 2 4 1 0 1\nPNG !$OUT/bait.png\nPNG @t/b\n--\n" + ppm);
    seed("tex_names", "picture", "!@t/c\n\n--\n\n--\n" + ppm);
}

static void terrain_seeds()
{
    // A whole level-7 sample block after the ':'.
    std::string hf = "07 4.0 0.0 10.0\n:";
    // The block is 257 samples a side, 66049 in all, or 132098 bytes, each stored low byte first.
    // The multiplier makes a repeatable sawtooth that wraps at 65536: sample 1772 is 65564 before
    // the remainder and 28 after it.
    for (int32_t i = 0; i < 257 * 257; i++) {
        const uint16_t s = uint16_t(i * 37 % 65536);
        hf += char(s & 0xff);
        hf += char(s >> 8);
    }
    seed("terrain_hf", "whole_samples", hf);
}

// Packs one live rider and reuses that snapshot for all the seeds here, so the rider tables,
// physics world and terrain are set up before the rider is created. If the terrain or the rider
// fails, this group is skipped with g_failed set, and the network seeds are still written.
static void rider_seeds()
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
    // Version bits of 1 go with the shorter state, so the snapshot is cut to its first
    // PACKED_STATE_V4_SIZE bytes; the other seeds have 0 there and carry the full length.
    seed("apply_state", "v4", std::string("\x31", 1) + packed.substr(0, PACKED_STATE_V4_SIZE));
    seed("apply_state", "v5_extrapolated", std::string("\xf4", 1) + packed);
}

// Datagrams from the server: kind, u32 words, then a tail.
static std::string packet(uint8_t kind, std::initializer_list<uint32_t> words, const std::string &tail = "")
{
    // Words start at offset 1, straight after the kind, so they are unaligned and are stored
    // through net_put_u32. Three words make 13 bytes before the tail.
    std::string d(1 + 4 * words.size(), '\0');
    d[0] = char(kind);
    size_t i = 0;
    for (uint32_t w : words)
        net_put_u32(reinterpret_cast<uint8_t *>(d.data()) + 1 + 4 * i++, w);
    return d + tail;
}

// Encodes words as packet does but without a kind byte, for payloads that sit inside a tail.
static std::string words(std::initializer_list<uint32_t> values)
{
    std::string out;
    for (uint32_t v : values) {
        uint8_t b[4];
        net_put_u32(b, v);
        out.append(reinterpret_cast<const char *>(b), 4);
    }
    return out;
}

// The sequence number is the only header word, and the sub-type byte leads the tail, so "hello"
// makes 1 + 4 + 1 + 5 = 11 bytes.
static std::string reliable(uint32_t seq, uint8_t sub_type, const std::string &data)
{
    return packet(PKT_RELIABLE, {seq}, std::string(1, char(sub_type)) + data);
}

// A state entry: u16 slot, u16 ping, u32 tick, the packed state.
static std::string state_entry(uint16_t slot, uint32_t tick)
{
    // The two 16-bit fields share one word, the slot in the low half and a ping of 3 in the high
    // half: slot 1 gives 0x00030001.
    std::string e = words({uint32_t(slot) | 3u << 16, tick});
    // Filler of the right length stands in for a packed state, so this needs no live rider.
    return e + std::string(PACKED_STATE_SIZE, '\x40');
}

// The dispatcher target's entries: u16 length, then the datagram; length 0
// runs a tick.
static std::string entries(std::initializer_list<std::string> datagrams)
{
    std::string out;
    for (const std::string &d : datagrams) {
        // The length goes low byte first, so 260 is written as 4 then 1. It has to fit in 16 bits.
        out += char(d.size() & 0xff);
        out += char(d.size() >> 8);
        out += d;
    }
    return out;
}

static void network_seeds()
{
    const std::string tick = "";
    const std::string timing = words({1, 3, 0, 0, 5100, 0, 1, 0xffffffffu, 0, 2, 5300});
    const std::string far_timing = words({1, 2, 0, (1u << 20) - 1, 5100, 0, 1, 0x7ffffff0u});
    // The last header word, 2, equals the number of state entries appended.
    const std::string states =
        packet(PKT_STATE, {1, 5004, 0, 2}, state_entry(0, 5003) + state_entry(1, 5003));
    seed("server_datagram", "accept", packet(PKT_ACCEPT, {1, 77, 6}));
    seed("server_datagram", "track", packet(PKT_TRACK, {1, 7680, 2, 1800}, std::string(20, '\x11') + "starter_valley"));
    seed("server_datagram", "rider_info", packet(PKT_RIDER_INFO, {1, 0}, "Bike|gear|bike|wheel|lid\n12\nPeer"));
    seed("server_datagram", "race_start", packet(PKT_RACE_START, {1, 1}, "Bike\n7\nMe"));
    seed("server_datagram", "clock", packet(PKT_CLOCK, {1, 5000, 4990}));
    seed("server_datagram", "states", states);
    seed("server_datagram", "text", reliable(0, RMSG_TEXT, "hello"));
    seed("server_datagram", "timing", reliable(0, RMSG_TIMING, timing));
    seed("server_datagram", "command", reliable(3, RMSG_COMMAND, "knockout 10 20"));
    seed("server_datagram", "refuse", packet(PKT_REFUSE, {}, "Go away"));
    seed("client_datagrams", "timing", entries({reliable(0, RMSG_TIMING, timing), tick, tick}));
    seed("client_datagrams", "far_timing", entries({reliable(0, RMSG_TIMING, far_timing), tick}));
    seed("client_datagrams", "states", entries({states, tick, packet(PKT_CLOCK, {1, 5010, 5004}), tick}));
    // The clock word is 256 below 2 to the power 31, close to the signed 32-bit limit, and several
    // ticks follow it.
    seed("client_datagrams", "far_clock",
         entries({packet(PKT_CLOCK, {1, 0x7fffff00u, 0}), tick, tick, tick, tick}));
    // Sequence 1 is placed ahead of 0, so the receiver meets reliable messages out of order before
    // 2 and 3 follow.
    seed("client_datagrams", "commands",
         entries({reliable(1, RMSG_COMMAND, "off_course_scale 2"), reliable(0, RMSG_COMMAND, "off_course_bias 5"),
                  reliable(2, RMSG_COMMAND, "no_arcade"), reliable(3, RMSG_TEXT, "chat"), tick}));
    // These packets all carry 2 as their first word, where the other seeds' track, rider and race
    // packets carry 1; keep them equal when editing one.
    seed("client_datagrams", "restart",
         entries({packet(PKT_RESTART, {2}), packet(PKT_TRACK, {2, 0, 3, 1800}, std::string(20, '\0') + "starter_valley"),
                  packet(PKT_RIDER_INFO, {2, 0}, "Bike\n1\nA"), packet(PKT_RACE_START, {2, 160}, "Bike\n7\nMe")}));
    seed("client_datagrams", "disconnect", entries({tick, packet(PKT_DISCONNECT, {})}));
}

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
    network_seeds();
    return g_failed;
}
