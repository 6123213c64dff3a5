#pragma once
// The demo hall's watchman pack hunts the player and breaks: the three
// watchmen of the level's squad "demo_watchmen" (a watchman pack), held
// until this scene and of no friend type, turn hostile and are let go
// with the player 8 m before them (along +x, the way they face),
// facing them; frames run until all three hold the player as their enemy,
// have taken the pack's model 1 (one attacker at a time) and one of them
// is the aggressor. Then the rifle shoots one until it falls (the pack
// turns aggressive and its survivors roar, which arms the fear), and once
// the fear is armed a second one, from 4 m: a death that close to the
// enemy puts the pack in fear (model 3), and the survivor backs off to the
// fear radius. Every wait is on frames and on the brains' own state.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_watchman_hunt {
    // Empty when the pack was there; else what was missing.
    std::string missing;
    // All three held the player in the pack's model 1 with one aggressor.
    bool circled = false;
    u32 aggressors = 0;
    // At the end of the wait for it: each one's hold of the player, model,
    // role and script.
    bool held[3] = {false, false, false};
    u8 models[3] = {0, 0, 0};
    u32 roles[3] = {0, 0, 0};
    u32 scripts[3] = {0, 0, 0};
    u8 first_model = 0;
    // The pack's model after the first death and after the second.
    u8 after_first = 0;
    u8 after_second = 0;
    bool fear_armed = false;
    u32 fallen = 0;
    // The survivor's model and orbit radius at the end.
    u8 survivor_model = 0;
    float survivor_radius = 0;
};

// Held, each watchman's task runs a wait of the demo's own with no end and
// no interrupts; let go, it chooses again.
void hold_demo_watchmen(bool held);
demo_watchman_hunt hunt_with_demo_watchmen(void (*frame)(), int frame_limit);
// "demo_combat: the watchman pack went from model 1 to fear (3)" (and
// true), or a line saying what did not happen.
bool print_demo_watchman_hunt(const demo_watchman_hunt& hunt);

// The surviving watchman killed by the blast of the pack's grenade, moved
// onto it and set off by the player: the death it chose and, once it
// settled, whether its body is a ragdoll, else its height against the
// navigation ground under it.
struct demo_watchman_blast {
    // Empty when the survivor and the grenade were there; else what was
    // missing.
    std::string missing;
    bool died = false;
    std::string death;
    bool ragdoll = false;
    bool on_map = false;
    float height = 0;
    float ground = 0;
};
demo_watchman_blast blast_demo_watchman(void (*frame)(), int frame_limit);
// "demo_combat: the watchman died (<death>)", then "demo_combat: the dead
// watchman lies as a ragdoll" or "... lies on the ground" (true), or lines
// saying what happened.
bool print_demo_watchman_blast(const demo_watchman_blast& blast);

} // namespace vfx
