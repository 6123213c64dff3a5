/*
 * Adjusts the monster's script choice for the ameba at three points: selection, translation of a
 * request, and the moments a script changes or the task stops.
 */
#include "game/monsters/ameba_scripted_task.h"

#include "game/monsters/ameba.h"
#include "game/monsters/monster_brain_unit.h"

ai::scripts ameba_scripted_task::select_script()
{
    const monster* body = object();
    const ameba* self = body ? const_cast<monster*>(body)->dcast_ameba() : nullptr;
    // Tested before the monster's selection, so no enemy or threat can pull a suicided body out of
    // the idle stand.
    if (self && self->suicided)
        return ai::scr_idle_stand;
    return monster_scripted_task::select_script();
}

ai::scripts ameba_scripted_task::trans_script(ai::scripts requested) const
{
    if (requested == ai::scr_chase_enemy)
        return ai::scr_ameba_chase_enemy;
    return monster_scripted_task::trans_script(requested);
}

void ameba_scripted_task::on_script_change()
{
    monster_brain_unit* brain = brains();
    // The precondition is read before the monster's own handling of the change runs.
    if (brain && brain->preconds.test(ai::precond_enemy_appear))
        brain->play_attack_sound();
    monster_scripted_task::on_script_change();
}

void ameba_scripted_task::on_deactivate(int reason)
{
    (void)reason;
    static const str_shared idle("idle");
    monster* body = object();
    scripted* part = body;
    if (part && part->runner() && part->tracked_request().size() != 0 && !part->ended())
        (void)part->request(idle, false);
}
