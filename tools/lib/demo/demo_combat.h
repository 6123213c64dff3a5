#pragma once
// A burst at the demo level's row of crates ("demo_row_0" to "demo_row_3"):
// the level's firearm's shooting part ("demo_abzac") fires, with the
// cartridge of the level's ammunition box ("demo_ammo"), two bullets at
// each crate from the eye of what the level controls (the level's player
// when it controls nothing), at the middle of the crate or, where a dead
// body lies in that line, at a part of it the eye sees, through the
// level's bullet server; the
// engine then runs frames until every bullet has hit or flown out. The
// player's own firing comes with the player's frame update; until then the
// burst is fired from the controlled object.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/types.h"

namespace vfx {

inline constexpr u32 demo_crate_count = 4;
inline constexpr u32 demo_burst_per_crate = 2;

struct demo_burst {
    // Empty when the burst could be fired; else what was missing.
    std::string missing;
    u32 fired = 0;
    // Hits the weapon was told of, on each crate and on anything else.
    u32 crate_hits[demo_crate_count] = {};
    u32 other_hits = 0;
    // The name of the first other object hit ("" for none or no name).
    std::string first_other;
    u32 missed = 0;
};

// Fires the burst and runs `frame` until the bullets are done (at most
// `frame_limit` frames).
demo_burst fire_demo_burst(void (*frame)(), int frame_limit);

// A burst of `shots` from the level's firearm "demo_abzac" through its
// shot (its muzzle flash, shell and flame, its loaded tracer cartridges),
// fired from just before the camera along the view (turned a quarter at a
// time until nothing lies in its first metres), a frame after each
// shot, then frames until its bullets are done (at most `frame_limit`).
struct demo_tracer_burst {
    // Empty when the burst could be fired; else what was missing.
    std::string missing;
    // The muzzle light shone after the first shot.
    bool flashed = false;
    // Tracers the level drew while the burst flew.
    u32 tracers = 0;
    // At the first shot: the camera's place and direction, and where the
    // shots' initiator (the one they keep their tracers' distance from)
    // stood, with its name.
    _vec3<float> camera = {0, 0, 0};
    _vec3<float> looking = {0, 0, 0};
    _vec3<float> initiator_at = {0, 0, 0};
    std::string initiator;
};
demo_tracer_burst fire_demo_tracer_burst(void (*frame)(), u32 shots, int frame_limit);
// "demo_combat: the burst flashed and showed tracers" (and true), or a line
// saying what it did not.
bool print_demo_tracer_burst(const demo_tracer_burst& burst);

// A line a crate, "demo_combat: demo_row_<i>: <n> hits", then
// "demo_combat: the burst hit the crates" (and true) when every crate was
// hit and nothing else, or a line saying otherwise.
bool print_demo_burst(const demo_burst& burst);

} // namespace vfx
