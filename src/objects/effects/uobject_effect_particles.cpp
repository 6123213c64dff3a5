// The effect object's own particle effect: the functions that drive a
// particle model, the effect's placement in its bounds and render items,
// and the script particle actions.

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/object_math.h"
#include "objects/base/object_scripts.h"
#include "objects/effects/uobject_effect.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/iaction_play_particles.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/igame.h"

namespace {

using object_math::axis_lengths;
using object_math::identity_matrix;

constexpr _vec3<float> no_velocity = {0, 0, 0};
constexpr _vec3<float> unit_scale = {1, 1, 1};

// Keeps only the translation: the axes become identity, so rotation and scale are both dropped.
_matrix position_of(const _matrix& m)
{
    return {identity_matrix.i, identity_matrix.j, identity_matrix.k, m.c};
}

// A local effect is placed at identity, which would lose the object's size, so the axis lengths
// travel separately: axes of length 2 give {2, 2, 2}. World placement uses unit scale, since M
// itself carries its axes and a position-only one discards them.
_vec3<float> placement_scale(int local, const _matrix& m)
{
    return local ? axis_lengths(m) : unit_scale;
}

// Null stands both for no model and for a model without an effect control, so callers need one
// test for the two cases.
rparticles::effect* control_of(const uobject_effect::model_ref& model)
{
    return model ? model->p_control() : nullptr;
}

} // namespace

// ---- particle models ----------------------------------------------------------

_matrix uobject_effect::particles_placement(int local, int position_only, const _matrix& M)
{
    // Local wins when both flags are set. position_only then has no part in this transform and
    // acts instead through particles_update and particles_aabb.
    if (local)
        return identity_matrix;
    return position_only ? position_of(M) : M;
}

void uobject_effect::particles_play(model_ref& model, const str_shared& name, const _vec3<float>& velocity, int local,
                                    int position_only, const _matrix& M)
{
    if (name.size() == 0)
        return;
    const matrix_43T placed = urender::to_43T(particles_placement(local, position_only, M));
    rparticles::effect* running = control_of(model);
    // An effect that is already stopping fails this test even under the same name, so playing it
    // again builds a new model. When the running one is kept, the caller's velocity is not used.
    if (running && running->playing() && !running->stopping() && model->name() == name) {
        running->move(placed, no_velocity, placement_scale(local, M));
        running->update(0);
        return;
    }
    model = g_render->model_create_particles(name);
    // play takes no scale. A local effect gets the object's axis lengths through move, in
    // particles_update or in the kept branch above.
    if (rparticles::effect* control = control_of(model))
        control->play(placed, velocity, local, 1);
}

bool uobject_effect::particles_stop(model_ref& model, int keep)
{
    if (!model)
        return false;
    if (rparticles::effect* control = control_of(model))
        control->stop(keep);
    // With keep set, the model stays held after the stop so that particles_update can go on
    // driving it; that function releases it once playing() turns false.
    if (!keep)
        model.reset();
    return keep != 0;
}

bool uobject_effect::particles_update(model_ref& model, _matrix& out, int local, int position_only, const _matrix& M,
                                      const _vector& velocity, int flag)
{
    if (!model)
        return false;
    // Scale and placement must be computed before out is written: update_xform passes the same
    // matrix as out and M, so the assignment below may overwrite M.
    const _vec3<float> scale = placement_scale(local, M);
    const matrix_43T placed = urender::to_43T(particles_placement(local, position_only, M));
    // The render item of a local effect is drawn with the object's transform, so the rotation has
    // to be taken out of that transform itself. For M turned 90 degrees at (5, 0, 0), out becomes
    // identity axes at (5, 0, 0).
    if (local && position_only)
        out = position_of(M);
    rparticles::effect* control = control_of(model);
    if (control) {
        control->move(placed, {velocity.x, velocity.y, velocity.z}, scale);
        control->update(flag);
    }
    // Tested after the update, so an effect that ends during this step is released in the same
    // call. A model without a control is released too.
    if (!control || !control->playing()) {
        model.reset();
        return false;
    }
    return true;
}

bool uobject_effect::particles_aabb(_aabb3& out, const model_ref& model, int local, int position_only, const _matrix& M)
{
    if (!model)
        return false;
    const _aabb3& b = model->bounding_box;
    // Orders the corners on each axis, since the stored ones may be swapped: min.x 3 and max.x -1
    // become -1 and 3.
    const _aabb3 box = {{std::fmin(b.min.x, b.max.x), std::fmin(b.min.y, b.max.y), std::fmin(b.min.z, b.max.z), 0},
                        {std::fmax(b.min.x, b.max.x), std::fmax(b.min.y, b.max.y), std::fmax(b.min.z, b.max.z), 0}};
    // A world effect was moved to its world placement, so its box needs no further transform.
    if (!local) {
        out = box;
        return true;
    }
    // The object's scale already reached the effect through move, so the box is carried by unit
    // axes. Using M itself would count it twice: at scale 2, an extent of 2 would become 4.
    const _matrix axes = position_only ? position_of(M) : object_math::unit_axes_of(M);
    out = object_math::carried_box(axes, box);
    return true;
}

void uobject_effect::particles_modifier_play(const model_ref& model, const str_shared& modifier,
                                             const gtl::weak_ptr<uobject>& object, const str_shared& name)
{
    // An empty modifier name yields a null control, which also skips the lookup below; an unknown
    // modifier then does nothing either.
    rparticles::effect* control = modifier.size() != 0 ? control_of(model) : nullptr;
    if (upapi::modif_def* definition = control ? g_particles->find_modif(modifier) : nullptr)
        control->append_modifier(definition, object, name, identity_matrix);
}

void uobject_effect::particles_modifier_stop(const model_ref& model, const str_shared& modifier,
                                             const gtl::weak_ptr<uobject>& object, int)
{
    rparticles::effect* control = modifier.size() != 0 ? control_of(model) : nullptr;
    // Removal goes by definition and object only. The name given when the modifier was appended
    // plays no part.
    if (upapi::modif_def* definition = control ? g_particles->find_modif(modifier) : nullptr)
        control->remove_modifier(definition, object);
}

bool uobject_effect::forced_box(const model_ref& model)
{
    const rparticles::effect* control = control_of(model);
    return control && control->forced_bb();
}

bool uobject_effect::particles_aabb(_aabb3& out) const
{
    return particles_aabb(out, particles_model, (object_flags & particles_local) != 0,
                          (object_flags & particles_position_only) != 0, xform);
}

// ---- the effect's own particles --------------------------------------------------

void uobject_effect::particle_placement(bool local, bool position_only)
{
    // Both bits are cleared first so that the previous play's placement cannot linger, for example
    // when a local effect is followed by a world one.
    object_flags &= ~(particles_local | particles_position_only);
    object_flags |= (local ? particles_local : 0) | (position_only ? particles_position_only : 0);
}

void uobject_effect::play_particles(const str_shared& effect, const _vec3<float>& velocity, int local,
                                    int position_only)
{
    // An empty name replays the stored one; a given name replaces it and is what later start-up
    // plays use.
    if (effect.size() != 0)
        particles = effect;
    // Later updates, bounds and render items read the placement from these flags, not from the
    // arguments, so they must agree with what particles_play is given. They change even if no
    // effect starts.
    particle_placement(local != 0, position_only != 0);
    particles_play(particles_model, particles, velocity, local, position_only, xform);
    if (!particles_model)
        return;
    object_flags |= object_flag::visible;
    // Only an object without a parent registers itself here.
    if (!parent.get())
        spatial_register();
    update_once();
}

void uobject_effect::play_startup_particles()
{
    // Passes the stored name and flags back in, so the placement bits come out unchanged.
    play_particles(particles, {0, 0, 0}, (object_flags & particles_local) != 0,
                   (object_flags & particles_position_only) != 0);
}

void uobject_effect::play_startup_particles_editor()
{
    // An attached object's transform is refreshed from its parent first, because play_particles
    // places the effect at xform immediately.
    if (alive_parent_attached())
        update_xform_att();
    play_startup_particles();
}

void uobject_effect::stop_particles(int keep)
{
    if (particles_model) {
        particles_stop(particles_model, keep);
        return;
    }
    // Without a model the start-up step may still be queued, and would start the particles after
    // this stop. The entry is identified by its function, so this must be the same effect_call
    // instance that was queued.
    remove_deferred(&uobject_effect::effect_call<&uobject_effect::play_startup_particles>);
}

// ---- script particle actions ---------------------------------------------------------
// Particle actions complete at once: their callbacks are not used.

void uobject_effect::vs_play_particles(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                                       const serializable_vs_callback&)
{
    if (!action)
        return;
    // An action that is not free drives the effect's own model, where an empty name means the
    // stored one. A free one goes to play_free_particles and has no such fallback, hence the name
    // check below.
    if (!action->free()) {
        play_particles(action->particles, lin_vel(), action->local(), action->position_only());
        return;
    }
    if (action->particles.size() == 0)
        return;
    static const matrix_43T no_offset = urender::to_43T(identity_matrix);
    // Without ex the attach point is empty and the offset is identity; the fourth argument tells
    // the callee which case it has.
    play_free_particles(action->particles, ex ? ex->attp : str_shared::empty, ex ? ex->offset : no_offset,
                        ex != nullptr, action->position_only());
}

void uobject_effect::vs_stop_particles(const vs::iaction_play_particles* action, const serializable_vs_callback&)
{
    if (action)
        stop_particles(action->keep());
}

void uobject_effect::vs_play_particles_ex(const vs::iaction_play_particles* action,
                                          const vs::iaction_play_particles_ex* ex,
                                          const serializable_vs_callback& callback)
{
    // Actions that are not free are ignored on this path. The forwarded call is virtual, so a
    // derived class's vs_play_particles is the one that runs.
    if (action && action->free())
        vs_play_particles(action, ex, callback);
}

void uobject_effect::vs_stop_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex*,
                                          const serializable_vs_callback& callback)
{
    if (action && action->free())
        vs_stop_particles(action, callback);
}

// Falls back to this effect when the action names no object or the named one is gone. Play and
// stop each resolve the target anew, and removal matches by object, so both must arrive at the
// same one.
gtl::weak_ptr<uobject> uobject_effect::modifier_target(const vs::iaction_play_particle_modifier& action)
{
    const gtl::weak_ptr<uobject> named = action.source_entity();
    return named.get() ? named : object_ref(this);
}

void uobject_effect::vs_play_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                               const serializable_vs_callback&)
{
    if (action)
        particles_modifier_play(particles_model, action->modifier, modifier_target(*action), action->name);
}

void uobject_effect::vs_stop_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                               const serializable_vs_callback&)
{
    if (action)
        particles_modifier_stop(particles_model, action->modifier, modifier_target(*action), 1);
}

void uobject_effect::vs_particles_color(const _vec4<float>& color)
{
    // Reaches only the model held now; the color is not stored here for one started later.
    if (rparticles::effect* control = control_of(particles_model))
        control->parent_color(color);
}

// ---- placement in the world ------------------------------------------------------------

bool uobject_effect::particles_attp_pos(const str_shared& point, matrix_43T& out) const
{
    const uskeleton::skeleton* control = skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    // A missing skeleton, model or bone data ends as no_bone, just like an unknown point, and out
    // is left untouched.
    const u16 id = bones ? bones->attp_id(point) : no_bone;
    if (id == no_bone)
        return false;
    // The attach point's transform is relative to the object; xform then takes it into the world.
    out = urender::to_43T(urender::mul(urender::from_43T(control->attp_transform(id, 0)), xform));
    return true;
}

float uobject_effect::radius() const
{
    const float own = uobject::radius();
    return particles_model ? std::fmax(own, particles_model->bounding_sphere.r) : own;
}

bool uobject_effect::spatial_bounding_box(_aabb3& box) const
{
    bool any = uobject::spatial_bounding_box(box);
    _aabb3 effect;
    // forced_box is false without a model, and the short circuit keeps an unfilled box from being
    // added.
    if (forced_box(particles_model) && particles_aabb(effect))
        object_math::add_box(box, any, effect);
    return any;
}

bool uobject_effect::spatial_aabb(_aabb3& box, _aabb3* own, int* has_own) const
{
    const bool any = uobject::spatial_aabb(box, own, has_own);
    _aabb3 effect;
    // The counterpart of spatial_bounding_box: forced boxes are added there and the others here,
    // so these two overrides never both add the same effect's box.
    if (forced_box(particles_model) || !particles_aabb(effect))
        return any;
    object_math::merge_box(box, effect);
    return true;
}

void uobject_effect::update_xform(u32 time, _matrix& out)
{
    uobject::update_xform(time, out);
    // Read once so that the particle update and the script cleanup below act on the same answer.
    const bool off_thread = sched_parallel_update.load(std::memory_order_relaxed);
    if (particles_model) {
        const _vec3<float> v = lin_vel();
        // out, just written by the base, serves as both the placement and the result, so the
        // particles follow this update's transform. The last argument is 1 only for an object
        // without a parent during a parallel update.
        particles_update(particles_model, out, (object_flags & particles_local) != 0,
                         (object_flags & particles_position_only) != 0, out, {v.x, v.y, v.z, 0},
                         off_thread && !parent.get() ? 1 : 0);
    }
    // Graphs may be destroyed only where they run: never on a worker.
    if (!off_thread)
        destroy_removed_vs();
}

void uobject_effect::update_renderable(uscheduler_spu::renderstate& state) const
{
    uobject::update_renderable(state);
    // World particles already have world coordinates, so they are drawn with identity; xform would
    // place them twice. The const_cast exposes the shared identity matrix, which must never be
    // written through this pointer.
    if (particles_model)
        state.add(const_cast<_matrix*>((object_flags & particles_local) ? &xform : &identity_matrix), particles_model);
}

void uobject_effect::force_transform(const _matrix& m, int mode)
{
    uobject::force_transform(m, mode);
    rparticles::effect* control = control_of(particles_model);
    // A local effect follows xform when drawn and needs no move. A world effect is moved here at
    // once, after the base call has set xform, with zero velocity so the jump does not count as
    // motion.
    if (control && !(object_flags & particles_local))
        control->move(urender::to_43T(particles_placement(0, (object_flags & particles_position_only) != 0, xform)),
                      no_velocity, unit_scale);
}
