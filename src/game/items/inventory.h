#pragma once
// inventory: the items an entity carries, as the player carry-over sees it.
// The inventory subsystem fills it in; until then an inventory lists
// nothing and takes nothing.
//
// Threads: the game thread, or the level set-up on the secondary thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"

class uobject;

class inventory {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    virtual ~inventory() = default;
    // Appends the items attached to the owner.
    virtual void attach_list(u_vector<object_ref>& out) const { (void)out; }
    // Takes the owner's carried items from `list` (objects of every kind:
    // the items are those with an inventory side) and destroys the items it
    // held that the list no longer names.
    virtual void set_attach_list(const u_vector<object_ref>& list) { (void)list; }
};
