// The table of the built-in scripts' builders, one for each id: each builds its
// static script object (its id, its name from ai::script_tokens, its parts
// and precondition sets) once and returns its address.
#include <array>

#include "ai/scripts/ai_script_manager.h"
#include "ai/scripts/library/script_builder.h"

namespace {

using builder = const ai_script* (*)();

// The generic and human scripts (the files of this folder by family).
constexpr void add_human_builders(std::array<builder, ai::script_count>& table)
{
    using namespace ai::library;
    // Each builder is stored at the index of its id, so the order of these lines has no effect. A
    // new script needs an id in ai::scripts, its name at the same number in ai::script_tokens, a
    // builder, and a line in one of these two functions.
    table[ai::scr_idle_stand] = &gen_scr_idle_stand;
    table[ai::scr_idle_walk] = &gen_scr_idle_walk;
    table[ai::scr_idle_wander] = &gen_scr_idle_wander;
    // Separate from scr_monster_wake_angry in the monsters' half: each id has its own builder, so
    // a change to one script leaves the other as it was.
    table[ai::scr_wake_angry] = &gen_scr_wake_angry;
    table[ai::scr_alert_face] = &gen_scr_alert_face;
    table[ai::scr_alert_face_threat] = &gen_scr_alert_face_threat;
    table[ai::scr_alert_nothreat] = &gen_scr_alert_nothreat;
    table[ai::scr_alert_stand] = &gen_scr_alert_stand;
    table[ai::scr_alert_stand_short] = &gen_scr_alert_stand_short;
    table[ai::scr_alert_nocombat] = &gen_scr_alert_nocombat;
    table[ai::scr_alert_walk] = &gen_scr_alert_walk;
    table[ai::scr_investigate_threat] = &gen_scr_investigate_threat;
    table[ai::scr_approach] = &gen_scr_approach;
    // This script and its failover are linked, if at all, by an id inside their parts; standing
    // next to each other in the table connects nothing.
    table[ai::scr_lookaround] = &gen_scr_lookaround;
    table[ai::scr_lookaround_failover] = &gen_scr_lookaround_failover;
    table[ai::scr_combat_face_wait] = &gen_scr_combat_face_wait;
    table[ai::scr_combat_face] = &gen_scr_combat_face;
    table[ai::scr_fear_face] = &gen_scr_fear_face;
    table[ai::scr_combat_stand] = &gen_scr_combat_stand;
    table[ai::scr_combat_walk] = &gen_scr_combat_walk;
    table[ai::scr_chase_enemy] = &gen_scr_chase_enemy;
    table[ai::scr_target_face] = &gen_scr_target_face;
    table[ai::scr_target_chase] = &gen_scr_target_chase;
    table[ai::scr_small_flinch] = &gen_scr_small_flinch;
    table[ai::scr_big_flinch] = &gen_scr_big_flinch;
    table[ai::scr_long_crit] = &gen_scr_long_crit;
    table[ai::scr_back_away_from_enemy] = &gen_scr_back_away_from_enemy;
    table[ai::scr_melee_attack] = &gen_scr_melee_attack;
    table[ai::scr_melee_attack_wait] = &gen_scr_melee_attack_wait;
    table[ai::scr_range_attack] = &gen_scr_range_attack;
    table[ai::scr_range_attack_wait] = &gen_scr_range_attack_wait;
    table[ai::scr_special_attack] = &gen_scr_special_attack;
    // scr_aqua_monster_chase_enemy names this id as its fail script, so changes to the standoff
    // reach a monster script as well as the human ones.
    table[ai::scr_standoff] = &gen_scr_standoff;
    table[ai::scr_arm_weapon] = &gen_scr_arm_weapon;
    table[ai::scr_disarm_weapon] = &gen_scr_disarm_weapon;
    table[ai::scr_ambush] = &gen_scr_ambush;
    table[ai::scr_wait_for_speak_finish] = &gen_scr_wait_for_speak_finish;
    table[ai::scr_move_away] = &gen_scr_move_away;
    table[ai::scr_move_away_fail] = &gen_scr_move_away_fail;
    table[ai::scr_move_away_end] = &gen_scr_move_away_end;
    table[ai::scr_patrol_walk] = &gen_scr_patrol_walk;
    table[ai::scr_combat_patrol] = &gen_scr_combat_patrol;
    table[ai::scr_run_random] = &gen_scr_run_random;
    // Also the fail script of scr_aqua_monster_wander_medium. The two variants below have ids of
    // their own, and a script that names scr_fail does not get them.
    table[ai::scr_fail] = &gen_scr_fail;
    table[ai::scr_fail_nostop] = &gen_scr_fail_nostop;
    table[ai::scr_fail_nowait] = &gen_scr_fail_nowait;
    table[ai::scr_play_howl] = &gen_scr_play_howl;
    // Taking a builder's address runs nothing. The script comes into being when the manager's
    // constructor calls through the table, at the first use of the library.
    table[ai::scr_play_path] = &gen_scr_play_path;
    table[ai::scr_play_path_continue] = &gen_scr_play_path_continue;
    table[ai::scr_play_path_fail] = &gen_scr_play_path_fail;
    table[ai::scr_soft_stop_play_path] = &gen_scr_soft_stop_play_path;
    table[ai::scr_search_play_path] = &gen_scr_search_play_path;
    table[ai::scr_search_follow] = &gen_scr_search_follow;
    table[ai::scr_search_move_to_leader] = &gen_scr_search_move_to_leader;
    table[ai::scr_search_wait] = &gen_scr_search_wait;
    table[ai::scr_search_walkaround] = &gen_scr_search_walkaround;
    // These ids go into saves: a reference to a built-in script is stored as source 1 and the id.
    // Renumbering ai::scripts would make an old save point at a different script, even though this
    // table would still compile and be complete.
    table[ai::scr_lead_player] = &gen_scr_lead_player;
    table[ai::scr_lead_player_fail] = &gen_scr_lead_player_fail;
    table[ai::scr_lead_pause] = &gen_scr_lead_pause;
    table[ai::scr_lead_retrieve] = &gen_scr_lead_retrieve;
    table[ai::scr_lead_retrieve_force] = &gen_scr_lead_retrieve_force;
    table[ai::scr_lead_retrieve_wait] = &gen_scr_lead_retrieve_wait;
    table[ai::scr_lead_succeed] = &gen_scr_lead_succeed;
    table[ai::scr_lead_soft_stop] = &gen_scr_lead_soft_stop;
    table[ai::scr_lead_await_success] = &gen_scr_lead_await_success;
    table[ai::scr_lead_wait_for_follower] = &gen_scr_lead_wait_for_follower;
    table[ai::scr_lead_wait_for_follower_idle] = &gen_scr_lead_wait_for_follower_idle;
    table[ai::scr_lead_wait] = &gen_scr_lead_wait;
    table[ai::scr_lead_speak_then_lead] = &gen_scr_lead_speak_then_lead;
    table[ai::scr_follow] = &gen_scr_follow;
    table[ai::scr_follow_wait] = &gen_scr_follow_wait;
    table[ai::scr_follow_wait_fail] = &gen_scr_follow_wait_fail;
    table[ai::scr_follow_idle_stand] = &gen_scr_follow_idle_stand;
    table[ai::scr_follow_face_leader] = &gen_scr_follow_face_leader;
    table[ai::scr_follow_soft_stop] = &gen_scr_follow_soft_stop;
    table[ai::scr_follow_move_away_fail] = &gen_scr_follow_move_away_fail;
    table[ai::scr_follow_move_away_end] = &gen_scr_follow_move_away_end;
    table[ai::scr_follow_get_close] = &gen_scr_follow_get_close;
    // A builder takes no arguments, so it cannot know which NPC will run its script. One object
    // serves every NPC that plays the id; anything particular to one NPC belongs in the scripts
    // its body assembles for itself.
    table[ai::scr_static_idle] = &gen_scr_static_idle;
    table[ai::scr_static_idle_noammo] = &gen_scr_static_idle_noammo;
    table[ai::scr_static_attack] = &gen_scr_static_attack;
    table[ai::scr_static_reload] = &gen_scr_static_reload;
    table[ai::scr_static_reload_delta] = &gen_scr_static_reload_delta;
    table[ai::scr_static_return] = &gen_scr_static_return;
    table[ai::scr_static_turn] = &gen_scr_static_turn;
    table[ai::scr_combat_goto_cover] = &gen_scr_combat_goto_cover;
    table[ai::scr_combat_walkto_cover] = &gen_scr_combat_walkto_cover;
    table[ai::scr_combat_change_cover_ex] = &gen_scr_combat_change_cover_ex;
    table[ai::scr_combat_change_cover] = &gen_scr_combat_change_cover;
    table[ai::scr_cover_goto_cover] = &gen_scr_cover_goto_cover;
    // The entries for scr_cover_exit_cover and scr_cover_exit differ by one word. All builders
    // have the same pointer type, so the compiler accepts either function at either id; compare
    // both sides of the line when editing.
    table[ai::scr_cover_enter_cover] = &gen_scr_cover_enter_cover;
    table[ai::scr_cover_exit_cover] = &gen_scr_cover_exit_cover;
    table[ai::scr_cover_exit] = &gen_scr_cover_exit;
    table[ai::scr_cover_idle] = &gen_scr_cover_idle;
    table[ai::scr_cover_idle_force] = &gen_scr_cover_idle_force;
    table[ai::scr_cover_idle_woc] = &gen_scr_cover_idle_woc;
    table[ai::scr_cover_wait_for_exit] = &gen_scr_cover_wait_for_exit;
    table[ai::scr_cover_wait] = &gen_scr_cover_wait;
    table[ai::scr_cover_lookout] = &gen_scr_cover_lookout;
    table[ai::scr_cover_reload] = &gen_scr_cover_reload;
    table[ai::scr_cover_enter_cover_reload] = &gen_scr_cover_enter_cover_reload;
    table[ai::scr_cover_attack] = &gen_scr_cover_attack;
    table[ai::scr_cover_ambush] = &gen_scr_cover_ambush;
    table[ai::scr_cover_throw_grenade] = &gen_scr_cover_throw_grenade;
    table[ai::scr_cover_hide_from_grenade] = &gen_scr_cover_hide_from_grenade;
    // A script with the _ex suffix is a full entry with its own id, not an option of the plain
    // one, so a task has to ask for it by its own id.
    table[ai::scr_cc_move_around] = &gen_scr_cc_move_around;
    table[ai::scr_cc_move_around_ex] = &gen_scr_cc_move_around_ex;
    table[ai::scr_cc_goto_last_pos] = &gen_scr_cc_goto_last_pos;
    table[ai::scr_cc_goto_last_pos_wait] = &gen_scr_cc_goto_last_pos_wait;
    table[ai::scr_cc_look_around] = &gen_scr_cc_look_around;
    table[ai::scr_cc_look_around_onfail] = &gen_scr_cc_look_around_onfail;
    table[ai::scr_cc_look_around_ex] = &gen_scr_cc_look_around_ex;
    table[ai::scr_cc_kneel_attack] = &gen_scr_cc_kneel_attack;
    table[ai::scr_cc_taran] = &gen_scr_cc_taran;
    table[ai::scr_cc_face_enemy] = &gen_scr_cc_face_enemy;
    table[ai::scr_cc_dodging] = &gen_scr_cc_dodging;
    table[ai::scr_cc_somersault] = &gen_scr_cc_somersault;
    table[ai::scr_cc_ambush] = &gen_scr_cc_ambush;
    table[ai::scr_cc_throw_grenade] = &gen_scr_cc_throw_grenade;
    // Tasks do not read this array. The manager copies each returned pointer into its sorted map,
    // and lookups by id go there.
    table[ai::scr_wounded_idle] = &gen_scr_wounded_idle;
    table[ai::scr_scary_uber_in] = &gen_scr_scary_uber_in;
    table[ai::scr_scary_uber_out] = &gen_scr_scary_uber_out;
    table[ai::scr_scary_alert] = &gen_scr_scary_alert;
    table[ai::scr_scary_lookaround] = &gen_scr_scary_lookaround;
    table[ai::scr_scary_danger] = &gen_scr_scary_danger;
    table[ai::scr_free_face_object] = &gen_scr_free_face_object;
    table[ai::scr_human_walkaround] = &gen_scr_human_walkaround;
    table[ai::scr_overpower] = &gen_scr_overpower;
    table[ai::scr_overpower_clamp] = &gen_scr_overpower_clamp;
    // The last of the 130 entries of this half.
    table[ai::scr_too_close_in_melee] = &gen_scr_too_close_in_melee;
}

// The monsters' scripts (the files of this folder by family).
constexpr void add_monster_builders(std::array<builder, ai::script_count>& table)
{
    using namespace ai::library;
    // These ids share one number range with the human ones. Which of the two functions sets an
    // entry makes no difference to a lookup.
    table[ai::scr_monster_wake_angry] = &gen_scr_monster_wake_angry;
    table[ai::scr_monster_wait_ambush] = &gen_scr_monster_wait_ambush;
    // The fail script of scr_aqua_monster_hide, so it is used beyond the generic monsters.
    table[ai::scr_monster_wander_medium] = &gen_scr_monster_wander_medium;
    table[ai::scr_monster_wander_standoff] = &gen_scr_monster_wander_standoff;
    table[ai::scr_monster_wander_fail] = &gen_scr_monster_wander_fail;
    // scr_aqua_male_small_turn2enemy goes on to this chase rather than to
    // scr_aqua_monster_chase_enemy, so an edit here also changes what the small male does after
    // turning.
    table[ai::scr_monster_chase_enemy] = &gen_scr_monster_chase_enemy;
    table[ai::scr_ameba_chase_enemy] = &gen_scr_ameba_chase_enemy;
    table[ai::scr_monster_range_attack] = &gen_scr_monster_range_attack;
    table[ai::scr_monster_approach] = &gen_scr_monster_approach;
    table[ai::scr_monster_get_melee_conds] = &gen_scr_monster_get_melee_conds;
    table[ai::scr_monster_get_los_to_enemy] = &gen_scr_monster_get_los_to_enemy;
    table[ai::scr_hold_aloof] = &gen_scr_hold_aloof;
    table[ai::scr_monster_hold_aloof] = &gen_scr_monster_hold_aloof;
    table[ai::scr_monster_hold_aloof_ex] = &gen_scr_monster_hold_aloof_ex;
    table[ai::scr_melee_jump_back] = &gen_scr_melee_jump_back;
    table[ai::scr_hold_aloof_not_on_map] = &gen_scr_hold_aloof_not_on_map;
    table[ai::scr_monster_overpower] = &gen_scr_monster_overpower;
    table[ai::scr_monster_overpower_clamp] = &gen_scr_monster_overpower_clamp;
    table[ai::scr_monster_crit] = &gen_scr_monster_crit;
    table[ai::scr_monster_jump_crit] = &gen_scr_monster_jump_crit;
    table[ai::scr_monster_explosion_crit] = &gen_scr_monster_explosion_crit;
    // The manager builds every entry at its first use, whether or not the level holds a monster of
    // that family. A builder must therefore not depend on such an NPC being present.
    table[ai::scr_librarian_melee_attack] = &gen_scr_librarian_melee_attack;
    table[ai::scr_librarian_hide] = &gen_scr_librarian_hide;
    table[ai::scr_librarian_hiding] = &gen_scr_librarian_hiding;
    table[ai::scr_librarian_hiding_shortly] = &gen_scr_librarian_hiding_shortly;
    table[ai::scr_librarian_escape] = &gen_scr_librarian_escape;
    table[ai::scr_librarian_return] = &gen_scr_librarian_return;
    table[ai::scr_librarian_chase_enemy] = &gen_scr_librarian_chase_enemy;
    table[ai::scr_librarian_wander] = &gen_scr_librarian_wander;
    table[ai::scr_librarian_hold_aloof] = &gen_scr_librarian_hold_aloof;
    table[ai::scr_librarian_approach] = &gen_scr_librarian_approach;
    table[ai::scr_librarian_idle_angry_face_enemy] = &gen_scr_librarian_idle_angry_face_enemy;
    table[ai::scr_librarian_idle_angry] = &gen_scr_librarian_idle_angry;
    table[ai::scr_librarian_idle_very_angry] = &gen_scr_librarian_idle_very_angry;
    table[ai::scr_librarian_idle_alerted] = &gen_scr_librarian_idle_alerted;
    table[ai::scr_librarian_lost_game] = &gen_scr_librarian_lost_game;
    table[ai::scr_librarian_go_away] = &gen_scr_librarian_go_away;
    // The three hide scripts are told apart only by their suffix, and the plain name is a separate
    // id from the one ending in 1.
    table[ai::scr_harpy_hide] = &gen_scr_harpy_hide;
    table[ai::scr_harpy_hide1] = &gen_scr_harpy_hide1;
    table[ai::scr_harpy_hide2] = &gen_scr_harpy_hide2;
    table[ai::scr_harpy_hiding] = &gen_scr_harpy_hiding;
    table[ai::scr_harpy_wait_in_idle] = &gen_scr_harpy_wait_in_idle;
    table[ai::scr_harpy_chase_enemy] = &gen_scr_harpy_chase_enemy;
    table[ai::scr_harpy_chase_enemy0] = &gen_scr_harpy_chase_enemy0;
    table[ai::scr_harpy_wander_medium] = &gen_scr_harpy_wander_medium;
    table[ai::scr_demon_chase_enemy] = &gen_scr_demon_chase_enemy;
    table[ai::scr_demon_wander_medium] = &gen_scr_demon_wander_medium;
    // Builders may name one another's ids freely, as an id is just a number when the parts are
    // assembled. No entry here has to be built before another for such a link to work.
    table[ai::scr_lurker_init] = &gen_scr_lurker_init;
    table[ai::scr_lurker_fail] = &gen_scr_lurker_fail;
    table[ai::scr_lurker_hiding] = &gen_scr_lurker_hiding;
    table[ai::scr_lurker_lookout] = &gen_scr_lurker_lookout;
    table[ai::scr_lurker_change_lair] = &gen_scr_lurker_change_lair;
    table[ai::scr_lurker_lair_to_lair] = &gen_scr_lurker_lair_to_lair;
    table[ai::scr_lurker_chase_enemy] = &gen_scr_lurker_chase_enemy;
    table[ai::scr_lurker_rechase_enemy] = &gen_scr_lurker_rechase_enemy;
    table[ai::scr_lurker_escape] = &gen_scr_lurker_escape;
    table[ai::scr_lurker_retreat] = &gen_scr_lurker_retreat;
    table[ai::scr_lurker_nolair_chase_enemy] = &gen_scr_lurker_nolair_chase_enemy;
    // The 17 aqua entries from here to scr_aqua_female_coast have their builders in
    // aqua_scripts.cpp.
    table[ai::scr_aqua_monster_hide] = &gen_scr_aqua_monster_hide;
    table[ai::scr_aqua_monster_wander_medium] = &gen_scr_aqua_monster_wander_medium;
    table[ai::scr_aqua_boss_wander_medium] = &gen_scr_aqua_boss_wander_medium;
    table[ai::scr_aqua_monster_chase_enemy] = &gen_scr_aqua_monster_chase_enemy;
    table[ai::scr_aqua_male_small_hissing] = &gen_scr_aqua_male_small_hissing;
    table[ai::scr_aqua_male_small_closedhissing] = &gen_scr_aqua_male_small_closedhissing;
    table[ai::scr_aqua_male_small_sprint_attack] = &gen_scr_aqua_male_small_sprint_attack;
    table[ai::scr_aqua_male_small_turn2enemy] = &gen_scr_aqua_male_small_turn2enemy;
    table[ai::scr_aqua_male_big_hold_aloof_not_on_map] = &gen_scr_aqua_male_big_hold_aloof_not_on_map;
    table[ai::scr_aqua_male_big_destroyall] = &gen_scr_aqua_male_big_destroyall;
    table[ai::scr_aqua_female_sputum_hold_aloof] = &gen_scr_aqua_female_sputum_hold_aloof;
    // This script has no parts, yet the entry must exist: the compile-time check asks for a
    // builder at every id and does not look at what it builds.
    table[ai::scr_aqua_female_sputum] = &gen_scr_aqua_female_sputum;
    table[ai::scr_aqua_female_water_sputum] = &gen_scr_aqua_female_water_sputum;
    // This script and scr_aqua_female_wisle name each other as the next script. Removing either id
    // would leave the other's last part without a target.
    table[ai::scr_aqua_female_surface_sputum] = &gen_scr_aqua_female_surface_sputum;
    table[ai::scr_aqua_female_wisle] = &gen_scr_aqua_female_wisle;
    table[ai::scr_aqua_female_sputum_hide] = &gen_scr_aqua_female_sputum_hide;
    // Names its own id as its last part, so its repetition depends on this entry.
    table[ai::scr_aqua_female_coast] = &gen_scr_aqua_female_coast;
    table[ai::scr_monster_group_approach] = &gen_scr_monster_group_approach;
    table[ai::scr_monster_group_revolve] = &gen_scr_monster_group_revolve;
    table[ai::scr_monster_group_snarl] = &gen_scr_monster_group_snarl;
    table[ai::scr_arahind_light_blinded] = &gen_scr_arahind_light_blinded;
    table[ai::scr_arahind_light_cover] = &gen_scr_arahind_light_cover;
    table[ai::scr_arahind_light_crit] = &gen_scr_arahind_light_crit;
    table[ai::scr_arahind_change_state] = &gen_scr_arahind_change_state;
    table[ai::scr_arahind_die] = &gen_scr_arahind_die;
    table[ai::scr_arahind_standup] = &gen_scr_arahind_standup;
    table[ai::scr_monster_walkaround] = &gen_scr_monster_walkaround;
    table[ai::scr_ziruver_ground_range_attack] = &gen_scr_ziruver_ground_range_attack;
    // Four separate cover scripts, the first without a number. Check the suffix on both sides of
    // each line, as a builder stored twice would still compile.
    table[ai::scr_ziruver_2_cover] = &gen_scr_ziruver_2_cover;
    table[ai::scr_ziruver_2_cover2] = &gen_scr_ziruver_2_cover2;
    table[ai::scr_ziruver_2_cover3] = &gen_scr_ziruver_2_cover3;
    table[ai::scr_ziruver_2_cover4] = &gen_scr_ziruver_2_cover4;
    table[ai::scr_ziruver_wander] = &gen_scr_ziruver_wander;
    table[ai::scr_ziruver_ground_roar] = &gen_scr_ziruver_ground_roar;
    // The name carries no family prefix although it stands among the ziruver entries; the grouping
    // is for the reader and sets no limit on who may use the script.
    table[ai::scr_wall_idle] = &gen_scr_wall_idle;
    table[ai::scr_ziruver_wall_wander] = &gen_scr_ziruver_wall_wander;
    table[ai::scr_ziruver_wall_wander2] = &gen_scr_ziruver_wall_wander2;
    table[ai::scr_ziruver_2_enemy] = &gen_scr_ziruver_2_enemy;
    table[ai::scr_ziruver_2_enemy2] = &gen_scr_ziruver_2_enemy2;
    table[ai::scr_ziruver_2_enemy_failed] = &gen_scr_ziruver_2_enemy_failed;
    table[ai::scr_ziruver_melee_attack] = &gen_scr_ziruver_melee_attack;
    table[ai::scr_ziruver_range_attack] = &gen_scr_ziruver_range_attack;
    table[ai::scr_ziruver_lookout] = &gen_scr_ziruver_lookout;
    table[ai::scr_ziruver_roar] = &gen_scr_ziruver_roar;
    table[ai::scr_ziruver_turn] = &gen_scr_ziruver_turn;
    // One character separates scr_ziruver_2sleep from scr_ziruver_sleep, and they are different
    // ids with different builders.
    table[ai::scr_ziruver_2sleep] = &gen_scr_ziruver_2sleep;
    table[ai::scr_ziruver_sleep] = &gen_scr_ziruver_sleep;
    table[ai::scr_ziruver_sleep_interrupt] = &gen_scr_ziruver_sleep_interrupt;
    table[ai::scr_ziruver_crit] = &gen_scr_ziruver_crit;
    table[ai::scr_ziruver_drop] = &gen_scr_ziruver_drop;
    table[ai::scr_nosach_idle] = &gen_scr_nosach_idle;
    table[ai::scr_ziruver_wander_fail_snarl] = &gen_scr_ziruver_wander_fail_snarl;
    table[ai::scr_watchman_hold_aloof] = &gen_scr_watchman_hold_aloof;
    table[ai::scr_watchman_chase_enemy] = &gen_scr_watchman_chase_enemy;
    table[ai::scr_watchman_roar] = &gen_scr_watchman_roar;
    // The suffixes run 0, none, 2. They are parts of the names and say nothing about the numeric
    // ids or their order.
    table[ai::scr_get_reinforcements0] = &gen_scr_get_reinforcements0;
    table[ai::scr_get_reinforcements] = &gen_scr_get_reinforcements;
    table[ai::scr_get_reinforcements2] = &gen_scr_get_reinforcements2;
    table[ai::scr_watchman_fear] = &gen_scr_watchman_fear;
    table[ai::scr_watchman_default] = &gen_scr_watchman_default;
    table[ai::scr_watchman_avoid] = &gen_scr_watchman_avoid;
    // The last of the 120 entries of this half.
    table[ai::scr_watchman_idle] = &gen_scr_watchman_idle;
}

// The builder of each id (0, scr_none, has none).
constexpr std::array<builder, ai::script_count> builders = [] {
    // The braces set every slot to null. Without them the array would hold indeterminate pointers,
    // which a constant expression may not read, and the check below could not recognise a missing
    // builder.
    std::array<builder, ai::script_count> table{};
    // The two halves write 130 and 120 entries, 250 together, for 250 ids. As the check below
    // finds no empty slot, each id is written exactly once, and the order of these two calls does
    // not matter.
    add_human_builders(table);
    add_monster_builders(table);
    return table;
}();

// Tests that a builder is present, not that it is the right one. If two builders were swapped the
// check would still pass, and scr_by_id would return a script whose _id differs from the id asked
// for.
constexpr bool every_id_has_its_builder()
{
    // Starts at 1 because slot 0 is null on purpose; starting at 0 would make the check fail for a
    // complete table.
    for (u32 id = 1; id < ai::script_count; ++id)
        if (!builders[id])
            return false;
    return true;
}
// Turns a forgotten entry into a build error. With 249 of the 250 ids filled, the program does not
// compile, instead of calling a null pointer when the manager reaches the empty slot.
static_assert(every_id_has_its_builder(), "a built-in script id without its builder");

} // namespace

namespace ai {

// Runs the builder on every call and keeps no record of earlier ones; the manager's single pass
// over the ids is what makes it one call for each.
const ai_script* build_builtin_script(u32 id)
{
    // The range test comes first, so the table is not read for a bad id: 250 calls the last
    // builder, while 0, whose slot is null, and 251, which is past the end, both return null.
    return id > 0 && id < script_count ? builders[id]() : nullptr;
}

} // namespace ai
