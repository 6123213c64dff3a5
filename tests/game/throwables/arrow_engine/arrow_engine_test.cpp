// The crossbow's arrows in the real engine, on the running demo level, with
// the demo player's own inventory and the single-play core: the demo's
// stack of arrows, thrown at the hall's west wall through the real physics
// world out of the player's hands, stops in the wall and is put into it
// 120 ms later, and can then be taken, where a late physics contact of
// that impact leaves it; one thrown through a dead body standing before
// that wall pins the body to it 120 ms after the hit; a
// crossbow with those 8 arrows carried reloads its empty drum of K places
// (K - L with L = 0) at once and launches one arrow a shot at its view
// model's tag, through the network core's throw event.
//
// The crossbow's record is the test's own, under a static-data id of the
// crossbow's range none of the demo content uses; its arrows are the
// demo's kind. Everything waits on frames or engine time, never on time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/throwables/arrow.h"
#include "game/weapons/pneumatic/weapon_helsing.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/pneumo_writer.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/level_doubles.h"
#include "support/packed_demo_content.h"
#include "support/test_body.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace arrow_engine_cases {

// The level id of the test's dead body (support/test_body.h).
constexpr u16 pin_body_id = 735;

bool write_content(const std::string& root)
{
    support::register_test_body();
    return support::write_packed_demo_content(root);
}

constexpr u32 press = 1, release = 2, fire = 29;
// The hall's west wall (the floor is demo_floor_size square about the
// origin).
constexpr float west_wall_x = -20;

u32 now() { return engine.timing().engine_time(); }

arrow* demo_arrows()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_arrows")).get() : nullptr;
    return found ? found->dcast_arrow() : nullptr;
}

class arrow_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
};

TEST_F(arrow_engine, an_arrow_thrown_at_a_wall_stops_in_it_is_put_into_it_120_ms_later_and_can_be_taken)
{
    arrow* shaft = demo_arrows();
    ASSERT_NE(shaft, nullptr) << "the demo's arrows";
    items->take_task(shaft);
    ASSERT_TRUE(support::frames_until([&] { return shaft->parent.get() == static_cast<uobject*>(player); }, 200))
        << "the player took the arrows";

    // The player 5 m before the hall's west wall, looking at it.
    const _vector west = {-1, 0, 0, 0};
    _matrix place = missile_pose(west, {west_wall_x + 5, 0, -6, 1}, 2);
    player->force_transform(place, 0);
    player->head_angles(0, -float(M_PI) / 2, 0);
    support::frames(5);
    _vector eye, look;
    (void)eye;

    // The throw request: the player keeps a copy, this one leaves the hands
    // when the queued detach is carried out, and flies. The player's fire
    // position is its body's here (no first-eye camera): lifted to 1.5 m
    // for the throw.
    place.c.y = 1.5f;
    player->force_transform(place, 0);
    player->head_angles(0, -float(M_PI) / 2, 0);
    player->fire_params(eye, look);
    ASSERT_LT(look.x, -0.9f) << "the player still looks west";
    // Game time at a tenth from the throw on: a long frame would carry the
    // arrow's body into the wall and off it within one step, so that the
    // flight's segment that meets the wall already bends with the bounce.
    const support::slowed_time slow(0.1f);
    shaft->throw_me(uobject::object_ref(player), 40, true);
    ASSERT_TRUE(support::frames_until(
        [&] { return shaft->parent.get() == nullptr && shaft->missile_state() == missile_weapon::ms_flying; }, 200))
        << "the arrow never left the hands";
    ASSERT_NE(shaft->slow_physics_shell(), nullptr) << "a thrown arrow has its body";
    EXPECT_FALSE(shaft->can_be_taken()) << "not while it flies";

    ASSERT_TRUE(support::frames_until([&] { return shaft->missile_state() == missile_weapon::ms_rest; }, 2000))
        << "never stopped (at x " << shaft->xform.c.x << ")";
    const u32 stopped_at = now();
    EXPECT_NEAR(shaft->xform.c.x, west_wall_x, 0.6f)
        << "it stopped at the wall (thrown from " << shaft->throw_pos.x << " " << shaft->throw_pos.y << " "
        << shaft->throw_pos.z << ")";
    EXPECT_FALSE(shaft->pinned_to_static) << "not before 120 ms";

    ASSERT_TRUE(support::frames_until([&]() -> bool { return shaft->pinned_to_static; }, 2000)) << "never put into the wall";
    EXPECT_GE(now() - stopped_at, 100u) << "the pin waits its 120 ms (frame ends round it)";
    // Its point lies inside the wall, by at most its penetration depth, at
    // the height it was thrown from less the sag of its 5 m flight (0.1 to
    // 0.3 m seen: how much depends on how the frames divide the flight).
    const missile_weapon_static_params& p = shaft->missile_weapon::params();
    EXPECT_LE(shaft->xform.c.x, west_wall_x + 1e-3f);
    EXPECT_GE(shaft->xform.c.x, west_wall_x - p.penetrate_depth - 1e-3f);
    EXPECT_LE(shaft->xform.c.y, shaft->throw_pos.y + 0.01f);
    EXPECT_GE(shaft->xform.c.y, shaft->throw_pos.y - 0.45f);
    EXPECT_GT(shaft->throw_pos.y, 1.0f) << "thrown from above the floor";
    EXPECT_NEAR(shaft->xform.k.x, -1, 0.05f) << "pointing into the wall";
    // Stuck still: it stays put, and it can be taken again.
    const float pinned_x = shaft->xform.c.x;
    support::frames(20);
    EXPECT_FLOAT_EQ(shaft->xform.c.x, pinned_x);
    EXPECT_TRUE(shaft->can_be_taken()) << "a landed arrow is takeable";

    // The physics world's contact of the arrow's body with the wall, as a
    // step that ran while the flight put the arrow into the wall reports
    // it, a frame or more late: the flight has handled that impact, so the
    // contact neither brings the arrow back to the wall's face nor pins it
    // again. (When the world's own contact came first, this one finds that
    // contact handled; the missile's unit cases take both orders.)
    hit_info late;
    late.type = hit_info::type_collision;
    late.point = {west_wall_x, shaft->xform.c.y, shaft->xform.c.z};
    late.second_direction = compression::compress::normal({1, 0, 0});
    late.impulse = 1;
    shaft->ph_hit(late);
    const u32 contact_at = now();
    float farthest = pinned_x;
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (std::fabs(shaft->xform.c.x - pinned_x) > std::fabs(farthest - pinned_x))
                farthest = shaft->xform.c.x;
            return now() - contact_at > 3 * missile_weapon::pin_delay_ms;
        },
        20000));
    EXPECT_FLOAT_EQ(farthest, pinned_x) << "a late contact moved the arrow in the wall";
    EXPECT_EQ(shaft->pin_pending(), missile_weapon::pending_pin::none) << "nor queued another pin";
    EXPECT_TRUE(shaft->pinned_to_static);
}

// The test's crossbow: a drum of 6 places and no chamber, its arrows the
// demo's (their static-data id its "ammo_class"); the demo view model's
// "reload" fills the drum and its "reload_grenade", played as the shot,
// carries the launch tag halfway. It has no reload-out motion: the reload
// ends as soon as the drum is filled (before, it stood in its reload-out
// state for ever).
constexpr u32 drum = 6;
constexpr u32 crossbow_static_id = 727;

vfx::bytes crossbow_record()
{
    vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
    weapon.version = 30;
    weapon.caption = "engine_helsing";
    vfx::firearm_fields firearm = {.ammo_class = vfx::demo_arrow_static_id,
                                   .cartridge = vfx::demo_ammo_record().cartridge,
                                   .max_bullets_in_burrel = 0,
                                   .anim_reload = "reload",
                                   .mag_size = drum};
    firearm.pneumo.anim_pump_in = firearm.pneumo.anim_pump_out = "aim_in";
    firearm.pneumo.anim_pumping = firearm.pneumo.anim_pump_idle = "idle_aim";
    firearm.anim_shoot = "reload_grenade";
    firearm.helsing.event_fire_arrow = vfx::demo_medved_load_tag;
    return vfx::firearm_static_record("WEAPON_HELSING", weapon, firearm);
}

TEST_F(arrow_engine, a_crossbow_with_eight_arrows_carried_fills_its_empty_drum_and_launches_one_arrow_a_shot)
{
    // The player's arrows (the copy the last case's throw left it, else the
    // demo's stack), 8 of them.
    inventory_item* carried = items->get_item(helsing_data::arrow_slot, 0);
    if (!carried) {
        arrow* stack = demo_arrows();
        ASSERT_NE(stack, nullptr);
        items->take_task(stack);
        ASSERT_TRUE(support::frames_until([&] { return stack->parent.get() == static_cast<uobject*>(player); }, 200))
            << "the player took the arrows";
        carried = stack;
    }
    ASSERT_NE(carried->dcast_arrow(), nullptr);
    carried->units(vfx::demo_arrow_count);

    using manager = object_manager_hud<weapon_helsing_kind, weapon_helsing_hud_item_kind, 0>;
    auto& bows = *static_cast<manager*>(obj_factory().find(CLSID_WEAPON_HELSING));
    const vfx::bytes bytes = crossbow_record();
    bows.cache().load_static_data({CLSID_WEAPON_HELSING, crossbow_static_id},
                                  create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size())));
    u32 class_id = CLSID_WEAPON_HELSING, static_id = crossbow_static_id;
    uobject* object = static_cast<uobject*>(factory_create(&class_id, &static_id));
    ASSERT_NE(object, nullptr);
    auto* bow = static_cast<weapon_helsing*>(object->dcast_weapon_magazined());
    ASSERT_NE(bow, nullptr);
    items->take_task(bow->dcast_inventory_item());
    support::frames(2);
    ASSERT_EQ(bow->parent.get(), static_cast<uobject*>(player)) << "the player took the crossbow";
    items->action_slot(bow->dcast_inventory_item()->item_slot(), 0, 0);
    ASSERT_TRUE(support::frames_until([&] { return bow->current_state() == 0 && bow->has_view_model(); }, 600))
        << "never drawn (state " << int(bow->current_state()) << ")";
    ASSERT_EQ(bow->magazine_size(), drum);
    EXPECT_EQ(bow->carried_arrows(), carried) << "its arrows by their own key";
    bow->pressure = bow->pneumo_record().pressure_normal;
    bow->ammo_loaded(0);

    // The reload fills every empty place at once: K - L = 6 of the 8.
    (void)bow->action(weapon_magazined::reload_action, press, 0);
    (void)bow->action(weapon_magazined::reload_action, release, 0);
    ASSERT_TRUE(support::frames_until([&] { return bow->drum_loaded() == drum && bow->current_state() == 0; }, 2000))
        << "never reloaded (state " << int(bow->current_state()) << ", " << bow->drum_loaded() << " loaded)";
    EXPECT_EQ(carried->units(), vfx::demo_arrow_count - drum) << "taken from the carried arrows";

    // A shot spends a place; the arrow leaves at the shot motion's tag.
    arrow* launched = static_cast<arrow*>(bow->carried_arrows());
    ASSERT_NE(launched, nullptr);
    EXPECT_TRUE(bow->action(fire, press, 0));
    ASSERT_TRUE(support::frames_until([&] { return bow->drum_loaded() == drum - 1; }, 600)) << "no shot";
    // Let go at once: held, the trigger fires on.
    (void)bow->action(fire, release, 0);
    ASSERT_TRUE(support::frames_until(
        [&] { return launched->parent.get() == nullptr && launched->missile_state() == missile_weapon::ms_flying; },
        600))
        << "no arrow left the player (fired mark " << bow->fired_arrow << ")";
    EXPECT_FALSE(bow->fired_arrow) << "the shot's arrow is gone";
    EXPECT_EQ(launched->weapon_clsid, CLSID_WEAPON_HELSING) << "fired by the crossbow";
    EXPECT_EQ(launched->hit_initiator().get(), static_cast<uobject*>(player));
    EXPECT_EQ(bow->drum_loaded(), drum - 1) << "one place a shot";
    // The player keeps the stack's copy: the crossbow's arrows are there.
    ASSERT_TRUE(support::frames_until([&] { return bow->carried_arrows() != nullptr; }, 200));
    EXPECT_NE(bow->carried_arrows(), static_cast<inventory_item*>(launched));
    ASSERT_TRUE(support::frames_until([&] { return launched->missile_state() == missile_weapon::ms_rest; }, 2000))
        << "the arrow never landed";

    // From the partly filled drum (place 1) the record has no reload
    // motion: the reload fills the one empty place and ends at once
    // (before, it stood in its reload state for ever).
    inventory_item* left = bow->carried_arrows();
    ASSERT_NE(left, nullptr);
    const u32 before = left->units();
    ASSERT_GT(before, 0u);
    (void)bow->action(weapon_magazined::reload_action, press, 0);
    (void)bow->action(weapon_magazined::reload_action, release, 0);
    ASSERT_TRUE(support::frames_until([&] { return bow->drum_loaded() == drum && bow->current_state() == 0; }, 2000))
        << "never reloaded from place 1 (state " << int(bow->current_state()) << ", " << bow->drum_loaded()
        << " loaded)";
    EXPECT_EQ(left->units(), before - 1) << "one arrow for the one empty place";
}

// A dead body standing before the west wall, facing the thrower, its
// spine 0.9 m before the wall: the arrow thrown through it sticks in it
// and pins it to the wall 120 ms of engine time after the hit, its struck
// element joined there and pulled toward the wall. The pin asks that the
// wall lie behind the body within the one step of the flight that meets
// the body: the case takes that step (a fast arrow's) itself, from the
// arrow's place out of the hands through the spine to behind the wall.
TEST_F(arrow_engine, an_arrow_thrown_through_a_dead_body_before_a_wall_pins_the_body_to_it_120_ms_later)
{
    inventory_item* carried = items->get_item(helsing_data::arrow_slot, 0);
    if (!carried) {
        arrow* stack = demo_arrows();
        ASSERT_NE(stack, nullptr);
        items->take_task(stack);
        ASSERT_TRUE(support::frames_until([&] { return stack->parent.get() == static_cast<uobject*>(player); }, 200));
        carried = stack;
    }
    arrow* shaft = carried->dcast_arrow();
    ASSERT_NE(shaft, nullptr);

    const _vector west = {-1, 0, 0, 0}, east = {1, 0, 0, 0};
    constexpr float lane_z = -3, wall_gap = 0.9f;
    const float body_x = west_wall_x + wall_gap - support::test_body_spine_front;
    const _matrix place = missile_pose(west, {west_wall_x + 5, 0, lane_z, 1}, 2);
    player->force_transform(place, 0);
    player->head_angles(0, -float(M_PI) / 2, 0);
    uobject* body = support::spawn_test_body(pin_body_id, {body_x, 0, lane_z});
    ASSERT_NE(body, nullptr) << "the test's body spawned";
    ASSERT_NE(body->dcast_base_npc(), nullptr);
    ASSERT_TRUE(support::frames_until([&] { return bool(body->cform); }, 20)) << "the body's form is in the level";
    // Turned where it stands: a hard placement (a soft one that moves it
    // less than a few centimetres changes only its transform, not its body).
    body->force_transform(missile_pose(east, body->xform.c, 2), 1);
    support::frames(2);

    // At a tenth of game time the dead body hardly sinks while the arrow
    // leaves the hands. The pin runs at full time: a frame shorter than a
    // physics step moves no pinned element.
    u32 hit_at = 0;
    _matrix at_hit;
    {
        const support::slowed_time slow(0.1f);
        ASSERT_TRUE(support::kill_test_body(*body, *player));
        ASSERT_TRUE(support::frames_until(
            [&] { return !body->is_alive() && !body->is_dying() && body->slow_physics_shell(); }, 200))
            << "the body never lay dead in its shell";
        shaft->throw_me(uobject::object_ref(player), 40, true);
        ASSERT_TRUE(support::frames_until(
            [&] { return shaft->parent.get() == nullptr && shaft->missile_state() == missile_weapon::ms_flying; }, 200))
            << "the arrow never left the hands";
        ASSERT_GT(shaft->xform.c.x, body_x + 1) << "the arrow is still short of the body";
        ASSERT_LT(shaft->throw_dir.x, -0.7f) << "thrown west";

        hit_at = now();
        support::step_flight_through(
            *shaft, *shaft, {body_x + support::test_body_spine_front, support::test_body_spine_height, lane_z, 1},
            wall_gap + 0.3f);
        ASSERT_EQ(shaft->pin_pending(), missile_weapon::pending_pin::npc)
            << "the body was never struck for a pin (the arrow at " << shaft->xform.c.x << " " << shaft->xform.c.y
            << " " << shaft->xform.c.z << ", the body at " << body->xform.c.x << " " << body->xform.c.y << ", stuck "
            << (shaft->stuck_target.get() == body) << ")";
        EXPECT_EQ(shaft->stuck_target.get(), body) << "the arrow sticks in the body";
        EXPECT_EQ(shaft->parent.get(), body);
        EXPECT_NEAR(shaft->npc_pin().gap, wall_gap, 0.15f) << "the wall behind it";
        EXPECT_EQ(shaft->npc_pin().joint, nullptr) << "not before 120 ms";
        ASSERT_TRUE(body->slow_physics_shell()->element_get_nx_xform(shaft->npc_pin().element, at_hit));
    }

    ASSERT_TRUE(support::frames_until([&] { return shaft->npc_pin().joint != nullptr; }, 2000)) << "never pinned";
    EXPECT_GE(now() - hit_at, 100u) << "the pin waits its 120 ms (frame ends round it)";
    _matrix pinned = at_hit;
    EXPECT_TRUE(support::frames_until(
        [&] {
            return body->slow_physics_shell()->element_get_nx_xform(shaft->npc_pin().element, pinned) &&
                   pinned.c.x < at_hit.c.x - 0.2f;
        },
        400))
        << "the element is not pulled toward the wall (at " << pinned.c.x << ", hit at " << at_hit.c.x << ")";
    // The pin's pull holds the element against the wall: the contact
    // solver lets it press in a little (up to a centimetre seen), never
    // through.
    EXPECT_GT(pinned.c.x, west_wall_x - 0.02f) << "and not through it";
    EXPECT_GT(pinned.c.y, 0) << "held above the floor";
}

} // namespace arrow_engine_cases
