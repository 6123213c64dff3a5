// The throwing knives in the real engine, on the running demo level, with
// the demo player's own inventory and the single-play core: the demo
// player carries five knives; one thrown at the hall's west wall through
// the throw event leaves the hands as one knife (the player keeps four),
// stops in the wall and is put into it 120 ms later; picked up while the
// slot holds more than its limit it stays, with two carried it joins them.
// In the hands, the stab combo and the aimed throw run through the view
// model's motions and their time tags; a save made before a knife's pin
// still puts it into the wall after the load; a knife thrown at a body
// wounds it and sticks in it; a flight step run past the wall leaves the
// knife at the wall's face; a friend in front refuses the presses.
// Everything waits on frames or engine time, never on time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/skeleton/skeleton.h"
#include "core/u_core.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/knife/dagger.h"
#include "game_data/dagger_demo.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "physics/forms/cform.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/test_body.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace knife_engine_cases {

// The level id of the test's body the knife is thrown at
// (support/test_body.h).
constexpr u16 knife_body_id = 736;
// The level id of the friendly human the press is refused before.
constexpr u16 knife_friend_id = 918;

bool write_content(const std::string& root)
{
    support::register_test_body();
    support::register_test_human();
    return support::write_packed_demo_content(root) && support::write_check_config(root);
}

// The hall's west wall (the floor is demo_floor_size square about the
// origin).
constexpr float west_wall_x = -20;
// Where the knives are thrown at it: 1.5 m up, so that they leave above
// the floor.
constexpr _vector west_wall_point = {west_wall_x, 1.5f, -6, 1};

u32 now() { return engine.timing().engine_time(); }

// The step of engine time a frame moves where a case waits on game time (a
// flight, the pin's delay, the hands' motions): the 16 ms the hands are
// stepped by, fine enough for the pin's 120 ms to be told within a frame's
// 20 ms, and no long frame of a loaded machine carries a case past one of
// its checks.
constexpr u32 step_ms = 16;

dagger* demo_knives()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_knives")).get() : nullptr;
    return found ? found->dcast_dagger() : nullptr;
}

// The player `distance` metres from `target` along `from_target`, facing
// it. A thrown knife leaves from the player's position here (no first-eye
// camera): he stands lifted to the target's height.
void face(cplayer& player, const _vector& target, float distance, const _vector& from_target)
{
    const _vector at = {target.x + from_target.x * distance, target.y, target.z + from_target.z * distance, 1};
    const _vector toward = {-from_target.x, 0, -from_target.z, 0};
    player.force_transform(missile_pose(toward, at, 2), 0);
    player.head_angles(0, std::atan2(toward.x, toward.z), 0);
    support::frames(5);
}

class knife_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
};

TEST_F(knife_engine, a_knife_thrown_at_a_wall_sticks_in_it_and_picked_up_joins_the_carried_knives)
{
    const support::fixed_frame_time steps(step_ms);
    dagger* knife = demo_knives();
    ASSERT_NE(knife, nullptr) << "the demo player's knives";
    ASSERT_TRUE(support::frames_until([&] { return knife->parent.get() == static_cast<uobject*>(player); }, 200))
        << "the player carries the knives";
    EXPECT_EQ(knife->units(), vfx::demo_carried_knife_count);
    EXPECT_EQ(knife->slot_max_num(), 3u);

    face(*player, west_wall_point, 5, {1, 0, 0, 0});

    knife->on_throw();
    ASSERT_TRUE(support::frames_until(
        [&] { return knife->parent.get() == nullptr && knife->missile_state() == missile_weapon::ms_flying; }, 200))
        << "the knife never left the hands";
    EXPECT_FLOAT_EQ(knife->net_priority(), 5.0f) << "flying";
    ASSERT_TRUE(support::frames_until([&] { return items->get_item(eslot::knife, 0) != nullptr; }, 200))
        << "the player kept no knives";
    inventory_item* carried = items->get_item(eslot::knife, 0);
    EXPECT_NE(carried, static_cast<inventory_item*>(knife));
    EXPECT_EQ(carried->units(), vfx::demo_carried_knife_count - 1) << "one knife thrown";
    EXPECT_EQ(knife->units(), 1u) << "the one that flies";

    ASSERT_TRUE(support::frames_until([&] { return knife->missile_state() == missile_weapon::ms_rest; }, 2000))
        << "never stopped (at x " << knife->xform.c.x << ")";
    const u32 stopped_at = now();
    EXPECT_NEAR(knife->xform.c.x, west_wall_x, 0.6f) << "it stopped at the wall";
    ASSERT_TRUE(support::frames_until([&]() -> bool { return knife->pinned_to_static; }, 2000)) << "never put into the wall";
    EXPECT_GE(now() - stopped_at, 100u) << "the pin waits its 120 ms (frame ends round it)";
    EXPECT_FLOAT_EQ(knife->net_priority(), 1.0f) << "lying";
    EXPECT_TRUE(knife->can_be_taken()) << "a landed knife is takeable";

    // The slot holds four, past its limit of three: the pick-up is refused.
    knife->use_begin(uobject::object_ref(player));
    support::frames(5);
    EXPECT_EQ(knife->parent.get(), nullptr) << "taken into a full slot";
    EXPECT_EQ(carried->units(), vfx::demo_carried_knife_count - 1);

    // With two carried, picked up, its knife joins them.
    carried->units(2);
    knife->use_begin(uobject::object_ref(player));
    ASSERT_TRUE(support::frames_until([&] { return carried->units() == 3; }, 200))
        << "the knife did not join the carried ones (" << carried->units() << "; flags0 " << int(knife->flags0)
        << ", parent " << knife->parent.get() << ")";
}

// The knife carried by the player now: the demo's own object at first, the
// copy kept in the slot once it has been thrown.
dagger* carried_knife(inventory& items)
{
    inventory_item* item = items.get_item(eslot::knife, 0);
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_dagger() : nullptr;
}

// The bullets of `knife` waiting in the level's bullet server now (a stab
// that flies on after its first step waits there again): each one once.
void collect_stabs(const dagger& knife, std::vector<cbullet>& stabs)
{
    bullet_server* server = g_level ? g_level->bullets : nullptr;
    cbullet bullet;
    for (u32 i = 0; server && server->pending_bullet(i, bullet); ++i)
        if (bullet.weapon.get() == static_cast<const uobject*>(&knife))
            stabs.push_back(bullet);
}

u32 bullets_added() { return g_level && g_level->bullets ? g_level->bullets->bullets_added() : 0; }

// The knife in the player's hands with five carried: the view model shows
// four (one past the slot's limit of three). An aim press stabs (67) and
// two more during the first stab queue the second and third (69, 71): each
// strikes at its motion's "melee_hit" tag with one short bullet of the
// knife's cartridge (hit type 5, the "knife" material, the 1.5 m reach),
// and the combo ends in idle. Then fire pressed raises the knife into the
// aimed pose (2, 3) and released lets it go at "throwing_hit" on the way
// out (4): one knife flies, four stay carried.
TEST_F(knife_engine, the_stab_combo_and_the_aimed_throw_run_through_the_view_models_motions_and_their_tags)
{
    const support::fixed_frame_time steps(step_ms);
    dagger* knife = carried_knife(*items);
    ASSERT_NE(knife, nullptr) << "the player carries knives";
    knife->units(vfx::demo_carried_knife_count);
    (void)static_cast<inventory_player&>(*items).select_slot(eslot::knife);
    ASSERT_TRUE(support::hand_frames_until(
        *knife, [&] { return knife->current_state() == dagger::e_idle && knife->view() != nullptr; }, 2000))
        << "the knife never came into the hands (state " << int(knife->current_state()) << ")";
    dagger_hud_item& hands = *knife->view();
    EXPECT_EQ(hands.shown_count, 4u) << "five carried, the slot's limit three";
    ASSERT_NE(hands.hud_model->control(), nullptr);
    EXPECT_TRUE(hands.hud_model->control()->attp_visible(hands.own_params().weapon_knife_bone)) << "the knife shows";

    support::state_log log(*knife);
    // The bullets the level's server is handed while the knife stabs (no
    // one else shoots meanwhile), and those of them seen waiting in it.
    const u32 added_before = bullets_added();
    std::vector<cbullet> stabs;
    auto stab_frames_until = [&](auto done, int limit) {
        return support::hand_frames_until(
            *knife,
            [&] {
                collect_stabs(*knife, stabs);
                return done();
            },
            limit);
    };
    (void)knife->action(dagger::action_aim, dagger::press, 0);
    ASSERT_TRUE(stab_frames_until([&] { return knife->current_state() == dagger::e_melee_combo1; }, 200));
    (void)knife->action(dagger::action_aim, dagger::press, 0);
    (void)knife->action(dagger::action_aim, dagger::press, 0);
    EXPECT_EQ(knife->target_state() & dagger::target_mask, dagger::e_melee_combo3) << "two presses queue two stabs";
    ASSERT_TRUE(stab_frames_until([&] { return knife->current_state() == dagger::e_idle; }, 2000))
        << "the combo did not end (state " << int(knife->current_state()) << ")";
    const std::vector<u8> combo = {dagger::e_melee_combo1, dagger::e_melee_combo2, dagger::e_melee_combo3,
                                   dagger::e_idle};
    EXPECT_EQ(log.states, combo);
    EXPECT_EQ(bullets_added() - added_before, 3u) << "one bullet a stab";
    // A stab's bullet is mostly taken into work within the frame it is
    // made, so whether one is seen waiting depends on the threads' timing
    // (under ThreadSanitizer none may be): those seen are checked.
    for (const cbullet& stab : stabs) {
        EXPECT_EQ(stab.hit_type, dagger::stab_hit_type);
        EXPECT_EQ(stab.material, knife->record().cartridge.material) << "the cartridge's: the \"knife\" material";
        EXPECT_NE(stab.material, 0xFFFF);
        // Seen after its first step: what is left of the stab's reach.
        EXPECT_GT(stab.fire_distance, 0.0f);
        EXPECT_LE(stab.fire_distance, knife->record().melee_distance);
        EXPECT_EQ(stab.initiator.get(), static_cast<uobject*>(player));
    }

    log.states.clear();
    (void)knife->action(dagger::action_fire, dagger::press, 0);
    ASSERT_TRUE(support::hand_frames_until(*knife, [&] { return knife->current_state() == dagger::e_aim; }, 2000))
        << "never aimed (state " << int(knife->current_state()) << ")";
    EXPECT_EQ(knife->units(), vfx::demo_carried_knife_count) << "nothing thrown while aiming";
    (void)knife->action(dagger::action_fire, dagger::release, 0);
    ASSERT_TRUE(support::hand_frames_until(
        *knife, [&] { return knife->parent.get() == nullptr && knife->missile_state() == missile_weapon::ms_flying; },
        2000))
        << "the knife never left the hands (state " << int(knife->current_state()) << ")";
    const std::vector<u8> aimed = {dagger::e_aiming, dagger::e_aim, dagger::e_aiming_out};
    ASSERT_GE(log.states.size(), aimed.size());
    EXPECT_EQ(std::vector<u8>(log.states.begin(), log.states.begin() + 3), aimed) << "thrown on the way out";
    EXPECT_EQ(knife->units(), 1u) << "one knife flies";
    ASSERT_TRUE(support::frames_until([&] { return carried_knife(*items) != nullptr; }, 200));
    EXPECT_EQ(carried_knife(*items)->units(), vfx::demo_carried_knife_count - 1u);
}

// A save made after a knife has struck the hall's west wall and before its
// pin (120 ms later) is applied: the timer queue keeps the pin's call and
// the knife its record, so after the load the pin comes due and puts the
// knife into the wall where the live game put it.
TEST_F(knife_engine, a_knife_saved_before_its_pin_is_put_into_the_wall_after_the_load)
{
    ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start for saves";
    ASSERT_TRUE(support::demo_player_with_inventory(player, items));
    dagger* knife = demo_knives();
    ASSERT_NE(knife, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return knife->parent.get() == static_cast<uobject*>(player); }, 200));
    face(*player, west_wall_point, 5, {1, 0, 0, 0});
    // Engine time moves in steps: the save is built two or three frames
    // after the strike, long before the pin comes due however long a loaded
    // machine's frame; the checkpoint stands its 5 s before its file is
    // written; each knife's pin is due 120 ms after its strike (the load,
    // waited for in frames, runs paused).
    const support::fixed_frame_time steps(step_ms);
    knife->on_throw();
    ASSERT_TRUE(support::frames_until(
        [&] { return knife->missile_state() == missile_weapon::ms_rest && knife->wall_pin_pending(); }, 20000))
        << "the knife never struck the wall (at x " << knife->xform.c.x << ")";
    ASSERT_FALSE(knife->pinned_to_static);
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave knife");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_knife";
    ASSERT_TRUE(support::frames_until([&] { return vfs::exist_safe(file.c_str()); }, 60000)) << "no save file";
    ASSERT_TRUE(support::frames_until([&]() -> bool { return knife->pinned_to_static; }, 2000)) << "the live knife";
    const _matrix live = knife->xform;

    console()->execute("gameload knife");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    dagger* loaded = demo_knives();
    ASSERT_NE(loaded, nullptr) << "the knife came back with the save";
    EXPECT_EQ(loaded->parent.get(), nullptr) << "in the wall, not carried";
    EXPECT_TRUE(loaded->wall_pin_pending() || loaded->pinned_to_static) << "its pin is still due";
    ASSERT_TRUE(support::frames_until([&]() -> bool { return loaded->pinned_to_static; }, 2000))
        << "the loaded knife was never put into the wall";
    EXPECT_NEAR(loaded->xform.c.x, live.c.x, 1e-3f) << "where the live game put it";
    EXPECT_NEAR(loaded->xform.c.y, live.c.y, 1e-3f);
    EXPECT_NEAR(loaded->xform.c.z, live.c.z, 1e-3f);
    EXPECT_TRUE(loaded->can_be_taken());
}

// A knife thrown at a living test body from 3 m hits it in the spine with
// the thrown knife's hit type (3, a wound, credited to the thrower), which
// takes off health, and sticks in it; once the body is gone the knife lies
// free again and is taken back into the carried knives. As the arrow's pin
// case, the case takes the flight's step through the spine itself.
TEST_F(knife_engine, a_knife_thrown_at_a_body_wounds_it_sticks_in_it_and_is_taken_back)
{
    dagger* knife = carried_knife(*items);
    ASSERT_NE(knife, nullptr);
    knife->units(3);
    constexpr float body_at[3] = {6, 0, 8};
    const _vector feet = {body_at[0], body_at[1], body_at[2], 1};
    face(*player, {feet.x, 0, feet.z, 1}, 3, {0, 0, -1, 0});
    uobject* spawned = support::spawn_test_body(knife_body_id, body_at);
    centity* body = spawned ? spawned->dcast_centity() : nullptr;
    ASSERT_NE(body, nullptr) << "the test's body spawned";
    ASSERT_TRUE(support::frames_until([&] { return bool(body->cform); }, 20)) << "the body's form is in the level";
    const _vector spine = {feet.x, feet.y + support::test_body_spine_height, feet.z - support::test_body_spine_front,
                           1};
    const float health = body->health;
    EXPECT_EQ(knife->missile_hit_type(), dagger::thrown_hit_type);

    knife->on_throw();
    ASSERT_TRUE(support::frames_until(
        [&] { return knife->parent.get() == nullptr && knife->missile_state() == missile_weapon::ms_flying; }, 200));
    dagger* carried = carried_knife(*items);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(knife->units(), 1u) << "one knife flies";
    const u32 carried_before = carried->units();
    support::step_flight_through(*knife, *knife, spine, 0.3f);
    EXPECT_EQ(knife->missile_state(), missile_weapon::ms_rest) << "stopped by the body";
    EXPECT_EQ(knife->stuck_target.get(), spawned) << "stuck in the body (at rest at " << knife->xform.c.x << " "
                                                  << knife->xform.c.y << " " << knife->xform.c.z << ")";
    EXPECT_EQ(knife->parent.get(), spawned);
    EXPECT_TRUE(support::frames_until([&] { return body->health < health; }, 20))
        << "wounded (health " << body->health << ")";
    EXPECT_TRUE(body->is_alive()) << "one knife does not kill";

    // The world's destroy action takes the body: the knife stuck in it
    // lies free and is taken back.
    spawned->vs_destroy(nullptr, {});
    ASSERT_TRUE(support::frames_until([&] { return knife->parent.get() == nullptr; }, 200))
        << "the knife went with the body";
    ASSERT_TRUE(support::frames_until([&] { return knife->can_be_taken(); }, 200)) << "a freed knife is takeable";
    knife->use_begin(uobject::object_ref(player));
    ASSERT_TRUE(support::frames_until([&] { return carried->units() == carried_before + 1; }, 200))
        << "the knife did not join the carried ones (" << carried->units() << ")";
}

// A thrown knife whose flight step runs a whole physics step (0.67 m at
// 20 m/s and 30 steps a second) past the wall's face, as a long frame
// carries it, waits for its pin at the face it struck, not wherever the
// step left its body; the pin then sets it into the wall there. The case takes that step
// itself, so the machine's load does not decide where it ends.
TEST_F(knife_engine, a_knife_whose_step_runs_past_the_wall_waits_at_its_face_for_the_pin)
{
    dagger* knife = carried_knife(*items);
    ASSERT_NE(knife, nullptr);
    knife->units(3);
    face(*player, west_wall_point, 5, {1, 0, 0, 0});
    // Engine time moves in steps: the knife's own frames carry it a third
    // of a metre each, however long a loaded machine's frame, so it is
    // still far from the wall when the case takes its step.
    const support::fixed_frame_time steps(step_ms);
    knife->on_throw();
    ASSERT_TRUE(support::frames_until(
        [&] { return knife->parent.get() == nullptr && knife->missile_state() == missile_weapon::ms_flying; }, 200));
    ASSERT_GT(knife->xform.c.x, west_wall_x + 1) << "still far from the wall";
    const _vector ahead = {west_wall_x, knife->xform.c.y, knife->xform.c.z, 1};
    support::step_flight_through(*knife, *knife, ahead, 0.67f);
    ASSERT_EQ(knife->missile_state(), missile_weapon::ms_rest) << "the step met the wall";
    ASSERT_TRUE(knife->wall_pin_pending());
    EXPECT_NEAR(knife->xform.c.x, west_wall_x, 0.05f) << "at the face, not behind it";
    ASSERT_TRUE(support::frames_until([&]() -> bool { return knife->pinned_to_static; }, 20000)) << "never put into the wall";
    EXPECT_NEAR(knife->xform.c.x, west_wall_x, 0.1f) << "set into the wall where it struck";
}

// A friendly human standing in front of the player within the record's
// "feel_friend_distance" (the demo player's 2 m): the player's sight
// reports it, the knife in the hands is lowered (friend idle) and neither
// the aim press nor the fire press does anything; once the friend is gone
// the fire press raises the knife again.
TEST_F(knife_engine, a_friend_in_front_refuses_the_press)
{
    const support::fixed_frame_time steps(step_ms);
    dagger* knife = carried_knife(*items);
    ASSERT_NE(knife, nullptr);
    knife->units(3);
    (void)static_cast<inventory_player&>(*items).select_slot(eslot::knife);
    ASSERT_TRUE(support::hand_frames_until(
        *knife, [&] { return knife->current_state() == dagger::e_idle && knife->view() != nullptr; }, 2000))
        << "the knife never came into the hands (state " << int(knife->current_state()) << ")";

    constexpr float friend_at[3] = {-6, 0, 10};
    const _vector feet = {friend_at[0], friend_at[1], friend_at[2], 1};
    face(*player, feet, 0.8f, {0, 0, -1, 0});
    // The eyes look down at the friend's chest (its box stands from 0.5 to
    // 1.6 m, below the eyes).
    player->head_angles(0.4f, 0, 0);
    support::frames(5);
    uobject* spawned = support::spawn_test_human(knife_friend_id, friend_at);
    centity* body = spawned ? spawned->dcast_centity() : nullptr;
    ASSERT_NE(body, nullptr) << "the friend spawned";
    const u32 player_side = player->friend_type;
    player->friend_type = 1;
    body->friend_type = 1;
    ASSERT_TRUE(support::hand_frames_until(*knife, [&] { return player->is_friend_idle(); }, 500))
        << "the sight never reported the friend";
    ASSERT_TRUE(support::hand_frames_until(
        *knife, [&] { return knife->current_state() == dagger::e_friend_idle; }, 2000))
        << "the knife was not lowered (state " << int(knife->current_state()) << ")";

    support::state_log log(*knife);
    const u32 added_before = bullets_added();
    (void)knife->action(dagger::action_aim, dagger::press, 0);
    (void)knife->action(dagger::action_fire, dagger::press, 0);
    (void)support::hand_frames_until(*knife, [] { return false; }, 20);
    (void)knife->action(dagger::action_fire, dagger::release, 0);
    (void)support::hand_frames_until(*knife, [] { return false; }, 20);
    EXPECT_TRUE(log.states.empty()) << "the presses moved the knife to state " << int(log.states.front());
    EXPECT_EQ(bullets_added(), added_before) << "no stab";
    EXPECT_EQ(knife->parent.get(), static_cast<uobject*>(player)) << "nothing thrown";

    // The friend gone, the knife stays lowered until the fire press
    // raises it (the player tells only firearms' slots of a friend's
    // leaving); an aim press then cancels the aim back to rest.
    spawned->vs_destroy(nullptr, {});
    ASSERT_TRUE(support::hand_frames_until(*knife, [&] { return !player->is_friend_idle(); }, 500))
        << "the friend went but the player still sees it";
    player->friend_type = player_side;
    (void)knife->action(dagger::action_fire, dagger::press, 0);
    ASSERT_TRUE(support::hand_frames_until(*knife, [&] { return knife->current_state() == dagger::e_aim; }, 2000))
        << "no friend in front: the fire press aims (state " << int(knife->current_state()) << ")";
    (void)knife->action(dagger::action_aim, dagger::press, 0);
    EXPECT_TRUE(support::hand_frames_until(*knife, [&] { return knife->current_state() == dagger::e_idle; }, 2000))
        << "the aim was not cancelled (state " << int(knife->current_state()) << ")";
    EXPECT_EQ(knife->parent.get(), static_cast<uobject*>(player)) << "cancelled, not thrown";
}

// The demo's breakable crate (1 m, on the floor) and its health; -1 once
// it is gone.
float crate_health()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_blast_crate")).get() : nullptr;
    uobject_static_breakable* crate = found ? found->dcast_uobject_static_breakable() : nullptr;
    return crate ? crate->health : -1;
}

// One stab of the knife in the hands with the eyes `pitch` below the
// level, the player `back` metres before the crate's near face: whether
// the crate's health fell.
bool stab_hits_crate(cplayer& player, dagger& knife, float back, float pitch)
{
    constexpr float crate_near_face_z = 8.5f;
    player.force_transform(missile_pose({0, 0, 1, 0}, {6.5f, 0, crate_near_face_z - back, 1}, 2), 0);
    player.head_angles(pitch, 0, 0);
    (void)support::hand_frames_until(knife, [] { return false; }, 5);
    const float before = crate_health();
    (void)knife.action(dagger::action_aim, dagger::press, 0);
    (void)support::hand_frames_until(knife, [&] { return knife.current_state() == dagger::e_melee_combo1; }, 200);
    (void)support::hand_frames_until(knife, [&] { return knife.current_state() == dagger::e_idle; }, 2000);
    (void)support::hand_frames_until(knife, [&] { return crate_health() < before; }, 30);
    return crate_health() < before;
}

// A stab reaches "melee_distance" (1.5 m) times its cartridge's
// "k_fire_distance" (the demo's 0.5: 0.75 m) along the eyes' line from the
// eyes, which stand 1.66 m over the feet whatever the pitch, and no
// further. The crate's top lies 0.66 m below the eyes.
TEST_F(knife_engine, a_stab_hits_a_crate_within_its_reach_and_not_beyond)
{
    const support::fixed_frame_time steps(step_ms);
    dagger* knife = carried_knife(*items);
    ASSERT_NE(knife, nullptr);
    knife->units(3);
    ASSERT_GT(crate_health(), 0.0f) << "the demo's breakable crate";
    if (!(knife->current_state() == dagger::e_idle && knife->view()))
        (void)static_cast<inventory_player&>(*items).select_slot(eslot::knife);
    ASSERT_TRUE(support::hand_frames_until(
        *knife, [&] { return knife->current_state() == dagger::e_idle && knife->view() != nullptr; }, 2000))
        << "the knife never came into the hands (state " << int(knife->current_state()) << ")";
    const float reach = knife->record().melee_distance * knife->record().cartridge.k_fire_distance;
    ASSERT_NEAR(reach, 0.75f, 1e-4f);
    struct row {
        float back, pitch;
        bool hits;
        const char* why;
    };
    const row rows[] = {
        // The line meets the top 0.22 m ahead, 0.12 m past the face, 0.69 m
        // from the eyes.
        {0.1f, 1.25f, true, "the crate's top within reach, looking steeply down"},
        // The face 1.18 m down the line: within "melee_distance", beyond the
        // cartridge's share of it.
        {0.9f, 0.7f, false, "the face beyond the reach"},
        // The face 1.96 m down the line.
        {1.8f, 0.4f, false, "the face beyond even melee_distance"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(stab_hits_crate(*player, *knife, r.back, r.pitch), r.hits) << "health " << crate_health();
    }
}

} // namespace knife_engine_cases
