// The particle object: one effect carried through the world until its life
// time runs out or the effect stops.

#include "objects/effects/uobject_particles.h"

#include <cfloat>
#include <cstdint>

#include "core/archive/serializable_callback.h"
#include "core/math/object_math.h"
#include "objects/base/attachment.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "particles/particle_effect.h"
#include "physics/forms/cform.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/server.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using update_lock = gtl::intrusive_base::owner_lock;

const bool s_particles_registered = serializable_calltarget_registry_instance().append(
    "uobject_particles:on_life_time", &uobject_particles::life_time_call, serializable_callback::kind_object);

rparticles::effect* running_effect(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->p_control() : nullptr;
}

_vec4<float> unpacked_color(u32 argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float(argb >> 24) / 255.0f};
}

} // namespace

uobject_particles::uobject_particles()
{
    (void)s_particles_registered;
    params = nullptr;
    cform.reset();
    bounding_box = {{FLT_MAX, FLT_MAX, FLT_MAX, 0}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0}};
    scale = {1, 1, 1};
    object_flags &= ~object_flag::visible;
    collidable(false);
}

iconstructable* uobject_particles::_construct()
{
    uobject::on_load_dynamic();
    sched_parallel_update.store(true, std::memory_order_relaxed);
    render_word0 |= dao_current_bits | dao_target_bits;
    render_word0 &= ~((u64(1) << 24) | (u64(1) << 25));
    render_word0 |= u64(1) << 26;
    type_flags.fetch_or(query_flag::no_shadow, std::memory_order_relaxed);
    return uobject::_construct();
}

serializable_callback uobject_particles::life_time_callback()
{
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &life_time_call);
}

void uobject_particles::life_time_call(void* target)
{
    if (uobject_particles* object = static_cast<uobject*>(target)->dcast_uobject_particles())
        object->on_life_time();
}

// ---- the effect ---------------------------------------------------------------

bool uobject_particles::play_particles(const matrix_43T& where, const _vec3<float>& velocity,
                                       const str_shared& effect, bool, u32 max_life, u32 color)
{
    const gtl::intrusive_ptr<urender::model> made = g_render->model_create_particles(effect);
    if (!made)
        return false;
    if (rparticles::effect* control = running_effect(made))
        control->play(where, velocity, 0, 1);
    const update_lock hold(*this);
    name(effect);
    play_particles(where, made, max_life, color);
    return true;
}

// The object is in the scheduler from its construction: its update may run
// on another worker right now, so the effect is tinted while it is still
// the caller's alone, and the object takes it and its place under the
// update lock.
void uobject_particles::play_particles(const matrix_43T& where, const gtl::intrusive_ptr<urender::model>& effect,
                                       u32 max_life, u32 color)
{
    if (rparticles::effect* control = running_effect(effect))
        control->parent_color(unpacked_color(color));
    const update_lock hold(*this);
    model = effect;
    xform = urender::from_43T(where);
    saved_time = engine.timing().engine_time();
    // The effect's own time limit is not put on the clock: the effect stops
    // by its ticks, and the object ends after it (update_state).
    set_life_time(max_life > u32(INT32_MAX) ? -1 : s32(max_life));
    // The render state takes the effect at the next commit, as every
    // object's does: the renderer may be gathering the states right now.
    spatial_move();
    object_flags |= object_flag::visible;
}

void uobject_particles::stop_particles(int keep)
{
    if (rparticles::effect* control = running_effect(model))
        control->stop(keep);
}

// ---- life time ---------------------------------------------------------------------

void uobject_particles::set_life_time(s32 ms)
{
    const update_lock hold(*this);
    if (life_time.load(std::memory_order_relaxed) == ms)
        return;
    life_time.store(ms, std::memory_order_relaxed);
    on_life_time_changed();
}

void uobject_particles::on_life_time_changed()
{
    engine.timing().queue().remove(life_time_callback());
    const s32 life = life_time.load(std::memory_order_relaxed);
    if (life < 1) {
        expiry.store(no_expiry, std::memory_order_relaxed);
        return;
    }
    const s32 due = s32(engine.timing().engine_time() + u32(life));
    expiry.store(due, std::memory_order_relaxed);
    engine.timing().queue().add(life_time_callback(), u32(due));
}

// The registry's destruction takes locks of its own: it runs after the
// update lock is let go.
void uobject_particles::on_life_time()
{
    {
        const update_lock hold(*this);
        if (expiry.exchange(no_expiry, std::memory_order_relaxed) == no_expiry)
            return;
    }
    const object_ref self(this);
    if (parent.get())
        detach_destroy(self);
    else if (g_entities)
        g_entities->e_destroy(self, 0);
}

void uobject_particles::unload_dynamic()
{
    uobject::unload_dynamic();
    const update_lock hold(*this);
    engine.timing().queue().remove(life_time_callback());
    expiry.store(no_expiry, std::memory_order_relaxed);
}

// ---- updates -----------------------------------------------------------------------

_vector uobject_particles::center() const
{
    return xform.c;
}

bool uobject_particles::spatial_bounding_box(_aabb3& box) const
{
    if (!model)
        return false;
    // An effect's box changes while the object is placed: read it under the
    // model's bounds lock.
    urender::model_base* base = model->dcast_model_base();
    box = base ? base->read_bounds().box : model->bounding_box;
    return true;
}

u32 uobject_particles::update_type() const
{
    return uobject::update_type() | (model ? 2u : 0u);
}

void uobject_particles::update_state(u32 time)
{
    if (rparticles::effect* control = running_effect(model)) {
        if (stop_request.exchange(false, std::memory_order_relaxed))
            control->stop(1);
        control->move(urender::to_43T(xform), {0, 0, 0}, object_math::axis_lengths(xform));
        control->update(parent.get() ? 0 : 1);
        if (!control->playing()) {
            model.reset();
            set_life_time(after_effect_ms);
        }
    }
    uobject::update_state(time);
    update_bounding_box();
}

bool uobject_particles::update_renderable_rs(uscheduler_spu::rcommit_list& list, int i, int j,
                                             const object_ref& parent_ref, bool draw_self, bool) const
{
    if (!model)
        return false;
    // One entry for the effect, placed by the effect itself: a later effect
    // takes the place of the earlier one instead of piling up past the
    // state's three slots.
    const int index = new_renderstate(list, i, j, parent_ref, draw_self);
    if (index >= 0)
        list[index].add(const_cast<_matrix*>(&object_math::identity_matrix), model);
    return true;
}
