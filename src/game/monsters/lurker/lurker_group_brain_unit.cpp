/*
 * Passes one lurker state to a squad by walking its member table; an entry must yield a live
 * object, a lurker body and a brain before anything is written.
 */
#include "game/monsters/lurker/lurker_group_brain_unit.h"

#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_brain_unit.h"

void lurker_group_brain_unit::broadcast_state(lurker::e_state s) const
{
    const agent_manager_member& table = members();
    for (u32 i = 0; i < table.size(); ++i) {
        uobject* member = table.members[i].object.get();
        lurker* body = member ? member->dcast_lurker() : nullptr;
        if (lurker_brain_unit* brain = body ? body->lurker_brain() : nullptr)
            brain->state(s);
    }
}
