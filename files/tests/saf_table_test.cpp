// ".saf" tables read straight from memory: member offsets and names, and
// every kind of damage dropping the whole archive.
#include "files/files_local.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

struct Member {
    std::string name;
    int32_t offset, size;
};

// Reads a table from bytes; *whole is the reader's verdict.
static std::vector<Member> read_table(const std::string &bytes, int *whole)
{
    GrowArray index;
    grow_array_init(&index, sizeof(FileIndexEntry));
    FileIndexEntry before = {(char *)"x", (char *)"earlier", 0, 1, 0};
    grow_array_append(&index, &before);  // a drop must leave this one alone

    FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    EXPECT_TRUE(f);
    static char path[] = "a.saf";
    *whole = saf_read_table(f, path, 7, &index);
    fclose(f);

    std::vector<Member> out;
    EXPECT_GE(index.count, 1);
    EXPECT_STREQ(((FileIndexEntry *)grow_array_at(&index, 0))->name, "earlier");
    for (int32_t i = 1; i < index.count; i++) {
        FileIndexEntry *e = (FileIndexEntry *)grow_array_at(&index, i);
        EXPECT_EQ(e->path, path);
        EXPECT_EQ(e->source, 7);
        out.push_back({e->name, e->offset, e->size});
        free(e->name);
    }
    grow_array_free(&index);
    return out;
}

TEST(SafTable, MembersGetTheirOffsetsAndNames)
{
    static const struct {
        std::string bytes;
        std::vector<Member> members;
    } cases[] = {
        {"12 a\n-\n" + std::string(12, 'A'), {{"a", 7, 12}}},
        {"5 x//y\n-\n12345", {{"x/y", 9, 5}}},
        // Blanks and a sign before the size, any one separator character, and
        // a carriage return that belongs to the name.
        {"  +3\tb c\n2 d\r\n-\nbbbdd", {{"b c", 16, 3}, {"d\r", 19, 2}}},
        {"0 empty\n1 one\n-\nz", {{"empty", 16, 0}, {"one", 16, 1}}},
        {"-\n", {}},
        // Trailing bytes after the members are allowed.
        {"1 a\n-\nAtrailing", {{"a", 6, 1}}},
    };
    for (const auto &c : cases) {
        int whole = 0;
        std::vector<Member> got = read_table(c.bytes, &whole);
        EXPECT_EQ(whole, 1) << c.bytes;
        ASSERT_EQ(got.size(), c.members.size()) << c.bytes;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].name, c.members[i].name) << c.bytes;
            EXPECT_EQ(got[i].offset, c.members[i].offset) << c.bytes;
            EXPECT_EQ(got[i].size, c.members[i].size) << c.bytes;
        }
    }
}

TEST(SafTable, DamageDropsTheWholeArchive)
{
    static const std::string cases[] = {
        "12 a\n-",                  // the last line has no line feed
        "1 a\n- \nA",               // a dash and a blank is no end line
        "1 a\n\n-\nA",              // an empty line
        "1 a\n2 b\n",               // the file ends before "-"
        "",                         // nothing at all
        "-1 a\n-\n",                // a negative size
        "100 a\n-\nshort",          // a member past the end of the file
        "3 a\n-\nAB",               // one byte short
        "2147483647 a\n1 b\n-\nx",  // offsets past what an int32 holds
        "99999999999999999999 a\n-\n",
        "3\n-\nabc",                // a size with no separator and name
        "1 a\r\n-\r\nA",            // "-\r" is not the end line
    };
    for (const std::string &bytes : cases) {
        int whole = 1;
        std::vector<Member> got = read_table(bytes, &whole);
        EXPECT_EQ(whole, 0) << bytes;
        EXPECT_TRUE(got.empty()) << bytes;
    }
    // A NUL inside a line would throw the byte count off.
    int whole = 1;
    std::string nul_case("3 a\0b\n-\nabc", 11);
    EXPECT_TRUE(read_table(nul_case, &whole).empty());
    EXPECT_EQ(whole, 0);
}

TEST(SafTable, LineLengthLimit)
{
    // With its line feed a line may hold SAF_LINE_MAX - 1 characters.
    auto table = [](size_t name_len) {
        return "1 " + std::string(name_len, 'n') + "\n-\nx";
    };
    size_t longest = SAF_LINE_MAX - 1 - 3;  // "1 " + name + "\n"
    int whole = 0;
    std::vector<Member> got = read_table(table(longest), &whole);
    EXPECT_EQ(whole, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name.size(), longest);
    EXPECT_EQ(got[0].offset, (int32_t)(SAF_LINE_MAX - 1 + 2));

    EXPECT_TRUE(read_table(table(longest + 1), &whole).empty());
    EXPECT_EQ(whole, 0);
}
