#pragma once
// The player's display switches, one flag word that the console sets
// ("g_show_crosshair", "g_toggle_aim", "g_show_hitmarks") and the player and
// the HUD read each frame.
//
// Threads: written by console commands on the main thread, read by the game
// half; a switch changed mid-frame shows from the next frame on.

#include "core/types.h"

namespace ps_actor {

// Unlimited ammunition for every weapon (a cheat switch).
inline constexpr u32 unlimited_ammo = 0x8;
inline constexpr u32 crosshair = 0x40;
inline constexpr u32 toggle_aim = 0x100;
inline constexpr u32 hit_marks = 0x200;

} // namespace ps_actor

// Initially the crosshair alone.
extern u32 ps_actor_flags;
