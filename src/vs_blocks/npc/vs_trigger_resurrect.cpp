/*
 * Links target bodies to a resurrection trigger and raises them on request. link notes an object
 * before handing it to link_npc, and withdraw_all goes through those notes to call unlink_npc, so
 * leaving does not depend on what the target output names by then.
 */
#include "vs_blocks/npc/vs_trigger_resurrect.h"

#include "objects/base/base_npc.h"

namespace vs {

void trigger_resurrect::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(resurrect_input, "resurrect");
}

void trigger_resurrect::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract_oe::enumerate_output_pins(each);
    each(target, "target");
    each(initiator, "Initiator");
}

void trigger_resurrect::link()
{
    if (!is_on())
        return;
    const int count = target_ref::get_targets_count(target, 0);
    for (int i = 0; i < count; ++i) {
        const gtl::weak_ptr<uobject> object = target_ref::get_target(target, u32(i), 0, 0);
        uobject* found = object.get();
        base_npc* npc = found ? found->dcast_base_npc() : nullptr;
        // too_late is asked only about a body that is neither alive nor dying; the others are
        // linked without it.
        if (!npc || (!npc->is_alive() && !npc->is_dying() && too_late(*npc)))
            continue;
        if (m_linked.note(object))
            link_npc(*npc);
    }
}

void trigger_resurrect::unlink() { withdraw_all(); }

void trigger_resurrect::withdraw_all()
{
    m_linked.withdraw_all([this](uobject& object) {
        if (base_npc* npc = object.dcast_base_npc())
            unlink_npc(*npc);
    });
}

void trigger_resurrect::on_resurrect()
{
    const int count = target_ref::get_targets_count(target, 0);
    for (int i = 0; i < count; ++i)
        if (uobject* found = target_ref::get_target(target, u32(i), 0, 0).get())
            if (base_npc* npc = found->dcast_base_npc()) {
                // Raised first: a body raises only while it is not alive.
                (void)npc->resurrect();
                // The result of resurrect() is not used, so a target that was already alive also
                // has its health set to 1.
                npc->health = 1;
            }
}

} // namespace vs
