#include "objects/kinds/forwarding_object.h"

#include "objects/vs/vs_action.h"

namespace forwarding {

namespace {

// Runs `apply` on the action behind the block within one forwarding pass of
// the holder; nothing without an action, or when the pass is refused.
template <class Apply>
void in_pass(uobject& holder, vs::proxy& forwarder, const vs::block* act, Apply apply)
{
    vs::action* action = vs::action_of(act);
    if (!action)
        return;
    vs::proxy::pass pass(forwarder, holder.name().c_str());
    if (!pass.refused())
        apply(*action);
}

} // namespace

// A target may die while an earlier one acts (a destroy request, a hit):
// each is checked again just before its turn.
void execute_and_record(uobject& holder, vs::proxy& forwarder, const target_list& targets, const vs::block* act)
{
    in_pass(holder, forwarder, act, [&](vs::action& action) {
        for (const uobject::object_ref& target : targets) {
            if (!target.get())
                continue;
            action.execute(target);
            forwarder.record_execute(target, action);
        }
    });
}

void detach_and_forget(uobject& holder, vs::proxy& forwarder, const target_list& targets, const vs::block* act)
{
    in_pass(holder, forwarder, act, [&](vs::action& action) {
        for (const uobject::object_ref& target : targets)
            if (target.get())
                action.execute_detach(target);
        forwarder.pop_undo(&action);
    });
}

} // namespace forwarding
