#pragma once
// A person walking the level's player to a place and looking a way there:
// the mouse turns the view and W, A, S and D walk (demo_person.h), steered
// by where the player stands and looks, read back after each frame.
// Nothing is written into the player: only its keys and the mouse move it.
// Every wait is counted in engine frames and ends on what the player did,
// so the walk holds at fast and at slow frames alike.
//
// Tools code: the thread that initialised the engine, a level running
// with its control given to the level's player.

#include "core/types.h"

namespace vfx {

// The view's angles in radians: yaw 0 looks along +z, a positive yaw
// toward +x; a positive pitch looks down.
struct person_view {
    float yaw = 0, pitch = 0;
};

// The level player's view now (zero without a player).
person_view person_view_now();
// The player's place on the floor now: x and z.
void person_place_now(float& x, float& z);

// Moves the mouse until the view is within `within` radians of `to` in
// yaw and pitch; each move waits until the view stops turning (the
// player's look eases the motion over a few frames), and the pixels a
// radian are learnt from what each move did. False, with a line, when it
// did not get there in its moves.
bool person_turn_to(const person_view& to, float within = 0.002f);

// Walks, looking along +z (yaw 0, pitch 0), to (x, z) on the floor: along
// x on D or A, then along z on W or S (z first when `z_first`), so that a
// caller picks a path round what stands in the hall. A leg holds its key
// until the player is as near the mark as the last release ran on, then
// walks the rest in the engine's debug slow motion (a slow frame at full
// speed walks 80 cm) until within `reach`; the time scale is 1 again
// after. False, with a line, when a leg did not get there within its
// tries.
bool person_walk_to(float x, float z, bool z_first = false, float reach = 0.05f);

} // namespace vfx
