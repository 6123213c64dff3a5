// The player's hands stepped in the real engine on the demo level, driven
// by keys as a person drives them. The demo player, in control with the
// level's rifle in its hands, takes the firearm lying ahead of its start
// into the secondary slot. Key 2 ("wpn_3") then puts that firearm away by
// its hide motion and draws the rifle by its show motion: the hands pass
// "1 shown", "1 putting away", "2 showing" and "2 shown", each step coming
// only once the motion before it has ended (the firearm's report of its
// motion's end, or the player's timed step after it). G ("gasmask") held
// with the rifle shown puts the mask on through its dress motion (the mask
// is a hand device that dresses itself, the rifle kept in the hands); and a
// game saved with the mask worn loads with it worn, put back on silently:
// no dress motion plays and the hands' quiet re-activation ends.
// Frames step a fixed 20 ms of engine time; everything waits on frames.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "demo/demo_person.h"
#include "demo/devices/demo_devices.h"
#include "game/items/device.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/weapons/weapon.h"
#include "objects/base/chud_item.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr const char* rifle_name = "demo_carried_ak74";
constexpr const char* taken_name = "demo_pickup_ahead";
constexpr u32 frame_ms = 20;

cplayer* level_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

inventory_player* hands_of(cplayer& player)
{
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    return items && items->dcast_inventory_player() ? static_cast<inventory_player*>(items) : nullptr;
}

uobject* named(const char* name) { return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr; }

const char* held_name(cplayer& player)
{
    const weapon* gun = player.active_weapon(0);
    const uobject* object = gun ? gun->item_object() : nullptr;
    return object ? object->name().c_str() : "none";
}

// The time left of the item's view-model motion; 0 without a view model.
u32 motion_left(uobject* object)
{
    const chud_item_container* view = object ? object->dcast_chud_item_container() : nullptr;
    return view ? view->cur_seq_remain() : 0;
}

// The hands as the player's trace names them: "<slot> <phase>".
std::string hands_now(const inventory_player& hands)
{
    const inventory_player::inventory_state& s = hands.state();
    const char* phase = s.action == inventory_player::phase::starting ? "showing"
                        : s.action == inventory_player::phase::done   ? "shown"
                        : s.action == inventory_player::phase::ending ? "putting away"
                                                                      : "none";
    return std::to_string(inventory_player::state2_slot(s)) + " " + phase;
}

class hands_engine : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
    }

    void SetUp() override
    {
        player = level_player();
        ASSERT_NE(player, nullptr);
        puppet = g_level->controlled_entity();
        g_level->control_entity(player);
        g_level->view_entity(player);
        hands = hands_of(*player);
        ASSERT_NE(hands, nullptr);
    }

    void TearDown() override
    {
        if (g_level && puppet && g_level->player() == player)
            g_level->control_entity(puppet);
    }

    // One frame with the player's own update: the demo schedules its
    // puppet, not the player.
    void player_frame()
    {
        g_entity_scheduler.run_once(centityscheduler::object_ref(player));
        support::frame();
    }

    template <class Done>
    bool player_frames_until(Done done, int limit = 1500)
    {
        return support::frames_until(
            [&] {
                if (done())
                    return true;
                player_frame();
                return false;
            },
            limit);
    }

    bool hands_at_rest()
    {
        const weapon* gun = player->active_weapon(0);
        return gun && hands->global_idle(0, 1) && gun->current_state() == 0;
    }

    const support::fixed_frame_time steps{frame_ms};
    cplayer* player = nullptr;
    uobject* puppet = nullptr;
    inventory_player* hands = nullptr;
};

TEST_F(hands_engine, key_2_puts_the_firearm_away_by_its_motion_and_draws_the_rifle_by_its_own)
{
    ASSERT_TRUE(player_frames_until([&] { return hands_at_rest(); })) << "in the hands: " << held_name(*player);
    EXPECT_STREQ(held_name(*player), rifle_name);
    uobject* taken = named(taken_name);
    uobject* rifle = named(rifle_name);
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(rifle, nullptr);
    hands->take_task(taken->dcast_weapon());
    ASSERT_TRUE(player_frames_until([&] { return std::string(held_name(*player)) == taken_name && hands_at_rest(); }))
        << "the taken firearm comes into the hands; in the hands: " << held_name(*player);
    ASSERT_EQ(hands_now(*hands), std::to_string(eslot::secondary) + " shown");

    // Each phase the hands pass from the press until they rest, with the
    // most that was left of the motion of the firearm it names while it
    // lasted, and what was left of the motion before it in its last frame.
    struct phase_seen {
        std::string hands;
        u32 most_left, previous_left;
    };
    std::vector<phase_seen> seen = {{hands_now(*hands), 0, 0}};
    const std::string rifle_slot = std::to_string(eslot::primary_1);
    uobject* playing = taken;
    u32 left_before = 0;
    const auto watch = [&] {
        const std::string now = hands_now(*hands);
        if (now != seen.back().hands) {
            playing = now.rfind(rifle_slot, 0) == 0 ? rifle : taken;
            seen.push_back({now, 0, left_before});
        }
        left_before = motion_left(playing);
        seen.back().most_left = std::max(seen.back().most_left, left_before);
        return now == rifle_slot + " shown" && hands_at_rest();
    };
    vfx::person_key(SDL_SCANCODE_2, true);
    player_frame();
    vfx::person_key(SDL_SCANCODE_2, false);
    ASSERT_TRUE(player_frames_until(watch)) << "the rifle comes to rest; hands " << hands_now(*hands);
    std::vector<std::string> phases;
    for (const phase_seen& each : seen)
        phases.push_back(each.hands);
    EXPECT_EQ(phases, (std::vector<std::string>{"1 shown", "1 putting away", "2 showing", "2 shown"}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_GT(seen[1].most_left, 2 * frame_ms) << "the firearm's hide motion plays";
    EXPECT_GT(seen[2].most_left, 2 * frame_ms) << "the rifle's show motion plays";
    // A step comes with the motion's end (its report) or the timed step
    // after the longest motion: never while more than two frames still
    // played (the firearm's state and its view model's motion count their
    // time a frame apart).
    EXPECT_LE(seen[2].previous_left, 2 * frame_ms) << "the draw began before the hide motion ended";
    EXPECT_LE(seen[3].previous_left, 2 * frame_ms) << "the rifle was shown before its show motion ended";
    EXPECT_STREQ(held_name(*player), rifle_name);
}

TEST_F(hands_engine, the_gas_mask_key_puts_the_mask_on_beside_the_rifle_shown)
{
    ASSERT_TRUE(player_frames_until([&] { return hands_at_rest(); })) << "in the hands: " << held_name(*player);
    const weapon* gun = player->active_weapon(0);
    uobject* object = named(vfx::demo_carried_gasmask_name);
    gasmask* mask = object ? object->dcast_gasmask() : nullptr;
    ASSERT_NE(mask, nullptr);
    ASSERT_FALSE(mask->activated_state());
    vfx::person_key(SDL_SCANCODE_G, true);
    const bool dressing = player_frames_until([&] { return mask->current_state() == device::state_dressing; });
    vfx::person_key(SDL_SCANCODE_G, false);
    ASSERT_TRUE(dressing) << "held G puts the mask on";
    ASSERT_TRUE(player_frames_until([&] { return mask->activated_state() && hands_at_rest(); }))
        << "mask state " << unsigned(mask->current_state()) << ", hands " << hands_now(*hands);
    EXPECT_EQ(player->active_weapon(0), gun) << "the rifle is the hands' item again";
    EXPECT_TRUE(player->gasmask_activated()) << "the player wears it";
}

// Runs after the case above: the mask is worn when the game is saved.
TEST_F(hands_engine, a_game_saved_with_the_mask_worn_loads_with_it_put_on_silently)
{
    uobject* object = named(vfx::demo_carried_gasmask_name);
    gasmask* mask = object ? object->dcast_gasmask() : nullptr;
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(player_frames_until([&] { return mask->activated_state() && hands_at_rest(); }))
        << "the mask worn and the hands at rest before the save";
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    console()->execute("gamesave hands");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_hands";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    g_level->control_entity(puppet);
    console()->execute("gameload hands");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";

    SetUp();
    object = named(vfx::demo_carried_gasmask_name);
    mask = object ? object->dcast_gasmask() : nullptr;
    ASSERT_NE(mask, nullptr);
    bool dressed = false;
    const bool worn = player_frames_until([&] {
        dressed = dressed || mask->current_state() == device::state_dressing;
        return mask->activated_state() && hands->silent_mode() == inventory_player::silent_none;
    });
    EXPECT_TRUE(worn) << "mask state " << unsigned(mask->current_state()) << ", silent mode " << hands->silent_mode();
    EXPECT_FALSE(dressed) << "no dress motion after the load";
    EXPECT_EQ(hands->silent_slots() & (1u << eslot::gasmask), 0u) << "the quiet re-activation is over";
    EXPECT_TRUE(player->gasmask_activated());
}

} // namespace
