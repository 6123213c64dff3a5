#pragma once
// Soldier B of the demo level fights the player in the open: after its
// fight (demo_soldier_fight.h) the player is put 8 m before it, away from
// any cover (the soldier's combat settings allow none), and frames run
// while its human brain's combat check keeps it in open combat; each
// script its common combat task takes among the common-combat ones
// (scr_cc_move_around .. scr_cc_ambush and scr_cc_throw_grenade) counts,
// in the order they came. Bullets fly through the player meanwhile.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

struct demo_open_combat {
    // Empty when the soldier, its brain and the player are there.
    std::string missing;
    // The frames the common combat task was current, the common-combat
    // scripts it took and the names of the distinct ones, first come first.
    u32 active_frames = 0;
    u32 scripts = 0;
    std::vector<std::string> names;
    // For a fight that did not come: whether the brain held the player,
    // its mental state, and the task current at the end.
    bool held = false;
    u32 mental_state = 0;
    std::string task_at_end;
    // Where the task's script stood at the end: the script, its part index
    // and the part's code name (empty without a script).
    std::string script_at_end, part_at_end;
    u32 part_index = 0;
    // How far (m) the soldier went from where the step found it, at most,
    // and how near it came to the player.
    float went = 0, nearest = 0;
    // Its movement goal's kind and route at the end.
    u32 goal_kind = 0, waypoints = 0;
    // The task's lean, kneel-yaw and move-yaw parameters found by name on
    // the soldier's skeleton (0xFFFF: not found).
    u16 lean_param = 0xFFFF, kneel_yaw_param = 0xFFFF, move_yaw_param = 0xFFFF;
};

demo_open_combat fight_demo_soldier_b_in_the_open(void (*frame)(), int frames);
// "demo_combat: open combat ran N scripts (scr_cc_..., ...)" (true when N
// is not 0) and "demo_combat: open combat took soldier B X m from its
// place, to Y m from the player; it ended on SCRIPT at part K (PART), its
// goal of kind G with W waypoints" and "demo_combat: open combat found
// soldier B's parameters cc_lean I, cc_kneel_yaw J and move_yaw K by name"
// (true when all three were found);
// else a line saying how far it came.
bool print_demo_open_combat(const demo_open_combat& fight);

} // namespace vfx
