/*
 * Picks and translates the scripts of the aqua female's task from her brain's precondition bits,
 * role and medium. In a fight select_script asks select_aqua_script first and takes the monster
 * task's choice when that has none; trans_script lets the monster task translate and then swaps in
 * the aqua scripts. The hide bit ties this to the brain: its parts set and reset it,
 * preserve_preconds carries it over, and a failed hide clears it here. Without an aqua female
 * brain the choices are left to the monster task.
 */
#include "game/monsters/aqua/aqua_female_scripted_task.h"

#include "ai/scripts/ai_script.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_female_brain_unit.h"

namespace {

bool has(const aqua_female_brain_unit& brain, ai::precond bit)
{
    return brain.preconds.test(bit);
}

bool too_far_or_near(const aqua_female_brain_unit& brain)
{
    return has(brain, ai::precond_enemy_too_far) || has(brain, ai::precond_enemy_too_close);
}

// The chase of a struggler on the surface or a hunter in water becomes its
// spit; everyone else chases as an aqua monster.
ai::scripts chase_for(const aqua_female_brain_unit& brain)
{
    if (!brain.is_struggle_on_surface() && !brain.is_hunter_in_water())
        return ai::scr_aqua_monster_chase_enemy;
    // Outside the spit window she has to move first; the spit itself follows only from within it.
    if (too_far_or_near(brain))
        return ai::scr_aqua_female_sputum_hold_aloof;
    return brain.is_hunter_in_water() ? ai::scr_aqua_female_water_sputum : ai::scr_aqua_female_surface_sputum;
}

ai::scripts hold_aloof_for(const aqua_female_brain_unit& brain, ai::scripts t)
{
    // Tested first, so a struggler with the enemy too close backs off to spit whichever of these
    // scripts was asked for, and in any medium.
    if (brain.my_state_value == aqua_female_brain_unit::role_struggle && has(brain, ai::precond_enemy_too_close))
        return ai::scr_aqua_female_sputum_hold_aloof;
    if (t == ai::scr_hold_aloof)
        return ai::scr_monster_hold_aloof;
    // On the surface with the enemy inside the window there is no need to move, so she spits at
    // once.
    if (brain.is_struggle_on_surface() && !too_far_or_near(brain))
        return ai::scr_aqua_female_surface_sputum;
    return t;
}

ai::scripts sputum_for(const aqua_female_brain_unit& brain)
{
    if (brain.is_hunter_in_water())
        return ai::scr_aqua_female_water_sputum;
    // Climbing, or a role that does not fit the medium, allows no spit, and she stands idle.
    return brain.is_struggle_on_surface() ? ai::scr_aqua_female_surface_sputum : ai::scr_idle_stand;
}

} // namespace

aqua_female_brain_unit* aqua_female_scripted_task::brains() const
{
    monster_brain_unit* brain = monster_scripted_task::brains();
    return brain ? brain->is_aqua_female_brain_unit() : nullptr;
}

// The order sets the priority: spit, then coast, then hide. The hide bit holds back the spit but
// not the coast, so spit and hide together give hide, and all three give coast. scr_none leaves
// the choice to the monster task.
ai::scripts aqua_female_scripted_task::select_aqua_script(const aqua_female_brain_unit& brain)
{
    if (has(brain, ai::precond_aqua_female_sputum) && !has(brain, ai::precond_aqua_monster_hide)) {
        // A hunter gets the spit from a distance without a look at medium or range.
        if (brain.my_state_value == aqua_female_brain_unit::role_hunter)
            return ai::scr_aqua_female_sputum_hold_aloof;
        if (brain.is_struggle_on_surface())
            return too_far_or_near(brain) ? ai::scr_aqua_female_sputum_hold_aloof : ai::scr_aqua_female_sputum;
        return ai::scr_aqua_monster_chase_enemy;
    }
    if (has(brain, ai::precond_aqua_female_coast))
        return ai::scr_aqua_female_coast;
    if (has(brain, ai::precond_aqua_monster_hide))
        return ai::scr_aqua_monster_hide;
    return ai::scr_none;
}

ai::scripts aqua_female_scripted_task::select_script()
{
    aqua_female_brain_unit* brain = brains();
    if (!brain)
        return monster_scripted_task::select_script();
    // Comes before any fight test, so off the map she stands idle even with an enemy.
    if (has(*brain, ai::precond_not_on_map))
        return ai::scr_idle_stand;
    const base_enemy_memory_manager* enemies = brain->memory.enemy();
    // The aqua choices need an enemy both in the brain and in its memory; either one alone leaves
    // her to the monster task.
    const bool fighting = brain->memory.complete() && brain->no_combat_mode == 0 && brain->enemy.get() &&
                          enemies && enemies->enemy.get();
    const ai::scripts aqua = fighting ? select_aqua_script(*brain) : ai::scr_none;
    return aqua != ai::scr_none ? aqua : monster_scripted_task::select_script();
}

ai::scripts aqua_female_scripted_task::translate(const aqua_female_brain_unit& brain, ai::scripts t)
{
    switch (t) {
    case ai::scr_monster_wander_medium:
        return ai::scr_aqua_monster_wander_medium;
    case ai::scr_monster_chase_enemy:
    case ai::scr_monster_get_melee_conds:
        return chase_for(brain);
    case ai::scr_hold_aloof:
    case ai::scr_monster_hold_aloof:
    case ai::scr_aqua_female_sputum_hide:
        return hold_aloof_for(brain, t);
    case ai::scr_aqua_female_sputum:
        return sputum_for(brain);
    default:
        return t;
    }
}

ai::scripts aqua_female_scripted_task::trans_script(ai::scripts requested) const
{
    // The monster task translates first, so translate must accept its results as well as the
    // general names; scr_monster_hold_aloof is listed beside scr_hold_aloof for that.
    const ai::scripts t = monster_scripted_task::trans_script(requested);
    const aqua_female_brain_unit* brain = brains();
    return brain ? translate(*brain, t) : t;
}

ai::scripts aqua_female_scripted_task::select_fail_script() const
{
    aqua_female_brain_unit* brain = brains();
    aqua_female* body = brain ? brain->object() : nullptr;
    const ai::scripts failing = current_scr();
    if (failing == ai::scr_aqua_female_sputum_hide && body)
        body->on_goto_hide_failed();
    if (failing == ai::scr_aqua_monster_hide && brain) {
        // Without this the next selection could pick the same failed hide again.
        brain->preconds.reset(ai::precond_aqua_monster_hide);
        if (body)
            body->on_goto_hide_failed();
    }
    // A chase that fails because the enemy is already too close becomes a spit, provided her role
    // fits the medium.
    if (failing == ai::scr_aqua_monster_chase_enemy && brain && has(*brain, ai::precond_enemy_too_close) &&
        (brain->is_struggle_on_surface() || brain->is_hunter_in_water()))
        return ai::scr_aqua_female_sputum;
    return monster_scripted_task::select_fail_script();
}

void aqua_female_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    monster_scripted_task::preserve_preconds(old, kept);
    // Bits are only added to the kept set, never cleared, so what the monster task kept stays.
    for (ai::precond bit : {ai::precond_aqua_female_sputum, ai::precond_aqua_female_coast,
                            ai::precond_aqua_monster_hide})
        if (old.test(bit))
            kept.set(bit);
}

void aqua_female_scripted_task::on_activate()
{
    monster_scripted_task::on_activate();
    if (aqua_female_brain_unit* brain = brains())
        if (aqua_female* body = brain->object())
            body->on_path_completed();
}

void aqua_female_scripted_task::on_deactivate(int reason)
{
    monster_scripted_task::on_deactivate(reason);
    if (aqua_female_brain_unit* brain = brains())
        if (aqua_female* body = brain->object())
            body->on_path_completed();
}

int aqua_female_scripted_task::part_start(const ai_script_part& part)
{
    // A switch to this script is reported as done without being made, so the running script goes
    // on to its next part. The kind is tested before as_u32 reads the value.
    if (part.code == ai::part_set_scr && part._data_0.kind() == uskeleton::variant_u32 &&
        part._data_0.as_u32() == ai::scr_aqua_male_small_sprint_attack) {
        if (aqua_female_brain_unit* brain = brains())
            return brain->on_part_completed(*this, false);
        return 1;
    }
    return monster_scripted_task::part_start(part);
}
