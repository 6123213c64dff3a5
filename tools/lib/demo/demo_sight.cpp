#include "demo/demo_sight.h"

#include <cfloat>
#include <cstdio>
#include <numbers>

#include "core/math/constants.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/player/sight/cplayer_lean.h"
#include "game/player/sight/cplayer_pickup.h"
#include "models/physics_model_writer.h"
#include "models/physics_writers.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "objects/scheduler/entity_scheduler.h"
#include "physics/forms/cform.h"
#include "game/weapons/weapon.h"

namespace vfx {
namespace {

// From the level's start of the player, facing -x (the west wall).
constexpr float sight_from[3] = {-6, 0.05f, -2};
constexpr int sight_frames = 10;
// The enemy is looked at from this far, at this height of its body (m):
// the statue's collision is its physics model, a wall of stone blocks 0.6 m
// high (models/physics_model_writer.h), though it shows the ragdoll's body,
// whose model centre lies near 1.06 m, above the blocks. The eye stands
// 1.66 m over the feet whatever the pitch: the line to the fourth row's
// middle (0.42 m) meets the wall's near face within that row (some 0.46 m
// up, 4.03 m along the line), while the line to 0.3 m met none of its
// blocks and reached the floor behind it.
constexpr float enemy_view_distance = 4, enemy_aim_height = 0.42f;
constexpr float sight_eye_height = 1.66f;
// Frames the lean probes get to find the pillar's edge.
constexpr int lean_frames = 120;
constexpr u32 frame_ms = 16;

void sight_run_frames(cplayer& player, void (*frame)(), int count)
{
    for (int i = 0; i < count; ++i) {
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        frame();
    }
}

// The player stands at (x, feet, z) facing +z, its head at `pitch` (down
// positive) and `yaw` (towards +x positive), both radians.
void stand_facing_north(cplayer& player, const float (&at)[3], float pitch, float yaw)
{
    _matrix facing = m4f_identity;
    facing.c = {at[0], at[1], at[2], 1};
    player.force_transform(facing, 0);
    player.head_angles(pitch, yaw, 0);
}

demo_sight_report sight_of(const cplayer& player)
{
    const player_pickup& seen = player.pickup();
    demo_sight_report report;
    report.distance = seen.crosshair_distance;
    report.enemy = seen.enemy_under_crosshair;
    report.hit = seen.crosshair_point.x < FLT_MAX;
    if (const uobject* target = seen.crosshair_target.get())
        report.target = target->name().c_str();
    return report;
}

} // namespace

entity_fields demo_enemy_entity()
{
    entity_fields enemy = gameplay_entity(demo_enemy_id, "demo_enemy", demo_statue_model, demo_enemy_position,
                                          {.friend_type = demo_enemy_friend_type, .physics_flags = 0x41});
    enemy.object.oflags |= oflag::fixed_sector;
    return enemy;
}

entity_fields demo_lean_pillar_entity()
{
    // The crate stands on its origin, 1 m square: at twice its size its east
    // edge lies 1 m east of the origin, its south face 1 m south.
    const float at[3] = {demo_lean_from[0] + 0.3f - demo_prop_scale * 0.5f, 0,
                         demo_lean_from[2] + 1 + demo_prop_scale * 0.5f};
    entity_fields pillar = static_prop_entity(demo_lean_pillar_id, "demo_lean_pillar", demo_crate_model, at,
                                              {.flags = 0x05});
    for (int axis = 0; axis < 3; ++axis)
        pillar.object.pose[axis][axis] = demo_prop_scale;
    pillar.object.oflags |= oflag::fixed_sector;
    return pillar;
}

void set_demo_player_lean(player_dynamic_fields& player)
{
    player.lean[lean_key::height_to_wall] = 1.5f;
    player.lean[lean_key::width_from_corner] = 1;
    player.lean[lean_key::corner_fix_step] = 5;
    player.lean[lean_key::wall_out_unlock_angle] = 30;
    player.lean[lean_key::wall_in_unlock_angle] = 30;
    player.lean[lean_key::max_head_angle] = 40;
}

demo_sight_report demo_sight(cplayer& player, void (*frame)())
{
    _matrix facing = m4f_identity;
    facing.i = {0, 0, 1, 0};
    facing.k = {-1, 0, 0, 0};
    facing.c = {sight_from[0], sight_from[1], sight_from[2], 1};
    player.force_transform(facing, 0);
    player.head_angles(0, -std::numbers::pi_v<float> / 2, 0);
    sight_run_frames(player, frame, sight_frames);
    return sight_of(player);
}

bool print_demo_sight(const demo_sight_report& report)
{
    std::printf("demo_walk: crosshair: %s at %.2f m, %s, %s\n", report.hit ? "a hit" : "no hit",
                double(report.distance), report.target.empty() ? "no target" : report.target.c_str(),
                report.enemy ? "an enemy under it" : "no enemy under it");
    const bool seen = report.hit && report.distance > 0 && report.distance < crosshair_max_range && !report.enemy;
    if (seen)
        std::printf("demo_walk: crosshair: the player's ray met the hall's wall ahead\n");
    return seen;
}

demo_enemy_report demo_enemy_sight(cplayer& player, void (*frame)())
{
    demo_enemy_report report;
    centity* enemy = nullptr;
    if (uobject* found = g_entities->e_find(str_shared("demo_enemy")).get())
        enemy = found->dcast_centity();
    if (!enemy)
        return report;
    const float from[3] = {demo_enemy_position[0], 0.05f, demo_enemy_position[2] - enemy_view_distance};
    stand_facing_north(player, from, std::atan2(sight_eye_height - enemy_aim_height, enemy_view_distance), 0);
    sight_run_frames(player, frame, sight_frames);
    report.alive = sight_of(player);
    // Whether the body's own form answers a ray straight through it, at the
    // height the crosshair aims at.
    if (icform* form = enemy->physics_form()) {
        uspatial::ray_defs ray;
        const _vector c = enemy->xform.c;
        ray.origin = {c.x, c.y + enemy_aim_height, c.z - 3};
        ray.dir = {0, 0, 1};
        ray.range = 10;
        ray.options = uspatial::ray_defs::option_dynamic_forms;
        report.form_answers = form->_ray_query(ray, icform::ray_receiver());
    }
    // Its death: no health left.
    const float health = enemy->health;
    enemy->health = 0;
    sight_run_frames(player, frame, sight_frames);
    report.dead = sight_of(player);
    enemy->health = health;
    return report;
}

bool print_demo_enemy_sight(const demo_enemy_report& r)
{
    const auto line = [](const char* which, const demo_sight_report& s) {
        std::printf("demo_walk: crosshair: the %s enemy: %s, %s at %.2f m\n", which,
                    s.target.empty() ? "no target" : ("target '" + s.target + "'").c_str(),
                    s.enemy ? "the enemy look" : "the default look", double(s.distance));
    };
    line("live", r.alive);
    line("dead", r.dead);
    const bool ok = r.alive.target == "demo_enemy" && r.alive.enemy && r.dead.target.empty() && !r.dead.enemy;
    if (ok)
        std::printf("demo_walk: crosshair: a live enemy shows the enemy look, a dead one none\n");
    else if (!r.form_answers)
        std::printf("demo_walk: crosshair: the enemy body's collision form answers no ray\n");
    return ok;
}

demo_lean_report demo_lean(cplayer& player, void (*frame)())
{
    demo_lean_report report;
    report.weapon = player.active_weapon(0) != nullptr;
    const s32 lins = g_enable_lins, auto_lins = g_enable_auto_lins;
    g_enable_lins = 1;
    g_enable_auto_lins = 1;
    player.pickup().lean = {};
    stand_facing_north(player, demo_lean_from, 0, 2 * 3.14159265f / 180);
    // The firearm in the hands runs its state machine by its own update
    // (as the demo's other firearms do); the lean starts from its rest.
    weapon* gun = player.active_weapon(0);
    for (; report.frames < lean_frames && player.lean_state == lean_none; ++report.frames) {
        sight_run_frames(player, frame, 1);
        if (gun)
            gun->update_state(frame_ms);
    }
    report.weapon_state = gun ? gun->current_state() : 0xFF;
    const player_lean& lean = player.pickup().lean;
    report.edge_found = lean.side.corner_found;
    report.wall_distance = lean.wall_distance;
    report.lean_state = player.lean_state;
    g_enable_lins = lins;
    g_enable_auto_lins = auto_lins;
    return report;
}

bool print_demo_lean(const demo_lean_report& r)
{
    std::printf("demo_walk: lean: %s, %s, wall at %.2f m, lean state %u after %d frame(s)\n",
                r.weapon ? "a weapon in the hands" : "no weapon in the hands",
                r.edge_found ? "the pillar's edge found" : "no edge found", double(r.wall_distance), r.lean_state,
                r.frames);
    std::printf("demo_walk: lean: the firearm's state %u\n", r.weapon_state);
    const bool ok = r.weapon && r.edge_found && r.lean_state != lean_none;
    if (ok)
        std::printf("demo_walk: lean: the player leans at the pillar's edge\n");
    return ok;
}

} // namespace vfx
