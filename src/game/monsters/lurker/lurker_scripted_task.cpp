/*
 * Picks the lurker's next script. select_script() finds the lurker brain, measures the distance to
 * its enemy and hands both to choose(), which settles an escape first and then splits on whether
 * there is a lair. With a lair, the preconditions and animation locks outrank the lurker's state;
 * without one, the result is a chase or the init script. The rolls share one generator, so adding,
 * dropping or moving a draw changes later results.
 */
#include "game/monsters/lurker/lurker_scripted_task.h"

#include "core/math/urandom.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_brain_unit.h"

namespace {

// The preconditions a script change carries over for the lurker.
constexpr ai::precond kept_preconds[] = {ai::precond_group_state_changed, ai::precond_lurker_need_change_lair,
                                         ai::precond_lurker_lookback_retreat, ai::precond_lurker_far_from_lair,
                                         ai::precond_lurker_reject_attack};

float r01()
{
    return urandom::game.unit();
}

const lurker::static_params& statics_of(const lurker_brain_unit& brain)
{
    // One shared set of defaults serves a brain without a body, so callers get a valid reference
    // either way.
    static const lurker::static_params defaults;
    const lurker* body = brain.object();
    return body ? body->lurker_params() : defaults;
}

ai::scripts by_state(lurker_brain_unit& brain, float enemy_dist)
{
    switch (brain.lurker_state) {
    case lurker::hidden:
        return ai::scr_lurker_hiding;
    case lurker::alerted:
        return ai::scr_lurker_lookout;
    case lurker::aggressive:
        break;
    default:
        return ai::scr_none;
    }
    if (!brain.live_enemy())
        return ai::scr_lurker_lair_to_lair;
    const lurker::static_params& s = statics_of(brain);
    // The distance is tested first, so a near enemy costs no draw. With a chance of 0.3 and a far
    // enemy, a draw of 0.2 changes lair and one of 0.5 chases.
    if (enemy_dist > s.change_lair_dist &&
        s.change_lair_chance > r01())
        return ai::scr_lurker_lair_to_lair;
    return ai::scr_lurker_chase_enemy;
}

ai::scripts from_lair(lurker_brain_unit& brain, float enemy_dist)
{
    const ai::preconds& p = brain.preconds;
    // The order of the tests is their priority: a lookback retreat wins over distance from the
    // lair, which wins over held animation locks, which win over a wanted change of lair.
    if (p.test(ai::precond_lurker_lookback_retreat))
        return ai::scr_lurker_retreat;
    if (p.test(ai::precond_lurker_far_from_lair)) {
        // Drawn only after exactly one attack; with any other count the lurker escapes without a
        // roll.
        if (brain.attack_ctr == 1 && statics_of(brain).second_attack_chance > r01())
            return ai::scr_lurker_rechase_enemy;
        return ai::scr_lurker_escape;
    }
    if (brain.animation.lock_from.locked() || brain.animation.lock_to.locked())
        return ai::scr_lurker_escape;
    if (p.test(ai::precond_lurker_need_change_lair))
        return ai::scr_lurker_change_lair;
    return by_state(brain, enemy_dist);
}

// Without a lair: a chase only for an aggressive lurker that has not
// attacked yet, by the roll or by the script's force; the roll is drawn
// whenever it may chase (the order of draws is the behaviour).
ai::scripts without_lair(lurker_brain_unit& brain)
{
    if (!brain.live_enemy() || brain.lurker_state != lurker::aggressive || brain.attack_ctr != 0)
        return ai::scr_lurker_init;
    const bool rolled = statics_of(brain).nolair_attack_chance > r01();
    return rolled || brain.force_nolair_attack != 0 ? ai::scr_lurker_nolair_chase_enemy : ai::scr_lurker_init;
}

} // namespace

lurker_brain_unit* lurker_scripted_task::brains() const
{
    ai_brain_unit* brain = ai_scripted_task::brains();
    monster_brain_unit* monster_brain = brain ? brain->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_lurker_brains() : nullptr;
}

void lurker_scripted_task::preserve_preconds(const ai::preconds& src, ai::preconds& dst) const
{
    ai_scripted_task::preserve_preconds(src, dst);
    // Bits are only added to `dst`: one that is clear in `src` leaves the value already there.
    for (ai::precond bit : kept_preconds)
        if (src.test(bit))
            dst.set(bit);
}

ai::scripts lurker_scripted_task::select_script()
{
    lurker_brain_unit* brain = brains();
    if (!brain)
        return ai_scripted_task::select_script();
    return choose(*brain, brain->enemy_distance(brain->view().at(brain->view().enemy), 0));
}

ai::scripts lurker_scripted_task::choose(lurker_brain_unit& brain, float enemy_dist)
{
    brain.preconds.reset(ai::precond_group_state_changed);
    // An escape under way skips the lair, the state and every roll.
    if (brain.escaping)
        return ai::scr_lurker_escape;
    return brain.has_lair() ? from_lair(brain, enemy_dist) : without_lair(brain);
}
