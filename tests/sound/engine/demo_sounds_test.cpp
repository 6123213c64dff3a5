// The real engine on the demo content: the sound manager reads the demo's
// "sounds.bin" at start-up, logging how long it took to open and to read,
// and binds the names the demo's materials and HUD ask for.

#include <gtest/gtest.h>

#include "game/startup/startup.h"
#include "sound/sound_manager.h"
#include "support/demo_engine.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"

namespace {

TEST(demo_sounds, the_demo_metadata_loads_at_start_up_and_binds_the_demo_names)
{
    support::log_capture log;
    support::temp_folder root;
    ASSERT_TRUE(support::start_engine_in(root, &support::write_packed_demo_content));
    EXPECT_TRUE(log.has("* [sound] metadata file: "));
    EXPECT_TRUE(log.has("* [sound] metadata load: "));
    for (const char* name : {"step\\concrete", "bullet\\wood", "collide\\stone_concrete", "demo\\hit",
                             "bullets\\whine_1"}) {
        usound::sound handle;
        g_sound->create(handle, str_shared(name));
        EXPECT_NE(handle.definition.get(), nullptr) << name;
    }
    usound::sound unknown;
    g_sound->create(unknown, str_shared("no such sound"));
    EXPECT_EQ(unknown.definition.get(), nullptr);
    vediroz_destroy();
}

} // namespace
