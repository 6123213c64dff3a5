#pragma once
// The demo player's walk: the level's player ("demo_player"), whose class
// record gives it the demo walker's body (demo_walk.h), stands at the start
// of the walk zone's row facing +x, and moves by its command word alone,
// one engine frame at a time: walking, running into the walk zone,
// sprinting, a jump and crouching. A line a leg gives the state words the
// leg went through, the speed, the stamina and where it stopped.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/math/vector.h"
#include "core/types.h"

class cplayer;

namespace vfx {

struct demo_player_leg {
    const char* name = "";
    u32 commands = 0;
    // Every state word bit seen during the leg.
    u32 states_seen = 0;
    float speed = 0, stamina = 0;
    float x = 0, y = 0, z = 0;
};

struct demo_player_report {
    bool built = false;
    float start_x = 0;
    demo_player_leg legs[5];
};

// The player stands at `at`, turned toward `toward` (its head level).
void place_player(cplayer& player, const _vec3<float>& at, const _vec3<float>& toward);
// The player's control built, the player stands at the start of the walk
// zone's row facing +x; false when its control did not build.
bool demo_player_place(cplayer& player, void (*frame)());
// Frames of the player's command word `commands` (through `command` when
// given) until `ms` of engine time have passed, at most 2000 frames; the
// bits seen and where the player ends.
demo_player_leg demo_player_leg_of(cplayer& player, void (*frame)(), void (*command)(cplayer&, u32), const char* name,
                                   u32 commands, u32 ms);
// `command`, when given, is how a leg's command word reaches the player
// (real key events, say) in place of writing it into the player's
// command word; it is called once at each leg's start.
demo_player_report demo_player_walk(cplayer& player, void (*frame)(), void (*command)(cplayer&, u32) = nullptr);
// Prints a line a leg, "demo_walk: player: <leg> ..."; true when the
// player moved forward by its commands, ran, sprinted, jumped and
// crouched (the last line says so).
bool print_demo_player_walk(const demo_player_report& report);

// The player's torch key: the demo torch, lit by it, aims its light from
// the player's eye along its view for a few frames, and the key puts it out
// again. Prints "demo_walk: torch: ..." lines; true when it went so.
bool demo_player_torch(cplayer& player, void (*frame)());

} // namespace vfx
