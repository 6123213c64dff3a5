#pragma once
// The player's display switches, one flag word that the console sets
// ("g_show_crosshair", "g_toggle_aim", "g_show_hitmarks") and the player and
// the HUD read each frame.
//
// Threads: written by console commands on the main thread, read by the game
// half; a switch changed mid-frame shows from the next frame on.

#include "core/types.h"

namespace ps_actor {

// The player cannot be killed; takes no damage (god mode); is no target
// for the AI. No console variable sets them.
inline constexpr u32 cannot_be_killed = 0x1;
inline constexpr u32 god_mode = 0x2;
inline constexpr u32 no_target = 0x4;
// Unlimited ammunition for every weapon (a cheat switch).
inline constexpr u32 unlimited_ammo = 0x8;
// Every hit on an NPC body counts, immortal or not (a debug switch).
inline constexpr u32 hits_always_valid = 0x10;
inline constexpr u32 crosshair = 0x40;
inline constexpr u32 toggle_aim = 0x100;
inline constexpr u32 hit_marks = 0x200;

} // namespace ps_actor

// Initially the crosshair alone.
extern u32 ps_actor_flags;
