// The workers' passes: every index of a pass runs once, whether the
// workers were spinning or asleep when it opened, passes opened from
// inside a pass run on the calling thread, and a pass that follows at
// once never meets a worker still reading the last one.
#include "riders/riders_local.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

struct PassRecord {
    std::vector<int32_t> hits;     // by index: runs in this pass
    std::vector<uint8_t> off_caller;  // by index: run on another thread
    std::thread::id caller;
    int32_t work;                  // busy loops a slot
};

static void busy(int32_t loops)
{
    std::atomic<int32_t> sink{0};
    for (int32_t i = 0; i < loops; i++)
        sink.fetch_add(1, std::memory_order_relaxed);
}

static void record_slot(void *context, int32_t k)
{
    PassRecord *rec = static_cast<PassRecord *>(context);
    rec->hits[size_t(k)]++;
    rec->off_caller[size_t(k)] = std::this_thread::get_id() != rec->caller;
    busy(rec->work);
}

struct Nested {
    std::vector<int32_t> inner[8];
};

static void inner_slot(void *context, int32_t k) { static_cast<std::vector<int32_t> *>(context)->push_back(k); }

static void outer_slot(void *context, int32_t k)
{
    std::vector<int32_t> &mine = static_cast<Nested *>(context)->inner[k];
    physics_pool_for(5, inner_slot, &mine);  // on this thread, in order
}

class PhysicsPool : public ::testing::Test {
  protected:
    void TearDown() override { physics_pool_stop(); }
};

TEST_F(PhysicsPool, EveryIndexRunsOnceInEveryPass)
{
    ASSERT_EQ(physics_pool_start(4), 1);
    PassRecord rec;
    rec.caller = std::this_thread::get_id();
    int32_t shared = 0;
    for (int32_t pass = 0; pass < 3000; pass++) {
        const int32_t count = 2 + pass % 97;
        rec.hits.assign(size_t(count), 0);
        rec.off_caller.assign(size_t(count), 0);
        rec.work = pass % 3 == 0 ? 2000 : 0;
        if (pass % 50 == 0)  // long enough for the workers to fall asleep
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        physics_pool_for(count, record_slot, &rec);
        for (int32_t k = 0; k < count; k++)
            ASSERT_EQ(rec.hits[size_t(k)], 1) << "pass " << pass << " index " << k;
        for (uint8_t off : rec.off_caller)
            shared += off;
    }
    EXPECT_GT(shared, 0);  // the workers took part
}

TEST_F(PhysicsPool, PassesFromInsideAPassRunOnTheCallingThreadInOrder)
{
    ASSERT_EQ(physics_pool_start(4), 1);
    Nested nested;
    physics_pool_for(8, outer_slot, &nested);
    for (const std::vector<int32_t> &inner : nested.inner)
        EXPECT_EQ(inner, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // With no pool the pass runs in order on this thread.
    physics_pool_stop();
    std::vector<int32_t> order;
    physics_pool_for(6, inner_slot, &order);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}
