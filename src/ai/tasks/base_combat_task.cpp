/*
 * Marks a body as fighting in its squad while a combat task runs; a brain without a squad still
 * enters danger but has no mask to update.
 */
#include "ai/tasks/base_combat_task.h"

#include "ai/ai_brain_unit.h"
#include "ai/squads/brain_unit_group.h"
#include "objects/base/uobject.h"

void base_combat_task::on_activate(ai_brain_unit& brain)
{
    brain.force_danger("GOTO COMBAT");
    if (brain_unit_group* squad = brain.group.get())
        squad->members().combat_member(brain.owner(), true);
}

void base_combat_task::on_deactivate(ai_brain_unit& brain)
{
    // Unlike activation, this needs a body.
    const uobject* body = brain.owner();
    if (!body || !body->is_alive())
        return;
    if (brain_unit_group* squad = brain.group.get())
        squad->members().combat_member(body, false);
}
