#pragma once
// The step guard's walk to cover 2 (tools/lib/level/demo/demo_squad.h):
// its skeleton runs its step script, it takes cover 2 as a cover goal, and
// frame by frame its graph's "step_based_start" hands its walk to the
// step-planned motor, which lands each step on the route and stops it at
// the cover; the guard is then asked to stand, and "step_based_stop" gives
// its walk back to the scripted motor. What the graph's step signals saw:
// the steps, how far each landing lay off the route, the strides, whether
// the feet alternated; and where and facing which way it stopped.
//
// In the middle of its fourth step the guard is put on a parent for a
// moment (its root motion must then neither read nor move it), and its
// step motor's record is saved and loaded again (the step goes on to the
// targets it had). Standing at the cover it plays the soldier's cover
// motion by name, which its graph announces as "cover_motion".
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_step_walk {
    // Empty when the guard, its graph and the cover were found; else what
    // was not.
    std::string missing;
    bool switched_on = false, switched_back = false, arrived = false;
    u32 steps = 0;
    // The largest distance of a step's landing from the route (metres) and
    // the range of the strides between walking steps.
    float worst_off = 0, shortest = 1e9f, longest = 0;
    // Walking steps whose foot was the one before's.
    u32 same_foot = 0;
    // How far the guard stopped from the cover, and the angle between its
    // facing and the yaw its motor stopped it for (radians).
    float off_cover = 0, facing_error = 0;
    // On a parent: the root speed read before (m/s) and whether its root
    // motion then read 0 and left it where it stood.
    float free_root_speed = 0;
    bool parent_held = false;
    // The step motor's record saved and loaded mid-step: the same targets
    // after the load and over the frames the step still ran, and how far
    // that step and (at most) the others ended from their planned landings.
    bool reloaded = false, same_targets = false;
    u32 reloaded_frames = 0;
    float reload_off = 1e9f, landing_off = 0;
    // The cover motion by name: the driver took it, the graph played it.
    bool cover_asked = false, cover_played = false;
};

demo_step_walk run_demo_step_walk(int frame_limit);
// "demo_ai: the guard stepped to cover 2 in N steps", "demo_ai: the step
// guard on a parent moved by no root motion", "demo_ai: the step guard's
// step went on to the same targets after its motor's record was saved and
// loaded", "demo_ai: the step guard played its cover motion by name", or
// a line of what went wrong for each; false then.
bool print_demo_step_walk(const demo_step_walk& run);

} // namespace vfx
