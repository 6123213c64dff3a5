/*
 * Picks a monster's next script in two steps: a choice by squad role and mental state, then a
 * translation of generic scripts into monster ones. Both work from the brain's role and
 * preconditions; the choice also clears some bits, while the translation only reads them. The
 * public entry points look the brain up and handle its absence, and the private rules take it by
 * reference.
 */
#include "game/monsters/monster_scripted_task.h"

#include "ai/brain/base_brain_unit.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/monster.h"
#include "game/monsters/monster_brain_unit.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Read by nothing yet: the ambush distance of the kinds that lie in wait.
uconsole::c_fp s_monster_ambush_dist("monster_ambush_dist", uconsole::command::flag_enabled, 0, 1000, 30.0f);

// Any nonzero mode counts as a network game; the choices below then favour the walkaround over
// several idle or base scripts.
bool network_game()
{
    return engine.network_mode != 0;
}

} // namespace

// This hides the base's method of the same name, so the qualified call is required: a plain
// brains() here would call itself without end.
monster_brain_unit* monster_scripted_task::brains() const
{
    base_brain_unit* brain = base_task::brains();
    return brain ? brain->is_monster_brains() : nullptr;
}

monster* monster_scripted_task::object() const
{
    const monster_brain_unit* brain = brains();
    return brain ? brain->owner_monster : nullptr;
}

const char* monster_scripted_task::debug_info() const
{
    switch (current_scr()) {
    case ai::scr_melee_attack: return "melee attack";
    case ai::scr_combat_patrol: return "combat patrol";
    case ai::scr_monster_wake_angry: return "wake";
    case ai::scr_monster_wander_medium: return "wander";
    case ai::scr_monster_wander_standoff: return "move aloof";
    case ai::scr_monster_chase_enemy: return "chase enemy";
    case ai::scr_monster_range_attack: return "range attack";
    case ai::scr_monster_get_melee_conds: return "establish melee";
    case ai::scr_monster_get_los_to_enemy: return "get LOS to enemy";
    case ai::scr_hold_aloof: return "hold aloof";
    default: return ai_scripted_task::debug_info();
    }
}

void monster_scripted_task::on_deactivate(int reason)
{
    ai_scripted_task::on_deactivate(reason);
    // The role goes back to default, so one taken while the task was active does not outlast it.
    if (monster_brain_unit* brain = brains())
        brain->role(monster_brain_unit::role_default);
}

// Adds five bits to what the base keeps. Bits are only set in the new set, never cleared, so the
// base's own picks stand. A bit named neither here nor there is lost when select_scr rebuilds the
// set.
void monster_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    ai_scripted_task::preserve_preconds(old, kept);
    for (ai::precond bit : {ai::precond_cannot_attack, ai::precond_in_idle_angry_range,
                            ai::precond_in_idle_angry_cone, ai::precond_group_role_changed,
                            ai::precond_monster_in_group_in_orbit})
        if (old.test(bit))
            kept.set(bit);
}

void monster_scripted_task::select_scr(ai::scripts id)
{
    if (monster_brain_unit* brain = brains()) {
        brain->sync_role();
        // The new set starts empty and is filled from the old one before replacing it; only what
        // preserve_preconds copies survives. Without a brain this is skipped, but the script is
        // still committed.
        ai::preconds rebuilt = {};
        preserve_preconds(brain->preconds, rebuilt);
        brain->preconds = rebuilt;
    }
    commit_scr(id);
}

// ---- the choice --------------------------------------------------------------------------------

ai::scripts monster_scripted_task::select_script()
{
    monster_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_none;
    brain->reset_turn_on_place_mark();
    // Noted before the sync, which may change the role. A monster that was aggressive and is now
    // passive holds aloof instead of snarling or revolving, and only this value tells the two
    // cases apart.
    const u32 before = brain->role_value;
    brain->sync_role();
    // Cleared after the sync, so a bit raised during it is also used up by this choice.
    brain->preconds.reset(ai::precond_group_role_changed);
    switch (brain->role_value) {
    case monster_brain_unit::role_default:
    case monster_brain_unit::role_aggressive:
        return select_script_default();
    case monster_brain_unit::role_idle:
        return select_idle(*brain);
    case monster_brain_unit::role_passive:
        return select_passive(*brain, before);
    default:
        if (!warned_role) {
            warned_role = true;
            const monster* body = object();
            rlog("! monster task: role %u of '%s' is none of the four, the idle stand runs until it is",
                 brain->role_value, body ? body->name().c_str() : "");
        }
        return ai::scr_none;
    }
}

ai::scripts monster_scripted_task::select_idle(const monster_brain_unit& brain) const
{
    // The threat's object must still resolve. While it does, the face and walkaround scripts
    // alternate; once it is gone, a remembered threat gives the no-threat alert script, or the
    // walkaround in a network game.
    if (brain.has_threat && brain.threat.object.get())
        return current_scr() == ai::scr_alert_face_threat ? ai::scr_monster_walkaround : ai::scr_alert_face_threat;
    if (network_game())
        return ai::scr_monster_walkaround;
    return brain.has_threat ? ai::scr_alert_nothreat : ai::scr_idle_stand;
}

// The order matters: far from the enemy wins over everything, then a role just left or nearness,
// and the random draw comes last, so the earlier answers consume no random number.
ai::scripts monster_scripted_task::select_passive(const monster_brain_unit& brain, u32 role_before) const
{
    if (brain.preconds.test(ai::precond_monster_in_group_far_from_enemy))
        return ai::scr_monster_group_approach;
    if (role_before == monster_brain_unit::role_aggressive ||
        brain.preconds.test(ai::precond_monster_in_group_near_enemy))
        return hold_aloof_rule(brain, ai::scr_monster_hold_aloof);
    return snarl_draw(brain) ? ai::scr_monster_group_snarl : ai::scr_monster_group_revolve;
}

ai::scripts monster_scripted_task::select_script_default()
{
    monster_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_none;
    ai::preconds& set = brain->preconds;
    switch (brain->mental_state) {
    case ai::mental_free:
    case ai::mental_10:
    case ai::mental_20:
        return network_game() ? ai::scr_monster_walkaround : ai_scripted_task::select_script();
    case ai::mental_alert:
    case ai::mental_40:
        if (set.test(ai::precond_enemy_disappeared) || set.test(ai::precond_enemy_dead) ||
            set.test(ai::precond_enemy_unreachable)) {
            // Used up here, so an unreachable enemy causes the wander once per setting of the bit;
            // the other two bits stay as they are.
            set.reset(ai::precond_enemy_unreachable);
            return ai::scr_monster_wander_medium;
        }
        return network_game() ? ai::scr_monster_walkaround : ai_scripted_task::select_script();
    case ai::mental_danger:
        if (set.test(ai::precond_enemy_disappeared) || set.test(ai::precond_enemy_unreachable))
            return ai::scr_monster_wander_medium;
        // In a network game the base chooses only while there is a live enemy; otherwise the base
        // chooses either way.
        if (network_game() && !brain->live_enemy())
            return ai::scr_monster_walkaround;
        return ai_scripted_task::select_script();
    default:
        return ai_scripted_task::select_script();
    }
}

// Goes by the script still current, the one that failed. Both forms of holding aloof lead to the
// snarl.
ai::scripts monster_scripted_task::select_fail_script() const
{
    switch (current_scr()) {
    case ai::scr_monster_wander_medium:
        return ai::scr_monster_wander_fail;
    case ai::scr_hold_aloof:
    case ai::scr_hold_aloof_not_on_map:
        return ai::scr_monster_group_snarl;
    default:
        return ai_scripted_task::select_fail_script();
    }
}

// The draw is scaled by 32767 and must fall strictly below the probability. With 0.25, a draw of
// 8000 gives about 0.244 and snarls, while 9000 gives about 0.275 and does not. A missing body
// counts as probability 0 but still takes a draw.
bool monster_scripted_task::snarl_draw(const monster_brain_unit& brain)
{
    const monster* body = brain.owner_monster;
    const float probability = body ? body->monster_params().snarl_probability : 0.0f;
    const float r = float(urandom::game.draw()) / 32767.0f;
    return probability > r;
}

// ---- the translation ---------------------------------------------------------------------------

namespace {

// The enemy's own brain found itself off its map (its copy for others).
bool enemy_off_map(const uobject* foe)
{
    // No enemy, or one without a brain, counts as on the map.
    const base_brain_unit* theirs = foe ? foe->base_brains() : nullptr;
    return theirs && theirs->off_map();
}

// Stays squared to spare the root, so callers must compare it with squared lengths.
float squared_distance(const _vector& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

ai::scripts monster_scripted_task::select_hold_aloof_script(ai::scripts fallback) const
{
    const monster_brain_unit* brain = brains();
    return brain ? hold_aloof_rule(*brain, fallback) : fallback;
}

// With no live enemy the fallback stands.
ai::scripts monster_scripted_task::hold_aloof_rule(const monster_brain_unit& brain, ai::scripts fallback)
{
    return enemy_off_map(brain.live_enemy()) ? ai::scr_hold_aloof_not_on_map : fallback;
}

ai::scripts monster_scripted_task::trans_script(ai::scripts requested) const
{
    const monster_brain_unit* brain = brains();
    if (!brain)
        return requested;
    const ai::preconds& set = brain->preconds;
    switch (requested) {
    case ai::scr_wake_angry:
        return ai::scr_monster_wake_angry;
    case ai::scr_combat_face_wait:
    case ai::scr_combat_face: {
        const sighted_object* foe = brain->view().at(brain->view().enemy);
        // Needs a sight entry for the enemy, a live enemy and the brain's own verdict; if one is
        // lacking, the enemy counts as reachable.
        const bool unreachable = foe && brain->live_enemy() && brain->is_unreachable(*foe);
        if (unreachable || set.test(ai::precond_too_close_to_attack))
            return hold_aloof_rule(*brain, ai::scr_hold_aloof);
        // A face request that need not hold aloof is treated as a chase, so it can end in melee.
        [[fallthrough]];
    }
    case ai::scr_chase_enemy:
        // Being able to strike is not enough: without line of sight the monster goes to gain it
        // first.
        if (set.test(ai::precond_can_melee_attack))
            return set.test(ai::precond_have_enemy_los) ? ai::scr_melee_attack : ai::scr_monster_get_los_to_enemy;
        return chase_rule(*brain);
    case ai::scr_back_away_from_enemy:
        return hold_aloof_rule(*brain, ai::scr_hold_aloof);
    case ai::scr_melee_attack:
        return set.test(ai::precond_have_enemy_los) ? ai::scr_melee_attack : ai::scr_monster_get_los_to_enemy;
    case ai::scr_range_attack:
        return ai::scr_monster_range_attack;
    case ai::scr_standoff:
        return ai::scr_monster_wander_standoff;
    default:
        return requested;
    }
}

// The tests run from strongest to weakest, and the plain chase is what remains when none applies.
ai::scripts monster_scripted_task::chase_rule(const monster_brain_unit& brain) const
{
    uobject* foe = brain.enemy.get();
    if (!foe || !foe->dcast_base_npc())
        return ai::scr_combat_patrol;
    const ai::preconds& set = brain.preconds;
    // An obstruction breaks off only a chase that is already current and has not failed; otherwise
    // the rules go on and may choose the chase.
    if (set.test(ai::precond_monster_local_melee_obstruction) && state() != part_failed &&
        current_scr() == ai::scr_monster_chase_enemy)
        return ai::scr_combat_patrol;
    const monster* body = brain.owner_monster;
    // Measured to the enemy's map position, not its body. Without a monster body it is 0, which
    // passes the nearness tests below.
    const float d2 = body ? squared_distance(body->xform.c, brain.enemy_map_pos) : 0.0f;
    // The 0.5 is a squared distance, about 0.71 in length.
    if (!brain.enemy_on_map && d2 < 0.5f)
        return ai::scr_monster_get_melee_conds;
    if (enemy_off_map(foe)) {
        static const str_shared snarl("snarl");
        // The action is checked before the draw, so a brain without a snarl consumes no random
        // number.
        return brain.has_action(snarl) && snarl_draw(brain) ? ai::scr_monster_group_snarl
                                                           : ai::scr_hold_aloof_not_on_map;
    }
    if (set.test(ai::precond_too_far_to_attack)) {
        // An optimal distance of 1.45 gives a reach of 1.5, or 2.25 squared: at d2 = 2.0 the
        // monster sets up melee, at 4.0 it chases.
        const float reach = brain.optimal_melee_dist(brain.enemy) + 0.05f;
        if (d2 < reach * reach)
            return ai::scr_monster_get_melee_conds;
    }
    return ai::scr_monster_chase_enemy;
}
