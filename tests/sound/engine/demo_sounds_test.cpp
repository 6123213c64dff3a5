// The real engine on the demo content: the sound manager reads the demo's
// "sounds.bin" at start-up, logging how long it took to open and to read,
// and binds the names the demo's materials and HUD ask for; in the level,
// the demo rifle's shots draw three different files from its bank of
// three, and a shot's end callback runs once.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/startup/startup.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_manager.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"

namespace {

struct ended_count {
    void ended() { ++calls; }
    int calls = 0;
};

// Three shots of the level's rifle, a frame apart.
void the_rifle_s_shots_draw_from_its_bank()
{
    ASSERT_TRUE(support::start_demo_level(3));
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(gun, nullptr);
    ended_count ended;
    std::set<std::string> files;
    std::vector<usound::feedback_ref> shots;
    for (u32 i = 0; i < 3; ++i) {
        gun->on_play_snd_shoot(1, 0, 1);
        const usound::sound& slot = gun->sounds[gun->get_shot_sound_id()];
        ASSERT_TRUE(slot.feedback) << "shot " << i;
        shots.push_back(slot.feedback);
        const std::string file = slot.feedback->source_name().c_str();
        EXPECT_EQ(file.rfind("weapon\\ak74\\shot_", 0), 0u) << file;
        files.insert(file);
        if (i == 0)
            slot.feedback->end_callback(
                serializable_callback::bind<&ended_count::ended>(&ended, serializable_callback::mark_temporary));
        support::frames(2);
    }
    EXPECT_EQ(files.size(), 3u) << "three shots, three files of the bank";
    support::frames(3);
    EXPECT_TRUE(shots[0]->finished());
    EXPECT_EQ(ended.calls, 1);
}

TEST(demo_sounds, the_demo_metadata_loads_and_the_rifle_s_shots_draw_from_its_bank)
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
    usound::sound steps;
    g_sound->create(steps, str_shared("step\\concrete"));
    ASSERT_NE(steps.definition.get(), nullptr);
    EXPECT_EQ(steps.definition.get()->type, usound::handle_mask) << "the steps choose among four";
    the_rifle_s_shots_draw_from_its_bank();
    vediroz_destroy();
}

} // namespace
