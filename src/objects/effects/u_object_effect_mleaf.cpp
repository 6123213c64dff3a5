// The multi-leaf effect: a particle effect per script action.

#include "objects/effects/u_object_effect_mleaf.h"

#include <cmath>

#include "core/math/object_math.h"
#include "objects/scheduler/entity_scheduler.h"
#include "particles/particle_effect.h"
#include "uRender/backend/device/matrix4.h"

// Keeps a short list of extra particle effects, each tied to the script action that started it.
// Play calls find or make a leaf by action pointer, stop calls look it up the same way, and
// actions without a usable leaf entry fall through to the base object's own particles.
// update_xform drops leaves whose effect has ended, while the draw and bounds queries add the
// remaining leaves to what the base class reports. The leaf limit runs from 3, with no other
// model, down to 1 when the object model and its own particles both exist.
u32 u_object_effect_mleaf::leaf_limit() const
{
    return 3u - (model ? 1u : 0u) - (particles_model ? 1u : 0u);
}

void u_object_effect_mleaf::remove_leaf(u32 index)
{
    leaves.erase(index);
}

// Playing the same action again returns its existing leaf, which keeps its place in the list. The
// pointer leads into the list's own storage, so use it before leaves are added or removed.
u_object_effect_mleaf::particle_info* u_object_effect_mleaf::find_particle_info(
    const vs::iaction_play_particles* action, int create)
{
    for (particle_info& leaf : leaves)
        if (leaf.action == action)
            return &leaf;
    if (!create)
        return nullptr;
    if (leaves.size() < leaf_limit()) {
        particle_info fresh;
        fresh.action = action;
        return leaves.push_back(fresh) ? &leaves.back() : nullptr;
    }
    if (leaves.empty())
        return nullptr;
    // At the limit the front leaf is reused and goes to the back. With a limit of 2 and leaves A,
    // B, playing C ends with B, C.
    particle_info oldest = leaves[0];
    remove_leaf(0);
    (void)leaves.push_back(oldest);  // room: one was just removed
    particle_info& recycled = leaves.back();
    // The old effect must stop before the leaf changes owner, or the new action would take over a
    // model still running for the old one.
    particles_stop(recycled.model, 0);
    recycled.action = action;
    return &recycled;
}

// ---- script actions --------------------------------------------------------------

void u_object_effect_mleaf::vs_play_particles(const vs::iaction_play_particles* action,
                                              const vs::iaction_play_particles_ex* ex,
                                              const serializable_vs_callback& callback)
{
    if (!action || action->free() || action->particles.size() == 0) {
        uobject_effect::vs_play_particles(action, ex, callback);
        return;
    }
    particle_info* leaf = find_particle_info(action, 1);
    if (!leaf)
        return;
    leaf->local = action->local() ? 1 : 0;
    leaf->position_only = action->position_only() ? 1 : 0;
    particles_play(leaf->model, action->particles, {0, 0, 0}, leaf->local, leaf->position_only, xform);
    // No model means the effect did not start. Dropping the leaf here keeps an empty entry from
    // using up the limit.
    if (!leaf->model) {
        remove_leaf(u32(leaf - leaves.begin()));
        return;
    }
    object_flags |= object_flag::visible;
    if (!parent.get())
        spatial_register();
    update_once();
}

void u_object_effect_mleaf::vs_stop_particles(const vs::iaction_play_particles* action,
                                              const serializable_vs_callback& callback)
{
    // This repeats the tests of vs_play_particles, so an action that was played by the base class
    // is also stopped by it.
    particle_info* leaf =
        action && !action->free() && action->particles.size() != 0 ? find_particle_info(action, 0) : nullptr;
    if (!leaf) {
        uobject_effect::vs_stop_particles(action, callback);
        return;
    }
    particles_stop(leaf->model, action->keep());
    // The leaf goes only once its model is gone. If the stop leaves the model in place,
    // update_xform removes the leaf when the effect ends.
    if (!leaf->model)
        remove_leaf(u32(leaf - leaves.begin()));
}

void u_object_effect_mleaf::vs_play_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                                      const serializable_vs_callback& callback)
{
    if (!action || action->modifier.size() == 0)
        return;
    uobject_effect::vs_play_particle_modifier(action, callback);
    const object_ref target = modifier_target(*action);
    for (const particle_info& leaf : leaves)
        particles_modifier_play(leaf.model, action->modifier, target, action->name);
}

void u_object_effect_mleaf::vs_stop_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                                      const serializable_vs_callback& callback)
{
    if (!action || action->modifier.size() == 0)
        return;
    uobject_effect::vs_stop_particle_modifier(action, callback);
    const object_ref target = modifier_target(*action);
    for (const particle_info& leaf : leaves)
        particles_modifier_stop(leaf.model, action->modifier, target, 1);
}

void u_object_effect_mleaf::vs_particles_color(const _vec4<float>& color)
{
    uobject_effect::vs_particles_color(color);
    for (const particle_info& leaf : leaves)
        if (rparticles::effect* control = leaf.model ? leaf.model->p_control() : nullptr)
            control->parent_color(color);
}

// ---- updates -------------------------------------------------------------------------

void u_object_effect_mleaf::update_xform(u32 time, _matrix& out)
{
    uobject_effect::update_xform(time, out);
    const int detached = sched_parallel_update.load(std::memory_order_relaxed) && !parent.get() ? 1 : 0;
    const _vec3<float> v = lin_vel();
    const _vector velocity = {v.x, v.y, v.z, 0};
    // The index moves on only when the leaf stays, because a removal brings the next leaf into the
    // same slot.
    for (u32 i = 0; i < leaves.size();) {
        particle_info& leaf = leaves[i];
        if (particles_update(leaf.model, leaf.xform, leaf.local, leaf.position_only, xform, velocity, detached))
            ++i;
        else
            remove_leaf(i);
    }
}

void u_object_effect_mleaf::update_renderable(uscheduler_spu::renderstate& state) const
{
    uobject_effect::update_renderable(state);
    for (const particle_info& leaf : leaves) {
        // A non-local leaf is drawn with the identity matrix, a local one with the object's
        // matrix, and a local position-only one with the matrix that particles_update stored in
        // the leaf.
        const _matrix* at = !leaf.local ? &object_math::identity_matrix : leaf.position_only ? &leaf.xform : &xform;
        state.add(const_cast<_matrix*>(at), leaf.model);
    }
}

void u_object_effect_mleaf::force_transform(const _matrix& m, int mode)
{
    uobject_effect::force_transform(m, mode);
    for (const particle_info& leaf : leaves) {
        rparticles::effect* control = leaf.model ? leaf.model->p_control() : nullptr;
        // Local leaves are skipped because their drawing matrix already follows the object.
        if (control && !leaf.local)
            control->move(urender::to_43T(particles_placement(0, leaf.position_only, xform)), {0, 0, 0}, {1, 1, 1});
    }
}

float u_object_effect_mleaf::radius() const
{
    float r = uobject_effect::radius();
    for (const particle_info& leaf : leaves)
        if (leaf.model)
            r = std::fmax(r, leaf.model->bounding_sphere.r);
    return r;
}

bool u_object_effect_mleaf::spatial_bounding_box(_aabb3& box) const
{
    bool any = uobject_effect::spatial_bounding_box(box);
    for (const particle_info& leaf : leaves) {
        _aabb3 leaf_box;
        // Forced-box leaves count here and the others in spatial_aabb, so no leaf enters both
        // boxes.
        if (forced_box(leaf.model) && particles_aabb(leaf_box, leaf.model, leaf.local, leaf.position_only, xform))
            object_math::add_box(box, any, leaf_box);
    }
    return any;
}

bool u_object_effect_mleaf::spatial_aabb(_aabb3& box, _aabb3* own, int* has_own) const
{
    const bool any = uobject_effect::spatial_aabb(box, own, has_own);
    for (const particle_info& leaf : leaves) {
        _aabb3 leaf_box;
        if (!forced_box(leaf.model) && particles_aabb(leaf_box, leaf.model, leaf.local, leaf.position_only, xform))
            object_math::merge_box(box, leaf_box);
    }
    // Leaf boxes enlarge only the box; the result and the own box stay as the base class gave
    // them.
    return any;
}

u32 u_object_effect_mleaf::update_type() const
{
    // This is the same bit the base class sets for its own particles, so one live leaf is enough
    // to request that update.
    return uobject_effect::update_type() | (leaves.empty() ? 0u : 2u);
}
