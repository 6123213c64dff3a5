// A quit in the frame the first map is set up, in a process of its own: the
// map's start, queued at start-up, runs after the quit's disconnect and
// builds a level that no command ends; the engine's end must still take its
// objects out of the physics scene before they die.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/fs/os_file.h"
#include "game/startup/startup.h"
#include "support/engine_frames.h"
#include "support/gl_leaks.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"

namespace {

TEST(quit_early, a_level_started_after_the_quit_is_ended_with_the_engine)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    support::temp_folder root;
    setenv("XDG_DATA_HOME", (root.path() + "data").c_str(), 1);
    ASSERT_TRUE(support::write_packed_demo_content(root.path()));
    vfs::set_bundle_folder(root.path().c_str());
    vediroz_initialize();

    console()->execute("quit");
    support::frames(3);
    EXPECT_NE(g_level, nullptr) << "the queued map start no longer runs after a quit: this case is gone";
    vediroz_destroy();
    EXPECT_EQ(g_level, nullptr);
}

} // namespace
