// Sweeps: the first contact of a convex geometry moved along a line,
// found by Bullet's GJK convex cast (closest points, advanced by the
// closing speed until within a millimetre), against one convex geometry or
// a list of triangles; and the mesh reads that feed triangle sweeps.

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>
#include <new>

#include "physics/px/px_local.h"

namespace px {
namespace {

// Contacts are found within this distance (Bullet's cast stops that
// close).
constexpr float contact_tolerance = 1e-3f;

// A convex Bullet shape of a geometry: spheres, boxes, capsules and
// triangles live in the holder itself, so that a sweep allocates nothing;
// convex meshes get their scaled hull on the heap.
class convex_of {
public:
    explicit convex_of(const geometry_holder& g)
    {
        switch (g.type()) {
        case geometry_type::sphere:
            m_shape = new (m_bytes) btSphereShape(g.sphere().radius);
            break;
        case geometry_type::box: {
            auto* box = new (m_bytes) btBoxShape(to_bt(g.box().half_extents));
            box->setMargin(0);
            m_shape = box;
            break;
        }
        case geometry_type::capsule:
            m_shape = new (m_bytes) btCapsuleShapeX(g.capsule().radius, 2 * g.capsule().half_height);
            break;
        case geometry_type::convex_mesh:
            m_heap = make_bt_shape(g);
            m_shape = static_cast<btConvexShape*>(m_heap);
            break;
        default:
            break;
        }
    }
    explicit convex_of(const triangle& t)
    {
        auto* shape = new (m_bytes) btTriangleShape(to_bt(t.v[0]), to_bt(t.v[1]), to_bt(t.v[2]));
        shape->setMargin(0);
        m_shape = shape;
    }
    ~convex_of()
    {
        if (m_heap)
            delete m_heap;
        else if (m_shape)
            m_shape->~btConvexShape();
    }
    convex_of(const convex_of&) = delete;
    convex_of& operator=(const convex_of&) = delete;

    const btConvexShape* get() const { return m_shape; }

private:
    static constexpr size_t room = std::max({sizeof(btSphereShape), sizeof(btBoxShape), sizeof(btCapsuleShapeX),
                                             sizeof(btTriangleShape)});
    alignas(16) unsigned char m_bytes[room];
    btConvexShape* m_shape = nullptr;
    btCollisionShape* m_heap = nullptr;
};

// The motion of one sweep: where it starts, its direction and length.
struct motion {
    btTransform from;
    vec3 direction;
    float distance;
};

bool cast(const btConvexShape& moving, const motion& m, const btConvexShape& other, const btTransform& other_pose,
          sweep_hit& hit)
{
    btVoronoiSimplexSolver simplex;
    btGjkConvexCast caster(&moving, &other, &simplex);
    btTransform to = m.from;
    to.setOrigin(m.from.getOrigin() + to_bt(m.direction * m.distance));
    btConvexCast::CastResult result;
    result.m_fraction = 1;
    if (!caster.calcTimeOfImpact(m.from, to, other_pose, other_pose, result) || result.m_fraction > 1)
        return false;
    hit.distance = std::fmax(0.0f, result.m_fraction) * m.distance;
    hit.position = from_bt(result.m_hitPoint);
    hit.normal = normalized(from_bt(result.m_normal));
    // The contact normal faces the moving geometry, against the motion.
    if (dot(hit.normal, m.direction) > 0)
        hit.normal = -hit.normal;
    return true;
}

// The box that the moving shape sweeps.
bounds3 swept_box(const btConvexShape& moving, const motion& m)
{
    btVector3 lo, hi;
    moving.getAabb(m.from, lo, hi);
    bounds3 box;
    box.include(from_bt(lo)), box.include(from_bt(hi));
    const vec3 step = m.direction * m.distance;
    box.include(from_bt(lo) + step), box.include(from_bt(hi) + step);
    return box;
}

// Grown by the tolerance, as the boxes of convex geometry.
bounds3 triangle_box(const triangle& t)
{
    bounds3 box;
    box.include(t.v[0]), box.include(t.v[1]), box.include(t.v[2]);
    box.min -= vec3{contact_tolerance, contact_tolerance, contact_tolerance};
    box.max += vec3{contact_tolerance, contact_tolerance, contact_tolerance};
    return box;
}

} // namespace

bool sweep(const geometry_holder& moving, const transform& pose, const vec3& direction, float distance,
           const geometry_holder& other, const transform& other_pose, sweep_hit& hit)
{
    convex_of a(moving), b(other);
    if (!a.get() || !b.get() || !(distance > 0))
        return false;
    const motion m{to_bt(pose), direction, distance};
    const btTransform at = to_bt(other_pose);
    // Boxes first: most geometry near a sweep lies off its path. Grown by
    // the tolerance, so that they keep every contact the sweep would find.
    btVector3 lo, hi;
    b.get()->getAabb(at, lo, hi);
    bounds3 other_box;
    const vec3 grow{contact_tolerance, contact_tolerance, contact_tolerance};
    other_box.include(from_bt(lo) - grow), other_box.include(from_bt(hi) + grow);
    if (!swept_box(*a.get(), m).overlaps(other_box))
        return false;
    return cast(*a.get(), m, *b.get(), at, hit);
}

bool sweep(const geometry_holder& moving, const transform& pose, const vec3& direction, float distance,
           const triangle* triangles, u32 count, u32 hint, sweep_hit& hit)
{
    convex_of a(moving);
    if (!a.get() || !(distance > 0) || count == 0)
        return false;
    motion m{to_bt(pose), direction, distance};
    bounds3 reach = swept_box(*a.get(), m);
    const btTransform identity = btTransform::getIdentity();
    bool found = false;
    float best_facing = 0;
    auto try_one = [&](u32 index) {
        const triangle& t = triangles[index];
        if (!reach.overlaps(triangle_box(t)))
            return;
        convex_of b(t);
        sweep_hit h;
        if (!cast(*a.get(), m, *b.get(), identity, h))
            return;
        // Where triangles that share an edge are met within the sweep's
        // tolerance (a tread and its riser), the one that faces the motion
        // most squarely wins: a tread going down, a riser going across.
        const float facing = std::fabs(dot(direction, normalized(cross(t.v[1] - t.v[0], t.v[2] - t.v[0]))));
        if (found && h.distance > hit.distance - contact_tolerance && facing <= best_facing)
            return;
        h.face_index = index;
        hit = h, found = true, best_facing = facing;
        // Later triangles need only be swept a little past this hit.
        m.distance = std::min(m.distance, h.distance + contact_tolerance);
        reach = swept_box(*a.get(), m);
    };
    if (hint < count)
        try_one(hint);
    for (u32 i = 0; i < count && m.distance > 0; ++i)
        if (i != hint)
            try_one(i);
    return found;
}

// ---- mesh reads ----

namespace {

class box_triangles final : public btTriangleCallback {
public:
    box_triangles(const triangle_mesh_geometry& mesh, const transform& pose, const bounds3& box,
                  triangle_receiver& receiver)
        : m_mesh(mesh), m_pose(pose), m_box(box), m_receiver(receiver)
    {
    }
    void processTriangle(btVector3* corners, int, int index) override
    {
        triangle t;
        for (u32 i = 0; i < 3; ++i)
            t.v[i] = m_pose.apply(scale_point(m_mesh.scale, from_bt(corners[i])));
        if (m_box.overlaps(triangle_box(t)))
            m_receiver.on_triangle(u32(index));
    }

private:
    const triangle_mesh_geometry& m_mesh;
    const transform& m_pose;
    const bounds3& m_box;
    triangle_receiver& m_receiver;
};

} // namespace

void mesh_overlap_box(const triangle_mesh_geometry& mesh, const transform& pose, const bounds3& box,
                      triangle_receiver& receiver)
{
    if (!mesh.mesh || box.empty())
        return;
    // The world box in the mesh's unscaled frame, by its corners.
    bounds3 local;
    for (u32 corner = 0; corner < 8; ++corner) {
        vec3 c{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
               corner & 4 ? box.max.z : box.min.z};
        local.include(unscale_point(mesh.scale, pose.apply_inv(c)));
    }
    box_triangles visit(mesh, pose, box, receiver);
    mesh_access::bvh(*mesh.mesh)->processAllTriangles(&visit, to_bt(local.min), to_bt(local.max));
}

triangle mesh_triangle(const triangle_mesh_geometry& mesh, const transform& pose, u32 index)
{
    const u32* corners = mesh.mesh->indices() + 3 * index;
    triangle t;
    for (u32 i = 0; i < 3; ++i)
        t.v[i] = pose.apply(scale_point(mesh.scale, mesh.mesh->vertices()[corners[i]]));
    return t;
}

// A hull keeps its corners and face planes; a face is the corners on its
// plane, ordered by angle about their middle.
u32 convex_triangles(const convex_mesh_geometry& convex, const transform& pose, triangle* out, u32 capacity)
{
    if (!convex.mesh)
        return 0;
    u32 plane_count = 0;
    const float* planes = mesh_access::planes(*convex.mesh, plane_count);
    const vec3* corners = convex.mesh->vertices();
    const u32 corner_count = convex.mesh->vertex_count();
    u32 written = 0;
    u32 face[64];
    float angle[64];
    for (u32 p = 0; p < plane_count; ++p) {
        const vec3 n{planes[4 * p], planes[4 * p + 1], planes[4 * p + 2]};
        const float d = planes[4 * p + 3];
        u32 on = 0;
        vec3 middle;
        for (u32 i = 0; i < corner_count && on < 64; ++i)
            if (std::fabs(dot(n, corners[i]) + d) <= 1e-4f * (1 + length(corners[i])))
                face[on++] = i, middle += corners[i];
        if (on < 3)
            continue;
        middle = middle * (1.0f / float(on));
        const vec3 u = normalized(corners[face[0]] - middle), v = cross(n, u);
        for (u32 i = 0; i < on; ++i)
            angle[i] = std::atan2(dot(corners[face[i]] - middle, v), dot(corners[face[i]] - middle, u));
        for (u32 i = 1; i < on; ++i)
            for (u32 j = i; j > 0 && angle[j] < angle[j - 1]; --j)
                std::swap(angle[j], angle[j - 1]), std::swap(face[j], face[j - 1]);
        for (u32 i = 1; i + 1 < on; ++i, ++written) {
            if (!out || written >= capacity)
                continue;
            const u32 fan[3] = {face[0], face[i], face[i + 1]};
            for (u32 k = 0; k < 3; ++k)
                out[written].v[k] = pose.apply(scale_point(convex.scale, corners[fan[k]]));
        }
    }
    return out ? std::min(written, capacity) : written;
}

} // namespace px
