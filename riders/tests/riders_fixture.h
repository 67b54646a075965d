// Shared by the rider tests: a physics world made the way start-up makes
// it, and the stock shape files in the first data folder; one rider in it.
#pragma once
#include "riders/riders_local.h"
#include "riders/physics.h"
#include "testsupport/rvtest.h"
#include "tools/common/stock_shapes.h"

#include <gtest/gtest.h>

#include <string>

// The newest line of the message ring.
inline std::string newest_message() { return g_msg_lines[(g_msg_head + MSG_LOG_LINES - 1) % MSG_LOG_LINES]; }

class PhysicsTest : public testing::Test {
  protected:
    void SetUp() override
    {
        riders_init();
        physics_world_open();
        ASSERT_TRUE(stock_shapes_write(rvtest_user_dir().c_str()));
    }
    void TearDown() override
    {
        physics_world_close();
        riders_shutdown();
    }
};

// One crf450(2013) (row 0) in slot 0, freed after the test.
class OneRiderTest : public PhysicsTest {
  protected:
    Rider *rider = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        rider = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        rider_free(rider);
        PhysicsTest::TearDown();
    }
};
