/*
 * Keeps timed models in m_live and redraws them from m_back. The three forms of add_cheat_render
 * end in the one that takes a finished transform and an absolute expiry; it tests the view, then
 * finds or creates the entry under m_lock. render() swaps the lists, draws from m_back without the
 * lock and sends each drawn entry through that same form, so an overlay survives from frame to
 * frame only by being added again. An expiry of 0 marks an entry as ended.
 */
#include "game/level/level_overlays.h"

#include <cmath>
#include <utility>

#include "core/math/object_math.h"
#include "objects/base/uobject.h"
#include "objects/scheduler/entity_scheduler.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using cheat_render = level_overlays::cheat_render;
using object_math::axis_lengths;
using object_math::carried_box;
using object_math::scaled;

bool in_view(const matrix_43T& transform, const urender::model* model)
{
    const _matrix world = urender::from_43T(transform);
    const _aabb3 local = model ? model->bounding_box : _aabb3{};
    const frustum& view = engine.frame_view().view;
    // One bit for each plane of the frustum: 6 planes give 63.
    u32 mask = (1u << view.count) - 1;
    return view.test_overlap_aabb(carried_box(world, local), mask) != overlap_outside;
}

float axis_length(const _vec3<float>& scale, u32 axis)
{
    return axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z;
}

// Each axis of the transform rescaled to a + (1 - t)(b - a), unless the
// axes have reached b already. A zero axis keeps no direction to scale.
void rescale_axes(cheat_render& entry, float t)
{
    _matrix world = urender::from_43T(entry.transform);
    const _vec3<float> lengths = axis_lengths(world);
    if (std::fabs(lengths.x - entry.b.x) <= 1e-5f && std::fabs(lengths.y - entry.b.y) <= 1e-5f &&
        std::fabs(lengths.z - entry.b.z) <= 1e-5f)
        return;
    _vector* rows[3] = {&world.i, &world.j, &world.k};
    for (u32 axis = 0; axis < 3; ++axis) {
        const float now = axis_length(lengths, axis);
        if (now <= 0)
            continue;
        const float a = axis_length(entry.a, axis), b = axis_length(entry.b, axis);
        // t = 1 gives a and t = 0 gives b: with a = 1, b = 3 and t = 0.25 the wanted length is
        // 2.5. Dividing by the present length makes the result absolute; an axis already 2 long is
        // scaled by 1.25, so repeated calls on a carried transform do not compound.
        const float wanted = a + (1 - t) * (b - a);
        *rows[axis] = scaled(*rows[axis], wanted / now);
    }
    entry.transform = urender::to_43T(world);
}

// t: 1 when the overlay was just set, falling to 0 at its end.
void apply_fade(cheat_render& entry, u32 now)
{
    float t = 0;
    // The test expiry > now keeps the unsigned subtraction from wrapping, and the clamp covers an
    // expiry further away than the duration. With a duration of 400 and 100 ms left, t is 0.25 and
    // the fade value 16383.
    if (entry.duration != 0 && entry.expiry > now)
        t = std::fmin(float(entry.expiry - now) / float(entry.duration), 1.0f);
    rescale_axes(entry, t);
    entry.fade.value[0] = entry.fade.value[1] = u16(t * 65535.0f);
    entry.fade.enabled = true;
}

} // namespace

void igame_level::on_render_forward(gather_context& context)
{
    overlays->render(context);
}

void level_overlays::add_cheat_render(const object_ref& object, const model_ptr& model, const _vector& position,
                                      const _matrix& orientation, float radius, u32 duration, u32 key, bool fade)
{
    // Start and end scale are equal, so a fade changes only the fade value and not the size. A
    // radius of 5 gives (1, 1, 5): it stretches the k axis alone.
    const _vec3<float> scale = {1, 1, radius};
    add_cheat_render(object, model, position, orientation, scale, scale, duration, key, fade);
}

void level_overlays::add_cheat_render(const object_ref& object, const model_ptr& model, const _vector& position,
                                      const _matrix& orientation, const _vec3<float>& a, const _vec3<float>& b,
                                      u32 duration, u32 key, bool fade)
{
    _matrix world = orientation;
    world.i = scaled(orientation.i, a.x);
    world.j = scaled(orientation.j, a.y);
    world.k = scaled(orientation.k, a.z);
    world.c = {position.x, position.y, position.z, 1};
    add_cheat_render(object, model, urender::to_43T(world), a, b, engine.timing().engine_time() + duration,
                     duration, key, fade);
}

void level_overlays::add_cheat_render(const object_ref& object, const model_ptr& model, const matrix_43T& transform,
                                      const _vec3<float>& a, const _vec3<float>& b, u32 expiry, u32 duration,
                                      u32 key, bool fade)
{
    if (!object.get())
        return;
    // Tested before the lock is taken, which keeps the frustum test out of the spin lock's hold
    // time.
    const bool visible = in_view(transform, model.get());
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    cheat_render* entry = find_live(object, model, key);
    if (!visible) {
        if (entry)
            entry->expiry = 0;
        return;
    }
    // An equal or earlier expiry changes nothing, not even the transform: an entry ending at 5000
    // ignores an add ending at 4900. This also keeps an overlay carried over by render() from
    // overwriting one that a job has refreshed meanwhile. An entry ended with 0 is still found
    // here and comes back to life with the new expiry.
    if (entry && entry->expiry >= expiry)
        return;
    if (!entry) {
        entry = m_live.emplace_back();
        if (!grown(entry != nullptr, "level overlays"))
            return;
        entry->object = object;
        entry->model = model;
        entry->key = key;
    }
    entry->expiry = expiry;
    entry->duration = duration;
    entry->transform = transform;
    entry->a = a;
    entry->b = b;
    // Comes last, since apply_fade reads the expiry, duration, scales and transform set just
    // above.
    if (fade)
        apply_fade(*entry, engine.timing().engine_time());
}

void level_overlays::remove_cheat_render(const object_ref& object, u32 key)
{
    const uobject* owner = object.get();
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (cheat_render& entry : m_live)
        if (entry.key == key && entry.object.get() == owner) {
            // The entry is not erased here; render() skips it because 0 is never later than the
            // engine time.
            entry.expiry = 0;
            return;
        }
}

void level_overlays::render(gather_context& context)
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        if (m_live.empty())
            return;
        std::swap(m_live, m_back);
        // Room for half as many again, so that carrying the overlays over and the adds of other
        // threads seldom grow the list under the lock: 20 entries reserve 30.
        m_live.clear();
        (void)m_live.reserve(m_back.size() + m_back.size() / 2);
    }
    const u32 now = engine.timing().engine_time();
    for (const cheat_render& entry : m_back) {
        uobject* object = entry.object.get();
        // Expired, removed or out of view since the last draw: dropped.
        if (!object || entry.expiry <= now)
            continue;
        g_entity_scheduler.add_visible(object_ref(object->root()));
        g_render->add_model(context, entry.transform, entry.model, true, false, entry.fade);
        // The expiry and duration go back unchanged, so being redrawn does not lengthen the
        // overlay's life and its fade keeps falling. The call takes m_lock itself, which is why
        // the lock is not held in this loop, and its arguments refer to m_back, which the add does
        // not touch.
        add_cheat_render(entry.object, entry.model, entry.transform, entry.a, entry.b, entry.expiry, entry.duration,
                         entry.key, entry.fade.enabled);
    }
    // Drops the object and model references now and leaves an empty list for the next swap.
    m_back.clear();
}

bool level_overlays::find(const object_ref& object, const model_ptr& model, u32 key, cheat_render& out)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    const cheat_render* entry = find_live(object, model, key);
    if (entry)
        out = *entry;
    return entry != nullptr;
}

// Entries already ended or expired still count until the next render().
u32 level_overlays::live_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_live.size();
}

// The pointer is good only while the caller holds m_lock and adds nothing to m_live, since growth
// may move the entries.
level_overlays::cheat_render* level_overlays::find_live(const object_ref& object, const model_ptr& model, u32 key)
{
    const uobject* owner = object.get();
    for (cheat_render& entry : m_live)
        if (entry.key == key && entry.model == model && entry.object.get() == owner)
            return &entry;
    return nullptr;
}
