// The parent/child tree of world objects: the one place where a parent
// changes (set_parent), the default hooks, attaching and detaching.
// Game thread; other threads queue requests (attachment.h).

#include <cfloat>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "objects/base/attachment.h"
#include "objects/base/net_relevance.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Otherwise every recursion over children, and the climb of update_flags,
// would never end.
bool refuses_parent(const uobject& child, const uobject* adopter)
{
    // The climb starts at the adopter itself, so an object is also refused as its own parent. If A
    // holds B and B holds C, giving A to C climbs C, B, A and stops there. A null adopter is never
    // refused.
    for (const uobject* up = adopter; up; up = up->parent.get()) {
        if (up == &child) {
            rlog("! %s cannot become a child of %s: it would be its own ancestor", child.name().c_str(),
                 adopter->name().c_str());
            return true;
        }
    }
    return false;
}

} // namespace

// Returns the parent from before the call. If the parent is unchanged or refused, no hook runs and
// nothing is altered. Otherwise the before hooks see the old tree, the after hooks the new one.
// Going straight from one parent to another runs only the hooks of the new bond; attach() detaches
// first to get both.
uobject::object_ref uobject::set_parent(const object_ref& new_parent, const parent_context& context)
{
    if (new_parent == parent)
        return parent;
    const object_ref old = parent;
    uobject* adopter = new_parent.get();
    if (refuses_parent(*this, adopter))
        return old;
    // Must be read now, because the bone id is reset further down while the after hooks still need
    // the answer.
    const bool was_attached = att_bone_id != no_bone && old.get();
    if (adopter)
        context.has(parent_context::to_point) ? on_before_attach(new_parent, context)
                                              : on_before_child(new_parent, context);
    else
        was_attached ? on_before_detach(old, context) : on_before_independent(old, context);

    // An object with a parent leaves the spatial database; a freed one asks to return if it needs
    // a place there.
    if (adopter)
        spatial_unregister(g_level && g_level->load_state() > 4 ? 1 : 0);
    else if (need_spatial())
        wish_spatial_register(old);

    // The link up is cut before the old parent drops the child and set before the new one adds it,
    // so neither list change runs with the child pointing at the wrong parent.
    parent.reset();
    if (uobject* previous = old.get())
        previous->remove_child(this, context);
    parent = new_parent;
    if (adopter)
        adopter->add_child(this, context);

    if (adopter)
        context.has(parent_context::to_point) ? on_after_attach(new_parent, context)
                                              : on_after_child(new_parent, context);
    else
        was_attached ? on_after_detach(old, context) : on_after_independent(old, context);

    const object_ref self(this);
    if (parent.get())
        net_relevant_unregister(self);
    net_relevant_register(self);
    // A freed object needs an update of its own, unless it is only being freed to be destroyed.
    if (!parent.get() && !(object_flags & object_flag::destroy_requested))
        update_once();
    // Every change of parent forgets the bone; attach() writes the new one after this method
    // returns.
    att_bone_id = no_bone;
    if (g_level && g_level->player() == this)
        g_level->request_use_refresh(engine.timing().engine_time(), engine.timing().delta_ms());
    update_use_flags_rs();
    return old;
}

// ---- children ------------------------------------------------------------------

void uobject::add_child(uobject* child, const parent_context&)
{
    if (!children.push_back(object_ref(child)))
        rlog("! %s: too many children, %s is not listed", name().c_str(), child->name().c_str());
    // Without the saved record, the update requested at the end places the object anew in the
    // spatial database.
    spatial_invalidate_saved();
    const u16 variable = variable_flags();
    const u16 mask = query_flags();
    // Variable bits are joined with the child's, the rest stay the object's own. Own 0101, child
    // 0011 and variable 0110 give 0111: the child adds bit 1, and bit 0 is kept from the object.
    const u16 merged = u16(((mask | child->query_flags()) & variable) | (mask & ~variable));
    // The or followed by the and leaves exactly the merged bits if nobody else writes in between;
    // a reader between the two may see a bit too many, but none missing.
    type_flags.fetch_or(merged, std::memory_order_relaxed);
    type_flags.fetch_and(merged, std::memory_order_relaxed);
    if (uobject* up = parent.get())
        up->update_flags();
    update_once();
}

void uobject::remove_child(uobject* child, const parent_context&)
{
    for (u32 i = 0; i < children.size(); ++i) {
        if (children[i].get() != child)
            continue;
        children.erase_fast(i);
        spatial_invalidate_saved();
        // The flags are worked out afresh, not just cleared, since another child may still supply
        // a bit that the removed one had.
        update_flags();
        if (uobject* up = parent.get())
            up->update_flags();
        update_once();
        return;
    }
}

// ---- default hooks -----------------------------------------------------------------

void uobject::on_before_child(const object_ref&, const parent_context&)
{
    // A child without an attachment point is hidden, cannot be hit and is not scheduled. The
    // collision bit lives in two words, object_flags and type_flags, which must change together.
    delete_rootmover();
    object_flags &= ~(object_flag::collidable | object_flag::visible);
    type_flags.fetch_and(u16(~query_flag::collideable), std::memory_order_relaxed);
    if (sched_registered.load(std::memory_order_relaxed))
        g_entity_scheduler.unregister_(object_ref(this));
}

void uobject::on_before_independent(const object_ref&, const parent_context&) {}

void uobject::on_after_child(const object_ref&, const parent_context&) {}

void uobject::on_after_independent(const object_ref&, const parent_context&)
{
    // A dying object must not become visible or be scheduled again.
    if (object_flags & object_flag::destroy_requested)
        return;
    // Visibility and collision are derived from the model and the collision form, not restored:
    // what the flags were before the object became a child is not remembered.
    object_flags = model ? object_flags | object_flag::visible : object_flags & ~object_flag::visible;
    if (cform) {
        object_flags |= object_flag::collidable;
        type_flags.fetch_or(query_flag::collideable, std::memory_order_relaxed);
    } else {
        object_flags &= ~object_flag::collidable;
        type_flags.fetch_and(u16(~query_flag::collideable), std::memory_order_relaxed);
    }
    if (!sched_registered.load(std::memory_order_relaxed))
        g_entity_scheduler.register_(object_ref(this));
}

// Unlike a plain child, an object attached to a point keeps its visible and collidable flags; it
// loses its root mover here and its scheduling after the attachment.
void uobject::on_before_attach(const object_ref&, const parent_context&)
{
    delete_rootmover();
}

void uobject::on_after_attach(const object_ref&, const parent_context&)
{
    if (sched_registered.load(std::memory_order_relaxed))
        g_entity_scheduler.unregister_(object_ref(this));
    // The overwritten element is a value no usable transform has, so the matrices from before the
    // attachment cannot pass for the previous pose.
    if (renderstate* state = render_state())
        for (matrix_43T& previous : state->previous)
            previous.m[0][0] = FLT_MAX;
}

void uobject::on_before_detach(const object_ref&, const parent_context&) {}

void uobject::on_after_detach(const object_ref&, const parent_context&)
{
    if (!sched_registered.load(std::memory_order_relaxed))
        g_entity_scheduler.register_(object_ref(this));
}

// ---- attach and detach ---------------------------------------------------------------

void uobject::attach(uobject* new_parent, u16 point, const matrix_43T& offset, int s0, int s1, int s2)
{
    // Checked ahead of the detaching below, or a refused request would still cost the object its
    // present parent.
    if (refuses_parent(*this, new_parent))
        return;
    // Also makes a repeated attachment to the same parent run its hooks, since set_parent would
    // otherwise return at once.
    if (parent.get())
        set_parent(object_ref(), parent_context{});
    // The point bit chooses the attach hooks; without a bone the object joins as a plain, hidden
    // child.
    const u8 bits = u8((point != no_bone ? parent_context::to_point : 0) | (s0 ? parent_context::switch_0 : 0) |
                       (s1 ? parent_context::switch_1 : 0) | (s2 ? parent_context::switch_2 : 0));
    set_parent(object_ref(new_parent), parent_context{bits});
    // Must follow set_parent, which resets the bone id.
    att_bone_id = point;
    att_offset = offset;
}

void uobject::attach(const object_ref& child, const str_shared& point, const matrix_43T& offset, int s0, int s1,
                     int s2)
{
    const uskeleton::skeleton* control = skeleton();
    const uskeleton::skeleton_value* data = control && control->model ? control->model->skeleton.get() : nullptr;
    if (point.size() != 0 && !data) {
        rlog("!G cannot attach to object without model");
        return;
    }
    uobject* attached = child.get();
    if (!attached)
        return;
    u16 id = data ? data->attp_id(point) : no_bone;
    if (point.size() != 0 && id == no_bone) {
        rlog("#!G Can't find bone [%s] for [%s]. Item [%s] attached to ROOT bone.", point.c_str(), name().c_str(),
             attached->name().c_str());
        // The control exists here: a named point without skeleton data has already returned above.
        id = control->root_bone();
    }
    attached->attach(this, id, offset, s0, s1, s2);
}

void uobject::detach(const object_ref& child, int being_destroyed)
{
    uobject* attached = child.get();
    // A request that no longer matches the tree is ignored, so an object that has since moved to
    // another parent stays there.
    if (!attached || attached->parent.get() != this)
        return;
    attached->set_parent(object_ref(), parent_context{being_destroyed ? parent_context::kind_destroy : u8(0)});
}

void uobject::set_att_offset(const matrix_43T& offset)
{
    gtl::intrusive_base::owner_lock lock(*this);
    att_offset = offset;
}

// The bone id belongs to the parent's skeleton, so the name is looked up there. A reference is
// returned, hence the shared empty string when there is no parent, bone or model: a local one
// would be gone on return.
const str_shared& uobject::att_bone_name() const
{
    const uobject* up = parent.get();
    const uskeleton::skeleton* control = up ? up->skeleton() : nullptr;
    if (att_bone_id == no_bone || !control || !control->model || !control->model->skeleton)
        return str_shared::empty;
    return attp_name(*control->model->skeleton, att_bone_id);
}
