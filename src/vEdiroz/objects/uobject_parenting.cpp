// The least parenting of world objects: the parent and children links that
// the entity registry's serial and attach passes change.

#include "core/log/log.h"
#include "vEdiroz/objects/parent_context.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// Children are matched by their weak reference's shared part.
bool remove_child_link(u_vector<uobject::object_ref>& children, const uobject::object_ref& child)
{
    // Removes the first match and returns at once, so the index is never used after the erase has
    // shifted the list.
    for (u32 i = 0; i < children.size(); ++i) {
        if (children[i] == child) {
            children.erase(i);
            return true;
        }
    }
    return false;
}

} // namespace

uobject::object_ref uobject::set_parent(const object_ref& new_parent, const parent_context&)
{
    // Copied because parent is overwritten below, while the caller gets the old one back.
    object_ref previous = parent;
    // Compares the living objects, so a dead old parent and an empty new one count as equal.
    // Setting the same parent again adds no second child link.
    if (previous.get() == new_parent.get())
        return previous;
    const object_ref self(this);
    if (uobject* old = previous.get())
        remove_child_link(old->children, self);
    parent = new_parent;
    if (uobject* adopter = new_parent.get()) {
        // Both links must agree: if the child cannot be listed, its parent link is cleared too and
        // it ends up top-level, already removed from the old parent.
        if (!adopter->children.push_back(self)) {
            rlog("! %s: too many children, the child stays on its own", adopter->name().c_str());
            parent.reset();
        }
    }
    return previous;
}

void uobject::attach(const object_ref& child, const str_shared&, const matrix_43T& offset, int, int, int)
{
    uobject* attached = child.get();
    if (!attached || attached == this)
        return;
    // Written before the parent changes and regardless of it, so attaching a child again to the
    // same parent just updates its offset.
    attached->att_offset = offset;
    attached->att_bone_id = no_bone;
    attached->set_parent(object_ref(this), parent_context{});
}

void uobject::detach(const object_ref& child, int being_destroyed)
{
    uobject* attached = child.get();
    // A request from anyone but the current parent is ignored, so a late detach cannot undo a
    // newer attachment.
    if (!attached || attached->parent.get() != this)
        return;
    attached->set_parent(object_ref(), parent_context{u8(being_destroyed ? 2 : 0)});
}
