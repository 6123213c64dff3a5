/*
 * Chooses the close-attack scripts of an AI brain, reading the brain's state afresh on each call.
 * can_be_active tests the same wait and can-attack conditions that select_script turns into a
 * script, so the two must change together. update_interrupts and on_deactivate both act on the
 * attack the brain has running.
 */
#include "ai/tasks/melee_attack_task.h"

#include "ai/ai_brain_unit.h"

namespace {

const ai_brain_unit* melee_brain(const base_task& task)
{
    const base_brain_unit* brain = task.brains();
    return brain ? brain->is_ai_brains() : nullptr;
}

} // namespace

int melee_attack_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    const ai_brain_unit* brain = melee_brain(*this);
    if (dead || !brain || !(brain->capabilities & 1u) || brain->attack_disabled)
        return 0;
    if (brain->need_melee_wait() || brain->preconds.test(ai::precond_can_melee_attack))
        return 1;
    // An attack or jump back under way keeps the task active after the can-attack bit drops, so
    // losing that bit alone does not end it.
    return current_scr() == ai::scr_melee_attack || current_scr() == ai::scr_melee_jump_back ? 1 : 0;
}

ai::scripts melee_attack_task::select_script()
{
    ai_brain_unit* brain = brains() ? brains()->is_ai_brains() : nullptr;
    if (!brain)
        return ai::scr_idle_stand;
    if (brain->need_melee_wait())
        return ai::scr_melee_attack_wait;
    if (brain->preconds.test(ai::precond_can_melee_attack))
        return ai::scr_melee_attack;
    brain->uprise_priority_script();
    return ai::scr_idle_stand;
}

void melee_attack_task::update_interrupts(ai::preconds& interrupts, ai::preconds& negative) const
{
    script_selector_task::update_interrupts(interrupts, negative);
    ai_brain_unit* brain = brains() ? brains()->is_ai_brains() : nullptr;
    if (!brain || current_scr() != ai::scr_melee_attack || brain->need_melee_wait())
        return;
    const ai_brain_unit::melee_attack* acting = brain->cur_melee_attack();
    const ai_brain_unit_static_params* record = brain->brain_params();
    // The index is checked against the class's table before the crit flag is read; an attack
    // outside the table adds no interrupts.
    if (!acting || !record || acting->index >= record->melee_attacks.size() ||
        !record->melee_attacks[acting->index].crit)
        return;
    for (ai::precond bit : {ai::precond_need_jump_back, ai::precond_light_damage, ai::precond_heavy_damage})
        interrupts.set(bit);
}

void melee_attack_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    if (ai_brain_unit* brain = brains() ? brains()->is_ai_brains() : nullptr)
        (void)brain->stop_melee_attack(0);
}
