#include "demo/throwables/demo_throws.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/throwables/demo_clear_way.h"
#include "demo/throwables/demo_grenade.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/throwables/explosion_manager.h"
#include "game/throwables/grenades/c4.h"
#include "level/level_render_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr u32 hand_step_ms = 16;

// Frames until `done` (at most `limit`), the item in the hands stepped
// after each, and its view model's container with it (the player's frame
// does not step it yet). Once the view model has been shown, its motions
// play along the HUD's sequences, whose ends only that step notices: an
// unstepped hand would stay in its motion until its fuse blew it up.
// False as well when the item went meanwhile (a held grenade can be set
// off, or thrown as the last of its kind).
template <class F>
bool hand_frames_until(void (*frame)(), weapon& held, F done, int limit)
{
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(&held));
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        frame();
        if (!alive.get())
            return false;
        held.update_state(hand_step_ms);
        if (uobject* holder = held.parent.get())
            static_cast<chud_item_container&>(held).update_state(holder);
    }
    return done();
}

dynamite* carried(const char* name)
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
    return item ? item->dcast_dynamite() : nullptr;
}

dynamite* in_hands(inventory& items, u32 slot)
{
    // A throwable's slot: the immediate switch puts it into the hands
    // (the items are the player's inventory, which the demo made).
    (void)static_cast<inventory_player&>(items).select_slot(slot);
    inventory_item* held = items.active_item(0, 0, 0);
    return held ? held->dcast_dynamite() : nullptr;
}

// Fire pressed in idle, released once the grenade is held lit (or, for a
// charge without fuse, held): the throw follows at the throw motion's tag.
bool fire_and_release(void (*frame)(), dynamite& held, int limit)
{
    if (!hand_frames_until(frame, held, [&] { return held.current_state() == dynamite::e_idle; }, limit))
        return false;
    (void)held.action(dynamite::action_fire, dynamite::press, 0);
    if (!hand_frames_until(frame, held, [&] { return held.current_state() == dynamite::e_attack_lit; }, limit))
        return false;
    (void)held.action(dynamite::action_fire, dynamite::release, 0);
    return true;
}

// Frames until every blast set off has delivered its hits. Its stages run
// a frame at a time, while the next steps wait on game time: in long frames
// (a loaded machine) they would otherwise set down what they carry into a
// blast still under way.
void finish_blasts(void (*frame)(), int limit)
{
    for (int i = 0; i < limit && explosion_manager::instance().delivering_hits(); ++i)
        frame();
}

// How far under the floor the grenade's origin goes before it is taken to
// have passed through it: its body, a box 0.1 m from its middle to a face,
// lies 0.3 m from its origin, which a grenade at rest may hold 0.2 m under
// the floor.
constexpr float below_floor = 0.4f;

void copy3(const _vec3<float>& from, float (&to)[3])
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

// Where the player takes cover once the grenade flies (x, z): beyond its
// blast's reach (15 m) from where it comes down, in the hall's far corner.
// The player's body takes hits, and the blast of its own grenade is not
// scaled down for the player.
constexpr float grenade_cover_spot[2] = {-16, -16};

// The held grenade lit, thrown over the floor at height `floor` and, once
// it flew, frames until it is gone and its blast has delivered its hits,
// the player in cover meanwhile.
void throw_and_explode(void (*frame)(), int limit, cplayer& player, dynamite& held, float floor,
                       demo_throws_result& result)
{
    if (!fire_and_release(frame, held, limit))
        return;
    gtl::weak_ptr<uobject> flown;
    (void)hand_frames_until(
        frame, held,
        [&] {
            for (const char* name : {"demo_grenade_0", "demo_grenade_1"})
                if (dynamite* g = carried(name); g && g->ai_flying())
                    flown = gtl::weak_ptr<uobject>(static_cast<uobject*>(g));
            return flown.get() != nullptr;
        },
        limit);
    if (!flown.get())
        return;
    _matrix cover = player.xform;
    cover.c.x = grenade_cover_spot[0];
    cover.c.z = grenade_cover_spot[1];
    player.force_transform(cover, 0);
    for (int i = 0; i < limit && flown.get(); ++i) {
        const uobject& grenade = *flown.get();
        const _vec3<float> at = {grenade.xform.c.x, grenade.xform.c.y, grenade.xform.c.z};
        if (!result.grenade_sank && at.y < floor - below_floor) {
            result.grenade_sank = true;
            copy3(at, result.grenade_sank_at);
            copy3(grenade.lin_vel(), result.grenade_sank_velocity);
        } else if (!result.grenade_sank) {
            copy3(at, result.grenade_before_at);
            copy3(grenade.lin_vel(), result.grenade_before_velocity);
        }
        copy3(at, result.grenade_at);
        frame();
    }
    finish_blasts(frame, limit);
    result.grenade_exploded = !flown.get();
}

// Where the grenade is thrown from, on the floor (x, z), looking north
// (+z) and down, by the statue: it comes down among the crates and within
// its blast's reach of the statue, soldier B and the ragdoll. The fights
// before it leave the player anywhere, looking anywhere: thrown from there
// it could leave the hall through a wall and land where nothing lies.
// Thrown level, it now and then flew on past the hall's north edge, 18 m
// on, and fell below the floor, where its blast reached nothing.
constexpr float grenade_throw_spot[2] = {8, 2};
constexpr float grenade_throw_pitch = 0.35f;
// The player's speed (m/s) under which it stands: a throw adds the
// thrower's speed along its way.
constexpr float standing_speed = 0.05f;

bool stands(const cplayer& player)
{
    const _vec3<float> v = player.lin_vel();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < standing_speed;
}

void throw_grenade(void (*frame)(), int limit, cplayer& player, inventory& items, demo_throws_result& result)
{
    dynamite* held = in_hands(items, demo_grenade_slot);
    if (!held) {
        result.missing = "grenade in the player's hands";
        return;
    }
    const _matrix stood = player.xform;
    const _vec3<float> looked = player.head;
    _matrix spot = stood;
    spot.c.x = grenade_throw_spot[0];
    spot.c.z = grenade_throw_spot[1];
    player.force_transform(spot, 0);
    player.head_angles(grenade_throw_pitch, 0, 0);
    // Set down at the spot, the player stands still before it throws (a
    // frame at least: the speed of its move there shows in the next).
    int waited = 0;
    (void)hand_frames_until(frame, *held, [&] { return waited++ > 0 && stands(player); }, limit);
    const u32 before = explosion_manager::instance().hits_delivered();
    throw_and_explode(frame, limit, player, *held, spot.c.y, result);
    result.grenade_hits = explosion_manager::instance().hits_delivered() - before;
    player.force_transform(stood, 0);
    player.head = looked;
    frame();
}

// The hall's west wall, and where the player throws at it from: the
// wall's z is one of a few, clear of the course by the wall (z -4..4), the
// knife's spot (-6), the hall's corners and the enemy body before the
// southwest corner (-16, -10). The step before leaves the player anywhere;
// left at the north wall (z 20) the charge stuck on that wall's face at
// the corner, off the west wall. The watchmen's corner is by the first of
// them: where a dead one lies in the way, the charge stuck in its body.
constexpr float west_wall_x = -demo_floor_size / 2;
constexpr float wall_throw_distance = 4;
constexpr float wall_throw_zs[] = {-9, -13.5f, -16.5f, 12};
// The bundle of rays probing the way: as wide as the charge's flight
// (which comes down some 0.3 m on its way) and its box, from below the
// eye to short of the wall's face.
constexpr float throw_way_drop = 0.15f;
constexpr float throw_way_spread = 0.4f;
constexpr float throw_way_short = 0.3f;

// The first of the throw's z along the wall whose way from the player's
// eye is free; the first of them when none is.
float free_throw_z(const cplayer& player)
{
    const float height = player.eye_position().y - throw_way_drop;
    for (float z : wall_throw_zs) {
        const _vec3<float> from = {west_wall_x + wall_throw_distance, height, z};
        const _vec3<float> to = {west_wall_x + throw_way_short, height, z};
        if (demo_way_clear(from, to, throw_way_spread, &player))
            return z;
    }
    return wall_throw_zs[0];
}

// The player `distance` before the west wall at `z`, looking at it.
void face_the_west_wall(cplayer& player, float distance, float z)
{
    _matrix place = player.xform;
    place.c.x = west_wall_x + distance;
    place.c.z = z;
    player.force_transform(place, 0);
    player.head_angles(0, -float(M_PI) / 2, 0);
}

bool rests_on_the_west_wall(const dynamite& charge)
{
    return std::fabs(charge.xform.c.x - west_wall_x) < 0.3f && charge.xform.c.y > 0.3f;
}

void throw_charge(void (*frame)(), int limit, cplayer& player, inventory& items, demo_throws_result& result)
{
    dynamite* held = in_hands(items, demo_c4_slot);
    if (!held) {
        result.missing = "remote charge in the player's hands";
        return;
    }
    const _matrix stood = player.xform;
    const _vec3<float> looked = player.head;
    face_the_west_wall(player, wall_throw_distance, free_throw_z(player));
    if (!fire_and_release(frame, *held, limit))
        return;
    // Thrown, it flies until it sticks; the inventory remembers it.
    gtl::weak_ptr<uobject> placed;
    (void)hand_frames_until(
        frame, *held,
        [&] {
            inventory_item* kept = items.find_keepsakes(demo_c4_slot);
            placed = gtl::weak_ptr<uobject>(kept ? kept->item_object() : nullptr);
            inventory_item* item = placed.get() ? placed.get()->dcast_inventory_item() : nullptr;
            dynamite* charge = item ? item->dcast_dynamite() : nullptr;
            return charge && charge->missile_state() == missile_weapon::ms_rest && !charge->throwing;
        },
        limit);
    inventory_item* item = placed.get() ? placed.get()->dcast_inventory_item() : nullptr;
    dynamite* charge = item ? item->dcast_dynamite() : nullptr;
    // Stopped at the wall, it is put onto it a moment later.
    if (charge)
        (void)hand_frames_until(frame, *held, [&] { return !placed.get() || charge->pinned_to_static; }, limit);
    charge = placed.get() ? charge : nullptr;
    result.charge_stuck = charge && charge->explode_time() == dynamite::no_time;
    result.charge_at_wall = result.charge_stuck && rests_on_the_west_wall(*charge);
    if (charge)
        for (int axis = 0; axis < 3; ++axis)
            result.charge_at[axis] = (&charge->xform.c.x)[axis];
    // Back out of the blast's reach before it goes off.
    player.force_transform(stood, 0);
    player.head = looked;
    frame();
    if (!result.charge_stuck)
        return;
    items.action_special_on(demo_c4_slot);
    for (int i = 0; i < limit && placed.get(); ++i)
        frame();
    finish_blasts(frame, limit);
    result.charge_set_off = !placed.get() && items.find_keepsakes(demo_c4_slot) == nullptr;
}

} // namespace

demo_throws_result demo_throws(void (*frame)(), int frame_limit)
{
    demo_throws_result result;
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (!player) {
        result.missing = "player";
        return result;
    }
    if (inventory_owner* owner = player->dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player->player_inventory();
    if (!items) {
        result.missing = "player's inventory";
        return result;
    }
    throw_grenade(frame, frame_limit, *player, *items, result);
    if (result.missing.empty())
        throw_charge(frame, frame_limit, *player, *items, result);
    return result;
}

bool print_demo_throws(const demo_throws_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (result.grenade_exploded && result.grenade_hits == 0)
        std::printf("demo_combat: the grenade went at %.2f %.2f %.2f\n", double(result.grenade_at[0]),
                    double(result.grenade_at[1]), double(result.grenade_at[2]));
    if (result.grenade_sank)
        std::printf("demo_combat: the grenade passed under the floor at %.2f %.2f %.2f moving %.2f %.2f %.2f; "
                    "a frame before at %.2f %.2f %.2f moving %.2f %.2f %.2f\n",
                    double(result.grenade_sank_at[0]), double(result.grenade_sank_at[1]),
                    double(result.grenade_sank_at[2]), double(result.grenade_sank_velocity[0]),
                    double(result.grenade_sank_velocity[1]), double(result.grenade_sank_velocity[2]),
                    double(result.grenade_before_at[0]), double(result.grenade_before_at[1]),
                    double(result.grenade_before_at[2]), double(result.grenade_before_velocity[0]),
                    double(result.grenade_before_velocity[1]), double(result.grenade_before_velocity[2]));
    if (result.grenade_exploded)
        std::printf("demo_combat: the grenade exploded and hit %u objects\n", result.grenade_hits);
    else
        std::printf("demo_combat: the grenade did not explode\n");
    if (result.charge_at_wall && result.charge_set_off)
        std::printf("demo_combat: the remote charge stuck and was set off\n");
    else if (!result.charge_stuck)
        std::printf("demo_combat: the remote charge did not stick\n");
    else
        std::printf("demo_combat: the remote charge %s (at %.2f %.2f %.2f)\n",
                    result.charge_at_wall ? "stuck but did not go off" : "came to rest off the wall",
                    double(result.charge_at[0]), double(result.charge_at[1]), double(result.charge_at[2]));
    return result.grenade_exploded && result.charge_at_wall && result.charge_set_off;
}

u32 grenade_explosion_due(dynamite& grenade)
{
    u_vector<u32> times;
    engine.timing().queue().gettime(grenade.on_explode_cb(), times);
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

} // namespace vfx
