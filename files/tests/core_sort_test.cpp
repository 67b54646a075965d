// The heap sort.
#include "files/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

static std::vector<std::pair<int, int>> g_calls;  // values compared, in call order

static int compare_traced(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    g_calls.emplace_back(x, y);
    return x - y;
}

struct Row {  // a record with payload: whole records must move
    int32_t key;
    int32_t id;
    char tag[5];
};

static int compare_rows(const void *a, const void *b)
{
    const Row *x = (const Row *)a, *y = (const Row *)b;
    return x->key > y->key ? 1 : x->key < y->key ? -1 : 0;
}

TEST(SortHeap, CountZeroOrOneNeverCompares)
{
    int one[1] = {5};
    g_calls.clear();
    sort_heap(one, 0, sizeof(int), compare_traced);
    sort_heap(one, 1, sizeof(int), compare_traced);
    sort_heap(nullptr, 0, sizeof(int), compare_traced);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(one[0], 5);
}

// The order of compare calls is part of the contract: it decides how ties
// come out, and standings must come out the same everywhere.
TEST(SortHeap, CompareOrderIsFixed)
{
    int v[3] = {3, 1, 2};
    g_calls.clear();
    sort_heap(v, 3, sizeof(int), compare_traced);
    std::vector<std::pair<int, int>> want = {{2, 1}, {2, 3}, {1, 2}};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
}

TEST(SortHeap, SortsRecordsOfAnySize)
{
    std::mt19937 random(12345);
    for (int count : {2, 3, 16, 17, 100, 1000}) {
        std::vector<Row> rows(count);
        for (int i = 0; i < count; i++) {
            rows[i].key = (int32_t)(random() % 23) - 11;  // many ties
            rows[i].id = i;
            snprintf(rows[i].tag, sizeof rows[i].tag, "%04d", i % 10000);
        }
        std::vector<Row> original = rows;
        sort_heap(rows.data(), count, sizeof(Row), compare_rows);
        std::vector<int> seen(count, 0);
        for (int i = 0; i < count; i++) {
            if (i > 0) {
                EXPECT_LE(rows[i - 1].key, rows[i].key) << count << " at " << i;
            }
            const Row &was = original[rows[i].id];
            EXPECT_EQ(rows[i].key, was.key);
            EXPECT_STREQ(rows[i].tag, was.tag);
            seen[rows[i].id]++;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count) << "not a permutation";
    }
}

// A record whose size is not a multiple of eight moves whole too.
TEST(SortHeap, MovesRecordsWithAnOddTail)
{
    struct Twelve {
        int32_t key, id, check;
    };
    std::vector<Twelve> rows;
    for (int32_t i = 0; i < 50; i++)
        rows.push_back({(i * 37) % 50, i, ~i});
    sort_heap(rows.data(), int32_t(rows.size()), sizeof(Twelve), compare_traced);
    for (int32_t i = 0; i < 50; i++) {
        EXPECT_EQ(rows[i].key, i);
        EXPECT_EQ(rows[i].check, ~rows[i].id);
        EXPECT_EQ((rows[i].id * 37) % 50, i);
    }
}
