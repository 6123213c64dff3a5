/*
 * Maps the brain's mental state to a standing script's id and narrows the task's brain to an AI
 * brain.
 */
#include "ai/tasks/ai_scripted_task.h"

#include "ai/ai_brain_unit.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

ai_brain_unit* ai_scripted_task::brains() const
{
    // Qualified because this brains() hides the base one; unqualified, it would call itself.
    base_brain_unit* brain = base_task::brains();
    return brain ? brain->is_ai_brains() : nullptr;
}

ai::scripts ai_scripted_task::select_script()
{
    const base_brain_unit* brain = base_task::brains();
    if (!brain)
        return ai::scr_idle_stand;
    switch (brain->mental_state) {
    case ai::mental_danger:
        // With network_mode 0 the enemy is not looked up.
        return engine.network_mode != 0 && !brain->enemy.get() ? ai::scr_human_walkaround : ai::scr_combat_face_wait;
    case ai::mental_10:
        return ai::scr_alert_stand_short;
    case ai::mental_free:
        return ai::scr_idle_stand;
    default:
        return ai::scr_alert_face_threat;
    }
}
