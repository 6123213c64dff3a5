// The demo player driven as a person drives it: synthetic SDL key and mouse
// events pass the engine's own input manager and the level's input into
// the player's queue, and its frame replays them. W (bound to "forward" by
// the default configuration) walks the player along its heading, the
// release stops it, and a mouse motion turns its head to the right. The
// demo player's torch hangs under it: a tap of F (bound to "wpn_light")
// switches it, a civil mode forbidding the torch puts it out and its end
// lights it again. The player holds the level's rifle from the start: the
// left button fires it, R loads it from the carried cartridges, Tab held
// opens the weapon selection, the throw key (C, "wpn_dynamite") puts the
// rifle away, throws a grenade and draws the rifle again with its rounds as
// they were, the middle button ("wpn_knife") says once that it does
// nothing yet, N ("nightvision") puts the carried night vision on and takes
// it off, G ("gasmask") held puts the carried gas mask on through its dress
// motion, a tap wipes its glass and a hold takes it off, E held on the
// firearm the pickup names ahead takes it into the hands, 1 and 2 switch
// the two firearms carried then, and 3 finds no second primary and leaves
// the hands as they are. Held through a whole magazine at a few frames a
// second, the left button leaves the rifle loading itself and firing again.
// A tap of E takes a box lying by the start, and E held the level's
// second rifle beside the carried one.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "demo/demo_person.h"
#include "demo/devices/demo_devices.h"
#include "demo/throwables/demo_blast.h"
#include "game/hud/chudmanager.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/items/battery/nightvision.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/weapon.h"
#include "game/world/torchlight.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/vs_block.h"
#include "spatial/spatial_entity.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "uRender/lights/light.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

cplayer* level_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

weapon* held_weapon(const cplayer& player)
{
    inventory* items = player.player_inventory();
    return items ? items->active_weapon(0) : nullptr;
}

const char* held_name(const cplayer& player)
{
    const weapon* gun = held_weapon(player);
    const uobject* object = gun ? gun->item_object() : nullptr;
    return object ? object->name().c_str() : "none";
}

u32 carried_rounds(const cplayer& player)
{
    const weapon* gun = held_weapon(player);
    inventory* items = player.player_inventory();
    return gun && items ? items->ammo_count(s32(gun->ammo_sdata_key()), 0, nullptr) : 0;
}

chudmanager* hud_manager() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

class player_keys_demo : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::start_demo_level(8)) << "the demo level did not start";
    }

    // Frames for `ms` of engine time; the player is not in the schedule
    // of the demo (its puppet is), so each frame asks for its update.
    static u32 player_frames(cplayer& player, u32 ms)
    {
        u32 seen = 0;
        const u32 start = engine.timing().engine_time();
        for (int i = 0; i < 2000 && engine.timing().engine_time() - start < ms; ++i) {
            g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
            support::frame();
            seen |= player.state_real;
        }
        return seen;
    }
};

TEST_F(player_keys_demo, w_walks_the_player_and_the_mouse_turns_it)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    mov_control* control = player->physics_body()->controller();
    ASSERT_TRUE(support::frames_until([&] { return control && control->is_initialized(); }, 20000))
        << "the player's body was never built";
    uobject* puppet = g_level->controlled_entity();
    g_level->control_entity(player);
    player->head_angles(0, 0, 0);
    player_frames(*player, 100);
    const _vector start = player->xform.c;

    vfx::person_key(SDL_SCANCODE_W, true);
    support::frame();
    const u32 seen = player_frames(*player, 600);
    EXPECT_NE(player->state_target & player_state::forward, 0u) << "W sets the forward command";
    EXPECT_NE(seen & player_state::forward, 0u) << "and the player walks forward";
    vfx::person_key(SDL_SCANCODE_W, false);
    player_frames(*player, 400);
    EXPECT_EQ(player->state_target & player_state::moving, 0u) << "the release stops it";
    const _vector end = player->xform.c;
    // Yaw 0 looks along +z.
    EXPECT_GT(end.z - start.z, 0.3f) << "from z " << start.z << " to " << end.z;
    EXPECT_LT(std::fabs(end.x - start.x), 0.2f);

    // The look eases in over frames, not time: each motion is followed until
    // the head stands still, however few frames a loaded machine makes.
    const auto settle = [&] {
        player_frames(*player, 200);
        for (int i = 0; i < 200; ++i) {
            const auto was = player->head;
            player_frames(*player, 20);
            if (std::fabs(player->head.x - was.x) < 1e-6f && std::fabs(player->head.y - was.y) < 1e-6f)
                return;
        }
    };
    const float yaw = player->head.y;
    vfx::person_motion(40, 0);
    settle();
    EXPECT_GT(player->head.y, yaw + 1e-3f) << "a motion to the right turns the head right";
    const float turned = player->head.y;
    vfx::person_motion(0, -40);
    settle();
    EXPECT_LT(player->head.x, -1e-3f) << "a motion up the screen pitches up";
    EXPECT_NEAR(player->head.y, turned, 1e-4f);

    g_level->control_entity(puppet);
}

TEST_F(player_keys_demo, the_torch_key_and_a_civil_mode_switch_the_players_torch)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    uobject* linked = player->links[cplayer::torch].object.get();
    ASSERT_NE(linked, nullptr) << "the demo player's torch link resolves";
    torchlight* torch = linked->dcast_torchlight();
    ASSERT_NE(torch, nullptr);
    gtl::weak_ptr<uobject> whose;
    EXPECT_TRUE(is_player_torch(torch, &whose));
    EXPECT_EQ(whose.get(), player);
    // The demo's lamp carries no light of its own: the test gives it one.
    if (!torch->light)
        torch->light = new urender::light;
    torch->enable(false);

    uobject* puppet = g_level->controlled_entity();
    g_level->control_entity(player);
    // A tap of the torch key ("wpn_light", bound to F) at the player's key
    // receiver: pressed through SDL, a press and its release stand a frame
    // of the machine's time apart, which on a loaded machine can pass the
    // 300 ms of a hold (the walk and look case covers the way from SDL).
    const auto tap_torch_key = [&] {
        constexpr int wpn_light = 34;
        player->rcv_key_press(wpn_light, SDL_SCANCODE_F, 0, 0);
        player->rcv_key_release(wpn_light, SDL_SCANCODE_F, 0, 0);
        player_frames(*player, 60);
    };
    tap_torch_key();
    EXPECT_TRUE(torch->enabled()) << "a tap of F lights the torch";

    static vs::block script;
    player->set_custom_civil(1, 0, 1, &script, 1);
    player->civil_torch(torch, 1, 0, 1, &script, "civil");
    EXPECT_FALSE(torch->enabled()) << "the civil mode forbids the torch";
    tap_torch_key();
    EXPECT_FALSE(torch->enabled()) << "the key does nothing meanwhile";
    player->set_custom_civil(0, 0, 1, &script, 1);
    player->civil_torch(torch, 0, 1, 1, &script, "civil");
    EXPECT_TRUE(torch->enabled()) << "the mode's end lights it again";
    g_level->control_entity(puppet);
}

// The rifle in the hands through the input layer's events, each step's
// weapon and HUD state checked: fire, reload, the selection, the throw
// key, and a take of the firearm ahead with E.
TEST_F(player_keys_demo, the_rifle_in_the_hands_fires_reloads_and_the_keys_answer)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    uobject* puppet = g_level->controlled_entity();
    g_level->control_entity(player);
    g_level->view_entity(player);
    // A press and its release a frame apart stay a tap on a loaded machine.
    const support::fixed_frame_time steps(20);
    ASSERT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            const weapon* gun = held_weapon(*player);
            return gun && gun->current_state() == 0 && gun->ammo_loaded() > 0;
        },
        3000))
        << "the level's rifle is loaded in the hands at rest; in the hands: " << held_name(*player);
    EXPECT_STREQ(held_name(*player), "demo_carried_ak74");
    weapon* gun = held_weapon(*player);
    chudmanager* hud = hud_manager();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->current_ui_mode(), chudmanager::ui_game);
    EXPECT_FALSE(hud->weapon_shown());

    // The left button held fires: the magazine's rounds fall.
    const u32 loaded = gun->ammo_loaded();
    vfx::person_button(SDL_BUTTON_LEFT, true);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return gun->ammo_loaded() + 3 <= loaded;
        },
        500))
        << "rounds " << gun->ammo_loaded() << " of " << loaded;
    vfx::person_button(SDL_BUTTON_LEFT, false);
    player_frames(*player, 400);
    const u32 fired = gun->ammo_loaded();
    EXPECT_LT(fired, loaded);
    EXPECT_EQ(held_weapon(*player), gun) << "still in the hands";

    // R: the magazine is loaded again from the carried cartridges, and the
    // HUD's ammunition pop-up (top right) shows the count.
    const u32 carried = carried_rounds(*player);
    ASSERT_GT(carried, 0u);
    u32& ammo_popup = *hud->weapon().active_item_time(cui_weapon::active_ammo);
    ammo_popup = cui_weapon::never;
    vfx::person_key(SDL_SCANCODE_R, true);
    player_frames(*player, 20);
    vfx::person_key(SDL_SCANCODE_R, false);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return gun->ammo_loaded() > fired && gun->current_state() == 0;
        },
        1000))
        << "rounds " << gun->ammo_loaded() << ", state " << unsigned(gun->current_state());
    EXPECT_EQ(carried_rounds(*player), carried - (gun->ammo_loaded() - fired)) << "taken from the carried ones";
    EXPECT_NE(ammo_popup, cui_weapon::never) << "the reload shows the ammunition pop-up";

    // At a few frames a second (the window on a loaded machine) held fire
    // still shows: a frame that fires leaves the muzzle light lit, and the
    // tracers of rounds that cross the hall within one step are drawn once.
    {
        const support::fixed_frame_time slow(250);
        bullet_server& bullets = *g_level->bullets;
        const u32 drawn = bullets.tracers_drawn(), added = bullets.bullets_added(), full = gun->ammo_loaded();
        bool lit = false;
        vfx::person_button(SDL_BUTTON_LEFT, true);
        support::frames_until(
            [&] {
                player_frames(*player, 250);
                lit = lit || (gun->light && (gun->light->data.flags & urender::light_flags::enabled) != 0);
                return lit && bullets.tracers_drawn() > drawn && gun->ammo_loaded() + 3 <= full;
            },
            100);
        vfx::person_button(SDL_BUTTON_LEFT, false);
        player_frames(*player, 1000);
        EXPECT_GT(bullets.bullets_added(), added) << "the shots reach the bullets";
        EXPECT_TRUE(lit) << "the muzzle light is lit after a frame that fired";
        EXPECT_GT(bullets.tracers_drawn(), drawn) << "tracers are drawn";
    }
    const u32 after_slow_fire = gun->ammo_loaded();
    vfx::person_key(SDL_SCANCODE_R, true);
    player_frames(*player, 20);
    vfx::person_key(SDL_SCANCODE_R, false);
    support::frames_until(
        [&] {
            player_frames(*player, 20);
            return gun->ammo_loaded() > after_slow_fire && gun->current_state() == 0;
        },
        1000);

    // Tab held past the pop-up delay opens the weapon selection; the release
    // closes it.
    vfx::person_key(SDL_SCANCODE_TAB, true);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return hud->weapon_shown();
        },
        500))
        << "the selection opens";
    vfx::person_key(SDL_SCANCODE_TAB, false);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return !hud->weapon_shown();
        },
        500))
        << "and closes";

    // The throw key's tap: the hands put the rifle away, throw a grenade of
    // the quick-throw slot and draw the rifle again, its rounds (loaded and
    // carried) as they were.
    auto* hands = static_cast<inventory_player*>(player->player_inventory());
    const u32 loaded_before = gun->ammo_loaded(), carried_before = carried_rounds(*player);
    const u32 grenades = hands->units_count(u32(eslot::grenade), 1, 0);
    inventory_item* quick = hands->get_item(eslot::grenade, 1);
    const gtl::weak_ptr<uobject> thrown(quick ? quick->item_object() : nullptr);
    ASSERT_NE(thrown.get(), nullptr) << "a grenade in the quick-throw slot";
    {
        bool threw = false;
        vfx::person_key(SDL_SCANCODE_C, true);
        player_frames(*player, 20);
        vfx::person_key(SDL_SCANCODE_C, false);
        EXPECT_TRUE(support::frames_until(
            [&] {
                player_frames(*player, 20);
                threw = threw || inventory_player::state2_slot(hands->state()) == eslot::grenade;
                return threw && held_weapon(*player) == gun && gun->current_state() == 0 &&
                       hands->global_idle(0, 1);
            },
            3000))
            << "threw " << threw << ", in the hands: " << held_name(*player) << ", state "
            << unsigned(gun->current_state());
        EXPECT_TRUE(threw) << "the hands held the grenade";
    }
    EXPECT_EQ(held_weapon(*player), gun) << "the rifle back in the hands";
    EXPECT_EQ(hands->units_count(u32(eslot::grenade), 1, 0) + 1, grenades) << "one grenade thrown";
    EXPECT_EQ(gun->ammo_loaded(), loaded_before) << "loaded as it was";
    EXPECT_EQ(carried_rounds(*player), carried_before) << "carried as they were";
    // The grenade thrown explodes where it lands, and its blast runs out.
    {
        bool exploded = false;
        EXPECT_TRUE(support::frames_until(
            [&] {
                player_frames(*player, 20);
                uobject* object = thrown.get();
                const dynamite* grenade = object ? object->dcast_dynamite() : nullptr;
                exploded = exploded || (grenade && grenade->exploded);
                return exploded && vfx::blasts_delivered();
            },
            3000))
            << "exploded " << exploded << ", the grenade " << (thrown.get() ? "still there" : "gone");
    }

    // The middle button ("wpn_knife") says once that nothing takes it yet.
    const auto tap = [&](const auto& down) {
        down(true);
        player_frames(*player, 20);
        down(false);
        player_frames(*player, 100);
    };
    {
        support::log_capture log;
        for (int i = 0; i < 2; ++i)
            tap([](bool down) { vfx::person_button(SDL_BUTTON_MIDDLE, down); });
        EXPECT_EQ(log.count("~ player: the key of \"wpn_knife\" does nothing yet"), 1);
    }
    // N puts the carried night vision on, the rifle kept in the hands, and
    // the scripts hear it switched on once; N again, once its dress motion
    // has ended, takes it off.
    {
        support::log_capture log;
        struct vision_heard final : vs::itrigger_nightvision {
            void trigger(int value) override { values.push_back(value); }
            std::vector<int> values;
        } heard;
        ASSERT_TRUE(player->script_triggers.nightvision.add(&heard));
        const auto n_until = [&](bool on) {
            tap([](bool down) { vfx::person_key(SDL_SCANCODE_N, down); });
            return support::frames_until(
                [&] {
                    player_frames(*player, 20);
                    const nightvision* goggles = player->nightvision_item();
                    return player->nightvision_activated() == on && goggles && !goggles->is_item_busy() &&
                           hands->global_idle(0, 1);
                },
                1000);
        };
        EXPECT_TRUE(n_until(true)) << "the night vision put on";
        EXPECT_EQ(heard.values, std::vector<int>{1}) << "the scripts hear it switched on once";
        EXPECT_EQ(held_weapon(*player), gun);
        EXPECT_TRUE(n_until(false)) << "taken off";
        // Off stays off once every fade its switch started has ended: the
        // green view and the lamp with it.
        player_frames(*player, 60);
        const nightvision* goggles = player->nightvision_item();
        const urender::light* lamp = goggles ? goggles->lamp().get() : nullptr;
        EXPECT_FALSE(goggles && goggles->switched());
        EXPECT_EQ(igame_hud::flags & 0x8u, 0u) << "the green view is off";
        EXPECT_FALSE(lamp && (lamp->data.flags & urender::light_flags::enabled)) << "the lamp is off";
        EXPECT_FALSE(log.has("does nothing yet"));
    }
    EXPECT_EQ(held_weapon(*player), gun);

    // G held puts the carried gas mask on: its first dressing lasts its
    // dress motion, though the mask's view model is lent only after the
    // motion is asked. A tap of G while it is worn has the rifle wipe its
    // glass, the mask kept on; G held again takes it off.
    {
        support::log_capture log;
        uobject* object = g_entities->e_find(str_shared(vfx::demo_carried_gasmask_name)).get();
        gasmask* mask = object ? object->dcast_gasmask() : nullptr;
        ASSERT_NE(mask, nullptr);
        const auto mask_reaches = [&](u8 state) {
            return support::frames_until(
                [&] {
                    player_frames(*player, 20);
                    return mask->current_state() == state;
                },
                1000);
        };
        vfx::person_key(SDL_SCANCODE_G, true);
        ASSERT_TRUE(mask_reaches(device::state_dressing)) << "held G puts it on";
        vfx::person_key(SDL_SCANCODE_G, false);
        const u32 dressing_from = engine.timing().engine_time();
        ASSERT_TRUE(mask_reaches(device::state_activated));
        constexpr u32 dress_ms = (vfx::demo_gasmask_rise_frames - 1) * 1000 / 30;
        EXPECT_GE(engine.timing().engine_time() - dressing_from + 40, dress_ms)
            << "the dress motion's length, not the guess of a motion no view model plays";

        bool wiped = false;
        vfx::person_key(SDL_SCANCODE_G, true);
        player_frames(*player, 20);
        vfx::person_key(SDL_SCANCODE_G, false);
        EXPECT_TRUE(support::frames_until(
            [&] {
                player_frames(*player, 20);
                wiped = wiped || gun->current_state() == 35;
                return wiped && gun->current_state() == 0;
            },
            1000))
            << "the rifle wipes the glass and comes back to rest; state " << unsigned(gun->current_state());
        EXPECT_EQ(log.count("wipes the gas mask's glass"), 1);
        EXPECT_EQ(mask->current_state(), device::state_activated) << "a tap keeps the mask on";

        vfx::person_key(SDL_SCANCODE_G, true);
        EXPECT_TRUE(mask_reaches(device::state_removing)) << "held G takes it off";
        vfx::person_key(SDL_SCANCODE_G, false);
        EXPECT_TRUE(mask_reaches(device::state_deactivated));
        EXPECT_EQ(held_weapon(*player), gun);
    }

    // E held on the firearm the pickup names ahead takes it into the hands
    // in the rifle's place. The pickup asks the world for collideable
    // objects: the firearm lying there is one by its collision form.
    uobject* ahead = g_entities->e_find(str_shared("demo_pickup_ahead")).get();
    ASSERT_NE(ahead, nullptr);
    EXPECT_TRUE(ahead->query_flags() & query_flag::collideable) << "the firearm on the floor has its collision form";
    _matrix at = m4f_identity;
    at.c = {vfx::demo_pickup_from[0], vfx::demo_pickup_from[1], vfx::demo_pickup_from[2], 1};
    player->force_transform(at, 0);
    constexpr float eye_height = 1.66f;
    player->head_angles(std::atan2(eye_height, vfx::demo_pickup_distance), 0, 0);
    ASSERT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            const uobject* near = player->nearest_item.get();
            return near && near->name() == str_shared("demo_pickup_ahead");
        },
        1000))
        << "the pickup names the firearm ahead";
    vfx::person_key(SDL_SCANCODE_E, true);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return std::string(held_name(*player)) == "demo_pickup_ahead";
        },
        1000))
        << "held E takes it; in the hands: " << held_name(*player);
    vfx::person_key(SDL_SCANCODE_E, false);
    player_frames(*player, 100);
    EXPECT_EQ(hud->current_ui_mode(), chudmanager::ui_game);

    // The weapon keys: 1 ("wpn_2") puts the secondary weapon's slot into
    // the hands, 2 ("wpn_3") the first primary's; a wish made while the
    // weapon is still being shown is met once it is idle.
    const auto slot_in_hands = [&] {
        const weapon* held = held_weapon(*player);
        return held ? held->item_slot() : u32(eslot::no_slot);
    };
    const auto key_to_slot = [&](SDL_Scancode key, u32 slot) {
        vfx::person_key(key, true);
        const bool reached = support::frames_until(
            [&] {
                player_frames(*player, 20);
                return slot_in_hands() == slot;
            },
            1000);
        vfx::person_key(key, false);
        player_frames(*player, 40);
        return reached;
    };
    EXPECT_TRUE(key_to_slot(SDL_SCANCODE_1, eslot::secondary)) << "1: in the hands: " << held_name(*player);
    const std::string secondary = held_name(*player);
    EXPECT_TRUE(key_to_slot(SDL_SCANCODE_2, eslot::primary_1)) << "2: in the hands: " << held_name(*player);
    EXPECT_NE(secondary, held_name(*player)) << "the two firearms carried";
    // 3 ("special") with no second primary carried: the inventory refuses
    // it, the first primary stays in the hands, and the key is not called
    // unbuilt.
    {
        support::log_capture log;
        const std::string primary = held_name(*player);
        vfx::person_key(SDL_SCANCODE_3, true);
        player_frames(*player, 20);
        vfx::person_key(SDL_SCANCODE_3, false);
        player_frames(*player, 200);
        EXPECT_EQ(held_name(*player), primary);
        EXPECT_EQ(slot_in_hands(), u32(eslot::primary_1));
        EXPECT_FALSE(log.has("does nothing yet"));
    }

    // The medkit key (Q) with full health is refused: no medkit is wished.
    player->health = 1;
    vfx::person_key(SDL_SCANCODE_Q, true);
    player_frames(*player, 20);
    EXPECT_EQ(hands->target_state().medkit, 0);
    vfx::person_key(SDL_SCANCODE_Q, false);
    player_frames(*player, 40);
    EXPECT_FALSE(hands->can_use_medkit(0));

    g_level->control_entity(puppet);
}

// At a few frames a second the left button held through a whole magazine:
// the emptied rifle loads itself, with the button let go during the reload
// or still held until it ends, and the next press fires again.
TEST_F(player_keys_demo, held_fire_through_the_rifles_own_reload_leaves_it_firing)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    g_level->control_entity(player);
    g_level->view_entity(player);
    const support::fixed_frame_time slow(180);
    // Frames after the magazine ran dry at which the button is let go; the
    // last holds it until the reload has ended.
    for (const u32 release_after : {2u, 1000u}) {
        weapon* gun = nullptr;
        ASSERT_TRUE(support::frames_until(
            [&] {
                player_frames(*player, 180);
                gun = held_weapon(*player);
                return gun && gun->current_state() == 0 && gun->ammo_loaded() > 0 && carried_rounds(*player) > 0;
            },
            500))
            << "a loaded firearm at rest in the hands; in the hands: " << held_name(*player);
        u32 dry_frames = 0;
        vfx::person_button(SDL_BUTTON_LEFT, true);
        const bool reloaded = support::frames_until(
            [&] {
                player_frames(*player, 180);
                if (dry_frames > 0 || gun->ammo_loaded() == 0)
                    ++dry_frames;
                if (dry_frames == release_after)
                    vfx::person_button(SDL_BUTTON_LEFT, false);
                return dry_frames > 0 && gun->ammo_loaded() > 0 && gun->current_state() == 0;
            },
            600);
        vfx::person_button(SDL_BUTTON_LEFT, false);
        player_frames(*player, 720);
        ASSERT_TRUE(reloaded) << release_after << ": dry for " << dry_frames << " frames, rounds "
                              << gun->ammo_loaded() << ", state " << unsigned(gun->current_state());
        ASSERT_EQ(held_weapon(*player), gun);
        const u32 loaded = gun->ammo_loaded();
        vfx::person_button(SDL_BUTTON_LEFT, true);
        const bool fired = support::frames_until(
            [&] {
                player_frames(*player, 180);
                return gun->ammo_loaded() < loaded;
            },
            100);
        vfx::person_button(SDL_BUTTON_LEFT, false);
        player_frames(*player, 720);
        EXPECT_TRUE(fired) << release_after << ": rounds " << gun->ammo_loaded() << " of " << loaded << ", state "
                           << unsigned(gun->current_state()) << ", target " << unsigned(gun->target_state());
    }
}

// What lies on the floor by the start is taken with E by the game's own
// path: the pickup offers the box of rifle cartridges (it meets the box's
// collision form) and a tap of E adds its cartridges to the carried ones;
// E held on the level's second rifle takes it into the hands as the second
// primary, the carried rifle staying in the first (a firearm is taken in
// place of the one in the hands only when every firearm slot is taken).
TEST_F(player_keys_demo, e_takes_a_lying_box_and_the_second_rifle_beside_the_carried_one)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    g_level->control_entity(player);
    g_level->view_entity(player);
    inventory* items = player->player_inventory();
    ASSERT_NE(items, nullptr);
    // The player stands `back` metres south of the item, looking down at
    // it, until the pickup names it.
    const auto offered = [&](const char* name, float back) {
        uobject* item = g_entities->e_find(str_shared(name)).get();
        if (!item)
            return false;
        _matrix at = m4f_identity;
        at.c = {item->xform.c.x, 0, item->xform.c.z - back, 1};
        player->force_transform(at, 0);
        constexpr float eye_height = 1.66f;
        player->head_angles(std::atan2(eye_height, back), 0, 0);
        return support::frames_until(
            [&] {
                player_frames(*player, 20);
                return player->nearest_item.get() == item;
            },
            1000);
    };
    const auto rifle_cartridges = [&] { return items->ammo_count(s32(vfx::demo_rifle_ammo_static_id), 0, nullptr); };

    ASSERT_TRUE(offered("demo_rifle_ammo", 1.0f)) << "the pickup names the box; it names "
                                                  << (player->nearest_item.get() ? player->nearest_item.get()->name().c_str() : "none");
    const u32 before = rifle_cartridges();
    const gtl::weak_ptr<uobject> box(player->nearest_item.get());
    // What the box keeps: the carried box of its kind takes only what it
    // has room for.
    const auto left_in_box = [&] {
        uobject* object = box.get();
        const inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        return item ? item->units() : 0u;
    };
    vfx::person_key(SDL_SCANCODE_E, true);
    player_frames(*player, 20);
    vfx::person_key(SDL_SCANCODE_E, false);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return rifle_cartridges() > before &&
                   rifle_cartridges() - before + left_in_box() == vfx::demo_rifle_ammo_count;
        },
        1000))
        << "a tap of E takes the box: carried " << before << ", now " << rifle_cartridges() << ", "
        << left_in_box() << " left in the box";

    uobject* carried = g_entities->e_find(str_shared("demo_carried_ak74")).get();
    uobject* lying = g_entities->e_find(str_shared("demo_ak74")).get();
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(lying, nullptr);
    vfx::person_key(SDL_SCANCODE_2, true);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return std::string(held_name(*player)) == "demo_carried_ak74";
        },
        1000))
        << "2 draws the carried rifle; in the hands: " << held_name(*player);
    vfx::person_key(SDL_SCANCODE_2, false);
    player_frames(*player, 200);
    ASSERT_TRUE(offered("demo_ak74", 1.2f)) << "the pickup names the second rifle";
    vfx::person_key(SDL_SCANCODE_E, true);
    EXPECT_TRUE(support::frames_until(
        [&] {
            player_frames(*player, 20);
            return std::string(held_name(*player)) == "demo_ak74";
        },
        1000))
        << "held E takes it into the hands; in the hands: " << held_name(*player);
    vfx::person_key(SDL_SCANCODE_E, false);
    player_frames(*player, 100);
    const inventory_item* taken = lying->dcast_inventory_item();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(lying->parent.get(), player);
    EXPECT_EQ(taken->item_slot(), u32(eslot::primary_2)) << "the second primary's slot was free";
    EXPECT_EQ(carried->parent.get(), player) << "the carried rifle stays carried";
}

} // namespace
