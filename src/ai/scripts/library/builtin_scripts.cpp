// The table of the built-in scripts' builders, one for each id: each builds its
// static script object (its id, its name from ai::script_tokens, its parts
// and precondition sets) and returns its address. Ids whose library
// builder is not written yet get a script with their id and name and no
// parts: the table holds all 250, and a task never keeps a script without
// parts as a valid current one.
#include <array>
#include <utility>

#include "ai/scripts/ai_script_manager.h"
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace {

using builder = const ai_script* (*)();
using ai::library::set_all;

// Each builder's script object is built, with its id and interned name,
// under the static's one-time initialisation and destroyed at process exit.
const ai_script* gen_scr_idle_stand()
{
    static ai_script script(ai::scr_idle_stand);
    script.parts.add(ai::part_stop_moving, 0);
    script.parts.add(ai::part_target_action, actions()->idle);
    script.parts.add(ai::part_wait, 5000);
    script.parts.add(ai::part_wait_pvs, 0);
    set_all(script._interrupts,
            {ai::precond_smell, ai::precond_hear_threat, ai::precond_hear_combat, ai::precond_hear_bullet_impact,
             ai::precond_threat_appear, ai::precond_hear_player, ai::precond_enemy_appear, ai::precond_light_damage,
             ai::precond_heavy_damage, ai::precond_give_way, ai::precond_provoked, ai::precond_idle_interrupt,
             ai::precond_look_target_changed});
    return &script;
}

// The builder of a script whose library builder is still to come.
template <u32 Id>
const ai_script* gen_unbuilt()
{
    static const ai_script script(Id);
    return &script;
}

template <u32... Ids>
constexpr std::array<builder, sizeof...(Ids)> unbuilt_builders(std::integer_sequence<u32, Ids...>)
{
    return {&gen_unbuilt<Ids>...};
}

// The monsters' scripts (the files of this folder by family).
constexpr void add_monster_builders(std::array<builder, ai::script_count>& table)
{
    using namespace ai::library;
    table[ai::scr_monster_wake_angry] = &gen_scr_monster_wake_angry;
    table[ai::scr_monster_wait_ambush] = &gen_scr_monster_wait_ambush;
    table[ai::scr_monster_wander_medium] = &gen_scr_monster_wander_medium;
    table[ai::scr_monster_wander_standoff] = &gen_scr_monster_wander_standoff;
    table[ai::scr_monster_wander_fail] = &gen_scr_monster_wander_fail;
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
    table[ai::scr_aqua_female_sputum] = &gen_scr_aqua_female_sputum;
    table[ai::scr_aqua_female_water_sputum] = &gen_scr_aqua_female_water_sputum;
    table[ai::scr_aqua_female_surface_sputum] = &gen_scr_aqua_female_surface_sputum;
    table[ai::scr_aqua_female_wisle] = &gen_scr_aqua_female_wisle;
    table[ai::scr_aqua_female_sputum_hide] = &gen_scr_aqua_female_sputum_hide;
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
    table[ai::scr_ziruver_2_cover] = &gen_scr_ziruver_2_cover;
    table[ai::scr_ziruver_2_cover2] = &gen_scr_ziruver_2_cover2;
    table[ai::scr_ziruver_2_cover3] = &gen_scr_ziruver_2_cover3;
    table[ai::scr_ziruver_2_cover4] = &gen_scr_ziruver_2_cover4;
    table[ai::scr_ziruver_wander] = &gen_scr_ziruver_wander;
    table[ai::scr_ziruver_ground_roar] = &gen_scr_ziruver_ground_roar;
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
    table[ai::scr_get_reinforcements0] = &gen_scr_get_reinforcements0;
    table[ai::scr_get_reinforcements] = &gen_scr_get_reinforcements;
    table[ai::scr_get_reinforcements2] = &gen_scr_get_reinforcements2;
    table[ai::scr_watchman_fear] = &gen_scr_watchman_fear;
    table[ai::scr_watchman_default] = &gen_scr_watchman_default;
    table[ai::scr_watchman_avoid] = &gen_scr_watchman_avoid;
    table[ai::scr_watchman_idle] = &gen_scr_watchman_idle;
}

// The builder of each id; the written ones replace their placeholders.
constexpr std::array<builder, ai::script_count> builders = [] {
    std::array<builder, ai::script_count> table = unbuilt_builders(std::make_integer_sequence<u32, ai::script_count>());
    table[ai::scr_idle_stand] = &gen_scr_idle_stand;
    add_monster_builders(table);
    return table;
}();

} // namespace

namespace ai {

const ai_script* build_builtin_script(u32 id)
{
    return id > 0 && id < script_count ? builders[id]() : nullptr;
}

} // namespace ai
