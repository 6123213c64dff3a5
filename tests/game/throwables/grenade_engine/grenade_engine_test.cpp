// Hand grenades in the real engine, on the demo level with grenades of the
// demo kinds and breakable crates of their own in clear corners of the
// room: a lit grenade explodes at its fuse's deadline (the explosion goes
// out as use event 5 and comes back through the single-play core's serial
// step) and its blast strikes the crate beside it; a bullet sets an unlit
// one off; one saved with its fuse burning, and one saved while it flies,
// load back and explode on
// time. Both demo kinds load with their skeletal model. Thrown from the
// player's hand: the lit grenade's fuse goes on in the unit that flies,
// the demo's throws, the sticky charge's blank throw and its contacts, and
// throws from the player's eye: a touch grenade blows where it lands, a
// launched one landing before its arming time lies whole.
//
// Everything is measured in engine time and frames, never in wall time.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/matrix4.h"
#include "core/u_core.h"
#include "demo/throwables/demo_blast.h"
#include "demo/throwables/demo_grenade.h"
#include "demo/throwables/demo_throws.h"
#include "formats/package_writer.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/hud/chudmanager.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "game/throwables/grenades/sticky_dynamite.h"
#include "level/level_render_writer.h"
#include "level/level_writer.h"
#include "models/physics_writers.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace grenade_engine_test {

constexpr float crate_health = 999;

struct spot {
    const char* name;
    u16 id;
    float at[3];
    u32 static_id;
};

// 8 m or more apart: no blast reaches another spot's grenade.
constexpr spot fuse_spot = {"e2e_fuse", 940, {4, 0.5f, -16}, vfx::demo_grenade_static_id};
constexpr spot shot_spot = {"e2e_shot", 941, {4, 0.5f, -6}, vfx::demo_grenade_static_id};
constexpr spot saved_spot = {"e2e_saved", 942, {-14, 0.5f, -16}, vfx::demo_grenade_static_id};
constexpr spot touch_spot = {"e2e_touch", 943, {-14, 0.5f, 14}, vfx::demo_touch_grenade_static_id};
constexpr spot launch_spot = {"e2e_launch", 944, {8, 0.5f, 14}, vfx::demo_grenade_static_id};
constexpr spot scripted_spot = {"e2e_scripted", 946, {-4, 0.5f, 14}, vfx::demo_touch_grenade_static_id};
constexpr const spot* spots[] = {&fuse_spot, &shot_spot, &saved_spot, &touch_spot, &launch_spot, &scripted_spot};
// The grenade thrown high and saved while it flies; its crate's id is its
// own (not the spot's + 20).
constexpr spot flight_spot = {"e2e_flight", 822, {14, 0.5f, -4}, vfx::demo_grenade_static_id};
constexpr u16 flight_crate_id = 823;
// The two grenades the demo player carries.
constexpr const char* carried[] = {"demo_grenade_0", "demo_grenade_1"};
// The crate beside each grenade, this far along x: within the blast's
// inner radius, so each real blast strikes it for the full 100.
constexpr float crate_offset = 1.5f;

std::string crate_of(const spot& s) { return std::string(s.name) + "_crate"; }

// A sticky charge the demo player carries here (the demo content carries
// none).
constexpr u16 carried_sticky_id = 945;
constexpr const char* carried_sticky = "e2e_sticky";

std::vector<vfx::entity_fields> grenade_entities()
{
    std::vector<vfx::entity_fields> list;
    const float at[3] = {0, 0, 0};
    list.push_back(vfx::demo_charge_entity(carried_sticky_id, carried_sticky, at, vfx::charge_sticky));
    list.back().spawn.parent_id = vfx::demo_player_id;
    for (const spot* s : spots) {
        list.push_back(vfx::demo_grenade_entity(s->id, s->name, s->at, s->static_id));
        const float at[3] = {s->at[0] + crate_offset, 0, s->at[2]};
        list.push_back(vfx::static_prop_entity(u16(s->id + 20), crate_of(*s), vfx::demo_crate_model, at,
                                               {.flags = 0x05, .breakable = true, .health = crate_health}));
    }
    list.push_back(vfx::demo_grenade_entity(flight_spot.id, flight_spot.name, flight_spot.at, flight_spot.static_id));
    const float beside[3] = {flight_spot.at[0] + crate_offset, 0, flight_spot.at[2]};
    list.push_back(vfx::static_prop_entity(flight_crate_id, crate_of(flight_spot), vfx::demo_crate_model, beside,
                                           {.flags = 0x05, .breakable = true, .health = crate_health}));
    return list;
}

bool write_grenade_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return support::write_demo_tree(tree) && vfx::write_demo_level(tree, grenade_entities()) &&
           writer.write_folder(tree) && support::write_check_config(root);
}

u32 now() { return engine.timing().engine_time(); }

uobject* find(const std::string& name)
{
    return g_entities ? g_entities->e_find(str_shared(name.c_str())).get() : nullptr;
}

dynamite* grenade(const spot& s)
{
    uobject* object = find(s.name);
    return object ? object->dcast_dynamite() : nullptr;
}

float health_of(const std::string& name)
{
    uobject* object = find(name);
    uobject_static_breakable* crate = object ? object->dcast_uobject_static_breakable() : nullptr;
    return crate ? crate->health : -1;
}

// The due time of the explosion's start on the timer queue; 0 for none.
u32 explosion_due(dynamite& g) { return vfx::grenade_explosion_due(g); }

bool blasts_done() { return vfx::blasts_delivered(); }

// What a run of frames saw of one grenade: the engine time of the first
// frame after which it had exploded, and of the first it was gone.
struct watch {
    u32 exploded_at = 0;
    u32 gone_at = 0;
};

bool run_until_gone(const spot& s, watch& seen)
{
    return support::frames_until(
        [&] {
            if (dynamite* g = grenade(s)) {
                if (g->exploded && seen.exploded_at == 0)
                    seen.exploded_at = now();
            } else if (seen.gone_at == 0) {
                seen.gone_at = now();
                if (seen.exploded_at == 0)
                    seen.exploded_at = now();
            }
            return seen.gone_at != 0 && blasts_done();
        },
        20000);
}

using support::hand_frames_until;
using support::state_log;

// The steps of engine time a frame moves where a case waits on game time (a
// fuse, a flight, a motion): a frame of 33 ms is one physics step, so the
// wait takes a few frames of each step instead of many short ones, and no
// long frame of a loaded machine carries a case past one of its checks.
// Where the player's hands are stepped, the engine moves by their 16 ms.
constexpr u32 world_step_ms = 33;
constexpr u32 hand_step_ms = 16;

class grenade_engine : public support::demo_engine<&write_grenade_content> {
protected:
    void SetUp() override
    {
        if (!support::level_running()) {
            ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
        }
        ASSERT_TRUE(support::frames_until(blasts_done, 200));
    }
};

TEST_F(grenade_engine, the_demo_kinds_load_with_their_model_and_record)
{
    for (const spot* s : spots) {
        SCOPED_TRACE(s->name);
        dynamite* g = grenade(*s);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->units(), 1u);
        EXPECT_EQ(g->explode_time(), dynamite::no_time) << "placed unlit";
        EXPECT_EQ(g->record().ui.ui_type, vfx::demo_grenade_ui_type);
        EXPECT_EQ(g->record().collision_exp, s->static_id == vfx::demo_touch_grenade_static_id);
        ASSERT_NE(g->model.get(), nullptr);
        EXPECT_NE(g->model->control(), nullptr) << "a skeletal model";
        EXPECT_NE(g->burn_bone, missile_weapon::no_bone) << "\"fuse\" found on the skeleton";
    }
}

// The two remote charges the player carries share their record's one view
// model: neither holds it while carried, and the one brought to the hands
// takes it (had the first one taken it when it was taken into the
// inventory, the one in the hands would show nothing and never end its
// draw motion).
TEST_F(grenade_engine, only_the_charge_in_the_hands_holds_the_view_model_its_kind_shares)
{
    const support::fixed_frame_time steps(hand_step_ms);
    cplayer& player = *g_level->player()->dcast_cplayer();
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    std::vector<dynamite*> charges;
    for (u16 id = 0; id < 2; ++id) {
        uobject* object = find("demo_c4_" + std::to_string(id));
        ASSERT_NE(object, nullptr);
        charges.push_back(object->dcast_dynamite());
        ASSERT_NE(charges.back(), nullptr);
        EXPECT_EQ(charges.back()->hud_item(), nullptr) << "carried, not in the hands";
    }
    // The slot entry changes nothing for a throwable's slot: the immediate
    // switch puts the charge into the hands.
    (void)static_cast<inventory_player&>(*items).select_slot(vfx::demo_c4_slot);
    support::frames(2);
    inventory_item* active = items->active_item(0, 0, 0);
    dynamite* held = active ? active->dcast_dynamite() : nullptr;
    ASSERT_TRUE(held == charges[0] || held == charges[1]);
    EXPECT_NE(held->hud_item(), nullptr) << "the charge in the hands shows its view model";
    EXPECT_EQ((held == charges[0] ? charges[1] : charges[0])->hud_item(), nullptr);
    ASSERT_TRUE(hand_frames_until(*held, [&] { return held->current_state() == dynamite::e_idle; }, 2000))
        << "its draw motion ends";
}

TEST_F(grenade_engine, a_lit_grenade_explodes_at_its_deadline_and_strikes_the_crate_beside_it)
{
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = grenade(fuse_spot);
    ASSERT_NE(g, nullptr);
    const u32 lit_at = now();
    g->check_timer(0);
    const u32 deadline = g->explode_time();
    ASSERT_NE(deadline, dynamite::no_time);
    EXPECT_GE(deadline, lit_at + g->record().explosive.delay - dynamite::lead_time - 1);
    EXPECT_LE(deadline, lit_at + g->record().explosive.delay);
    EXPECT_EQ(explosion_due(*g), deadline) << "its start waits on the timer queue";
    g->check_timer(0);
    EXPECT_EQ(g->explode_time(), deadline) << "a burning fuse is not lit again";

    watch seen;
    ASSERT_TRUE(run_until_gone(fuse_spot, seen));
    EXPECT_GE(seen.exploded_at, deadline) << "not before its fuse burnt down";
    EXPECT_LT(health_of(crate_of(fuse_spot)), crate_health) << "the blast struck the crate";
    EXPECT_EQ(find(fuse_spot.name), nullptr) << "the grenade went with its explosion";
}

TEST_F(grenade_engine, a_bullet_sets_an_unlit_grenade_off)
{
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = grenade(shot_spot);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->explode_time(), dynamite::no_time);
    hit_info h;
    h.type = hit_info::type_bullet;
    h.power = 1000;
    h.initiator = g_level->player();
    const u32 shot_at = now();
    EXPECT_TRUE(g->hit(h)) << "\"explode_prob\" 1 against any draw: the hit goes to the body";
    // The body's hit lands in the registry's next physics pass; the
    // grenade dies of it and explodes.
    watch seen;
    ASSERT_TRUE(run_until_gone(shot_spot, seen)) << "the shot grenade never exploded";
    EXPECT_GE(seen.exploded_at, shot_at);
    EXPECT_LT(seen.exploded_at - shot_at, g_level ? 1000u : 0u) << "at once, not after a fuse of 3 s";
    EXPECT_LT(health_of(crate_of(shot_spot)), crate_health);
}

// The game is saved while the fuse still burns: the load brings the
// grenade back with its time left re-based to the load, and it explodes
// then, not before.
TEST_F(grenade_engine, a_grenade_saved_with_its_fuse_burning_loads_back_and_explodes_on_time)
{
    // Engine time moves in steps while the fuse burns down to the save,
    // while the checkpoint stands its 5 s before its file is written, and
    // while the fuse burns on in the live game and in the loaded one (the
    // load, waited for in frames, runs paused).
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = grenade(saved_spot);
    ASSERT_NE(g, nullptr);
    g->check_timer(0);
    ASSERT_TRUE(support::frames_until(
        [&] {
            dynamite* lit = grenade(saved_spot);
            return lit && lit->explode_time() - now() <= 1200;
        },
        20000));
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave grenade");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    // The save was built at the start of this frame.
    const u32 left_at_save = grenade(saved_spot)->explode_time() - now();
    const std::string file = std::string(core.edition().c_str()) + "_grenade";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    watch live;
    ASSERT_TRUE(run_until_gone(saved_spot, live));

    console()->execute("gameload grenade");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    const u32 loaded_at = now();
    dynamite* loaded = grenade(saved_spot);
    ASSERT_NE(loaded, nullptr) << "the grenade came back with the save";
    EXPECT_FALSE(loaded->exploded);
    const u32 deadline = loaded->explode_time();
    ASSERT_NE(deadline, dynamite::no_time) << "its fuse burns on";
    EXPECT_LE(deadline - loaded_at, left_at_save) << "the time left at the save, less what ran since the load";
    EXPECT_EQ(explosion_due(*loaded), deadline);
    const float health_after_load = health_of(crate_of(saved_spot));
    watch after;
    ASSERT_TRUE(run_until_gone(saved_spot, after));
    EXPECT_GE(after.exploded_at, deadline);
    EXPECT_LT(health_of(crate_of(saved_spot)), health_after_load) << "it struck the crate again";
}

// ---- thrown from the player's hand ------------------------------------------------------

// The level's player carrying both hand grenades, one of them in its hands.
dynamite* grenade_in_hands(inventory*& items)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    items = player.player_inventory();
    if (!items)
        return nullptr;
    (void)static_cast<inventory_player&>(*items).select_slot(vfx::demo_grenade_slot);
    support::frames(2);
    inventory_item* held = items->active_item(0, 0, 0);
    return held ? held->dcast_dynamite() : nullptr;
}

// Where the hand's grenade bone stands in the world, as the view model
// places it.
_vector grenade_bone_in_world(const dynamite_hud_item& hands)
{
    const _matrix attp = matrix4::from_43T(hands.hud_model->control()->attp_transform(hands.own_params().bone_grenade, 0));
    return transform_point(_vector{attp.c.x, attp.c.y, attp.c.z, 1}, hands.transform);
}

u16 hand_locator(const dynamite_hud_item& hands, const char* name)
{
    const uskeleton::skeleton* skeleton = hands.hud_model->control();
    return skeleton && skeleton->model ? skeleton->model->skeleton->attp_id(str_shared(name)) : dynamite_hud_item::no_bone;
}

// The hand shows only the grenade; the lighter's tags switch its flame, the
// fuse burns in the hand from the "fire" tag until the throw, and with the
// crosshair 0.5 m ahead the throw starts at the grenade bone pulled back
// 1.2 m along the view.
TEST_F(grenade_engine, fire_lights_the_players_grenade_and_the_second_one_flies_lit_while_the_hand_goes_through_72)
{
    const support::fixed_frame_time steps(hand_step_ms);
    inventory* items = nullptr;
    dynamite* held = grenade_in_hands(items);
    ASSERT_NE(held, nullptr) << "a grenade in the player's hands";
    ASSERT_TRUE(hand_frames_until(*held, [&] { return held->current_state() == dynamite::e_idle; }, 2000))
        << "state " << unsigned(held->current_state()) << " target " << unsigned(held->target_state()) << " running "
        << held->anim_running() << " end " << held->anim_end_time() << " now " << now() << " view " << (held->hud_item() != nullptr);
    dynamite_hud_item* hands = held->view();
    ASSERT_NE(hands, nullptr) << "the demo grenade's view model";
    ASSERT_NE(hands->hud_model->control(), nullptr);
    const uskeleton::skeleton& skeleton = *hands->hud_model->control();
    EXPECT_TRUE(skeleton.attp_visible(hands->own_params().bone_grenade)) << "the grenade shows in the hand";
    for (const char* point : {"lighter", "burn", "detonator"}) {
        const u16 id = hand_locator(*hands, point);
        ASSERT_NE(id, dynamite_hud_item::no_bone) << point;
        EXPECT_FALSE(skeleton.attp_visible(id)) << point << ": only the grenade shows";
    }
    EXPECT_FALSE(hands->lighter_on());
    EXPECT_FALSE(hands->burn_on());
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    ASSERT_NE(hud, nullptr);
    hud->crosshair_distance(0.5f);

    state_log log(*held);
    EXPECT_TRUE(held->action(dynamite::action_fire, dynamite::press, 0) || true);
    // The lighting motion's tags, as its player hands them over.
    held->update_fsm();
    ASSERT_EQ(held->current_state(), dynamite::e_prepare_attack);
    const dynamite::static_params& r = held->record();
    held->on_event({.time = 0, .name = r.event_lighter_start}, 0, 0);
    EXPECT_TRUE(hands->lighter_on()) << "the lighter's flame at \"lighter_start\"";
    held->on_event({.time = 0, .name = r.event_lighter_end}, 0, 0);
    EXPECT_FALSE(hands->lighter_on()) << "and out at \"lighter_end\"";
    ASSERT_TRUE(hand_frames_until(*held, [&] { return held->current_state() == dynamite::e_attack_lit; }, 2000));
    const u32 deadline = held->explode_time();
    ASSERT_NE(deadline, dynamite::no_time) << "lit on the way to 69";
    EXPECT_TRUE(hands->burn_on()) << "the fuse burns in the hand";
    _matrix start;
    hands->update_throw_xform(start);
    const _vector bone = grenade_bone_in_world(*hands);
    const _vector& view = engine.camera().direction;
    EXPECT_NEAR(start.c.x, bone.x - 1.2f * view.x, 1e-3f) << "pulled back 1.7 - 0.5 m along the view";
    EXPECT_NEAR(start.c.y, bone.y - 1.2f * view.y, 1e-3f);
    EXPECT_NEAR(start.c.z, bone.z - 1.2f * view.z, 1e-3f);
    (void)held->action(dynamite::action_fire, dynamite::release, 0);
    dynamite* flown = nullptr;
    ASSERT_TRUE(hand_frames_until(
        *held,
        [&] {
            for (const char* name : carried)
                if (uobject* object = find(name))
                    if (dynamite* g = object->dcast_dynamite(); g && g != held && g->ai_flying())
                        flown = g;
            return flown != nullptr;
        },
        2000))
        << "the other grenade flies";
    // The unit takes the fuse over with its lead, and the throw event's time
    // left is applied again at the serial step: the deadline moves by a few
    // frames, never by a new fuse's 3 s.
    const s64 moved = s64(flown->explode_time()) - s64(deadline);
    EXPECT_LT(moved < 0 ? -moved : moved, 500) << "the fuse goes on in the unit that flies, not restarted";
    const std::vector<u8> expected = {dynamite::e_prepare_attack, dynamite::e_attack_lit, dynamite::e_attack_0,
                                      dynamite::e_throw_done, dynamite::e_idle};
    EXPECT_EQ(log.states, expected);
    EXPECT_EQ(held->explode_time(), dynamite::no_time) << "the hand's own fuse is cancelled";
    // The hand's throw matrix is taken again at the throw's tag, a few
    // frames after `start` (the body may settle meanwhile): the unit that
    // flies starts from that one.
    EXPECT_NEAR(flown->throw_xform.c.x, held->throw_xform.c.x, 1e-3f) << "the unit that flies starts where the hand threw";
    EXPECT_NEAR(flown->throw_xform.c.y, held->throw_xform.c.y, 1e-3f);
    EXPECT_NEAR(flown->throw_xform.c.z, held->throw_xform.c.z, 1e-3f);
    EXPECT_FALSE(hands->burn_on()) << "the hand's fuse burn ends with the throw";
    hud->crosshair_distance(chudmanager::default_crosshair_distance);
}

// The demo's throws as tools/demo_combat makes them: the player's other
// grenade flies and explodes where it lands; its remote
// charge sticks without a fuse and goes off at the slot's special use,
// which forgets it.
TEST_F(grenade_engine, the_demo_player_throws_its_grenade_and_sets_off_its_remote_charge)
{
    const support::fixed_frame_time steps(hand_step_ms);
    const vfx::demo_throws_result result = vfx::demo_throws(&support::frame, 600);
    ASSERT_EQ(result.missing, "");
    EXPECT_TRUE(result.grenade_exploded);
    EXPECT_TRUE(result.charge_stuck) << "at rest, without a fuse, remembered by the inventory";
    EXPECT_TRUE(result.charge_at_wall) << "on the hall's west wall it was thrown at, not at " << result.charge_at[0]
                                       << " " << result.charge_at[1] << " " << result.charge_at[2];
    EXPECT_TRUE(result.charge_set_off) << "gone with its explosion, the keepsake forgotten";
}

// The hall's west wall (the floor is demo_floor_size square about the
// origin).
constexpr float west_wall_x = -vfx::demo_floor_size / 2;

// The player `distance` before the west wall, looking at it.
void face_the_west_wall(cplayer& player, float distance)
{
    _matrix place = player.xform;
    place.c.x = west_wall_x + distance;
    player.force_transform(place, 0);
    player.head_angles(0, -float(M_PI) / 2, 0);
    support::frames(3);
}

// Where a thrown charge left from, along which way, and the first velocity
// its body showed in flight (the body's velocity is measured from its moves,
// so it shows none in the frame of the throw).
struct launch {
    _vector from;
    _vector way;
    _vec3<float> velocity = {0, 0, 0};

    void measure(const dynamite& thrown)
    {
        const cphysics_shell* body = thrown.slow_physics_shell();
        if (body && velocity.x == 0 && velocity.y == 0 && velocity.z == 0)
            velocity = body->lin_vel();
    }
};

std::ostream& operator<<(std::ostream& out, const launch& l)
{
    return out << "thrown from " << l.from.x << " " << l.from.y << " " << l.from.z << " along " << l.way.x << " "
               << l.way.y << " " << l.way.z << " at " << l.velocity.x << " " << l.velocity.y << " " << l.velocity.z
               << " m/s";
}

// The sticky charge's aim button: pressed, it is held ready at once (68)
// without lighting; released, the blank throw (71) lets it go unlit at its
// tag at the west wall, and it sticks on the wall where it struck, unlit
// however long it lies.
TEST_F(grenade_engine, the_sticky_charge_thrown_with_aim_leaves_unlit_and_sticks_where_it_lands)
{
    const support::fixed_frame_time steps(hand_step_ms);
    cplayer& player = *g_level->player()->dcast_cplayer();
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    (void)static_cast<inventory_player&>(*items).select_slot(vfx::demo_sticky_slot);
    support::frames(2);
    inventory_item* active = items->active_item(0, 0, 0);
    dynamite* held = active ? active->dcast_dynamite() : nullptr;
    ASSERT_NE(held, nullptr) << "the sticky charge in the hands";
    ASSERT_TRUE(hand_frames_until(*held, [&] { return held->current_state() == dynamite::e_idle; }, 2000));
    const _matrix stood = player.xform;
    // The blank throw is slow (6 m/s): from 2 m it strikes the wall well
    // above the floor.
    face_the_west_wall(player, 2);
    state_log log(*held);
    (void)held->action(dynamite::action_aim, dynamite::press, 0);
    ASSERT_TRUE(hand_frames_until(*held, [&] { return held->current_state() == dynamite::e_attack_idle; }, 200));
    EXPECT_EQ(held->explode_time(), dynamite::no_time) << "held ready, not lit";
    (void)held->action(dynamite::action_aim, dynamite::release, 0);
    ASSERT_TRUE(hand_frames_until(*held, [&] { return held->ai_flying(); }, 2000)) << "it leaves the hand";
    // How it left, for the checks of where it lands: the thrower's motion
    // along the throw is added to the blank throw's 6 m/s, and a launch of
    // half that drops it to the floor before the wall.
    launch left{held->throw_pos, held->throw_dir};
    ASSERT_FALSE(log.states.empty());
    EXPECT_EQ(log.states[0], dynamite::e_attack_1) << "the blank throw";
    EXPECT_EQ(held->explode_time(), dynamite::no_time) << "thrown unlit";
    // Put into the wall, its body turns kinematic (the AI still counts it
    // as flying): its missile state says it has landed.
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (find(carried_sticky) == nullptr)
                return true;
            left.measure(*held);
            return held->missile_state() == missile_weapon::ms_rest && !held->throwing;
        },
        2000));
    ASSERT_NE(find(carried_sticky), nullptr) << "whole where it landed";
    EXPECT_EQ(held->missile_state(), missile_weapon::ms_rest);
    // Stopped at the wall, it is put into it where it struck a moment later.
    ASSERT_TRUE(support::frames_until([&]() -> bool { return held->pinned_to_static; }, 2000)) << "never put into the wall";
    const _vector stuck = held->xform.c;
    EXPECT_NEAR(stuck.x, west_wall_x, 0.3f) << "on the wall; " << left;
    EXPECT_GT(stuck.y, 0.3f) << "above the floor; " << left;
    const u32 landed_at = now();
    ASSERT_TRUE(support::frames_until([&] { return now() > landed_at + 500; }, 2000));
    EXPECT_EQ(held->explode_time(), dynamite::no_time) << "no fuse however long it lies";
    EXPECT_NEAR(held->xform.c.y, stuck.y, 0.01f) << "it stays on the wall";
    player.force_transform(stood, 0);
    player.head_angles(0, 0, 0);
    EXPECT_FALSE(held->exploded);

    // A physics contact (hit type 2) from its thrower goes to the
    // thrown-object part only while the fuse burns: the part replays it as
    // a short flight along the throw (which may knock the charge on) and
    // marks it handled. Unlit, the contact is not the part's.
    const auto knock = [&] {
        hit_info h;
        h.type = sticky_dynamite::hit_type_knock;
        h.power = 1;
        h.initiator = g_level->player();
        h.point = {held->xform.c.x, held->xform.c.y, held->xform.c.z};
        return held->hit(h);
    };
    const u8 contact_before = held->contact_state;
    EXPECT_FALSE(knock());
    EXPECT_EQ(held->contact_state, contact_before) << "unlit: not the thrown-object part's";
    held->check_timer(0);
    ASSERT_TRUE(held->fuse_burning());
    EXPECT_FALSE(knock()) << "a contact, not damage";
    EXPECT_EQ(held->contact_state, 2) << "lit: the contact replayed by the thrown-object part and handled";
    support::frames(5);
    ASSERT_NE(find(carried_sticky), nullptr) << "knocked, not set off";
    EXPECT_FALSE(held->exploded);
    held->deactivate_timer();
}


// ---- touch and launched blasts, thrown from the player's eye ----------------------------

// The grenade lying at `s` taken up by the player into its emptied grenade
// slot (taken into a slot that holds a stack already, its unit would go
// into that one and it would go).
dynamite* taken_up(const spot& s)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    dynamite* g = grenade(s);
    if (!items || !g)
        return nullptr;
    for (inventory_item* kept = items->get_item(vfx::demo_grenade_slot, 0); kept;
         kept = items->get_item(vfx::demo_grenade_slot, 0)) {
        uobject* carried_one = kept->item_object();
        (void)carried_one->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
        g_entities->e_destroy(gtl::weak_ptr<uobject>(carried_one), 0);
    }
    support::frames(2);
    const gtl::weak_ptr<uobject> taken(static_cast<uobject*>(g));
    (void)g->set_parent(gtl::weak_ptr<uobject>(static_cast<uobject*>(&player)), parent_context{});
    support::frames(2);
    return taken.get() && g->parent.get() == &player ? g : nullptr;
}

// Throws `g` unlit from the player's eye along the view, as a peer's throw
// event is applied: its flight starts a little ahead of the camera.
void throw_from_the_eye(dynamite& g, bool launched)
{
    const engine_camera& view = engine.camera();
    const _vec3<float> at = {view.position.x + 0.3f * view.direction.x, view.position.y + 0.3f * view.direction.y,
                             view.position.z + 0.3f * view.direction.z};
    g.net_throw(g.parent, at, {0, 0, 0}, dynamite::no_time, 0, 0, 0, 1, launched ? 1 : 0, g.record().throw1_velocity);
}

// What became of a thrown grenade: whether it flew free of the hand, where
// it started its flight, and whether it exploded or came to rest whole.
struct flight {
    bool flew = false;
    float start_height = 0;
    bool exploded = false;
    bool rested = false;
};

flight watch_flight(dynamite& thrown, int limit)
{
    flight seen;
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(&thrown));
    (void)support::frames_until(
        [&] {
            dynamite* g = alive.get() ? alive.get()->dcast_dynamite() : nullptr;
            if (!g || g->exploded) {
                seen.exploded = true;
                return blasts_done();
            }
            if (!seen.flew && g->missile_state() == missile_weapon::ms_flying && !g->throwing) {
                seen.flew = true;
                seen.start_height = g->throw_pos.y;
            }
            seen.rested = seen.flew && g->missile_state() == missile_weapon::ms_rest && !g->ai_flying();
            return seen.rested;
        },
        limit);
    return seen;
}

// The player's eye stands well above its feet: a throw from the hand
// starts there, not at the floor.
float feet_height() { return g_level->player()->xform.c.y; }

TEST_F(grenade_engine, a_touch_grenade_thrown_from_the_eye_blows_where_it_lands)
{
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = taken_up(touch_spot);
    ASSERT_NE(g, nullptr) << "a touch grenade in the player's hold";
    ASSERT_TRUE(g->record().collision_exp);
    ASSERT_EQ(g->explode_time(), dynamite::no_time) << "unlit: only the touch can set it off";
    throw_from_the_eye(*g, false);
    const flight seen = watch_flight(*g, 3000);
    EXPECT_TRUE(seen.flew) << "it left the hand";
    EXPECT_GT(seen.start_height, feet_height() + 1.0f) << "from the eye, not the feet";
    EXPECT_TRUE(seen.exploded) << "it blew on its first touch";
    EXPECT_FALSE(seen.rested) << "never lying whole";
}

// A script throws a touch grenade at the crate beside a spot: it leaves
// the hand, is carried there along "motion_5m" and blows when the motion
// lands it, well before its fuse.
TEST_F(grenade_engine, a_scripted_throw_carries_a_touch_grenade_to_its_target_and_it_blows_on_landing)
{
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = taken_up(scripted_spot);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->record().collision_exp) << "the touch kind in the hand";
    uobject* crate = find(crate_of(scripted_spot));
    ASSERT_NE(crate, nullptr);
    uskeleton::variant target;
    target.assign(gtl::weak_ptr<uobject>(crate));
    const u32 thrown_at = now();
    ASSERT_EQ(g->vs_throw_me(target), 1);
    watch seen;
    ASSERT_TRUE(run_until_gone(scripted_spot, seen)) << "it never blew";
    EXPECT_LT(seen.exploded_at - thrown_at, g_level ? 2500u : 0u) << "on landing, not at its 3 s fuse";
    EXPECT_LT(health_of(crate_of(scripted_spot)), crate_health) << "where the crate stands";
}

// A launched grenade blows on touch, but only from its arming time on: one
// that lands before it lies whole.
// Thrown lit and steeply upward from the player's eye (its throw event's
// angles), the grenade flies for nearly 3 s: the game is saved while it
// flies with at most 1,200 ms of its fuse left; the load brings it back
// flying, its time left re-based to the load, and it explodes then, not
// before.
TEST_F(grenade_engine, a_grenade_saved_in_flight_with_1200_ms_left_loads_back_flying_and_explodes_on_time)
{
    // Engine time moves in steps while the grenade flies to the save, while
    // the checkpoint stands its 5 s before its file is written, and while
    // the fuse burns on in the live game and in the loaded one (the load,
    // waited for in frames, runs paused).
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = taken_up(flight_spot);
    ASSERT_NE(g, nullptr);
    // The player at the spot, looking 63 degrees up (the head's pitch sign
    // found from the view).
    cplayer& player = *g_level->player()->dcast_cplayer();
    _matrix place = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {flight_spot.at[0], 0, flight_spot.at[2], 1}};
    player.force_transform(place, 0);
    constexpr float up = 1.1f;
    player.head_angles(up, 0, 0);
    support::frames(3);
    if (engine.camera().direction.y < 0) {
        player.head_angles(-up, 0, 0);
        support::frames(3);
    }
    ASSERT_GT(engine.camera().direction.y, 0.8f) << "the view looks up";
    constexpr u32 fuse = 2600;
    const engine_camera& view = engine.camera();
    const _vec3<float> at = {view.position.x + 0.3f * view.direction.x, view.position.y + 0.3f * view.direction.y,
                             view.position.z + 0.3f * view.direction.z};
    g->net_throw(g->parent, at, {0, 0, 0}, fuse, 0, 0, 0, 0, 0, g->record().throw1_velocity);
    ASSERT_TRUE(support::frames_until(
        [&] {
            dynamite* flying = grenade(flight_spot);
            return flying && flying->missile_state() == missile_weapon::ms_flying && !flying->throwing &&
                   flying->explode_time() - now() <= 1200;
        },
        20000))
        << "never in flight with 1,200 ms left";
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave grenade_flight");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    dynamite* at_save = grenade(flight_spot);
    ASSERT_NE(at_save, nullptr);
    ASSERT_EQ(at_save->missile_state(), missile_weapon::ms_flying) << "still flying when saved";
    const u32 left_at_save = at_save->explode_time() - now();
    const float height_at_save = at_save->xform.c.y;
    EXPECT_GT(height_at_save, 2.0f) << "high in its lob";
    const std::string file = std::string(core.edition().c_str()) + "_grenade_flight";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    watch live;
    ASSERT_TRUE(run_until_gone(flight_spot, live));

    console()->execute("gameload grenade_flight");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    const u32 loaded_at = now();
    dynamite* loaded = grenade(flight_spot);
    ASSERT_NE(loaded, nullptr) << "the grenade came back with the save";
    EXPECT_FALSE(loaded->exploded);
    EXPECT_EQ(loaded->missile_state(), missile_weapon::ms_flying) << "it flies on";
    EXPECT_GT(loaded->xform.c.y, 1.0f) << "in the air, not on the floor";
    const u32 deadline = loaded->explode_time();
    ASSERT_NE(deadline, dynamite::no_time) << "its fuse burns on";
    EXPECT_LE(deadline - loaded_at, left_at_save) << "the time left at the save, less what ran since the load";
    EXPECT_EQ(explosion_due(*loaded), deadline);
    watch after;
    ASSERT_TRUE(run_until_gone(flight_spot, after));
    EXPECT_GE(after.exploded_at, deadline);
}

TEST_F(grenade_engine, a_launched_grenade_landing_before_its_arming_time_never_blows)
{
    const support::fixed_frame_time steps(world_step_ms);
    dynamite* g = taken_up(launch_spot);
    ASSERT_NE(g, nullptr) << "a grenade in the player's hold";
    ASSERT_EQ(g->explode_time(), dynamite::no_time);
    // The view level: a case before may leave the player looking up (the
    // save-in-flight case's load brings its head angles back), and the
    // player's eye follows its pitched frame down toward the feet.
    g_level->player()->dcast_cplayer()->head_angles(0, 0, 0);
    support::frames(3);
    g->launch_time = now() + 600000;
    throw_from_the_eye(*g, true);
    const flight seen = watch_flight(*g, 3000);
    EXPECT_TRUE(seen.flew);
    EXPECT_GT(seen.start_height, feet_height() + 1.0f);
    ASSERT_TRUE(seen.rested) << "it came to rest whole";
    EXPECT_FALSE(g->touch_armed) << "disarmed by landing early";
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(g));
    const u32 landed_at = now();
    ASSERT_TRUE(support::frames_until([&] { return !alive.get() || now() > landed_at + 500; }, 2000));
    ASSERT_NE(alive.get(), nullptr) << "still lying whole";
    EXPECT_FALSE(g->exploded);
}


} // namespace grenade_engine_test
