/*
 * Asks the physics world what lies between two points: demo_first_met gives the owner of the form
 * a ray picks, and demo_way_clear tells whether five parallel rays all pass. Both take their ray
 * from ray_along and can leave one object out of the query.
 */
#include "demo/throwables/demo_clear_way.h"

#include <cmath>

#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_front.h"

namespace vfx {

namespace {

// The ray from `from` toward `to`, as long as the way; false for a way of
// no length.
bool ray_along(const _vec3<float>& from, const _vec3<float>& to, float past, uspatial::ray_defs& ray)
{
    const _vec3<float> d = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written this way round so that a NaN length is refused along with zero, before the division
    // below.
    if (!(length > 0))
        return false;
    ray.origin = from;
    ray.dir = {d.x / length, d.y / length, d.z / length};
    // A way of 4 with a past of 0.5 is probed to 4.5, beyond `to`.
    ray.range = length + past;
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    return true;
}

gtl::weak_ptr<uobject> skipped(const uobject* skip) { return gtl::weak_ptr<uobject>(const_cast<uobject*>(skip)); }

} // namespace

// Null does not prove the way free: it also stands for a way of no length and for a form without
// an owner.
uobject* demo_first_met(const _vec3<float>& from, const _vec3<float>& to, float past, const uobject* skip)
{
    uspatial::ray_defs ray;
    uspatial::rq_result met;
    if (!ray_along(from, to, past, ray) || !uspatial::ray_pick(ray, nullptr, met, skipped(skip)))
        return nullptr;
    const icform* form = met.form.get();
    return form ? form->owner.get() : nullptr;
}

bool demo_way_clear(const _vec3<float>& from, const _vec3<float>& to, float spread, const uobject* skip)
{
    uspatial::ray_defs ray;
    if (!ray_along(from, to, 0, ray))
        return true;
    // Across the way, level: the side; and up, square to both.
    const float flat = std::sqrt(ray.dir.x * ray.dir.x + ray.dir.z * ray.dir.z);
    // A vertical way has no level direction to turn from, so a fixed side replaces a division by
    // zero.
    const _vec3<float> side = flat > 0 ? _vec3<float>{-ray.dir.z / flat, 0, ray.dir.x / flat} : _vec3<float>{1, 0, 0};
    const _vec3<float> up = {side.z * ray.dir.y - side.y * ray.dir.z, side.x * ray.dir.z - side.z * ray.dir.x,
                             side.y * ray.dir.x - side.x * ray.dir.y};
    // The middle ray and one on each side of it along both axes. For a way along +z, side is (-1,
    // 0, 0) and up is (0, -1, 0); the signs do not matter because both are tried.
    const float shifts[5][2] = {{0, 0}, {spread, 0}, {-spread, 0}, {0, spread}, {0, -spread}};
    for (const auto& [across, above] : shifts) {
        const _vec3<float> shift = {side.x * across + up.x * above, side.y * across + up.y * above,
                                    side.z * across + up.z * above};
        uspatial::ray_defs line = ray;
        line.origin = {from.x + shift.x, from.y + shift.y, from.z + shift.z};
        // Only yes or no is needed, so any first hit will do.
        line.query_flags = uspatial::ray_defs::flag_first_hit;
        if (uspatial::ray_test(line, nullptr, skipped(skip)))
            return false;
    }
    return true;
}

} // namespace vfx
