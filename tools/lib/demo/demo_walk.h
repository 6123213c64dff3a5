#pragma once
// The demo walk: a level object gets a player movement control with a
// standing body 1.8 m tall and 0.7 m wide, and walks, one move of 1/60 s
// a frame, over what the demo level's collision holds on the start's -x
// side (demo_level_collision): onto the 0.4 m step, up the 40-degree ramp
// and into the wall; it also stands on the open floor, whose ground
// material it takes. tools/demo_walk runs it in the real engine and
// scripts/run.sh checks its report; the engine-driven test of the movement
// controls runs the same walk.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"
#include "u_character/mov_control.h"

class uobject;

namespace vfx {

struct demo_walk_report {
    // The control was built by the physics world.
    bool built = false;
    // Standing on the floor: the height and the ground material.
    float floor_y = 0;
    u16 floor_material = 0xFFFF;
    // The game material's name of the floor.
    std::string floor_material_name;
    // Where each walk ended.
    float step_x = 0, step_y = 0;
    float ramp_x = 0, ramp_y = 0;
    float wall_x = 0, wall_y = 0;
};

// The walker's movement record: the standing, crouching and third boxes
// of a body 1.8 m tall and 0.7 m wide, 80 kg.
mov_control::static_params demo_walker_params();

// Runs `frame` (one engine frame) after every move; the control goes
// again at the end.
demo_walk_report demo_walk(uobject& walker, void (*frame)());
// Prints a line a leg, as "demo_walk: <leg>: ..."; false when a leg did
// not end where it should (then the last line says how many).
bool print_demo_walk(const demo_walk_report& report);
// Whether each leg ended where it should: on the step's top, high up the
// ramp, a capsule's radius short of the wall.
bool demo_walk_step_climbed(const demo_walk_report& report);
bool demo_walk_ramp_climbed(const demo_walk_report& report);
bool demo_walk_wall_blocked(const demo_walk_report& report);

} // namespace vfx
