#include "vEdiroz/objects/forwarding_object.h"

#include "vEdiroz/vs/vs_action.h"

namespace forwarding {

// A target may die while an earlier one acts (a destroy request, a hit):
// each is checked again just before its turn.
void execute_and_record(uobject& holder, vs::proxy& forwarder, const target_list& targets, const vs::block* act)
{
    vs::action* action = vs::action_of(act);
    if (!action)
        return;
    vs::proxy::pass pass(forwarder, holder.name().c_str());
    if (pass.refused())
        return;
    for (const uobject::object_ref& target : targets) {
        if (!target.get())
            continue;
        action->execute(target);
        forwarder.record_execute(target, *action);
    }
}

void detach_and_forget(uobject& holder, vs::proxy& forwarder, const target_list& targets, const vs::block* act)
{
    vs::action* action = vs::action_of(act);
    if (!action)
        return;
    vs::proxy::pass pass(forwarder, holder.name().c_str());
    if (pass.refused())
        return;
    for (const uobject::object_ref& target : targets)
        if (target.get())
            action->execute_detach(target);
    forwarder.pop_undo(action);
}

} // namespace forwarding
