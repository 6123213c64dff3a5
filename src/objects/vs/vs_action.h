#pragma once
// vs::action: a script block that acts on world objects. The object model
// asks an action to apply itself to one object (execute) or to withdraw
// what it did there (execute_detach); proxies and zones use this to pass a
// request on to their members and to take it back when an object leaves.
// An action set up to be deactivatable (it then has a "deactivate" input)
// stays recorded on the proxies and zones it went through when withdrawn
// from one object, so that the object gets it again when it comes back.
//
// The object model never owns an action: it belongs to its script graph.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/vs/vs_core.h"

class uobject;

namespace vs {

class action : public block {
public:
    explicit action(bool deactivatable = false) : m_deactivatable(deactivatable ? 1 : 0) {}

    action* dcast_action() override { return this; }

    // Both do nothing here; the action kinds say what applying means.
    virtual void execute(const gtl::weak_ptr<uobject>& object) { (void)object; }
    virtual void execute_detach(const gtl::weak_ptr<uobject>& object) { (void)object; }

    bool deactivatable() const { return m_deactivatable != 0; }

private:
    u8 m_deactivatable;
};

// The action behind a parameter interface's block; null for none.
inline action* action_of(const block* item)
{
    return item ? const_cast<block*>(item)->dcast_action() : nullptr;
}

} // namespace vs
