// One update of a world object's hierarchy, as the entity scheduler runs
// it (on the game thread or a task-pool worker), and the render commits the
// hierarchy makes for the frame.
//
// Only roots are scheduled; every step recurses into the children, so a
// child is updated inside its root's update, after its parent. The update
// lock is the owner word of the object's intrusive base: held for the whole
// update of a root, and taken briefly to read a parent's transform or write
// a child's. It is re-entrant for the thread that holds it, but each taking
// costs an atomic exchange, so the update takes each object's lock once: the
// root's in scheduler_update, a child's where the walk reaches it.

#include "animation/skeleton/skeleton.h"
#include "core/threading/atomic_bits.h"
#include "objects/base/attachment.h"
#include "objects/base/net_relevance.h"
#include "objects/base/uobject.h"
#include "objects/motion/root_mover.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/vs_core.h"
#include "uRender/front/renderable.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/iinventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using update_lock = gtl::intrusive_base::owner_lock;

constexpr u32 reason_bits = 0x1FFF;
constexpr u32 off_thread = 0x2000;
constexpr u32 scheduled = 0x4000;
constexpr u32 scheduled_root_mover = 0x8000;

bool shown(const uobject& object)
{
    return (object.object_flags & (object_flag::visible | object_flag::destroy_requested)) == object_flag::visible;
}

// Attached to a point that the living parent's skeleton reports hidden.
bool attach_point_hidden(const uobject& object)
{
    const uobject* up = object.parent.get();
    if (object.att_bone_id == uobject::no_bone || !up)
        return false;
    const uskeleton::skeleton* control = up->skeleton();
    return control && !control->attp_visible(object.att_bone_id);
}

bool forced_renderable(const uobject& object)
{
    return object.keeps_step(update_step::renderable) ? object.uobject::force_update_renderable()
                                                      : object.force_update_renderable();
}

bool async_bones(const uskeleton::skeleton* control)
{
    return control && (control->mode & uskeleton::skeleton::mode_async_bones);
}

uobject* level_control_entity()
{
    return g_level ? g_level->controlled_entity() : nullptr;
}

uobject* level_view_entity()
{
    return g_level ? g_level->viewed_entity() : nullptr;
}

} // namespace

// ---- the update ----------------------------------------------------------------

namespace {

// The update's steps, for an object whose update lock the caller holds.
// Flattened: every direct call below is inlined (the steps a kind keeps
// from uobject are direct calls), which lets the compiler schedule the
// whole update as one piece; the calls cost more than a resting object's
// own work.
[[gnu::flatten, gnu::noinline]] void update_held(uobject& object, u32 time)
{
    object.update_xform_held(time);
    object.update_state_rs(time);
    object.update_dependencies_rs(time);
    object.spatial_update(0.1f, 0.5f);
    object.process_renderable();
    object.update_end_rs();
}

} // namespace

// The lock is taken before the steps' frame is set up: its locked exchange
// waits for every store before it, and the steps' prologue saves six
// registers. Taken first, those stores follow the exchange (about 4% of a
// resting update).
void uobject::scheduler_update(u32 time)
{
    update_lock lock(*this);
    update_held(*this, time);
}

void uobject::update_xform_rs(u32 time)
{
    update_lock lock(*this);
    update_xform_held(time);
}

namespace {

// The walk into the children, apart from the steps themselves so that the
// steps inline into the update of a childless object (most objects). It
// walks by index: a step may change the list. The step is a template
// argument, so each walk calls it directly. Each child updates under its
// own update lock as well as its parent's: other threads (a brain's
// vision) read a child under the child's lock alone.
template <auto step, class... Args>
void walk_children(uobject& object, Args... args)
{
    for (u32 i = 0; i < object.children.size(); ++i)
        if (uobject* child = object.children[i].get()) {
            update_lock lock(*child);
            (child->*step)(args...);
        }
}

} // namespace

// Each step below calls uobject's own body directly where the kind keeps
// it (a qualified call, inlined here), else the kind's override. The
// branch hints tell the compiler which way the common object (a kind that
// keeps the step, no children, and a root, as every scheduled object is: no
// parent, no attach bone, no root mover) goes, so that it keeps that path's
// values in registers and lays it out straight.

void uobject::update_xform_held(u32 time)
{
    if (keeps_step(update_step::xform)) [[likely]]
        uobject::update_xform(time, xform);
    else
        update_xform(time, xform);
    if (!children.empty()) [[unlikely]]
        walk_children<&uobject::update_xform_rs>(*this, time);
}

void uobject::update_state_rs(u32 time)
{
    if (keeps_step(update_step::state)) [[likely]]
        uobject::update_state(time);
    else
        update_state(time);
    if (!children.empty()) [[unlikely]]
        walk_children<&uobject::update_state_rs>(*this, time);
}

void uobject::update_dependencies_rs(u32 time)
{
    if (keeps_step(update_step::dependencies)) [[likely]]
        uobject::update_dependencies(time);
    else
        update_dependencies(time);
    if (!children.empty()) [[unlikely]]
        walk_children<&uobject::update_dependencies_rs>(*this, time);
}

void uobject::update_end_rs()
{
    if (keeps_step(update_step::end)) [[likely]]
        uobject::update_end();
    else
        update_end();
    if (!children.empty()) [[unlikely]]
        walk_children<&uobject::update_end_rs>(*this);
}

void uobject::update_xform(u32 time, _matrix& out)
{
    if (root_mover) [[unlikely]] {
        if (uskeleton::skeleton* control = skeleton())
            control->serial_update("has_rootmover");
        root_mover->pre_update();
        root_mover->update(out, scale, time);
        return;
    }
    if (att_bone_id == no_bone) [[likely]]
        return;
    uobject* up = parent.get();
    if (!up)
        return;
    _matrix parent_xform;
    {
        update_lock lock(*up);
        parent_xform = up->xform;
    }
    matrix_43T offset;
    {
        update_lock lock(*this);
        offset = att_offset;
    }
    _matrix m;
    calc_att_matrix(m, &scale, parent_xform, 0, up->skeleton(), att_bone_id, offset, &att_offset, add_offset());
    attached_xform(m, time);
    update_lock lock(*this);
    out = m;
}

void uobject::update_state(u32)
{
    update_uobjectstate_mt();
    if (vs_graph)
        vs_graph->link(0u);
}

void uobject::update_dependencies(u32)
{
    if (model)
        update_model(model, is_scaled() ? &xform : nullptr);
}

void uobject::update_model(const gtl::intrusive_ptr<urender::model>& handle, const _matrix* scaled_xform)
{
    if (!handle)
        return;
    if (uskeleton::skeleton* control = handle->control())
        control->mt_update();
    handle->update_visy(scaled_xform);
}

void uobject::update_end()
{
    apply_update_type();
}

// ---- entering and leaving the scheduler ---------------------------------------------

namespace {

// uobject's own update type, for the object's skeleton control `control`
// (its model's, asked by the caller).
u32 base_update_type(const uobject& object, const uskeleton::skeleton* control)
{
    u32 t = !object.keeps_step(update_step::initial_known)       ? object.update_type_initial()
            : object.keeps_step(update_step::initial_parallel) ? off_thread
                                                               : 0u;
    if (control && control->need_update())
        t = control->mtrpc_restricted() ? (t & ~(off_thread | 1u)) | 1u : t | 1u;
    if (t & reason_bits)
        t |= object.root_mover ? scheduled_root_mover : scheduled;
    return t;
}

// The hierarchy's update type, the object's own being `own`.
u32 hierarchy_update_type(const uobject& object, u32 own)
{
    u32 reasons = own & ~off_thread;
    bool parallel = (own & off_thread) != 0;
    for (const uobject::object_ref& ref : object.children) {
        if (const uobject* child = ref.get()) {
            const u32 t = child->update_type_rs();
            reasons |= t & ~off_thread;
            parallel = parallel && (t & off_thread);
        }
    }
    return reasons | (parallel ? off_thread : 0);
}

} // namespace

u32 uobject::update_type() const
{
    return base_update_type(*this, skeleton());
}

u32 uobject::update_type_rs() const
{
    return hierarchy_update_type(*this, keeps_step(update_step::type) ? uobject::update_type() : update_type());
}

// The skeleton control is asked once (a virtual call of the model): for
// uobject's own update type, where the kind keeps it, and for the mode.
void uobject::apply_update_type()
{
    uskeleton::skeleton* control = skeleton();
    const u32 t = hierarchy_update_type(
        *this, keeps_step(update_step::type) ? base_update_type(*this, control) : update_type());
    // A weak pointer to the object costs a reference on its shared part:
    // made only for a registration that changes, which most updates lack.
    if ((t & reason_bits) && !(object_flags & object_flag::scheduler_disabled)) {
        if (!(object_flags & object_flag::net_registered))
            net_relevant_register(object_ref(this));
        if (!sched_registered.load(std::memory_order_relaxed) && !parent.get())
            g_entity_scheduler.register_(object_ref(this));
        const bool parallel = (t & off_thread) != 0;
        if (sched_parallel_update.load(std::memory_order_relaxed) != parallel)
            sched_parallel_update.store(parallel, std::memory_order_relaxed);
    } else {
        if (object_flags & object_flag::net_registered)
            net_relevant_unregister(object_ref(this));
        if (sched_registered.load(std::memory_order_relaxed)) {
            g_entity_scheduler.unregister_(object_ref(this));
            update_once();
        }
    }
    if (control) {
        const u8 mode = t & scheduled_root_mover ? uskeleton::skeleton::mode_root_mover
                        : t & scheduled          ? uskeleton::skeleton::mode_scheduled
                                                 : uskeleton::skeleton::mode_not_updated;
        control->mode = u8((control->mode & ~uskeleton::skeleton::mode_update_mask) | mode);
    }
}

void uobject::remove_from_scheduler()
{
    if (parent.get() || !sched_registered.load(std::memory_order_relaxed))
        return;
    spatial_unregister(0);
    still_count(7);
    g_entity_scheduler.unregister_(object_ref(this));
}

bool uobject::sleeping() const
{
    if (still_count() < 6 || (object_flags & object_flag::never_sleeps))
        return false;
    const uobject* up = parent.get();
    return !up || up->sleeping();
}

void uobject::update_uobjectstate_mt()
{
    if (const uobject* up = parent.get()) [[unlikely]] {
        inherit_dao(*up);
        return;
    }
    const uobject* controlled = level_control_entity();
    if (controlled && const_cast<uobject*>(controlled)->root() == this) {
        scheduler_rtp_enable("parent is the same as player's");
        return;
    }
    const _vector& camera = engine.camera().position;
    const float zoom = r_base_fov > 0 ? engine.camera().fov / r_base_fov : 1.0f;
    const float dx = (xform.c.x - camera.x) * zoom, dy = (xform.c.y - camera.y) * zoom,
                dz = (xform.c.z - camera.z) * zoom;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < 121.0f)
        scheduler_rtp_enable("really nearby");
    else if (d2 < 1089.0f && !(keeps_step(update_step::sleeping) ? uobject::sleeping() : sleeping()))
        scheduler_rtp_enable("nearby and moving");
    else if (object_flags & object_flag::force_realtime)
        scheduler_rtp_enable("force realtime");
    else if (engine.network_mode != 0 && (object_flags & object_flag::net_relevant) && net_priority() > 1.0f)
        scheduler_rtp_enable("MP rtp");
}

// ---- render commits ----------------------------------------------------------------

void uobject::process_renderable() const
{
    const bool visible = shown(*this);
    const bool commits = !attach_point_hidden(*this) &&
                         (visible || forced_renderable(*this) || !children.empty()) &&
                         (visible || level_view_entity() == this);
    bool drawn = false;
    if (commits) {
        centityscheduler::commit_list_lock guard(g_entity_scheduler);
        drawn = update_renderable_rs(guard.list(), -1, -1, object_ref(), visible, async_bones(skeleton()));
    }
    // The drawn mark is the commit's result, not part of the object's
    // state that the walk reads. Written only when it changes: a locked
    // read-modify-write on every update would cost more than the rest of a
    // resting object's update.
    std::atomic<u16>& mask = const_cast<uobject*>(this)->type_flags;
    if (drawn && visible)
        threading::set_bits(mask, query_flag::drawn, std::memory_order_relaxed);
    else
        threading::clear_bits(mask, query_flag::drawn, std::memory_order_relaxed);
}

// Attachment chains are short; a longer one is a cycle being rebuilt.
constexpr u32 root_search_depth = 64;

// The game half may re-parent objects meanwhile: each link is read once
// through its weak pointer (whose shared part outlives a re-parenting), and
// a chain seen half-changed only decides one frame's blur.
bool uobject::root_scheduled() const
{
    const uobject* object = this;
    for (u32 depth = 0; depth < root_search_depth; ++depth) {
        const uobject* up = object->parent.get();
        if (!up)
            return object->sched_registered.load(std::memory_order_relaxed);
        object = up;
    }
    return false;
}

bool uobject::should_update_renderable_rs() const
{
    if (attach_point_hidden(*this))
        return false;
    return shown(*this) || forced_renderable(*this) || !children.empty();
}

void uobject::update_renderable(uscheduler_spu::renderstate& state) const
{
    if (model)
        state.add(const_cast<_matrix*>(&xform), model);
}

int uobject::new_renderstate(uscheduler_spu::rcommit_list& list, int& i, int& j, const object_ref& parent_ref,
                             bool draw_self) const
{
    const object_ref self(const_cast<uobject*>(this));
    if (parent_ref.get() && draw_self && !list.empty() && j >= 0)
        list[j].next = self;
    const int index = list.append(self);
    if (index < 0)
        return -1;
    i = index;
    if (draw_self)
        j = index;
    return index;
}

bool uobject::update_renderable_self(uscheduler_spu::rcommit_list& list, int& i, int& j, const object_ref& parent_ref,
                                     bool draw_self) const
{
    const int index = new_renderstate(list, i, j, parent_ref, draw_self);
    if (index < 0)
        return false;
    if (draw_self)
        update_renderable(list[index]);
    return list[index].slots != 0;
}

bool uobject::update_renderable_rs(uscheduler_spu::rcommit_list& list, int i, int j, const object_ref& parent_ref,
                                   bool draw_self, bool async) const
{
    const bool own = update_renderable_self(list, i, j, parent_ref, draw_self);
    const int k = draw_self ? j : i;
    const bool attaches = update_renderable_attaches(list, i, k, this, async);
    const bool free_children = update_renderable_children(list, i, k, this, async);
    return attaches || free_children || own;
}

// Without children (most objects) neither walk asks the skeleton control
// (a virtual call of the model) or makes the weak reference to `self` (two
// locked writes on its shared part).
bool uobject::update_renderable_attaches(uscheduler_spu::rcommit_list& list, int i, int j, const uobject* self,
                                         bool async) const
{
    if (children.empty())
        return false;
    const uskeleton::skeleton* control = skeleton();
    const object_ref self_ref(const_cast<uobject*>(self));
    bool any = false;
    for (u32 n = 0; n < children.size(); ++n) {
        const uobject* child = children[n].get();
        if (!child || child->att_bone_id == no_bone || (control && !control->attp_visible(child->att_bone_id)))
            continue;
        const bool visible = shown(*child);
        if (visible || forced_renderable(*child) || !child->children.empty())
            any = child->update_renderable_att(list, i, j, self_ref, visible, async) || any;
    }
    return any;
}

bool uobject::update_renderable_children(uscheduler_spu::rcommit_list& list, int i, int j, const uobject* self,
                                         bool async) const
{
    if (children.empty())
        return false;
    const object_ref self_ref(const_cast<uobject*>(self));
    bool any = false;
    for (u32 n = 0; n < children.size(); ++n) {
        uobject* child = children[n].get();
        if (!child || child->att_bone_id != no_bone)
            continue;
        const iinventory_item* item = child->dcast_iinventory_item();
        if (item && item->draw_inactive())
            any = child->update_renderable_att(list, i, j, self_ref, true, async) || any;
    }
    return any;
}

// The child's transform follows its parent's at commit time: the commit is
// made while the root's update holds the hierarchy, so the child is written
// here although the commit walk itself reads.
bool uobject::update_renderable_att(uscheduler_spu::rcommit_list& list, int i, int j, const object_ref& parent_ref,
                                    bool draw_self, bool async) const
{
    uobject& self = const_cast<uobject&>(*this);
    const uobject* up = parent_ref.get();
    if (!async || (up && up->bones_frame == engine.frame()))
        self.update_xform_att();
    const uskeleton::skeleton* control = skeleton();
    if (!control || bones_frame == engine.frame() || !async_bones(control))
        self.on_bones_ready_mt();
    return update_renderable_rs(list, i, j, parent_ref, draw_self, async_bones(control));
}

void uobject::update_xform_att()
{
    update_lock lock(*this);
    update_xform(0, xform);
}

void uobject::on_bones_ready_mt()
{
    const u32 frame = engine.frame();
    for (u32 n = 0; n < children.size(); ++n) {
        uobject* child = children[n].get();
        if (!child)
            continue;
        child->update_xform_att();
        if (child->bones_frame == frame)
            child->on_bones_ready_mt();
    }
    bones_frame = frame;
}
