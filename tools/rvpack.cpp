// rvpack: packs a folder into a ".saf" archive, and computes the digest
// the game checks its data archive against.
//
//   rvpack [--name TEXT] OUT.saf DIR   every regular file below DIR
//   rvpack --digest FILE.saf OUT.cpp   C++ source defining g_game_data_digest
//
// The archive is byte-for-byte reproducible: members in byte order of their
// names, no time stamps or owners, nothing taken from the machine. Its first
// member, "manifest.txt", names the data set and lists every other member's
// size and RIPEMD-160, so a digest over the archive's first MiB (table and
// manifest) binds every member.
#include "files/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

static const char MANIFEST_NAME[] = "manifest.txt";
static const char DEFAULT_DATA_SET[] = "Rutvane data";
constexpr size_t LINE_LIMIT = 1023;  // a table line with its line feed
constexpr long DIGEST_BYTES = 1048576;

struct Member {
    std::string name;  // relative to DIR, '/' between parts
    std::string path;  // to read it from
    int64_t size;
    char digest[41];
};

static int fail(const char *what, const std::string &name)
{
    fprintf(stderr, "rvpack: %s: %s\n", what, name.c_str());
    return 0;
}

static int collect(const std::string &dir, const std::string &prefix, std::vector<Member> *out)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return fail(strerror(errno), dir);
    int ok = 1;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        std::string path = dir + "/" + e->d_name, name = prefix + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            ok = fail(strerror(errno), path);
        } else if (S_ISDIR(st.st_mode)) {
            ok &= collect(path, name + "/", out);
        } else if (S_ISREG(st.st_mode)) {
            out->push_back(Member{name, path, (int64_t)st.st_size, {}});
        } else {
            fprintf(stderr, "rvpack: skipped (not a regular file): %s\n", path.c_str());
        }
    }
    closedir(d);
    return ok;
}

// Streams the file through the digest and, when out is given, into out.
// 1 when exactly size bytes came.
static int pass_file(const Member &m, FILE *out, char hex[41])
{
    FILE *f = fopen(m.path.c_str(), "rb");
    if (!f)
        return fail(strerror(errno), m.path);
    Rmd160Context ctx;
    rmd160_init(&ctx);
    uint8_t buf[65536];
    int64_t total = 0;
    size_t n;
    int ok = 1;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        rmd160_update(&ctx, buf, (int32_t)n);
        total += (int64_t)n;
        if (out && fwrite(buf, 1, n, out) != n)
            ok = 0;
    }
    if (ferror(f))
        ok = 0;
    fclose(f);
    rmd160_final(&ctx);
    if (hex)
        rmd160_hex(ctx.digest, hex);
    if (!ok || total != m.size)
        return fail("read failed or the file changed while packing", m.path);
    return 1;
}

static int check_names(const std::vector<Member> &members)
{
    for (const Member &m : members) {
        if (m.name.find('\n') != std::string::npos || m.name.find('\0') != std::string::npos)
            return fail("name not storable in an archive table", m.name);
        if (m.name == MANIFEST_NAME)
            return fail("name reserved for the manifest", m.name);
    }
    return 1;
}

static std::string make_manifest(const std::string &data_set, const std::vector<Member> &members)
{
    std::string text = "data set: " + data_set + "\n";
    text += "members: " + std::to_string(members.size()) + "\n";
    for (const Member &m : members)
        text += std::to_string(m.size) + " " + m.digest + " " + m.name + "\n";
    return text;
}

static int add_table_line(std::string *table, int64_t size, const std::string &name)
{
    std::string line = std::to_string(size) + " " + name + "\n";
    if (line.size() > LINE_LIMIT)
        return fail("name too long for an archive table", name);
    *table += line;
    return 1;
}

static int write_archive(FILE *out, const std::string &manifest, const std::vector<Member> &members)
{
    std::string table;
    int64_t total = 0;
    if (!add_table_line(&table, (int64_t)manifest.size(), MANIFEST_NAME))
        return 0;
    total += (int64_t)manifest.size();
    for (const Member &m : members) {
        if (!add_table_line(&table, m.size, m.name))
            return 0;
        total += m.size;
    }
    table += "-\n";
    if ((int64_t)table.size() + total > INT32_MAX)
        return fail("archive too large", "(over 2 GiB)");
    if (fwrite(table.data(), 1, table.size(), out) != table.size() ||
        fwrite(manifest.data(), 1, manifest.size(), out) != manifest.size())
        return fail("write failed", "archive");
    for (const Member &m : members)
        if (!pass_file(m, out, nullptr))
            return 0;
    return 1;
}

// Writes through a temporary and renames it over path, so a failed run
// never leaves a half-written output for the build to take.
static int write_replacing(const std::string &path, int (*body)(FILE *out, void *ctx), void *ctx)
{
    std::string temp = path + ".tmp";
    FILE *out = fopen(temp.c_str(), "wb");
    if (!out)
        return fail(strerror(errno), temp);
    int ok = body(out, ctx);
    if (fclose(out) != 0)
        ok = 0;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = fail(strerror(errno), path);
    if (!ok)
        remove(temp.c_str());
    return ok;
}

struct PackJob {
    std::string manifest;
    std::vector<Member> members;
};

static int pack_body(FILE *out, void *ctx)
{
    PackJob *job = (PackJob *)ctx;
    return write_archive(out, job->manifest, job->members);
}

static int pack(const std::string &archive, const std::string &dir, const std::string &data_set)
{
    PackJob job;
    if (!collect(dir, "", &job.members))
        return 0;
    std::sort(job.members.begin(), job.members.end(),
              [](const Member &a, const Member &b) { return a.name < b.name; });  // byte order
    if (!check_names(job.members))
        return 0;
    for (Member &m : job.members)
        if (!pass_file(m, nullptr, m.digest))
            return 0;
    job.manifest = make_manifest(data_set, job.members);
    return write_replacing(archive, pack_body, &job);
}

static int digest_body(FILE *out, void *ctx)
{
    const char *hex = (const char *)ctx;
    return fprintf(out,
                   "// Made by rvpack --digest: RIPEMD-160 of the first MiB of the game data archive.\n"
                   "#include \"files/files.h\"\n"
                   "const char g_game_data_digest[41] = \"%s\";\n",
                   hex) > 0;
}

static int digest(const std::string &archive, const std::string &source)
{
    FILE *f = fopen(archive.c_str(), "rb");
    if (!f)
        return fail(strerror(errno), archive);
    std::vector<uint8_t> head((size_t)DIGEST_BYTES);
    size_t n = fread(head.data(), 1, head.size(), f);
    int bad = ferror(f);
    fclose(f);
    if (bad || n == 0)
        return fail("cannot read, or empty", archive);
    uint8_t d[20];
    char hex[41];
    rmd160_digest(head.data(), n, d);
    rmd160_hex(d, hex);
    return write_replacing(source, digest_body, hex);
}

static int usage()
{
    fprintf(stderr,
            "usage: rvpack [--name TEXT] OUT.saf DIR\n"
            "       rvpack --digest FILE.saf OUT.cpp\n");
    return 2;
}

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--digest")
        return digest(args[1], args[2]) ? 0 : 1;
    std::string data_set = DEFAULT_DATA_SET;
    if (args.size() >= 2 && args[0] == "--name") {
        data_set = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2 || data_set.find('\n') != std::string::npos)
        return usage();
    return pack(args[0], args[1], data_set) ? 0 : 1;
}
