#pragma once
// What the demo player sees ahead: the level's player is turned towards
// the hall's west wall and, after a few frames, its crosshair ray names
// the object it meets, the distance the HUD shows and whether an enemy is
// under the crosshair.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "level/entity_list_writer.h"

class cplayer;

namespace vfx {

struct demo_sight_report {
    // The object under the crosshair (empty for none) and its owner's
    // name; the distance the crosshair shows (m).
    std::string target;
    float distance = 0;
    bool enemy = false;
    // The crosshair point was set by a hit.
    bool hit = false;
};

demo_sight_report demo_sight(cplayer& player, void (*frame)());
// "demo_walk: crosshair: ..."; true when the ray met something within the
// crosshair's reach and no enemy stands there.
bool print_demo_sight(const demo_sight_report& report);

// The hall's southwest corner holds what the player's sight and lean are
// shown on: an enemy body "demo_enemy" (an "O_ENTITY" showing the statue
// model, its physics shell answering rays as its collision form, of another
// friend type than the player's), and a pillar
// "demo_lean_pillar" (the crate prop at twice its size, 2 m square and
// high) whose east edge stands 0.3 m right of the lean spot demo_lean_from,
// its south face 1 m ahead of it (+z).
inline constexpr u16 demo_enemy_id = 232, demo_lean_pillar_id = 233;
inline constexpr u8 demo_player_friend_type = 1, demo_enemy_friend_type = 2;
inline constexpr float demo_enemy_position[3] = {-16, 0, -10};
inline constexpr float demo_lean_from[3] = {-13, 0.05f, -16};
entity_fields demo_enemy_entity();
entity_fields demo_lean_pillar_entity();
// The demo player's lean data: leaning is considered 1.5 m from a wall, up
// to 1 m past its edge; the search steps 5 degrees.
void set_demo_player_lean(player_dynamic_fields& player);

// The player looks at the enemy body from 4 m, 0.3 m above its feet (its
// collision, the statue's stone blocks, stands 0.6 m high), then again
// once it is dead.
struct demo_enemy_report {
    demo_sight_report alive, dead;
    // The body's own collision form answers a ray through its centre.
    bool form_answers = false;
};
demo_enemy_report demo_enemy_sight(cplayer& player, void (*frame)());
// "demo_walk: crosshair: ..." lines; true when the live enemy was the
// target in the enemy look and the dead one gave none (a last line tells
// when the body's form answered no ray).
bool print_demo_enemy_sight(const demo_enemy_report& report);

// With leaning and auto-lean on, the player stands at demo_lean_from
// facing the pillar, turned 2 degrees right, its weapon in the hands: the
// side probes find the pillar's edge and the lean starts.
struct demo_lean_report {
    bool weapon = false;
    // The firearm's state at the end (0: at rest).
    unsigned weapon_state = 0;
    bool edge_found = false;
    float wall_distance = 0;
    unsigned lean_state = 0;
    int frames = 0;
};
demo_lean_report demo_lean(cplayer& player, void (*frame)());
// "demo_walk: lean: ..."; true when an edge was found and the player leans.
bool print_demo_lean(const demo_lean_report& report);

} // namespace vfx
