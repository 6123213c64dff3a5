// The input blocker: it releases the input on the pass of the callback
// queue that spends its count, and a blocker that goes early takes its
// capture and its queued step with it.

#include <gtest/gtest.h>

#include "core/archive/serializable_callback.h"
#include "menu/block_input_receiver.h"
#include "support/plain_game.h"
#include "vEdiroz/input/input.h"

namespace {

using umainmenu::block_input_receiver;

class input_blocker : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_input = &input;
        g_game = &game;
    }
    void TearDown() override
    {
        game.frame_callbacks.clear();
        g_game = nullptr;
        g_input = nullptr;
    }
    // Captures and starts the blocker as the menus do; the passes of the
    // queue until it let the input go (at most `limit`).
    int passes_until_released(block_input_receiver& blocker, int frames, int limit = 10)
    {
        input.capture(&blocker, 0);
        blocker.init_self_release(frames);
        blocker.release_self();
        int passes = 0;
        while (input.captured(&blocker) && passes < limit) {
            game.frame_callbacks.process();
            ++passes;
        }
        return passes;
    }

    cinput_manager_core input;
    support::plain_game game;
};

TEST_F(input_blocker, the_count_gives_the_passes_before_the_input_is_released)
{
    const struct {
        int frames;
        int passes;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        block_input_receiver blocker;
        EXPECT_EQ(passes_until_released(blocker, c.frames), c.passes) << "frames " << c.frames;
        EXPECT_FALSE(input.captured(&blocker));
        EXPECT_EQ(game.frame_callbacks.pending(), 0u) << "nothing left queued";
    }
}

TEST_F(input_blocker, a_blocker_started_with_three_releases_on_the_third_pass_of_the_queue)
{
    block_input_receiver blocker;
    input.capture(&blocker, 0);
    blocker.init_self_release(3);
    game.frame_callbacks.add(
        serializable_callback::bind<&block_input_receiver::release_self>(&blocker, 0));
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_TRUE(input.captured(&blocker)) << "before pass " << pass;
        game.frame_callbacks.process();
    }
    EXPECT_FALSE(input.captured(&blocker));
    EXPECT_EQ(blocker.frames_left(), 0);
}

TEST_F(input_blocker, destroyed_early_it_releases_the_input_and_leaves_the_queue)
{
    auto* blocker = new block_input_receiver;
    input.capture(blocker, 0);
    blocker->init_self_release(3);
    blocker->release_self();
    ASSERT_EQ(game.frame_callbacks.pending(), 1u);
    delete blocker;
    EXPECT_FALSE(input.captured(blocker));
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    game.frame_callbacks.process();  // would call into the freed blocker
}

TEST_F(input_blocker, its_step_is_a_registered_call_target)
{
    const u32 code = serializable_calltarget_registry_instance().code(
        serializable_callback::function_of<&block_input_receiver::release_self>());
    EXPECT_NE(code, callback_registry::no_code);
}

} // namespace
