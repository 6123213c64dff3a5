// Geometry: Bullet shapes of geometries, world boxes, and the stateless ray
// and overlap tests.
//
// Rays against spheres, boxes, capsules, planes and convex meshes are solved
// in closed form in the shape's frame; rays against triangle meshes walk the
// mesh's Bullet tree. Overlaps go through Bullet's narrow phase.

#include <algorithm>
#include <cmath>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "physics/px/px_local.h"

namespace px {
namespace {

constexpr float big = 1e30f;

btConvexHullShape* scaled_hull(const convex_mesh& mesh, const mesh_scale& scale)
{
    auto* hull = new btConvexHullShape;
    for (u32 i = 0; i < mesh.vertex_count(); ++i)
        hull->addPoint(to_bt(scale_point(scale, mesh.vertices()[i])), false);
    hull->recalcLocalAabb();
    hull->setMargin(0);
    return hull;
}

// The mesh's points with the scale applied along its turned axes, which
// Bullet's scaled mesh shape (scale along the mesh's own axes) cannot say.
// A base of turned_scale_mesh, so that they exist before its tree is built.
struct turned_points {
    turned_points(const triangle_mesh& mesh, const mesh_scale& scale)
        : points(mesh.vertex_count()),
          arrays(int(mesh.triangle_count()), reinterpret_cast<int*>(const_cast<u32*>(mesh.indices())),
                 3 * sizeof(u32), int(mesh.vertex_count()), scaled(mesh, scale, points), sizeof(vec3))
    {
    }
    static btScalar* scaled(const triangle_mesh& mesh, const mesh_scale& scale, std::vector<vec3>& out)
    {
        for (u32 i = 0; i < mesh.vertex_count(); ++i)
            out[i] = scale_point(scale, mesh.vertices()[i]);
        return out.empty() ? nullptr : &out[0].x;
    }
    std::vector<vec3> points;
    btTriangleIndexVertexArray arrays;
};

// A triangle mesh whose scale runs along turned axes: its own scaled points
// (the mesh's indices, which outlive every shape of the mesh) and a tree
// over them.
class turned_scale_mesh final : private turned_points, public btBvhTriangleMeshShape {
public:
    turned_scale_mesh(const triangle_mesh& mesh, const mesh_scale& scale)
        : turned_points(mesh, scale), btBvhTriangleMeshShape(&arrays, true)
    {
    }
};

bool turned(const mesh_scale& scale)
{
    const bool uniform = scale.scale.x == scale.scale.y && scale.scale.y == scale.scale.z;
    return !uniform && !(scale.rotation == quat{});
}

} // namespace

btCollisionShape* make_bt_shape(const geometry_holder& geometry)
{
    switch (geometry.type()) {
    case geometry_type::sphere:
        return new btSphereShape(geometry.sphere().radius);
    case geometry_type::box:
        return new btBoxShape(to_bt(geometry.box().half_extents));
    case geometry_type::capsule: {
        capsule_geometry c = geometry.capsule();
        return new btCapsuleShapeX(c.radius, 2 * c.half_height);
    }
    case geometry_type::plane:
        return new btStaticPlaneShape(btVector3(1, 0, 0), 0);
    case geometry_type::convex_mesh: {
        convex_mesh_geometry c = geometry.convex();
        return c.mesh ? scaled_hull(*c.mesh, c.scale) : nullptr;
    }
    case geometry_type::triangle_mesh: {
        triangle_mesh_geometry t = geometry.triangle_mesh();
        if (!t.mesh)
            return nullptr;
        if (turned(t.scale))
            return new turned_scale_mesh(*t.mesh, t.scale);
        return new btScaledBvhTriangleMeshShape(mesh_access::bvh(*t.mesh), to_bt(t.scale.scale));
    }
    case geometry_type::invalid:
        break;
    }
    return nullptr;
}

// ---- world boxes ----

namespace {

bounds3 box_bounds(const transform& pose, const vec3& center, const vec3& half)
{
    vec3 c = pose.apply(center);
    vec3 ax = rotate(pose.q, {1, 0, 0}), ay = rotate(pose.q, {0, 1, 0}), az = rotate(pose.q, {0, 0, 1});
    vec3 e{std::fabs(ax.x) * half.x + std::fabs(ay.x) * half.y + std::fabs(az.x) * half.z,
           std::fabs(ax.y) * half.x + std::fabs(ay.y) * half.y + std::fabs(az.y) * half.z,
           std::fabs(ax.z) * half.x + std::fabs(ay.z) * half.y + std::fabs(az.z) * half.z};
    bounds3 b;
    b.min = c - e, b.max = c + e;
    return b;
}

bounds3 points_bounds(const vec3* points, u32 count, const mesh_scale& scale, const transform& pose)
{
    bounds3 b;
    for (u32 i = 0; i < count; ++i)
        b.include(pose.apply(scale_point(scale, points[i])));
    return b;
}

} // namespace

bounds3 geometry_world_bounds(const geometry_holder& geometry, const transform& pose, float inflation)
{
    bounds3 b;
    switch (geometry.type()) {
    case geometry_type::sphere: {
        float r = geometry.sphere().radius;
        b.min = pose.p - vec3{r, r, r}, b.max = pose.p + vec3{r, r, r};
        break;
    }
    case geometry_type::box:
        b = box_bounds(pose, {}, geometry.box().half_extents);
        break;
    case geometry_type::capsule: {
        capsule_geometry c = geometry.capsule();
        vec3 axis = rotate(pose.q, {c.half_height, 0, 0});
        vec3 e{std::fabs(axis.x) + c.radius, std::fabs(axis.y) + c.radius, std::fabs(axis.z) + c.radius};
        b.min = pose.p - e, b.max = pose.p + e;
        break;
    }
    case geometry_type::plane:
        b.min = {-big, -big, -big}, b.max = {big, big, big};
        return b;
    case geometry_type::convex_mesh: {
        convex_mesh_geometry c = geometry.convex();
        if (c.mesh)
            b = points_bounds(c.mesh->vertices(), c.mesh->vertex_count(), c.scale, pose);
        break;
    }
    case geometry_type::triangle_mesh: {
        triangle_mesh_geometry t = geometry.triangle_mesh();
        if (!t.mesh)
            break;
        bounds3 local = t.mesh->local_bounds();
        vec3 corners[8];
        for (u32 i = 0; i < 8; ++i)
            corners[i] = {i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                          i & 4 ? local.max.z : local.min.z};
        b = points_bounds(corners, 8, t.scale, pose);
        break;
    }
    case geometry_type::invalid:
        return b;
    }
    b.inflate(inflation);
    return b;
}

bounds3 geometry_local_bounds(const geometry_holder& geometry, float inflation)
{
    if (geometry.type() != geometry_type::box)
        return geometry_world_bounds(geometry, transform{}, inflation);
    // box_bounds at the identity: its centre is +0 and each extent its
    // half size plus two zero terms.
    const vec3 half = geometry.box().half_extents;
    bounds3 b;
    b.min = vec3{} - half, b.max = vec3{} + half;
    b.inflate(inflation);
    return b;
}

namespace {

// Four floats, one per corner of a face: one SSE register, each lane's
// arithmetic done as the scalar code would do it.
typedef float face_lanes __attribute__((vector_size(16)));

// rotate(q, v) + p on four points, term by term in its order: t = cross(u,
// v) * 2, then v + t * w + cross(u, t), then + p.
void face_corners_at(const transform& pose, face_lanes x, face_lanes y, face_lanes z, vec3* out)
{
    const quat& q = pose.q;
    const face_lanes tx = (q.y * z - q.z * y) * 2.0f;
    const face_lanes ty = (q.z * x - q.x * z) * 2.0f;
    const face_lanes tz = (q.x * y - q.y * x) * 2.0f;
    const face_lanes rx = x + tx * q.w + (q.y * tz - q.z * ty) + pose.p.x;
    const face_lanes ry = y + ty * q.w + (q.z * tx - q.x * tz) + pose.p.y;
    const face_lanes rz = z + tz * q.w + (q.x * ty - q.y * tx) + pose.p.z;
    for (u32 c = 0; c < 4; ++c)
        out[c] = {rx[c], ry[c], rz[c]};
}

} // namespace

void box_corners_at(const transform& pose, const bounds3& box, vec3 out[8])
{
    const vec3 &lo = box.min, &hi = box.max;
    const face_lanes x{lo.x, lo.x, hi.x, hi.x};
    const face_lanes z{lo.z, hi.z, hi.z, lo.z};
    face_corners_at(pose, x, face_lanes{lo.y, lo.y, lo.y, lo.y}, z, out);
    face_corners_at(pose, x, face_lanes{hi.y, hi.y, hi.y, hi.y}, z, out + 4);
}

// ---- rays ----

namespace {

// A ray in a shape's frame: origin, direction (not always unit) and range
// in units of that direction.
struct local_ray {
    vec3 o, d;
    float max_t;
};

// A hit in the shape's frame: parameter and normal.
struct local_hit {
    float t;
    vec3 n;
};

// The hit of a ray clipped to [t_in, t_out] by a solid's faces: none when
// the solid lies behind or beyond the ray, distance 0 from inside.
bool clipped_hit(const local_ray& r, float t_in, float t_out, const vec3& normal, local_hit& hit)
{
    if (t_out < 0 || t_in > r.max_t)
        return false;
    hit = t_in <= 0 ? local_hit{0, -normalized(r.d)} : local_hit{t_in, normal};
    return true;
}

bool ray_sphere(const local_ray& r, const vec3& center, float radius, local_hit& hit)
{
    vec3 m = r.o - center;
    float c = dot(m, m) - radius * radius;
    if (c <= 0) {
        hit = {0, -r.d};
        return true;
    }
    float a = dot(r.d, r.d), b = dot(m, r.d);
    float disc = b * b - a * c;
    if (b > 0 || disc < 0)
        return false;
    float t = (-b - std::sqrt(disc)) / a;
    if (t > r.max_t)
        return false;
    hit = {t, normalized(m + r.d * t)};
    return true;
}

bool ray_box(const local_ray& r, const vec3& half, local_hit& hit)
{
    float t_in = -big, t_out = big;
    u32 axis = 0;
    float sign = 0;
    for (u32 i = 0; i < 3; ++i) {
        float o = r.o[i], d = r.d[i], h = half[i];
        if (std::fabs(d) < 1e-12f) {
            if (o < -h || o > h)
                return false;
            continue;
        }
        float t0 = (-h - o) / d, t1 = (h - o) / d;
        float s = -1;
        if (t0 > t1)
            std::swap(t0, t1), s = 1;
        if (t0 > t_in)
            t_in = t0, axis = i, sign = s;
        t_out = std::min(t_out, t1);
        if (t_in > t_out)
            return false;
    }
    vec3 n;
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    return clipped_hit(r, t_in, t_out, n, hit);
}

bool ray_capsule(const local_ray& r, const capsule_geometry& c, local_hit& hit)
{
    // Inside: the origin lies within the radius of the segment.
    float cx = std::clamp(r.o.x, -c.half_height, c.half_height);
    vec3 rel = r.o - vec3{cx, 0, 0};
    if (dot(rel, rel) <= c.radius * c.radius) {
        hit = {0, -normalized(r.d)};
        return true;
    }
    bool found = false;
    local_hit best{r.max_t, {}};
    // The side: the infinite cylinder about x, clipped to the segment.
    float a = r.d.y * r.d.y + r.d.z * r.d.z;
    if (a > 1e-12f) {
        float b = r.o.y * r.d.y + r.o.z * r.d.z;
        float cc = r.o.y * r.o.y + r.o.z * r.o.z - c.radius * c.radius;
        float disc = b * b - a * cc;
        if (disc >= 0) {
            float t = (-b - std::sqrt(disc)) / a;
            float x = r.o.x + r.d.x * t;
            if (t >= 0 && t <= best.t && std::fabs(x) <= c.half_height) {
                vec3 p = r.o + r.d * t;
                best = {t, normalized(vec3{0, p.y, p.z})}, found = true;
            }
        }
    }
    for (float end : {-c.half_height, c.half_height}) {
        local_hit cap;
        local_ray capped{r.o, r.d, best.t};
        if (ray_sphere(capped, {end, 0, 0}, c.radius, cap) && cap.t <= best.t)
            best = cap, found = true;
    }
    if (found)
        hit = best;
    return found;
}

bool ray_plane(const local_ray& r, local_hit& hit)
{
    if (r.o.x <= 0) {
        hit = {0, {1, 0, 0}};
        return true;
    }
    if (r.d.x >= 0)
        return false;
    float t = -r.o.x / r.d.x;
    if (t > r.max_t)
        return false;
    hit = {t, {1, 0, 0}};
    return true;
}

bool ray_convex(const local_ray& r, const convex_mesh_geometry& g, local_hit& hit)
{
    local_ray m{unscale_point(g.scale, r.o), unscale_point(g.scale, r.d), r.max_t};
    u32 count = 0;
    const float* planes = mesh_access::planes(*g.mesh, count);
    float t_in = -big, t_out = big;
    vec3 n_in;
    for (u32 i = 0; i < count; ++i) {
        const float* p = planes + 4 * i;
        vec3 n{p[0], p[1], p[2]};
        float dist = dot(n, m.o) + p[3], denom = dot(n, m.d);
        if (std::fabs(denom) < 1e-12f) {
            if (dist > 0)
                return false;
            continue;
        }
        float t = -dist / denom;
        if (denom < 0) {
            if (t > t_in)
                t_in = t, n_in = n;
        } else {
            t_out = std::min(t_out, t);
        }
        if (t_in > t_out)
            return false;
    }
    // The normal of a scaled plane: the inverse scale applied to it.
    return clipped_hit(r, t_in, t_out, normalized(unscale_point(g.scale, n_in)), hit);
}

// The nearest triangle along the ray, reported by the mesh's Bullet tree.
class nearest_triangle : public btTriangleRaycastCallback {
public:
    using btTriangleRaycastCallback::btTriangleRaycastCallback;

    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangle) override
    {
        best_normal = normal, best_triangle = triangle;
        return fraction;
    }

    btVector3 best_normal;
    int best_triangle = -1;
};

bool ray_mesh(const local_ray& r, const triangle_mesh_geometry& g, bool one_sided, local_hit& hit, float& u,
              float& v, u32& face)
{
    local_ray m{unscale_point(g.scale, r.o), unscale_point(g.scale, r.d), r.max_t};
    btVector3 from = to_bt(m.o), to = to_bt(m.o + m.d * m.max_t);
    nearest_triangle found(from, to, one_sided ? unsigned(btTriangleRaycastCallback::kF_FilterBackfaces) : 0u);
    mesh_access::bvh(*g.mesh)->performRaycast(&found, from, to);
    if (found.best_triangle < 0)
        return false;
    face = u32(found.best_triangle);
    const u32* idx = g.mesh->indices() + 3 * face;
    const vec3* vs = g.mesh->vertices();
    vec3 e1 = vs[idx[1]] - vs[idx[0]], e2 = vs[idx[2]] - vs[idx[0]];
    vec3 p = cross(m.d, e2);
    float det = dot(e1, p);
    vec3 t = m.o - vs[idx[0]];
    u = det != 0 ? dot(t, p) / det : 0;
    v = det != 0 ? dot(cross(t, e1), m.d) / det : 0;
    float param = found.m_hitFraction * m.max_t;
    vec3 n = normalized(unscale_point(g.scale, cross(e1, e2)));
    if (dot(n, r.d) > 0)
        n = -n;
    hit = {param, n};
    return true;
}

} // namespace

bool raycast(const vec3& origin, const vec3& direction, const geometry_holder& geometry, const transform& pose,
             float max_distance, u16 flags, ray_hit& hit)
{
    local_ray r{pose.apply_inv(origin), rotate_inv(pose.q, direction), max_distance};
    local_hit h{};
    float u = 0, v = 0;
    u32 face = 0xFFFFFFFF;
    bool found = false;
    switch (geometry.type()) {
    case geometry_type::sphere:
        found = ray_sphere(r, {}, geometry.sphere().radius, h);
        break;
    case geometry_type::box:
        found = ray_box(r, geometry.box().half_extents, h);
        break;
    case geometry_type::capsule:
        found = ray_capsule(r, geometry.capsule(), h);
        break;
    case geometry_type::plane:
        found = ray_plane(r, h);
        break;
    case geometry_type::convex_mesh:
        found = geometry.convex().mesh && ray_convex(r, geometry.convex(), h);
        break;
    case geometry_type::triangle_mesh:
        found = geometry.triangle_mesh().mesh && ray_mesh(r, geometry.triangle_mesh(), flags & hit_flag::mesh_one_sided, h, u, v, face);
        break;
    case geometry_type::invalid:
        break;
    }
    if (!found)
        return false;
    hit.distance = h.t;
    hit.position = origin + direction * h.t;
    hit.normal = rotate(pose.q, h.n);
    hit.u = u, hit.v = v;
    hit.face_index = face;
    return true;
}

// ---- overlaps ----

namespace {

// Bullet's narrow phase for single pairs. Its dispatcher keeps pools, so
// callers take turns; one test holds one pair at a time.
struct overlap_tester {
    btDefaultCollisionConfiguration configuration{pooled_construction(4)};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::mutex lock;
};

overlap_tester& tester()
{
    static overlap_tester instance;
    return instance;
}

struct touch_found : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (point.getDistance() <= 0)
            touching = true;
        return 0;
    }
    bool touching = false;
};

} // namespace

bool overlap_bt(btCollisionShape& a, const transform& pose_a, btCollisionShape& b, const transform& pose_b)
{
    btCollisionObject first, second;
    first.setCollisionShape(&a);
    first.setWorldTransform(to_bt(pose_a));
    second.setCollisionShape(&b);
    second.setWorldTransform(to_bt(pose_b));
    touch_found result;
    overlap_tester& t = tester();
    std::lock_guard<std::mutex> hold(t.lock);
    t.world.contactPairTest(&first, &second, result);
    return result.touching;
}

bool overlap(const geometry_holder& a, const transform& pose_a, const geometry_holder& b, const transform& pose_b)
{
    if (primitive_pair(a.type(), b.type()))
        return overlap_primitives(a, to_bt(pose_a), b, to_bt(pose_b));
    std::unique_ptr<btCollisionShape> sa(make_bt_shape(a)), sb(make_bt_shape(b));
    return sa && sb && overlap_bt(*sa, pose_a, *sb, pose_b);
}

} // namespace px
