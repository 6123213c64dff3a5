/*
 * Gives a body its brain and that brain its single task, which picks a script from the distance to
 * a heard threat. Both are supplied only into empty slots and before the base construction step,
 * so one set earlier is kept.
 */
#include "game/monsters/anomaly/anomaly.h"

#include <memory>

#include "game/monsters/anomaly/anomaly_brain_unit.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

iconstructable* anomaly::_construct()
{
    if (!brain_link())
        brain(std::make_unique<anomaly_brain_unit>());
    return simple::_construct();
}

// ---- the brain ----------------------------------------------------------------------

void anomaly_brain_unit::construct(uobject* owner, ground::holder* holder)
{
    if (!default_task())
        default_task(std::make_unique<anomaly_scripted_task>());
    ai_brain_unit::construct(owner, holder);
}

int anomaly_scripted_task::can_be_active(int restricted, int dead) const
{
    // A living body can always run this task, whatever restricted says; only a dead one is left to
    // the base rule.
    return dead == 0 ? 1 : script_selector_task::can_be_active(restricted, dead);
}

const char* anomaly_scripted_task::debug_info() const
{
    switch (current_scr()) {
    case ai::scr_investigate_threat:
        return "investigate threat";
    case ai::scr_alert_face_threat:
        return "face threat";
    default:
        return "idle";
    }
}

ai::scripts anomaly_scripted_task::script_for(const _vec3<float>& self, const _vec3<float>& threat)
{
    const float dx = threat.x - self.x, dy = threat.y - self.y, dz = threat.z - self.z;
    // Squared lengths are compared, so no root is needed: an offset of (1, 0, 0) gives 1 and is
    // faced, (1, 1, 0) gives 2 and is investigated.
    return dx * dx + dy * dy + dz * dz > 1.0f ? ai::scr_investigate_threat : ai::scr_alert_face_threat;
}

ai::scripts anomaly_scripted_task::select_script()
{
    base_brain_unit* brain = brains();
    const uobject* body = brain ? brain->owner() : nullptr;
    if (!body || !brain->preconds.test(ai::precond_hear_threat) || !brain->has_threat)
        return ai::scr_idle_stand;
    const _vec3<float> at = brain->threat.position_at(engine.timing().engine_time());
    return script_for({body->xform.c.x, body->xform.c.y, body->xform.c.z}, at);
}
