#include "ai/tasks/ai_scripted_task.h"

#include "ai/ai_brain_unit.h"
#include "ai/scripts/ai_script_manager.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

int ai_scripted_task::can_be_active(int controlled, int dead) const
{
    (void)controlled;
    return dead == 0 ? 1 : 0;
}

ai_brain_unit* ai_scripted_task::brains() const
{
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
        return engine.network_mode != 0 && !brain->enemy.get() ? ai::scr_human_walkaround : ai::scr_combat_face_wait;
    case ai::mental_10:
        return ai::scr_alert_stand_short;
    case ai::mental_free:
        return ai::scr_idle_stand;
    default:
        return ai::scr_alert_face_threat;
    }
}

void ai_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    if (const base_brain_unit* brain = base_task::brains())
        brain->preserve_preconds(old, kept);
}

bool ai_scripted_task::script_is_valid() const
{
    const ai_script* current = script();
    const base_brain_unit* brain = base_task::brains();
    // A part the locomotion failed between two updates ends the script as
    // one that failed in its own run does: the fail script comes next.
    if (!current || current->parts.size() == 0 || !brain || state() == part_failed)
        return false;
    return current->holds_in(brain->preconds);
}

void ai_scripted_task::select_next()
{
    ai::scripts chosen = state() == part_failed ? select_fail_script() : select_script();
    if (chosen == ai::scr_none)
        chosen = default_script();
    const ai::scripts id = trans_script(chosen);
    const ai_script* next = ai_script_manager::instance().scr_by_id(id);
    // Nothing to run and nothing to leave: no change, asked again next time.
    if (!next && !script() && state() != part_failed)
        return;
    if (base_brain_unit* brain = base_task::brains()) {
        // The set is rebuilt for the new script: what the task carries over
        // stays, the memory's bits come back with its next merge.
        ai::preconds rebuilt = {};
        preserve_preconds(brain->preconds, rebuilt);
        brain->preconds = rebuilt;
    }
    commit_scr(id);
    if (!next)
        set_script(nullptr);
}

void ai_scripted_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    m_reselect = true;
}

void ai_scripted_task::update(u32 delta)
{
    if (m_reselect || !script_is_valid()) {
        m_reselect = false;
        select_next();
    }
    script_selector_task::update(delta);
}
