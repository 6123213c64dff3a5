/*
 * Turns a sighting into a change of a visibility value and keeps those values per object and
 * channel. calc_visibility gets a range from the view angle and a rate from the distance on a log
 * scale, without shared state; the list methods apply such steps under their lock. The touched
 * flags require an order within a pass: begin_update, then nyv_update_value, then decay_untouched.
 */
#include "ai/memory/visibility.h"

#include <algorithm>
#include <cmath>

#include "objects/base/uobject.h"

namespace {

float length(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The view angle of a direction from its cosine (a polynomial fit of
// acos), as the range's blend between edge and centre uses it.
float angle_of(float c)
{
    // A cosine of 1 gives about -0.000005 rather than 0, which the caller's clamp absorbs.
    const float c2 = c * c;
    return 1.5707964f - c * (0.892399f + c2 * (1.693204f + c2 * (-3.853735f + c2 * 2.838933f)));
}

float visibility_range(const vision_parameters& p, const visibility_input& in, const _vec3<float>& d, float dist)
{
    const float edge = p.range * p.edge_range_factor;
    const float centre = std::max(p.range * p.centre_range_factor, 0.001f);
    // At zero distance there is no direction, and the cosine below would divide by 0.
    if (dist < 1e-7f)
        return edge;
    const float fl = length(in.owner_forward);
    const float c = fl > 0 ? (d.x * in.owner_forward.x + d.y * in.owner_forward.y + d.z * in.owner_forward.z) /
                                 (dist * fl)
                           : 1.0f;
    const float half = p.fov * 0.5f;
    // t runs from 0 on the axis to 1 at half the field of view. With the defaults, 30 degrees off
    // axis gives t = 0.5 and a range of 56 + 14 * 0.5 = 63.
    const float t = half > 0 ? std::clamp(angle_of(std::clamp(c, -1.0f, 1.0f)), 0.0f, half) / half : 0.0f;
    return edge + (centre - edge) * (1 - t);
}

} // namespace

float threat_level(const vision_parameters& p)
{
    return p.survival ? p.surv_lum_min_distance : p.lum_min_distance;
}

float light_alert_level(const vision_parameters& p)
{
    return p.survival ? p.surv_light_alert_threshold : p.light_alert_threshold;
}

float visible_level(const vision_parameters& p)
{
    return p.survival ? p.surv_vis_threshold : p.vis_threshold;
}

visibility_step calc_visibility(const vision_parameters& p, const visibility_input& in, u32 dt)
{
    // A quantum of 0 from damaged data counts as 1 ms.
    const float quantum = float(p.value_quantum ? p.value_quantum : 1);
    const float q = float(dt) / quantum;
    const _vec3<float> d = {in.point.x - in.owner_pos.x, in.point.y - in.owner_pos.y, in.point.z - in.owner_pos.z};
    const float dist = length(d);
    const float range = visibility_range(p, in, d, dist);
    const float used = dist < 1e-7f ? 0.001f : dist;
    const float lb = std::log(p.full_vis_distance), lr = std::log(range), ld = std::log(used);
    float rate = 0;
    // Within full_vis_distance the step is the whole visible level, not scaled by q, so one update
    // can reach it.
    if (ld <= lb + 0.001f) {
        rate = visible_level(p);
    } else if (ld < lr + 0.001f) {
        // k falls from 1 at full_vis_distance to 0 at the range. With the defaults, straight ahead
        // at about 8.37 m, k is 0.5; speed 0 and luminosity 1 then give 0.5 * 0.25 - 0.1 = 0.025
        // per quantum.
        const float k = (lr - ld) / std::max(lr - lb, 0.001f);
        const float dark = used < threat_level(p) ? 0.02f : 0.0f;
        const float light = std::max(in.luminosity - p.min_lum_threshold, dark);
        rate = std::max(k * (in.speed * p.velocity_fac + 1) * ((light + p.luminocity_factor) * p.luminocity_fac) -
                            p.min_threshold,
                        0.0f) *
               q;
    }
    visibility_step step;
    // The negated comparison also sends a NaN rate to the falling side.
    step.delta = (!in.in_view || used > range || !(rate >= 1e-7f)) ? -q * p.decrease_value : rate;
    // With the defaults the cap is 100 + 300 * 0.1 = 130, so a value at the cap needs 1.5 s unseen
    // to drop to the visible level.
    step.cap = std::max({threat_level(p), light_alert_level(p), visible_level(p)}) +
               (1500.0f / quantum) * p.decrease_value;
    return step;
}

// ---- not-yet-visible values ---------------------------------------------------------

memory_space::not_yet_visible_object* not_yet_visible_objects::nyv(const gtl::weak_ptr<uobject>& object, u8 channel,
                                                                   bool create)
{
    for (memory_space::not_yet_visible_object& r : records)
        if (r.alt == channel && r.object.get() && r.object == object)
            return &r;
    if (!create || !object.get())
        return nullptr;
    if (!grown(records.push_back({object, 0, 0, channel}), "not-yet-visible values"))
        return nullptr;
    return &records.back();
}

bool not_yet_visible_objects::nyv_value(const uobject* object, u8 channel, float& out)
{
    threading::scoped_lock hold(lock);
    for (const memory_space::not_yet_visible_object& r : records)
        if (r.alt == channel && object && r.object.get() == object) {
            out = r.value;
            return true;
        }
    return false;
}

void not_yet_visible_objects::apply(memory_space::not_yet_visible_object& r, float delta, float cap)
{
    r.value += delta;
    // A value that falls but stays at 0 or above, say 3 to 2, is touched too, so decay_untouched
    // does not lower it a second time in the pass.
    if (r.value < 0)
        r.value = 0;
    else
        r.touched = 1;
    r.value = std::clamp(r.value, 0.0f, cap);
}

float not_yet_visible_objects::nyv_update_value(const gtl::weak_ptr<uobject>& object, u8 channel, float delta,
                                                float cap)
{
    threading::scoped_lock hold(lock);
    memory_space::not_yet_visible_object* r = nyv(object, channel, delta > 0);
    if (!r)
        return 0;
    apply(*r, delta, cap);
    return r->value;
}

void not_yet_visible_objects::nyv_copy_to_alt(const gtl::weak_ptr<uobject>& object)
{
    threading::scoped_lock hold(lock);
    const memory_space::not_yet_visible_object* main = nyv(object, 0, false);
    // Taken out before the next call, whose append may move the records and leave `main` dangling.
    const float value = main ? main->value : 0.0f;
    if (memory_space::not_yet_visible_object* alt = nyv(object, 1, true)) {
        alt->value = value;
        alt->touched = 1;
    }
}

void not_yet_visible_objects::nyv_remove_value(const uobject* object, u8 channel)
{
    threading::scoped_lock hold(lock);
    for (u32 i = 0; i < records.size(); ++i)
        if (records[i].alt == channel && object && records[i].object.get() == object) {
            // One erase is enough: nyv appends after finding no match, so a live object has at
            // most one record per channel.
            records.erase(i);
            return;
        }
}

void not_yet_visible_objects::begin_update()
{
    threading::scoped_lock hold(lock);
    for (u32 i = 0; i < records.size();) {
        if (!records[i].object.get()) {
            records.erase(i);
            // The index stays, as the next record has moved into this place.
            continue;
        }
        records[i].touched = 0;
        ++i;
    }
}

void not_yet_visible_objects::decay_untouched(float delta, float cap)
{
    threading::scoped_lock hold(lock);
    // Relies on begin_update having cleared the flags; a flag left from an earlier pass would keep
    // its record from falling.
    for (memory_space::not_yet_visible_object& r : records)
        if (!r.touched)
            apply(r, delta, cap);
}
