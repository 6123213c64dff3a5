#pragma once
// This room, ai/scripts/library/, holds the builders of the built-in
// scripts, a file for each family, and the table of every id's builder
// (builtin_scripts.cpp).
// Each builder makes its static script once, under the static's
// one-time initialisation: its id, its name, then its parts in order and
// its precondition sets. The manager (ai_script_manager) is its only
// caller and calls it once; a second call would append every part again.
//
//   static ai_script script(ai::scr_monster_wake_angry);
//   script.parts.add(ai::part_stop_moving, 1);
//   set_all(script._interrupts, {ai::precond_enemy_appear});
//
// Threads: the manager's one-time initialisation.

#include <initializer_list>

#include "ai/scripts/ai_script.h"

namespace ai::library {

using value = ai_script_part::value;

inline void set_all(preconds& set, std::initializer_list<precond> bits)
{
    for (precond bit : bits)
        set.set(bit);
}

// A cover evaluator parameter: one of the tactical manager's shared
// evaluators (not owned), or none, which lets the interpreter choose.
template <class Evaluator>
value evaluator(Evaluator& shared)
{
    return value::pointer(&shared);
}
inline value no_evaluator()
{
    return value::pointer(nullptr);
}

// The builders of the scripts all monsters share (monster_scripts.cpp),
// named after their scripts.
const ai_script* gen_scr_monster_wake_angry();
const ai_script* gen_scr_monster_wait_ambush();
const ai_script* gen_scr_monster_wander_medium();
const ai_script* gen_scr_monster_wander_standoff();
const ai_script* gen_scr_monster_wander_fail();
const ai_script* gen_scr_monster_chase_enemy();
const ai_script* gen_scr_ameba_chase_enemy();
const ai_script* gen_scr_monster_range_attack();
const ai_script* gen_scr_monster_approach();
const ai_script* gen_scr_monster_get_melee_conds();
const ai_script* gen_scr_monster_get_los_to_enemy();
const ai_script* gen_scr_hold_aloof();
const ai_script* gen_scr_monster_hold_aloof();
const ai_script* gen_scr_monster_hold_aloof_ex();
const ai_script* gen_scr_melee_jump_back();
const ai_script* gen_scr_hold_aloof_not_on_map();
const ai_script* gen_scr_monster_overpower();
const ai_script* gen_scr_monster_overpower_clamp();
const ai_script* gen_scr_monster_crit();
const ai_script* gen_scr_monster_jump_crit();
const ai_script* gen_scr_monster_explosion_crit();

// The builders of the librarian (librarian_scripts.cpp).
const ai_script* gen_scr_librarian_melee_attack();
const ai_script* gen_scr_librarian_hide();
const ai_script* gen_scr_librarian_hiding();
const ai_script* gen_scr_librarian_hiding_shortly();
const ai_script* gen_scr_librarian_escape();
const ai_script* gen_scr_librarian_return();
const ai_script* gen_scr_librarian_chase_enemy();
const ai_script* gen_scr_librarian_wander();
const ai_script* gen_scr_librarian_hold_aloof();
const ai_script* gen_scr_librarian_approach();
const ai_script* gen_scr_librarian_idle_angry_face_enemy();
const ai_script* gen_scr_librarian_idle_angry();
const ai_script* gen_scr_librarian_idle_very_angry();
const ai_script* gen_scr_librarian_idle_alerted();
const ai_script* gen_scr_librarian_lost_game();
const ai_script* gen_scr_librarian_go_away();

// The builders of the harpy and the demon (harpy_demon_scripts.cpp).
const ai_script* gen_scr_harpy_hide();
const ai_script* gen_scr_harpy_hide1();
const ai_script* gen_scr_harpy_hide2();
const ai_script* gen_scr_harpy_hiding();
const ai_script* gen_scr_harpy_wait_in_idle();
const ai_script* gen_scr_harpy_chase_enemy();
const ai_script* gen_scr_harpy_chase_enemy0();
const ai_script* gen_scr_harpy_wander_medium();
const ai_script* gen_scr_demon_chase_enemy();
const ai_script* gen_scr_demon_wander_medium();

// The builders of the lurker (lurker_scripts.cpp).
const ai_script* gen_scr_lurker_init();
const ai_script* gen_scr_lurker_fail();
const ai_script* gen_scr_lurker_hiding();
const ai_script* gen_scr_lurker_lookout();
const ai_script* gen_scr_lurker_change_lair();
const ai_script* gen_scr_lurker_lair_to_lair();
const ai_script* gen_scr_lurker_chase_enemy();
const ai_script* gen_scr_lurker_rechase_enemy();
const ai_script* gen_scr_lurker_escape();
const ai_script* gen_scr_lurker_retreat();
const ai_script* gen_scr_lurker_nolair_chase_enemy();

// The builders of the aqua monsters (aqua_scripts.cpp).
const ai_script* gen_scr_aqua_monster_hide();
const ai_script* gen_scr_aqua_monster_wander_medium();
const ai_script* gen_scr_aqua_boss_wander_medium();
const ai_script* gen_scr_aqua_monster_chase_enemy();
const ai_script* gen_scr_aqua_male_small_hissing();
const ai_script* gen_scr_aqua_male_small_closedhissing();
const ai_script* gen_scr_aqua_male_small_sprint_attack();
const ai_script* gen_scr_aqua_male_small_turn2enemy();
const ai_script* gen_scr_aqua_male_big_hold_aloof_not_on_map();
const ai_script* gen_scr_aqua_male_big_destroyall();
const ai_script* gen_scr_aqua_female_sputum_hold_aloof();
const ai_script* gen_scr_aqua_female_sputum();
const ai_script* gen_scr_aqua_female_water_sputum();
const ai_script* gen_scr_aqua_female_surface_sputum();
const ai_script* gen_scr_aqua_female_wisle();
const ai_script* gen_scr_aqua_female_sputum_hide();
const ai_script* gen_scr_aqua_female_coast();

// The builders of packs, the arahind and the walk around (group_scripts.cpp).
const ai_script* gen_scr_monster_group_approach();
const ai_script* gen_scr_monster_group_revolve();
const ai_script* gen_scr_monster_group_snarl();
const ai_script* gen_scr_arahind_light_blinded();
const ai_script* gen_scr_arahind_light_cover();
const ai_script* gen_scr_arahind_light_crit();
const ai_script* gen_scr_arahind_change_state();
const ai_script* gen_scr_arahind_die();
const ai_script* gen_scr_arahind_standup();
const ai_script* gen_scr_monster_walkaround();

// The builders of the ziruver (ziruver_scripts.cpp).
const ai_script* gen_scr_ziruver_ground_range_attack();
const ai_script* gen_scr_ziruver_2_cover();
const ai_script* gen_scr_ziruver_2_cover2();
const ai_script* gen_scr_ziruver_2_cover3();
const ai_script* gen_scr_ziruver_2_cover4();
const ai_script* gen_scr_ziruver_wander();
const ai_script* gen_scr_ziruver_ground_roar();
const ai_script* gen_scr_wall_idle();
const ai_script* gen_scr_ziruver_wall_wander();
const ai_script* gen_scr_ziruver_wall_wander2();
const ai_script* gen_scr_ziruver_2_enemy();
const ai_script* gen_scr_ziruver_2_enemy2();
const ai_script* gen_scr_ziruver_2_enemy_failed();
const ai_script* gen_scr_ziruver_melee_attack();
const ai_script* gen_scr_ziruver_range_attack();
const ai_script* gen_scr_ziruver_lookout();
const ai_script* gen_scr_ziruver_roar();
const ai_script* gen_scr_ziruver_turn();
const ai_script* gen_scr_ziruver_2sleep();
const ai_script* gen_scr_ziruver_sleep();
const ai_script* gen_scr_ziruver_sleep_interrupt();
const ai_script* gen_scr_ziruver_crit();
const ai_script* gen_scr_ziruver_drop();
const ai_script* gen_scr_nosach_idle();
const ai_script* gen_scr_ziruver_wander_fail_snarl();

// The builders of the watchman (watchman_scripts.cpp).
const ai_script* gen_scr_watchman_hold_aloof();
const ai_script* gen_scr_watchman_chase_enemy();
const ai_script* gen_scr_watchman_roar();
const ai_script* gen_scr_get_reinforcements0();
const ai_script* gen_scr_get_reinforcements();
const ai_script* gen_scr_get_reinforcements2();
const ai_script* gen_scr_watchman_fear();
const ai_script* gen_scr_watchman_default();
const ai_script* gen_scr_watchman_avoid();
const ai_script* gen_scr_watchman_idle();

} // namespace ai::library
