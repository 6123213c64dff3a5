/*
 * Registers the female's action tasks ahead of the monster brain's own; the casts give the list
 * one common pointer type.
 */
#include "game/monsters/ziruver/ziruver_female_brain_unit.h"

void ziruver_female_brain_unit::add_tasks()
{
    for (action_task* each : {static_cast<action_task*>(&melee_task), static_cast<action_task*>(&roar_task),
                              static_cast<action_task*>(&range_task), static_cast<action_task*>(&lookout_task),
                              static_cast<action_task*>(&wait_task)})
        tasks.add_task(each);
    monster_brain_unit::add_tasks();
}
