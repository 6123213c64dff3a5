// A quit in the frame the first map is set up, in a process of its own: the
// map's start, queued at start-up, runs after the quit's disconnect and
// builds a level that no command ends; the engine's end must still take its
// objects out of the physics scene before they die.

#include <gtest/gtest.h>

#include "game/startup/startup.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"

namespace {

TEST(quit_early, a_level_started_after_the_quit_is_ended_with_the_engine)
{
    support::temp_folder root;
    ASSERT_TRUE(support::start_engine_in(root, &support::write_packed_demo_content));

    console()->execute("quit");
    support::frames(3);
    EXPECT_NE(g_level, nullptr) << "the queued map start no longer runs after a quit: this case is gone";
    vediroz_destroy();
    EXPECT_EQ(g_level, nullptr);
}

} // namespace
