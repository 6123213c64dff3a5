#pragma once
// The demo level's armed soldiers (tools/lib/level/level_writer.h:
// demo_soldier_entities): the player's rifle ("demo_carried_ak74", with
// the cartridge of "demo_rifle_ammo") fires at soldier A's body (its upright axis at its centre's height) from a
// standing eye over the player's start through the level's bullet server, a bullet at a time, each
// flown to its end, until the soldier dies; then frames run until its
// ragdoll rests.
//
// The zone kill: the simple NPC ("demo_simple") and the player are put
// inside the demo zone (no walk takes them there), and the hits of the
// player's rifle reach the NPC until it dies: through the registry's hit
// queue, as the NPC's capsule meets no bullet; the player is put back
// where it stood, looking where it looked.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/math/vector.h"
#include "core/types.h"

class human;

namespace vfx {

struct demo_soldier_shot {
    // Empty when the soldier could be shot at; else what was missing.
    std::string missing;
    u32 fired = 0;
    // Bullets that the weapon heard hit the soldier.
    u32 hits = 0;
    // Hit gestures the soldier played.
    u32 gestures = 0;
    bool died = false;
    // The death made its ragdoll, which came to rest on the floor: its
    // centre below the knees and above the floor's underside.
    bool ragdoll = false;
    bool resting = false;
    float rest_height = 0;
    // Where the shots went: the first object other than the soldier that
    // a bullet hit (empty: none) and the point, and the soldier's place,
    // facing (its transform's forward axis) and centre at the last shot.
    std::string first_other;
    _vec3<float> other_at = {0, 0, 0};
    _vec3<float> soldier_at = {0, 0, 0}, soldier_facing = {0, 0, 0}, soldier_centre = {0, 0, 0};
};

struct demo_zone_kill {
    // Empty when the two could be put in the zone; else what was missing.
    std::string missing;
    // The zone held both before the first bullet.
    bool inside = false;
    // The rifle's hits dealt.
    u32 fired = 0;
    bool died = false;
};

// The push: the player's rifle fires at the physics crate "demo_crate_1"
// from a standing eye demo_crate_shot_distance before it, a bullet at a
// time (at most demo_crate_shots), each flown to its end, until the level
// graph's velocity trigger on it echoes its moving line; then frames run
// until it echoes its resting line (tools/lib/demo/world/demo_refs.h).
inline constexpr float demo_crate_shot_distance = 3.5f;
inline constexpr u32 demo_crate_shots = 5;
struct demo_crate_push {
    std::string missing;
    u32 fired = 0, hits = 0;
    // How far the crate had moved when the shots ended.
    float pushed_by = 0;
    int moving = 0, resting = 0;
};

// The level graph's cover move and health cap on the simple NPC: the
// signal demo_npc_cover_signal (tools/lib/level/demo/demo_props.h), frames
// until the graph echoed both, demo_capped_hits of the player's rifle
// hits (each as strong as the health it has left, as the zone kill's),
// then demo_npc_uncap_signal and frames until the cap is lifted.
inline constexpr u32 demo_capped_hits = 5;
struct demo_npc_cover_cap {
    std::string missing;
    // The graph's echoes of the move, of no cover, of the cap and of its end.
    int moved = 0, no_cover = 0, capped = 0, uncapped = 0;
    // How far (horizontally) the NPC stood from cover 0 after the move.
    float cover_off = -1;
    u32 hits = 0;
    // After the hits.
    bool alive = false;
    float health = 0;
};

// A living human of the level of that name, or null.
human* demo_soldier(const char* name);
demo_soldier_shot shoot_demo_soldier(void (*frame)(), int frame_limit);
// Frames (at most `frame_limit`) until the dead soldier's ragdoll rests on
// the floor; `shot` gets whether it made one, where it came to rest and
// whether that is resting on the floor.
void demo_soldier_rests(const human& soldier, void (*frame)(), int frame_limit, demo_soldier_shot& shot);
// "demo_combat: demo_soldier_a took N hits, played its hit gesture and died
// into its ragdoll" (and true), or a line saying what it did not.
bool print_demo_soldier_shot(const demo_soldier_shot& shot);
demo_crate_push push_demo_crate(void (*frame)(), int frame_limit);
// "demo_combat: the player's shot pushed 'demo_crate_1' ..." (and true), or
// a line saying what it did not.
bool print_demo_crate_push(const demo_crate_push& push);
demo_npc_cover_cap cover_and_cap_demo_simple(void (*frame)(), int frame_limit);
// "demo_combat: the level graph sent the simple NPC to cover 0 ..." and
// "demo_combat: the level graph capped the simple NPC's health at N ..."
// (and true), or lines saying what it did not.
bool print_demo_npc_cover_cap(const demo_npc_cover_cap& run);
demo_zone_kill shoot_demo_simple_in_zone(void (*frame)(), int frame_limit);
// "demo_combat: inside the demo zone the player's rifle killed the simple
// NPC (N bullet hits)" (and true), or a line saying what went amiss.
bool print_demo_zone_kill(const demo_zone_kill& kill);

} // namespace vfx
