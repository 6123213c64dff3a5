// The demo level's delays in the real engine: its level-start trigger
// starts a 300 ms delay and a 1 s repeating delay that ends itself; the
// game is saved while both wait, runs on, and is loaded back in place by
// console lines, after which each delay fires its remaining time of engine
// time after the load.

#include <gtest/gtest.h>

#include <string>

#include "core/u_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vs_blocks/logic/vs_delay.h"

namespace {

u32 now()
{
    return engine.timing().engine_time();
}

// The demo logic's first block of the type, as a delay; null before the
// level runs.
vs::delay* demo_delay(const char* type)
{
    uobject* logic = g_entities ? g_entities->e_find(str_shared("demo_logic")).get() : nullptr;
    vs::core* graph = logic ? logic->vs_vs() : nullptr;
    if (!graph)
        return nullptr;
    for (vs::block* each : graph->blocks())
        if (each->block_clsid() == vfx::block_type_id(type))
            return each->dcast_delay();
    return nullptr;
}

// The case reads no pixels: its frames draw the check configuration's.
bool write_content(const std::string& root)
{
    return support::write_packed_demo_content(root) && support::write_check_config(root);
}

class script_delays : public support::demo_engine<&write_content> {};

// What the test sees of one demo delay: its time left when the save was
// built, its due time once loaded, and the first frame's engine time at
// which it was idle again (its firing).
struct watched {
    const char* type;
    u32 remaining_at_save = 0;
    u32 due_after_load = 0;
    u32 fired_at = 0;
};

TEST_F(script_delays, waits_pending_at_a_save_fire_their_remaining_time_after_the_load)
{
    ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
    ASSERT_TRUE(support::start_demo_level(4)) << "the demo level did not start";
    // From the level's start on in frames of 33 ms: the save is written
    // 5 s of game time after it is packed, and each delay's firing is
    // checked against the frame after its due time.
    const support::fixed_frame_time steps(33);
    vs::delay* short_wait = demo_delay("logic/delay");
    vs::delay* second_tick = demo_delay("logic/delay ex");
    ASSERT_TRUE(short_wait && second_tick);
    ASSERT_TRUE(support::frames_until([&] { return second_tick->next_time != 0; }, 20));
    ASSERT_NE(short_wait->next_time, 0u) << "both started by the level start";
    EXPECT_EQ(second_tick->next_time - short_wait->next_time, 700u) << "300 ms and 1 s from the same signal";

    watched waits[] = {{"logic/delay"}, {"logic/delay ex"}};
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave demo");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    // The save was built at the start of this frame, at this engine time.
    for (watched& each : waits) {
        const u32 due = demo_delay(each.type)->next_time;
        ASSERT_NE(due, 0u) << each.type << " pending at the save";
        each.remaining_at_save = due - now();
    }
    const std::string file = std::string(core.edition().c_str()) + "_demo";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    ASSERT_TRUE(support::frames_until(
        [&] { return short_wait->next_time == 0 && second_tick->next_time == 0; }, 20000))
        << "the running game fired both";

    console()->execute("gameload demo");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    const u32 loaded_at = now();
    for (watched& each : waits) {
        vs::delay* timer = demo_delay(each.type);
        ASSERT_NE(timer, nullptr);
        each.due_after_load = timer->next_time;
    }
    ASSERT_TRUE(support::frames_until(
        [&] {
            for (watched& each : waits)
                if (each.fired_at == 0 && demo_delay(each.type)->next_time == 0)
                    each.fired_at = now();
            return waits[0].fired_at != 0 && waits[1].fired_at != 0;
        },
        20000))
        << "the restored waits never fired";

    for (const watched& each : waits) {
        SCOPED_TRACE(each.type);
        EXPECT_LE(each.due_after_load - loaded_at, each.remaining_at_save)
            << "the remaining time re-based to the load, less what ran since";
        EXPECT_GE(each.fired_at, each.due_after_load) << "not before its remaining time";
        EXPECT_LE(each.fired_at - each.due_after_load, engine.timing().max_delta_ms())
            << "at the first frame after it";
    }
    EXPECT_EQ(static_cast<vs::delay_ex*>(demo_delay("logic/delay ex"))->_cur_time, 0u)
        << "its own dec ended the repetition";
}

} // namespace
