#pragma once
// This room, ai/scripts/library/, holds the builders of the built-in
// scripts, a file for each family, and the table of every id's builder
// (builtin_scripts.cpp).
// Each builder makes its static script once, under the static's
// one-time initialisation (build_once): its id, its name, then its parts in
// order and its precondition sets. A later call returns the built script
// unchanged. The manager (ai_script_manager) is the builders' caller.
//
//   return build_once(ai::scr_monster_wake_angry, [](ai_script& script) {
//       script.parts.add(ai::part_stop_moving, 1);
//       set_all(script._interrupts, {ai::precond_enemy_appear});
//   });
//
// Threads: any; the first call builds under the one-time initialisation,
// later calls only read.

#include <initializer_list>

#include "ai/scripts/ai_script.h"

namespace ai::library {

using value = ai_script_part::value;

// A built-in script filled by its builder's steps as it is made.
struct built_script : ai_script {
    template <class Fill>
    built_script(u32 id, Fill fill) : ai_script(id)
    {
        fill(*this);
    }
};

// The script `id` filled by `fill`, made on the first call only. Each
// builder passes a lambda of its own type, so each has its own static.
template <class Fill>
const ai_script* build_once(u32 id, Fill fill)
{
    static const built_script script(id, fill);
    return &script;
}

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

// The walk round an obstacle of scr_human_walkaround and
// scr_monster_walkaround (scary_scripts.cpp): a walk-around path to the
// nearest cover, walked, then a stand.
void add_walkaround_walk(ai_script& script);

// The builders of the generic and human scripts (idle_alert_scripts.cpp).
const ai_script* gen_scr_idle_stand();
const ai_script* gen_scr_idle_walk();
const ai_script* gen_scr_idle_wander();
const ai_script* gen_scr_wake_angry();
const ai_script* gen_scr_alert_face();
const ai_script* gen_scr_alert_face_threat();
const ai_script* gen_scr_alert_nothreat();
const ai_script* gen_scr_alert_stand();
const ai_script* gen_scr_alert_stand_short();
const ai_script* gen_scr_alert_nocombat();
const ai_script* gen_scr_alert_walk();
const ai_script* gen_scr_investigate_threat();
const ai_script* gen_scr_approach();
const ai_script* gen_scr_lookaround();
const ai_script* gen_scr_lookaround_failover();

// The builders of the generic and human scripts (combat_basics_scripts.cpp).
const ai_script* gen_scr_combat_face_wait();
const ai_script* gen_scr_combat_face();
const ai_script* gen_scr_fear_face();
const ai_script* gen_scr_combat_stand();
const ai_script* gen_scr_combat_walk();
const ai_script* gen_scr_chase_enemy();
const ai_script* gen_scr_target_face();
const ai_script* gen_scr_target_chase();
const ai_script* gen_scr_small_flinch();
const ai_script* gen_scr_big_flinch();
const ai_script* gen_scr_long_crit();
const ai_script* gen_scr_back_away_from_enemy();
const ai_script* gen_scr_melee_attack();
const ai_script* gen_scr_melee_attack_wait();
const ai_script* gen_scr_range_attack();
const ai_script* gen_scr_range_attack_wait();
const ai_script* gen_scr_special_attack();
const ai_script* gen_scr_standoff();
const ai_script* gen_scr_arm_weapon();
const ai_script* gen_scr_disarm_weapon();
const ai_script* gen_scr_ambush();
const ai_script* gen_scr_wait_for_speak_finish();
const ai_script* gen_scr_move_away();
const ai_script* gen_scr_move_away_fail();
const ai_script* gen_scr_move_away_end();
const ai_script* gen_scr_patrol_walk();
const ai_script* gen_scr_combat_patrol();
const ai_script* gen_scr_run_random();
const ai_script* gen_scr_fail();
const ai_script* gen_scr_fail_nostop();
const ai_script* gen_scr_fail_nowait();

// The builders of the generic and human scripts (path_search_scripts.cpp).
const ai_script* gen_scr_play_howl();
const ai_script* gen_scr_play_path();
const ai_script* gen_scr_play_path_continue();
const ai_script* gen_scr_play_path_fail();
const ai_script* gen_scr_soft_stop_play_path();
const ai_script* gen_scr_search_play_path();
const ai_script* gen_scr_search_follow();
const ai_script* gen_scr_search_move_to_leader();
const ai_script* gen_scr_search_wait();
const ai_script* gen_scr_search_walkaround();

// The builders of the generic and human scripts (lead_follow_scripts.cpp).
const ai_script* gen_scr_lead_player();
const ai_script* gen_scr_lead_player_fail();
const ai_script* gen_scr_lead_pause();
const ai_script* gen_scr_lead_retrieve();
const ai_script* gen_scr_lead_retrieve_force();
const ai_script* gen_scr_lead_retrieve_wait();
const ai_script* gen_scr_lead_succeed();
const ai_script* gen_scr_lead_soft_stop();
const ai_script* gen_scr_lead_await_success();
const ai_script* gen_scr_lead_wait_for_follower();
const ai_script* gen_scr_lead_wait_for_follower_idle();
const ai_script* gen_scr_lead_wait();
const ai_script* gen_scr_lead_speak_then_lead();
const ai_script* gen_scr_follow();
const ai_script* gen_scr_follow_wait();
const ai_script* gen_scr_follow_wait_fail();
const ai_script* gen_scr_follow_idle_stand();
const ai_script* gen_scr_follow_face_leader();
const ai_script* gen_scr_follow_soft_stop();
const ai_script* gen_scr_follow_move_away_fail();
const ai_script* gen_scr_follow_move_away_end();
const ai_script* gen_scr_follow_get_close();

// The builders of the generic and human scripts (static_cover_scripts.cpp).
const ai_script* gen_scr_static_idle();
const ai_script* gen_scr_static_idle_noammo();
const ai_script* gen_scr_static_attack();
const ai_script* gen_scr_static_reload();
const ai_script* gen_scr_static_reload_delta();
const ai_script* gen_scr_static_return();
const ai_script* gen_scr_static_turn();
const ai_script* gen_scr_combat_goto_cover();
const ai_script* gen_scr_combat_walkto_cover();
const ai_script* gen_scr_combat_change_cover_ex();
const ai_script* gen_scr_combat_change_cover();
const ai_script* gen_scr_cover_goto_cover();
const ai_script* gen_scr_cover_enter_cover();
const ai_script* gen_scr_cover_exit_cover();
const ai_script* gen_scr_cover_exit();
const ai_script* gen_scr_cover_idle();
const ai_script* gen_scr_cover_idle_force();
const ai_script* gen_scr_cover_idle_woc();
const ai_script* gen_scr_cover_wait_for_exit();
const ai_script* gen_scr_cover_wait();
const ai_script* gen_scr_cover_lookout();
const ai_script* gen_scr_cover_reload();
const ai_script* gen_scr_cover_enter_cover_reload();
const ai_script* gen_scr_cover_attack();
const ai_script* gen_scr_cover_ambush();
const ai_script* gen_scr_cover_throw_grenade();
const ai_script* gen_scr_cover_hide_from_grenade();

// The builders of the generic and human scripts (common_combat_scripts.cpp).
const ai_script* gen_scr_cc_move_around();
const ai_script* gen_scr_cc_move_around_ex();
const ai_script* gen_scr_cc_goto_last_pos();
const ai_script* gen_scr_cc_goto_last_pos_wait();
const ai_script* gen_scr_cc_look_around();
const ai_script* gen_scr_cc_look_around_onfail();
const ai_script* gen_scr_cc_look_around_ex();
const ai_script* gen_scr_cc_kneel_attack();
const ai_script* gen_scr_cc_taran();
const ai_script* gen_scr_cc_face_enemy();
const ai_script* gen_scr_cc_dodging();
const ai_script* gen_scr_cc_somersault();
const ai_script* gen_scr_cc_ambush();
const ai_script* gen_scr_cc_throw_grenade();

// The builders of the generic and human scripts (scary_scripts.cpp).
const ai_script* gen_scr_wounded_idle();
const ai_script* gen_scr_scary_uber_in();
const ai_script* gen_scr_scary_uber_out();
const ai_script* gen_scr_scary_alert();
const ai_script* gen_scr_scary_lookaround();
const ai_script* gen_scr_scary_danger();
const ai_script* gen_scr_free_face_object();
const ai_script* gen_scr_human_walkaround();
const ai_script* gen_scr_overpower();
const ai_script* gen_scr_overpower_clamp();
const ai_script* gen_scr_too_close_in_melee();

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
