#include "objects/vs/vs_proxy.h"

#include "core/log/log.h"
#include "objects/vs/vs_action.h"

namespace vs {

proxy::pass::pass(proxy& owner, const char* holder) : m_owner(owner), m_entered(!owner.m_forwarding)
{
    if (!m_entered) {
        rlog("!G [%s]: a script request came back to the object forwarding it, refused", holder);
        return;
    }
    owner.m_forwarding = true;
}

proxy::pass::~pass()
{
    if (m_entered)
        m_owner.m_forwarding = false;
}

void proxy::record_execute(const object_ref& object, action& act)
{
    (void)grown(undo_list.push_back(record{object, &act}), "script forwarder records");
}

void proxy::pop_undo(const action* act)
{
    for (u32 i = 0; i < undo_list.size();) {
        if (undo_list[i].act == act)
            undo_list.erase(i);
        else
            ++i;
    }
}

// The action's own calls may add or drop records meanwhile: the loops read
// the list afresh at every step and hold a copy of the record they run.
void proxy::process_undo(const object_ref& object)
{
    for (u32 i = 0; i < undo_list.size();) {
        if (!(undo_list[i].object == object)) {
            ++i;
            continue;
        }
        action* act = undo_list[i].act;
        act->execute_detach(object);
        if (i < undo_list.size() && undo_list[i].act == act && !act->has_deactivate)
            undo_list.erase(i);
        else
            ++i;
    }
}

void proxy::process_redo(const object_ref& object)
{
    for (u32 i = 0; i < undo_list.size(); ++i) {
        if (undo_list[i].object == object) {
            action* act = undo_list[i].act;
            act->execute(object);
        }
    }
}

} // namespace vs
