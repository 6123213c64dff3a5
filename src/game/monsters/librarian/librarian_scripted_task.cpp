/*
 * Chooses which script the librarian plays next and adjusts scripts requested by others.
 * select_script leaves calm states to the monster task and sends danger through select_in_danger,
 * which tries the retreats first and then, for a reachable enemy it may not attack yet,
 * select_facing. Both work from preconditions, state and flags kept on the brain, which the
 * brain's own update must have filled beforehand. trans_script is a separate path that maps a
 * requested script to a librarian one by the same preconditions.
 */
#include "game/monsters/librarian/librarian_scripted_task.h"

#include "core/math/urandom.h"
#include "game/monsters/librarian/librarian_brain_unit.h"
#include "objects/base/base_npc.h"

librarian_brain_unit* librarian_scripted_task::brains() const
{
    monster_brain_unit* brain = monster_scripted_task::brains();
    return brain ? brain->is_librarian_brains() : nullptr;
}

int librarian_scripted_task::can_be_active(int restricted, int dead) const
{
    const librarian_brain_unit* brain = brains();
    if (brain && brain->scripted_ex)
        return 0;
    return monster_scripted_task::can_be_active(restricted, dead);
}

const char* librarian_scripted_task::debug_info() const
{
    switch (current_scr()) {
    case ai::scr_librarian_hide: return "hide";
    case ai::scr_librarian_escape: return "escape";
    case ai::scr_librarian_hold_aloof: return "hold aloof";
    case ai::scr_librarian_idle_angry: return "idle angry";
    default: return monster_scripted_task::debug_info();
    }
}

// Carries the enemy-not-on-map bit over to the kept set on top of what the monster task keeps. It
// is only ever added here, not cleared.
void librarian_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    monster_scripted_task::preserve_preconds(old, kept);
    if (old.test(ai::precond_enemy_not_on_map))
        kept.set(ai::precond_enemy_not_on_map);
}

// ---- the retreats ------------------------------------------------------------------------------

void librarian_scripted_task::retreat_reset()
{
    librarian_brain_unit* brain = brains();
    if (!brain)
        return;
    brain->reset_timers();
    // Clearing the flag makes one critical hide cause one retreat; left set, select_in_danger
    // would pick an escape on each choice.
    brain->crit_hide = false;
    brain->preconds.reset(ai::precond_in_pvs);
}

ai::scripts librarian_scripted_task::select_script_escape()
{
    retreat_reset();
    const librarian_brain_unit* brain = brains();
    return brain && brain->hide_instead_escape ? ai::scr_librarian_hide : ai::scr_librarian_escape;
}

ai::scripts librarian_scripted_task::select_script_hide()
{
    retreat_reset();
    return ai::scr_librarian_hide;
}

// p is the chance of hiding. With p = 0.3, a draw of 6553 gives r of about 0.2 and hides, while
// 26214 gives about 0.8 and escapes.
ai::scripts librarian_scripted_task::random_select_script(float p)
{
    const float r = float(urandom::game.draw()) / 32767.0f;
    if (p >= r)
        return select_script_hide();
    return select_script_escape();
}

// ---- the choice --------------------------------------------------------------------------------

ai::scripts librarian_scripted_task::select_script()
{
    librarian_brain_unit* brain = brains();
    if (!brain || brain->mental_state != ai::mental_danger)
        return monster_scripted_task::select_script();
    return select_in_danger(*brain);
}

// The order of the tests is the priority: a critical hide beats a vanished enemy, which beats the
// escape precondition, which beats the hide one. The enemy pointer is needed only after these, so
// a retreat works without a live enemy.
ai::scripts librarian_scripted_task::select_in_danger(librarian_brain_unit& brain)
{
    const ai::preconds& set = brain.preconds;
    if (brain.crit_hide)
        return select_script_escape();
    if (set.test(ai::precond_enemy_disappeared))
        return select_script_hide();
    if (set.test(ai::precond_librarian_can_escape))
        return select_script_escape();
    if (set.test(ai::precond_librarian_can_hide))
        return select_script_hide();
    uobject* foe = brain.live_enemy();
    if (!foe)
        return monster_scripted_task::select_script();
    if (!set.test(ai::precond_enemy_not_on_map) && brain.enemy_is_accessible()) {
        // precond_cannot_attack is clear during an attack period, and the ordinary monster choice
        // then takes over.
        if (!set.test(ai::precond_cannot_attack))
            return monster_scripted_task::select_script();
        return select_facing(brain);
    }
    const base_npc* npc = foe->dcast_base_npc();
    // An unreachable enemy normally means hiding. An NPC in its jump state is faced instead, so a
    // jump that makes it briefly unreachable does not trigger a retreat and its timer reset.
    if (npc && npc->state_jump())
        return ai::scr_librarian_idle_angry_face_enemy;
    return select_script_hide();
}

// In range, the librarian must first have the enemy in its cone, then the lost game is checked,
// and only then does its state pick the display. Out of range, the approach precondition comes
// first, and without must_be_angry it either stands alerted inside the look radius or holds aloof.
ai::scripts librarian_scripted_task::select_facing(librarian_brain_unit& brain)
{
    const ai::preconds& set = brain.preconds;
    const bool cone = set.test(ai::precond_in_idle_angry_cone);
    if (set.test(ai::precond_in_idle_angry_range)) {
        if (!cone)
            return ai::scr_librarian_idle_angry_face_enemy;
        if (set.test(ai::precond_librarian_lost_game))
            return ai::scr_librarian_lost_game;
        return brain.switch_librarian_scripts();
    }
    if (set.test(ai::precond_librarian_can_approach))
        return ai::scr_librarian_approach;
    if (!set.test(ai::precond_librarian_must_be_angry))
        return brain.in_look_radius(0.7f) ? ai::scr_librarian_idle_alerted : ai::scr_librarian_hold_aloof;
    if (!cone)
        return ai::scr_librarian_idle_angry_face_enemy;
    const u32 s = brain.librarian_state;
    // From Angry, start_idle_display answers this script with goto_angry; from Alerted it plays
    // the approach action while must_be_angry holds. Other states have no step up to make and go
    // to the monster task.
    if (s == librarian_brain_unit::Alerted || s == librarian_brain_unit::Angry)
        return ai::scr_librarian_idle_very_angry;
    return monster_scripted_task::select_script();
}

// ---- the translation ---------------------------------------------------------------------------

ai::scripts librarian_scripted_task::trans_script(ai::scripts requested) const
{
    // Handled before the base translation, so the monster task does not get to map this request to
    // something else.
    if (requested == ai::scr_hold_aloof)
        return ai::scr_librarian_hold_aloof;
    const ai::scripts t = monster_scripted_task::trans_script(requested);
    librarian_brain_unit* brain = brains();
    if (!brain)
        return t;
    const ai::preconds& set = brain->preconds;
    switch (t) {
    case ai::scr_chase_enemy:
    case ai::scr_monster_chase_enemy:
        return set.test(ai::precond_cannot_attack) ? ai::scr_librarian_hold_aloof : ai::scr_librarian_chase_enemy;
    case ai::scr_librarian_wander:
        // Wandering needs a reachable enemy on the map. This hide is returned directly, without
        // the timer reset that select_script_hide() does. If the test passes, wander falls through
        // to the same range and cone check as the idle displays.
        if (set.test(ai::precond_enemy_not_on_map) || !brain->enemy_is_accessible())
            return ai::scr_librarian_hide;
        [[fallthrough]];
    case ai::scr_librarian_idle_angry:
    case ai::scr_librarian_idle_very_angry:
    case ai::scr_librarian_idle_alerted:
        if (set.test(ai::precond_in_idle_angry_cone) && set.test(ai::precond_in_idle_angry_range))
            return t;
        return ai::scr_librarian_approach;
    default:
        return t;
    }
}
