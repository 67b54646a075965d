// The hooks the lower modules call up through: a null slot does nothing, a
// filled one is called with the arguments as given.
#include "state/hooks.h"

#include <gtest/gtest.h>

#include <string>

static int g_results_calls;
static std::string g_progress;

TEST(GameHooks, NullSlotsDoNothingAndFilledOnesAreCalled)
{
    g_game_hooks = GameHooks{};
    game_hook_results_update();
    game_hook_progress("Resetting...");
    game_hook_shape_free(nullptr);
    game_hook_lines_create();
    game_hook_lines_free();
    EXPECT_EQ(game_hook_shape_create("x.shape"), nullptr);
    EXPECT_EQ(game_hook_shape_name(nullptr), nullptr);
    EXPECT_LT(game_hook_shape_radius(nullptr), 0);  // the track grid skips a statue then
    game_hook_editor_load(nullptr, nullptr);
    game_hook_editor_free();

    g_game_hooks.results_update = [] { g_results_calls++; };
    g_game_hooks.progress = [](const char *text) { g_progress = text; };
    game_hook_results_update();
    game_hook_progress("Loading track...");
    EXPECT_EQ(g_results_calls, 1);
    EXPECT_EQ(g_progress, "Loading track...");
    g_game_hooks = GameHooks{};
}
