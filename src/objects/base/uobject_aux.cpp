// Animation of the render aux values: scripts start blends and curves
// (vs_aux_value, under the object's owner lock); the renderer advances
// them each time it commits the object (aux_calculate, the aux provider).
// Both sides take the object's aux lock, so the renderer never returns the
// record while a script writes it; unloading and destruction return it and
// clear the provider, which would otherwise call into a dead object.

#include "core/math/coloranim.h"
#include "core/memory/segregated_storage.h"
#include "objects/base/aux_data.h"
#include "objects/base/uobject.h"
#include "objects/vs/iaction_set_aux_value.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The pool is built on first use, so no static of another source can reach it before it exists. It
// has a spin lock of its own because records of different objects are created and returned under
// different aux locks.
segregated_storage<aux_data, 256, threading::spin_lock>& aux_pool()
{
    static segregated_storage<aux_data, 256, threading::spin_lock> pool;
    return pool;
}

// Gives the blend's progress from 0 to 1. The difference is taken as signed, so a clock slightly
// before the start counts as 0 and not as a huge number: start 1000, end 1500 gives 0.5 at 1250
// and 0 at 990. An empty span counts as finished, which also avoids a division by zero.
float clamped_fraction(u32 now, const aux_data::channel& c)
{
    if (c.end == c.start)
        return 1.0f;
    const float f = float(s32(now - c.start)) / float(c.end - c.start);
    return f < 0 ? 0.0f : f > 1 ? 1.0f : f;
}

float curve_value(const coloranim& curve, float time, u32 component)
{
    const _vec4<float> v =
        coloranim_calculate(time, curve.length, curve.keys.begin(), curve.keys.end(), curve.smooth_type);
    return component == 0 ? v.x : component == 1 ? v.y : v.z;
}

// Returns a reference so that callers can write one channel in place; any index above 1 means z.
float& component(_vec3<float>& v, u32 i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

} // namespace

// The record is back in the pool after this call, so the caller must drop its pointer, as both
// callers here do with aux.
void aux_data::destroy_me()
{
    aux_pool().destroy(this);
}

aux_data* aux_data::create()
{
    return aux_pool().create();
}

void uobject::aux_data_clear()
{
    threading::scoped_lock<threading::spin_lock> hold(aux_lock);
    if (aux)
        aux->destroy_me();
    aux = nullptr;
    on_aux_values = aux_provider();
}

void uobject::vs_aux_value(const vs::iaction_set_aux_value* action, const serializable_vs_callback& callback)
{
    if (!action)
        return;
    u32 immediate = 0;
    {
        threading::scoped_lock<threading::spin_lock> hold(aux_lock);
        immediate = start_aux_channels(*action, callback);
    }
    // Called outside the lock: a script may set the values again at once.
    for (; immediate > 0; --immediate)
        callback();
}

// The caller must hold the aux lock. Returns how many channels were set at once, which is how
// often the caller runs the callback: blend times of 0, 0 and 500 give 2 and leave one timer. If
// no record can be made, nothing changes and 0 is returned.
u32 uobject::start_aux_channels(const vs::iaction_set_aux_value& action, const serializable_vs_callback& callback)
{
    if (!aux && !(aux = aux_data::create()))
        return 0;
    u32 immediate = 0;
    const u32 now = engine.timing().engine_time();
    timer_queue& timers = engine.timing().queue();
    _vec3<float> values = aux_decode(render_word1);
    for (u32 i = 0; i < 3; ++i) {
        if (!action.enabled[i])
            continue;
        aux_data::channel& c = aux->channels[i];
        // The timer of the run being replaced goes first, or its script would be told of an end
        // that no longer comes.
        if (!c.callback.empty())
            timers.remove(c.callback);
        if (action.curve) {
            // Progress on the old run picks the point on the new curve, so this must come before
            // start and end are overwritten. 250 of 500 elapsed on a curve of length 101 gives
            // time 50.
            if (c.active && c.end != c.start)
                component(values, i) = curve_value(
                    *action.curve, float(now - c.start) * float(action.curve->length - 1) / float(c.end - c.start), i);
            c.start = now;
            c.end = now + action.curve->length;
            c.curve = action.curve;
            c.looped = action.looped ? 1 : 0;
            c.callback = callback;
            // A looped curve has no end, so its callback is not queued.
            if (!callback.empty() && !action.looped)
                timers.add(callback, c.end);
            c.active = 1;
        } else if (action.blend_times[i] == 0) {
            c.active = 0;
            component(values, i) = action.values[i];
            if (!callback.empty())
                ++immediate;
            // Skips the binding of the provider below: a value set at once needs no work at
            // commit.
            continue;
        } else {
            // The value reached so far becomes the starting point of the new blend, so that the
            // object does not jump back.
            if (c.active && !c.curve) {
                const float f = clamped_fraction(now, c);
                component(values, i) = f * c.target + (1 - f) * component(values, i);
            }
            c.target = action.values[i];
            c.start = now;
            c.end = now + action.blend_times[i];
            c.curve = nullptr;
            c.callback = callback;
            if (!callback.empty())
                timers.add(callback, c.end);
            c.active = 1;
        }
        on_aux_values = fastdelegate::MakeDelegate<&uobject::aux_calculate>(this);
    }
    render_word1 = aux_encode(values, render_word1);
    return immediate;
}

void uobject::aux_calculate(_vec3<float>& out)
{
    threading::scoped_lock<threading::spin_lock> hold(aux_lock);
    // The output is filled before any early return, so the renderer gets the stored values even
    // without a record.
    out = aux_decode(render_word1);
    if (!aux)
        return;
    const u32 now = engine.timing().engine_time();
    bool changed = false;
    for (u32 i = 0; i < 3; ++i) {
        aux_data::channel& c = aux->channels[i];
        if (!c.active)
            continue;
        if (!c.curve) {
            if (s32(now - c.end) < 0) {
                // A running blend does not raise changed: the mix starts from the value in the
                // word, and storing the result would shift the start of the next mix. With 0.2
                // stored, target 1.0 and fraction 0.5 the output is 0.6.
                const float f = clamped_fraction(now, c);
                component(out, i) = f * c.target + (1 - f) * component(out, i);
            } else {
                c.active = 0;
                component(out, i) = c.target;
                changed = true;
            }
        } else if (!c.looped && s32(now - c.end) > 0) {
            // The last curve value stays in force, because each curve pass below stores its result
            // in the word.
            c.active = 0;
        } else {
            const u32 span = c.end - c.start;
            const float time = span ? float(now - c.start) * float(span - 1) / float(span) : 0.0f;
            component(out, i) = curve_value(*c.curve, time, i);
            changed = true;
        }
    }
    if (changed)
        render_word1 = aux_encode(out, render_word1);
    // With no channel left running the record goes back to the pool; the next start makes a new
    // one and binds the provider again.
    if (!aux->any_active()) {
        aux->destroy_me();
        aux = nullptr;
        on_aux_values = aux_provider();
    }
}
