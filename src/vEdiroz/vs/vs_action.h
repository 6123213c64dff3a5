#pragma once
// vs::action: a script block that acts on world objects. The object model
// asks an action to apply itself to one object (execute) or to withdraw
// what it did there (execute_detach); proxies and zones use this to pass a
// request on to their members and to take it back when an object leaves.
// Whether the action's effect lasts until withdrawn (a looping sound, a
// force) is fixed when the block is made.
//
// The object model never owns an action: it belongs to its script graph.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "vEdiroz/vs/vs_core.h"

class uobject;

namespace vs {

class action : public block {
public:
    explicit action(bool lasting = false) : m_lasting(lasting ? 1 : 0) {}

    action* dcast_action() override { return this; }

    // Both do nothing here; the action kinds say what applying means.
    virtual void execute(const gtl::weak_ptr<uobject>& object) { (void)object; }
    virtual void execute_detach(const gtl::weak_ptr<uobject>& object) { (void)object; }

    bool lasting() const { return m_lasting != 0; }

private:
    u8 m_lasting;
};

// The action behind a parameter interface's block; null for none.
inline action* action_of(const block* item)
{
    return item ? const_cast<block*>(item)->dcast_action() : nullptr;
}

} // namespace vs
