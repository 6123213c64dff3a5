/*
 * Turns each IK ground ray into a uspatial::ray_pick query, filtered by ray_pick_tester, and
 * translates the answer into the IK's own hit type. The probe keeps no state between casts; the
 * caller's cache carries the ray corners from one to the next. The IK reaches it through
 * uskeleton::g_ground_probe, which the install call sets or clears.
 */
#include "objects/base/ik_ground_probe.h"

#include <cstring>

#include "animation/ik/ik_world.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"

namespace {

// Static and dynamic forms; one-sided entries with their normals.
constexpr u32 ground_ray_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
constexpr u32 ground_ray_flags =
    uspatial::ray_defs::flag_one_sided | uspatial::ray_defs::flag_entry_only | uspatial::ray_defs::flag_normal;
static_assert(ground_ray_options == 0x60000 && ground_ray_flags == 0x15);

uskeleton::ground_hit::kind_t kind_of(const uspatial::rq_result& hit)
{
    const icform* form = hit.form.get();
    if (!form)
        return uskeleton::ground_hit::kind_other;
    if (form->kind == icform::kind_static_mesh)
        return uskeleton::ground_hit::kind_static_mesh;
    return form->kind == icform::kind_dynamic ? uskeleton::ground_hit::kind_dynamic : uskeleton::ground_hit::kind_other;
}

class ray_front_probe final : public uskeleton::iground_probe {
public:
    bool cast(const _vec3<float>& origin, const _vec3<float>& dir, float range, const uskeleton::iskeleton_owner* owner,
              uskeleton::ground_ray_cache& cache, uskeleton::ground_hit& hit) override
    {
        uspatial::ray_defs ray;
        ray.origin = origin;
        ray.dir = dir;
        ray.range = range;
        ray.options = ground_ray_options;
        ray.query_flags = ground_ray_flags;
        // The two cache types are separate, so the corners are copied in before the cast and back
        // after it, on a miss too; the assert stops the build if their sizes differ.
        uspatial::ray_cache kept;
        static_assert(sizeof kept.corners == sizeof cache.corners);
        std::memcpy(kept.corners, cache.corners, sizeof kept.corners);
        ray_pick_tester tester{owner};
        uspatial::rq_result result;
        const bool found =
            uspatial::ray_pick(ray, &kept, result, fastdelegate::MakeDelegate<&ray_pick_tester::call>(&tester), {});
        std::memcpy(cache.corners, kept.corners, sizeof kept.corners);
        if (!found)
            return false;
        // Written only on success: after a miss the caller's hit keeps its old contents.
        hit.distance = result.distance;
        hit.normal = result.normal;
        hit.kind = kind_of(result);
        return true;
    }
};

ray_front_probe s_probe;

} // namespace

bool ray_pick_tester::call(const uspatial::ray_defs&, uphysics::iphysics_owner* met)
{
    // The ray front meets world objects only.
    uobject* object = static_cast<uobject*>(met);
    if (!object || object == owner)
        return false;
    // The root decides, so an item attached to an NPC body is refused like the body itself; a null
    // root is refused too.
    uobject* top = object->root();
    return top && top != owner && !top->dcast_base_npc() && !top->dcast_waterzone();
}

void ik_ground_probe_install(bool installed)
{
    uskeleton::g_ground_probe = installed ? &s_probe : nullptr;
}
