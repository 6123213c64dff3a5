#include "game/monsters/monster_scripted_task.h"

#include "ai/tasks/base_task_manager.h"
#include "game/monsters/monster_brain_unit.h"

void monster_scripted_task::select_scr(ai::scripts id)
{
    if (manager) {
        base_brain_unit& brain = manager->brain();
        if (monster_brain_unit* unit = brain.is_monster_brains())
            unit->sync_role();
        // The set is rebuilt for the new script: what the brain carries over
        // stays, the memory's bits come back with its next merge.
        ai::preconds rebuilt = {};
        brain.preserve_preconds(brain.preconds, rebuilt);
        brain.preconds = rebuilt;
    }
    commit_scr(id);
}
