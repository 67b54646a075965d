// The growable array and the fatal allocation path.
#include "files/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct Item {  // 12 bytes: not a power of two, so strides show
    int32_t id;
    char tag[8];
};

static Item item(int32_t id)
{
    Item it;
    memset(&it, 0, sizeof it);
    it.id = id;
    snprintf(it.tag, sizeof it.tag, "t%d", id);
    return it;
}

TEST(GrowArray, AppendDoublesAndKeepsEveryByte)
{
    GrowArray a;
    grow_array_init(&a, sizeof(Item));
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(grow_array_at(&a, 0), nullptr);

    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 40; i++) {
        Item it = item(i);
        EXPECT_EQ(grow_array_append(&a, &it), 1);
        capacities.push_back(a.capacity);
    }
    EXPECT_EQ(capacities[15], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_EQ(capacities[31], 32);
    EXPECT_EQ(capacities[32], 64);
    ASSERT_EQ(a.count, 40);
    for (int32_t i = 0; i < 40; i++) {
        Item want = item(i);
        const void *got = grow_array_at(&a, i);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(memcmp(got, &want, sizeof want), 0) << i;
    }
    EXPECT_EQ(grow_array_at(&a, -1), nullptr);
    EXPECT_EQ(grow_array_at(&a, 40), nullptr);

    grow_array_free(&a);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);

    GrowArray empty = {nullptr, 0, 0, (int32_t)sizeof(Item)};  // no room yet
    Item it = item(7);
    grow_array_append(&empty, &it);
    EXPECT_EQ(empty.capacity, 16);
    EXPECT_EQ(((Item *)grow_array_at(&empty, 0))->id, 7);
    grow_array_free(&empty);
}

TEST(GrowArray, RemoveKeepsTheOrder)
{
    GrowArray a;
    grow_array_init(&a, sizeof(Item));
    for (int32_t i = 0; i < 20; i++) {
        Item it = item(i);
        grow_array_append(&a, &it);
    }
    grow_array_remove(&a, 0);    // first
    grow_array_remove(&a, 9);    // the middle (id 10)
    grow_array_remove(&a, 17);   // last (id 19)
    grow_array_remove(&a, 17);   // out of range: nothing
    grow_array_remove(&a, -1);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < a.count; i++)
        ids.push_back(((Item *)grow_array_at(&a, i))->id);
    std::vector<int32_t> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(ids, want);
    EXPECT_STREQ(((Item *)grow_array_at(&a, 9))->tag, "t11");
    grow_array_free(&a);
}

// Insert at the front, the middle and the end; an index
// outside 0..count adds nothing.
TEST(GrowArray, InsertKeepsTheOrder)
{
    GrowArray a;
    grow_array_init(&a, sizeof(Item));
    for (int32_t i = 0; i < 16; i += 2) {
        Item it = item(i);
        grow_array_append(&a, &it);
    }
    for (auto [at, id] : {std::pair{0, -1}, std::pair{2, 1}, std::pair{10, 99}, std::pair{4, 3}}) {
        Item it = item(id);
        EXPECT_EQ(grow_array_insert(&a, at, &it), 1);
    }
    Item it = item(7);
    EXPECT_EQ(grow_array_insert(&a, a.count + 1, &it), 0);
    EXPECT_EQ(grow_array_insert(&a, -1, &it), 0);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < a.count; i++)
        ids.push_back(((Item *)grow_array_at(&a, i))->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, 0, 1, 2, 3, 4, 6, 8, 10, 12, 14, 99}));
    EXPECT_STREQ(((Item *)grow_array_at(&a, 4))->tag, "t3");
    grow_array_free(&a);
}

// A growth whose element count no longer fits is fatal, never a dropped
// element or a short block. The array is faked at the limit so that nothing
// large is allocated.
TEST(GrowArrayDeathTest, GrowthPastTheLimitIsFatal)
{
    EXPECT_EXIT(
        {
            GrowArray a;
            a.data = mem_alloc_or_die(1);
            a.elem_size = 1;
            a.capacity = a.count = 0x40000000;
            uint8_t byte = 7;
            grow_array_append(&a, &byte);
        },
        testing::ExitedWithCode(1), "Out of virtual memory");
}

TEST(MemDeathTest, AllocationFailureIsFatal)
{
    // The child is started afresh, so the address sanitizer, when present,
    // reads this and returns null for the impossible block instead of
    // stopping the program itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *old = getenv("ASAN_OPTIONS");
    std::string options = std::string(old ? old : "") + ":allocator_may_return_null=1";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    EXPECT_EXIT(mem_alloc_or_die(SIZE_MAX - 4096), testing::ExitedWithCode(1), "Error.*Out of virtual memory");
    EXPECT_EXIT(mem_realloc_or_die(nullptr, SIZE_MAX - 4096), testing::ExitedWithCode(1), "Out of virtual memory");
}

TEST(Mem, CopiesAndSizeZero)
{
    char *copy = mem_strdup_or_die("abc");
    EXPECT_STREQ(copy, "abc");
    free(copy);
    void *block = mem_alloc_or_die(0);
    EXPECT_NE(block, nullptr);
    block = mem_realloc_or_die(block, 100);
    memset(block, 1, 100);
    free(block);
}
