// Shut-down of the whole engine, in a process of its own: work that the
// streaming threads still run when the program ends finishes before what it
// reaches (the game, the profile state) is destroyed.

#include <gtest/gtest.h>

#include <atomic>

#include "core/fs/streaming.h"
#include "core/threading/thread.h"
#include "game/startup/startup.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// Unpacks as a profile save's listing does: a while after the program was
// asked to end, it reaches the game and the profile state's io_lock.
// The server deletes the item after its commit, in vediroz_destroy: what it
// found outlives it.
class late_profile_work final : public streaming::wi {
public:
    static inline std::atomic<bool> started{false};
    static inline std::atomic<bool> found_both{false};

    void _download() override { started = true; }
    void _decompress() override
    {
        threading::yield(500);
        xbox_state* state = xbox_state::instance;
        if (!g_game || !state)
            return;
        threading::scoped_lock<threading::mutex> io(state->io_lock);
        found_both = true;
    }
};

TEST(shutdown, streaming_work_in_flight_finishes_before_the_game_and_the_profile_state_go)
{
    support::temp_folder root;
    ASSERT_TRUE(support::start_engine_in(root, &support::write_packed_demo_content));

    g_streamer->add(new late_profile_work);
    while (!late_profile_work::started)
        threading::yield(1);
    vediroz_destroy();
    EXPECT_TRUE(late_profile_work::found_both) << "the game or the profile state went while a streaming thread used them";
}

} // namespace
