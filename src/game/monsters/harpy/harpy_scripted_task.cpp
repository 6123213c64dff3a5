/*
 * Chooses the harpy's next script from the brain's mental state and precondition bits, then
 * rewrites generic scripts as ones that suit it. select_script hands the mental state to the alert
 * or the danger choice, and the danger choice falls back to the alert one when there is no live
 * enemy. In both, the order of the tests is the priority. trans_script maps a request in one pass,
 * with waits and chases ending in chase_rule. The brain is looked up again on every call, so each
 * user handles null.
 */
#include "game/monsters/harpy/harpy_scripted_task.h"

#include "ai/memory/memory_managers.h"
#include "ai/scripts/ai_script.h"
#include "ai/squads/brain_unit_group.h"
#include "core/log/log.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/harpy/harpy_brain_unit.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

bool any_enemy_lost(const ai::preconds& set)
{
    return set.test(ai::precond_enemy_disappeared) || set.test(ai::precond_enemy_dead) ||
           set.test(ai::precond_enemy_unreachable);
}

bool can_melee(const base_brain_unit& brain)
{
    return (brain.capabilities & 1u) != 0;
}

// Mask 3 accepts either of the two low bits: capabilities 2 passes here but fails can_melee.
bool can_melee_or_range(const base_brain_unit& brain)
{
    return (brain.capabilities & 3u) != 0;
}

float squared_distance(const _vector& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

harpy_brain_unit* harpy_scripted_task::brains() const
{
    // The qualified call is needed: this method hides the base one, so a plain brains() would call
    // itself without end. Each later step gives null for a brain of another kind.
    base_brain_unit* brain = base_task::brains();
    ai_brain_unit* ai = brain ? brain->is_ai_brains() : nullptr;
    monster_brain_unit* monster = ai ? static_cast<base_brain_unit*>(ai)->is_monster_brains() : nullptr;
    return monster ? monster->is_harpy_brains() : nullptr;
}

// ---- the slots ---------------------------------------------------------------------------------

int harpy_scripted_task::part_start(const ai_script_part& part)
{
    // A range test, so it relies on the facing codes standing together in the enum; a code
    // inserted between the two ends would be completed at once as well.
    if (part.code >= ai::part_face_ideal && part.code <= ai::part_face_saveposition) {
        on_part_completed(*this, false);
        return 1;
    }
    return script_selector_task::part_start(part);
}

const char* harpy_scripted_task::debug_info() const
{
    // Signed, so that a negative id is caught below before it can index script_tokens.
    const s32 id = s32(current_scr());
    switch (id) {
    case ai::scr_harpy_hide: return "hide";
    case ai::scr_harpy_hiding: return "hiding";
    case ai::scr_harpy_chase_enemy: return "chase enemy";
    default: break;
    }
    if (id < 0)
        return "?unknown";
    return id < s32(ai::script_count) ? ai::script_tokens[id].name : "?unknown";
}

void harpy_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    scripted_task::preserve_preconds(old, kept);
    // Bits are only added to `kept`, never cleared from it. cannot_attack matters most here:
    // select_danger_script tests it before anything else about a live enemy.
    for (ai::precond bit : {ai::precond_cannot_attack, ai::precond_in_idle_angry_range, ai::precond_in_idle_angry_cone})
        if (old.test(bit))
            kept.set(bit);
}

void harpy_scripted_task::on_script_change()
{
    harpy_brain_unit* brain = brains();
    // Only a cover with flag 0 is dropped. One taken through the brain's take_and_lock carries
    // flag 1 and outlives the change of script.
    if (brain && brain->cover().get() && brain->cover_flag == 0)
        brain->clear_cover(0);
}

void harpy_scripted_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    combat_member(false);
}

void harpy_scripted_task::combat_member(bool on) const
{
    const harpy_brain_unit* brain = brains();
    brain_unit_group* squad = brain ? brain->group.get() : nullptr;
    if (squad)
        squad->members().combat_member(brain->owner(), on);
}

// ---- the choice --------------------------------------------------------------------------------

ai::scripts harpy_scripted_task::select_script()
{
    harpy_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_fail;
    // Stands before the early return below, so the squad's mask follows the mental state on every
    // choice that has a brain.
    combat_member(brain->mental_state == ai::mental_danger);
    // Comes ahead of the mental state, so a lightly hurt harpy without a live enemy wanders even
    // when it is free.
    if (brain->preconds.test(ai::precond_light_damage) && !brain->live_enemy())
        return ai::scr_harpy_wander_medium;
    switch (brain->mental_state) {
    case ai::mental_free: return ai::scr_idle_stand;
    case ai::mental_10:
    case ai::mental_20: return ai::scr_alert_stand;
    case ai::mental_alert:
    case ai::mental_40: return select_alert_script();
    case ai::mental_danger: return select_danger_script();
    default: return ai::scr_fail;
    }
}

ai::scripts harpy_scripted_task::select_alert_script()
{
    harpy_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_fail;
    ai::preconds& set = brain->preconds;
    if (any_enemy_lost(set)) {
        // `set` refers to the brain's own bits, so this uses up the unreachable mark; left set, it
        // would send the next alert choice wandering again. The dead and disappeared bits stay.
        set.reset(ai::precond_enemy_unreachable);
        return ai::scr_monster_wander_medium;
    }
    if (set.test(ai::precond_hear_threat) || set.test(ai::precond_hear_player))
        return ai::scr_alert_face_threat;
    if (brain->has_threat && !set.test(ai::precond_see_threat))
        return ai::scr_harpy_hide;
    return brain->no_combat_mode ? ai::scr_alert_nocombat : ai::scr_alert_stand;
}

ai::scripts harpy_scripted_task::select_danger_script()
{
    harpy_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_fail;
    if (!brain->live_enemy())
        return select_alert_script();
    const ai::preconds& set = brain->preconds;
    // Tested before the lost-enemy bits: an unreachable enemy the harpy cannot attack makes it
    // hide, not wander.
    if (set.test(ai::precond_cannot_attack))
        return ai::scr_harpy_hide;
    if (any_enemy_lost(set))
        return ai::scr_harpy_wander_medium;
    const base_enemy_memory_manager* enemies = brain->memory.enemy();
    const u32 seen_at = enemies ? enemies->enemy_memory.level_time : 0;
    const u32 now = engine.timing().engine_time();
    // With the record at 3,500 ms and now 5,000 the age is 1,500 and the harpy wakes angry; at
    // exactly 2,000 it does not. A record later than now wraps to a huge age and fails too.
    if (set.test(ai::precond_enemy_appear) && now - seen_at < appear_wake_ms)
        return ai::scr_wake_angry;
    // An unseen enemy with a clear line and not hidden is waited for. Otherwise a harpy with melee
    // wanders if the enemy is hidden and chases if not; one without melee goes on to the tests
    // below.
    if (!set.test(ai::precond_see_enemy)) {
        if (set.test(ai::precond_have_enemy_los) && !set.test(ai::precond_enemy_hidden))
            return ai::scr_combat_face_wait;
        if (can_melee(*brain))
            return set.test(ai::precond_enemy_hidden) ? ai::scr_harpy_wander_medium : ai::scr_chase_enemy;
    }
    // Precedes both attacks, so backing away wins even when a bite or a shot is possible.
    if (set.test(ai::precond_too_close_to_attack))
        return ai::scr_back_away_from_enemy;
    if (set.test(ai::precond_can_melee_attack))
        return ai::scr_melee_attack;
    if (set.test(ai::precond_can_range_attack))
        return ai::scr_range_attack;
    if (set.test(ai::precond_not_facing_attack))
        return ai::scr_combat_face_wait;
    if (can_melee_or_range(*brain))
        return set.test(ai::precond_range_attack_cooldown) ? ai::scr_combat_face_wait : ai::scr_chase_enemy;
    const harpy* body = brain->object();
    rlog("~no suitable danger script [%s]", body ? body->name().c_str() : "");
    return ai::scr_fail;
}

// ---- the translation ---------------------------------------------------------------------------

ai::scripts harpy_scripted_task::trans_script(ai::scripts requested) const
{
    const harpy_brain_unit* brain = brains();
    if (!brain)
        return requested;
    const ai::preconds& set = brain->preconds;
    switch (requested) {
    case ai::scr_wake_angry:
        return ai::scr_monster_wake_angry;
    case ai::scr_combat_face_wait: {
        // The view may hold no enemy entry, hence the null test before is_unreachable.
        const sighted_object* foe = brain->view().at(brain->view().enemy);
        const bool unreachable = foe && brain->live_enemy() && brain->is_unreachable(*foe);
        if (unreachable || set.test(ai::precond_too_close_to_attack))
            return ai::scr_hold_aloof;
        return chase_rule(*brain);
    }
    case ai::scr_chase_enemy:
        return chase_rule(*brain);
    case ai::scr_back_away_from_enemy:
        return ai::scr_hold_aloof;
    case ai::scr_melee_attack:
        return set.test(ai::precond_have_enemy_los) ? ai::scr_melee_attack : ai::scr_monster_get_los_to_enemy;
    case ai::scr_range_attack:
        return ai::scr_monster_range_attack;
    case ai::scr_standoff:
        return ai::scr_monster_wander_standoff;
    case ai::scr_monster_wander_medium:
    case ai::scr_monster_wander_standoff:
        return ai::scr_harpy_wander_medium;
    case ai::scr_monster_chase_enemy:
        return ai::scr_harpy_chase_enemy;
    default:
        return requested;
    }
}

ai::scripts harpy_scripted_task::chase_rule(const harpy_brain_unit& brain) const
{
    const ai::preconds& set = brain.preconds;
    if (set.test(ai::precond_can_melee_attack))
        return set.test(ai::precond_have_enemy_los) ? ai::scr_melee_attack : ai::scr_monster_get_los_to_enemy;
    if (set.test(ai::precond_monster_local_melee_obstruction) && state() != part_failed &&
        current_scr() == ai::scr_monster_chase_enemy)
        return ai::scr_combat_patrol;
    const harpy* body = brain.object();
    // The limit is compared with a squared distance, so 0.5 means about 0.71 units from the
    // enemy's map position. Without a body the test is skipped and the chase is the answer.
    if (!brain.enemy_on_map && body && squared_distance(body->xform.c, brain.enemy_map_pos) < 0.5f)
        return ai::scr_monster_get_melee_conds;
    return ai::scr_harpy_chase_enemy;
}
