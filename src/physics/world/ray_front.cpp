/*
 * Answers game rays by narrowing the work from a cached triangle to the level's form to the
 * objects found along the ray. The receivers turn each entity into its physics owner, apply the
 * filter, walk the attached children and ask the forms. ray_pick shortens a working copy of the
 * ray at each nearer hit, while ray_query uses the same receiver without shortening it. The
 * delegates hold addresses of callbacks and records on the stack, so they are valid only while the
 * call that made them runs.
 */
#include "physics/world/ray_front.h"

#include <cmath>

#include "core/math/ray_slab.h"
#include "physics/forms/cform.h"
#include "physics/world/physics_owner.h"
#include "physics/world/physics_world.h"
#include "spatial/spatial_db.h"
#include "uRender/front/world_queries.h"

namespace uspatial {

namespace {

_vec3<float> sub(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
_vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

icform* super_static()
{
    // Null means there is no static geometry to ask; callers then go on to the database.
    return g_physics_world ? g_physics_world->get_super_static() : nullptr;
}

bool kind_accepted(const icform& form, u32 options)
{
    return (form.kind == icform::kind_dynamic && (options & ray_defs::option_dynamic_forms)) ||
           (form.kind == icform::kind_static_mesh && (options & ray_defs::option_static_forms));
}

u32 database_mask(u32 options)
{
    // The two form options are taken out here because kind_accepted applies them to each form
    // later. Bit 0x80 is set whatever the caller passed.
    return (options & ~u32(0x80 | ray_defs::option_dynamic_forms | ray_defs::option_static_forms)) | 0x80;
}

uphysics::iphysics_owner* object_of(entity* e)
{
    // The bit is tested before the cast: only an entity without it is treated as a spatial_entity.
    if (e->type_flags.load(std::memory_order_relaxed) & 0x4)
        return nullptr;
    return uphysics::physics_owner_of(static_cast<spatial_entity*>(e)->counted_object());
}

bool child_qualifies(const uphysics::iphysics_owner* child)
{
    // A child that fails one of these conditions is left out with everything attached below it,
    // because the receivers descend only through children that qualify.
    return child && child->bone_attached() && child->owner_parent() &&
           (child->owner_query_flags() & query_flag::collideable) && child->physics_form();
}

// The ray as a half-line from its origin meets the child's box carried by
// its world matrix.
bool child_box_hit(const ray_defs& ray, const uphysics::iphysics_owner& child)
{
    const _matrix& m = child.owner_xform();
    const _aabb3& box = child.owner_bounding_box();
    const _vec3<float> size = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    _vec3<float> lo = {m.i.x * box.min.x + m.j.x * box.min.y + m.k.x * box.min.z + m.c.x,
                       m.i.y * box.min.x + m.j.y * box.min.y + m.k.y * box.min.z + m.c.y,
                       m.i.z * box.min.x + m.j.z * box.min.y + m.k.z * box.min.z + m.c.z};
    // Both corners start at the transformed min corner. Each box edge, turned into world space,
    // then moves hi where its component is positive and lo otherwise: an edge of length 2 along
    // world -y lowers lo.y by 2 and leaves hi.y alone. The result encloses the turned box, so it
    // can be hit where the turned box is not; the form gives the exact answer.
    _vec3<float> hi = lo;
    const _vector* rows[3] = {&m.i, &m.j, &m.k};
    const float edges[3] = {size.x, size.y, size.z};
    for (int e = 0; e < 3; ++e) {
        const float d[3] = {rows[e]->x * edges[e], rows[e]->y * edges[e], rows[e]->z * edges[e]};
        (d[0] > 0 ? hi.x : lo.x) += d[0];
        (d[1] > 0 ? hi.y : lo.y) += d[1];
        (d[2] > 0 ? hi.z : lo.z) += d[2];
    }
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z}, d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    float entry = 0, exit = 0;
    return ray_slab(o, d, l, h, entry, exit);
}

// Stores the hit's triangle when its form can give it back.
void store_triangle(ray_cache& cache, rq_result& hit)
{
    icform* form = hit.form.get();
    uphysics::triangle tri;
    // On failure the cache keeps its former triangle. The caller must have a cache: both users
    // check for null before a hit can get here.
    if (!hit.has_triangle || !form || !form->get_triangle(hit.element, hit.user, tri))
        return;
    for (int c = 0; c < 3; ++c)
        cache.corners[c] = {tri.corners[c].x, tri.corners[c].y, tri.corners[c].z, 0};
}

struct appender {
    void append(rq_result& hit) { store_triangle(*cache, hit); }
    ray_cache* cache;
};

// ray_test's receiver.
struct receiver1 {
    bool append(entity* e)
    {
        uphysics::iphysics_owner* object = object_of(e);
        return object && top(*object);
    }
    bool children(uphysics::iphysics_owner& object)
    {
        for (const gtl::weak_ptr<uobject>& ref : object.owner_children()) {
            uphysics::iphysics_owner* child = uphysics::physics_owner_of(ref);
            if (child_qualifies(child) && attached(*child))
                return true;
        }
        return false;
    }
    bool top(uphysics::iphysics_owner& object)
    {
        // Children are asked before the object's own filter, so a rejected object can still carry
        // a child that stops the ray.
        if (children(object))
            return true;
        return filter(*ray, &object) && ask(object);
    }
    bool attached(uphysics::iphysics_owner& child)
    {
        if (children(child))
            return true;
        // The box guards only this child's own form; whatever hangs on the child was asked above,
        // since it may reach outside the box.
        return child_box_hit(*ray, child) && filter(*ray, &child) && ask(child);
    }
    bool ask(uphysics::iphysics_owner& object)
    {
        icform* form = object.physics_form();
        if (!form || !kind_accepted(*form, ray->options))
            return false;
        const hit_receiver none;
        // Without option_static_forms the form gets an empty receiver, so a ray for dynamic forms
        // alone leaves the cache untouched.
        return form->_ray_query(*ray, (ray->options & ray_defs::option_static_forms) ? *update : none);
    }

    const ray_defs* ray;
    const ray_filter& filter;
    const hit_receiver* update;
};

// The pick record: keeps the nearest hit.
struct ray_pick_appender {
    void append(rq_result& hit)
    {
        // on_hit sees hits that are not the nearest too. It runs before the comparison, so a
        // distance it changes is the one compared.
        if (on_hit)
            on_hit(hit);
        if (hit.distance > result->distance)
            return;
        *result = hit;
        // The forms are asked with this same record, so those asked later get a shorter ray. Hits
        // at 30, 40 and 20 leave the range at 30, 30 and 20; on a tie the later hit wins.
        working->range = hit.distance;
        if (update)
            store_triangle(*update, hit);
    }

    hit_receiver on_hit;
    rq_result* result;
    ray_defs* working;
    ray_cache* cache;
    ray_cache* update = nullptr;
};

// ray_pick's and ray_query's receiver.
struct ray_pick_receiver {
    bool append(entity* e)
    {
        uphysics::iphysics_owner* object = object_of(e);
        return object && top(*object);
    }
    bool children(uphysics::iphysics_owner& object)
    {
        bool any = false;
        for (const gtl::weak_ptr<uobject>& ref : object.owner_children()) {
            uphysics::iphysics_owner* child = uphysics::physics_owner_of(ref);
            // There is no early return as in receiver1: a later child may be nearer.
            if (child_qualifies(child))
                any |= attached(*child);
        }
        return any;
    }
    bool top(uphysics::iphysics_owner& object)
    {
        // Rejecting an object here ends its whole branch, whereas receiver1 would still ask the
        // children.
        if (!filter(*working, &object))
            return false;
        const bool any = children(object);
        // ask stands first so that || cannot skip the object's own form when a child has already
        // answered.
        return ask(object) || any;
    }
    bool attached(uphysics::iphysics_owner& child)
    {
        if (!filter(*working, &child))
            return false;
        const bool any = children(child);
        return (child_box_hit(*working, child) && ask(child)) || any;
    }
    bool ask(uphysics::iphysics_owner& object)
    {
        icform* form = object.physics_form();
        if (!form || !kind_accepted(*form, working->options))
            return false;
        // This must be set before the query, because hits arrive during it. Without the static
        // option a hit still updates the result but not the cache.
        if (pick)
            pick->update = (working->options & ray_defs::option_static_forms) ? pick->cache : nullptr;
        form->_ray_query(*working, *on_hit);
        if (pick)
            working->range = pick->result->distance;
        // True means the form was asked, not that it was hit; hits show only through on_hit.
        return true;
    }

    const ray_filter& filter;
    ray_defs* working;
    ray_pick_appender* pick;
    const hit_receiver* on_hit;
};

ray_filter filter_skipping1(test_callback1& callback)
{
    // With nothing to skip, the filter rejects only null objects. Otherwise the delegate points at
    // the callback, which must outlive the query.
    if (!callback.skip)
        return ray_filter(&test_callback_t::empty);
    return fastdelegate::MakeDelegate<&test_callback1::call>(&callback);
}

ray_filter filter_skipping2(test_callback2& callback)
{
    if (!callback.skip)
        return ray_filter(&test_callback_t::empty);
    return fastdelegate::MakeDelegate<&test_callback2::call>(&callback);
}

} // namespace

bool test_callback1::call(const ray_defs&, uphysics::iphysics_owner* object)
{
    return object && object->owner_root() != skip;
}

bool test_callback2::call(const ray_defs&, uphysics::iphysics_owner* object)
{
    // If skip hangs on another object, its root is that object, so the direct comparison is what
    // rejects it. ray_pick_receiver then does not descend to its children.
    return object && object != skip && object->owner_root() != skip;
}

bool test_callback_t::empty(const ray_defs&, uphysics::iphysics_owner* object)
{
    return object != nullptr;
}

bool cached_triangle_hit(const ray_defs& ray, const ray_cache& cache, float& distance)
{
    const _vec3<float> a = xyz(cache.corners[0]);
    const _vec3<float> e1 = sub(xyz(cache.corners[1]), a), e2 = sub(xyz(cache.corners[2]), a);
    const _vec3<float> p = cross(ray.dir, e2);
    const float det = dot(e1, p);
    // This drops triangles seen from behind or edge-on, and a zeroed cache, whose det is 0. With
    // e1 = (1,0,0) and e2 = (0,1,0), a ray along -z gives det 1 and goes on, while one along +z
    // gives -1 and misses.
    if (det < 1.1920929e-7f)
        return false;
    const _vec3<float> s = sub(ray.origin, a);
    const float u = dot(s, p);
    // u and w are still scaled by det, so they are compared with det instead of 1 and the division
    // waits until the point is known to be inside.
    if (u < 0 || u > det)
        return false;
    const _vec3<float> q = cross(s, e1);
    const float w = dot(ray.dir, q);
    if (w < 0 || u + w > det)
        return false;
    const float t = dot(e2, q) / det;
    // The negated form also rejects a NaN distance. Both ends are exclusive.
    if (!(t > 0 && t < ray.range))
        return false;
    distance = t;
    return true;
}

bool ray_test(const ray_defs& ray, ray_cache* cache, const ray_filter& filter)
{
    float distance = 0;
    // A hit here answers at once; the filter is not consulted for the cached triangle.
    if (cache && cached_triangle_hit(ray, *cache, distance))
        return true;
    appender updater{cache};
    // Without a cache the receiver stays empty, so the updater's null pointer is never followed.
    const hit_receiver update = cache ? fastdelegate::MakeDelegate<&appender::append>(&updater) : hit_receiver();
    if (ray.options & ray_defs::option_static_forms)
        if (icform* level = super_static(); level && level->_ray_query(ray, update))
            return true;
    if (!g_spatial_space)
        return false;
    receiver1 receiver{&ray, filter, &update};
    return g_spatial_space->q_ray(fastdelegate::MakeDelegate<&receiver1::append>(&receiver), ray.query_flags,
                                  database_mask(ray.options), ray.origin, ray.dir, ray.range);
}

bool ray_test(const ray_defs& ray, ray_cache* cache, const gtl::weak_ptr<uobject>& skip)
{
    test_callback1 callback{uphysics::physics_owner_of(skip)};
    return ray_test(ray, cache, filter_skipping1(callback));
}

bool ray_pick(const ray_defs& ray, ray_cache* cache, rq_result& result, const ray_filter& filter,
              const hit_receiver& on_hit)
{
    // Hits shorten this copy; the caller's ray stays as it was.
    ray_defs working = ray;
    result.form = nullptr;
    result.distance = ray.range;
    result.element = rq_result::no_element;
    float distance = 0;
    if (cache && cached_triangle_hit(ray, *cache, distance)) {
        // The small margin keeps the cached triangle within reach when its form is asked again: a
        // hit at 10 gives a range of 10.01, so rounding does not lose it.
        working.range = distance * 1.001f;
        result.distance = working.range;
    }
    ray_pick_appender pick{on_hit, &result, &working, cache, cache};
    const hit_receiver to_pick = fastdelegate::MakeDelegate<&ray_pick_appender::append>(&pick);
    if (ray.options & ray_defs::option_static_forms)
        if (icform* level = super_static(); level && level->_ray_query(working, to_pick))
            working.range = result.distance;
    if (g_spatial_space) {
        ray_pick_receiver receiver{filter, &working, &pick, &to_pick};
        g_spatial_space->q_ray(fastdelegate::MakeDelegate<&ray_pick_receiver::append>(&receiver), 0,
                               database_mask(ray.options), working.origin, working.dir, working.range);
    }
    // The cached triangle alone does not count as a hit, since it only shortened the ray. element
    // changes only when a form reports a hit.
    return s32(result.element) >= 0;
}

bool ray_pick(const ray_defs& ray, ray_cache* cache, rq_result& result, const gtl::weak_ptr<uobject>& skip)
{
    test_callback2 callback{uphysics::physics_owner_of(skip)};
    return ray_pick(ray, cache, result, filter_skipping2(callback), hit_receiver());
}

void ray_query(const ray_defs& ray, const hit_receiver& on_hit, const ray_filter& filter)
{
    ray_defs working = ray;
    if (ray.options & ray_defs::option_static_forms)
        if (icform* level = super_static())
            level->_ray_query(working, on_hit);
    if (!g_spatial_space)
        return;
    // The null pick record keeps ask from shortening the ray, so a near hit does not hide farther
    // ones.
    ray_pick_receiver receiver{filter, &working, nullptr, &on_hit};
    g_spatial_space->q_ray(fastdelegate::MakeDelegate<&ray_pick_receiver::append>(&receiver), 0,
                           database_mask(ray.options), working.origin, working.dir, working.range);
}

void ray_query(const ray_defs& ray, const hit_receiver& on_hit, const gtl::weak_ptr<uobject>& skip)
{
    test_callback2 callback{uphysics::physics_owner_of(skip)};
    ray_query(ray, on_hit, filter_skipping2(callback));
}

namespace {

// The renderer's ray test (uRender/front/world_queries.h): a fresh cache
// each time, as the ambient occlusion's rays asked before.
bool ray_blocked(const _vec3<float>& origin, const _vec3<float>& direction, float range, u32 options,
                 u32 query_flags, const gtl::weak_ptr<uobject>& skip)
{
    ray_defs ray;
    ray.origin = origin;
    ray.dir = direction;
    ray.range = range;
    ray.options = options;
    ray.query_flags = query_flags;
    ray_cache cache;
    return ray_test(ray, &cache, skip);
}

} // namespace

} // namespace uspatial

// constinit has the pointer set before any dynamic initialisation runs, so no static constructor
// can find it null.
constinit const urender::ray_blocked_fn g_ray_blocked = &uspatial::ray_blocked;
