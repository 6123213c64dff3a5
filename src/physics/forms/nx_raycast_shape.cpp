/*
 * Answers rays against a stored pose and geometry, and fills query results. A forward cast finds
 * the entry and a second cast from the ray's end finds the exit, so one ray can call the receiver
 * twice, entry first, with the same result object.
 */
#include "physics/forms/nx_raycast_shape.h"

#include <cmath>

#include "physics/forms/cform.h"
#include "physics/world/nx_desc.h"
#include "uRender/models/soft_model.h"

namespace {

constexpr float tiny = 1e-7f;

px::vec3 vec_of(const _vec3<float>& v)
{
    return {v.x, v.y, v.z};
}

// Writes only the hit's own fields; whatever else the caller put in `result` reaches the receiver
// unchanged.
void report(const px::ray_hit& hit, float distance, uspatial::rq_result& result, const rq_receiver& receiver)
{
    result.distance = distance < 0 ? 0 : distance;
    result.normal = {hit.normal.x, hit.normal.y, hit.normal.z};
    result.bary_u = hit.u;
    result.bary_v = hit.v;
    receiver(result);
}

// The exit: a cast back from the ray's end. Found only at least `tiny` from
// that end, so a ray ending inside the shape has none.
bool cast_back(const NX_RAYCAST_SHAPE& shape, const px::vec3& origin, const px::vec3& dir, float range, u16 flags,
               px::ray_hit& hit)
{
    // With a range of 10 and a shape spanning 4 to 7, this cast hits at 3, and the caller turns
    // that into 10 - 3 = 7 from the origin.
    return px::raycast(origin + dir * range, -dir, shape.geometry, shape.pose, range, flags, hit) &&
           hit.distance >= tiny;
}

} // namespace

bool raycast_shape(const NX_RAYCAST_SHAPE& shape, const uspatial::ray_defs& ray, uspatial::rq_result& result,
                   const rq_receiver& receiver)
{
    const px::vec3 origin = vec_of(ray.origin), dir = vec_of(ray.dir);
    const float range = ray.range;
    // The direction is tested by its squared length, so anything shorter than about 0.0003 counts
    // as zero.
    if (std::fabs(range) < tiny || px::dot(dir, dir) < tiny)
        return false;
    u16 flags = px::hit_flag::distance | px::hit_flag::normal;
    if (ray.query_flags & uspatial::ray_defs::flag_barycentric)
        flags |= px::hit_flag::uv;
    px::ray_hit hit;
    if (!px::raycast(origin, dir, shape.geometry, shape.pose, range, flags, hit))
        return false;
    const bool one_sided = ray.query_flags & uspatial::ray_defs::flag_one_sided;
    if (std::fabs(hit.distance) < tiny) {
        // Starting inside: only the exit counts.
        px::ray_hit exit;
        if (one_sided || !cast_back(shape, origin, dir, range, flags, exit))
            return false;
        if (receiver)
            report(exit, range - exit.distance, result, receiver);
        return true;
    }
    if (receiver)
        report(hit, hit.distance, result, receiver);
    const u32 entry_only = uspatial::ray_defs::flag_first_hit | uspatial::ray_defs::flag_entry_only;
    if ((ray.query_flags & entry_only) || one_sided)
        return true;
    px::ray_hit exit;
    // A missing exit does not change the answer, since the entry has already been found and
    // reported.
    if (cast_back(shape, origin, dir, range, flags, exit) && receiver)
        report(exit, range - exit.distance, result, receiver);
    return true;
}

NX_RAYCAST_SHAPE nx_raycast_copy(const px::shape& shape)
{
    // A snapshot: once the actor moves, rays keep meeting the old pose until a new copy is taken.
    return {nx_shape_gpose_unsafe(shape), shape.geometry()};
}

void setup_r(const vformat::v_soft_vertex& vertex, icform* form, float distance, u16 material,
             uspatial::rq_result& result, u16 index)
{
    result = {};
    result.form = form;
    result.distance = distance;
    result.element = index;
    // The factor is 1/2048, so a stored 1024 becomes 0.5.
    result.bary_u = float(vertex.u) * 0.00048828125f;
    result.bary_v = float(vertex.v) * 0.00048828125f;
    const px::vec3 n = px::normalized(vec_of(vertex.normal));
    result.normal = {n.x, n.y, n.z};
    result.material = material;
    result.user = nullptr;
}
