#pragma once
// Inside the physics layer only: the Bullet side of its objects. No file
// outside src/physics/px/ includes this header (or Bullet).

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/memory/u_memory.h"
#include "physics/px/px.h"
#include "physics/px/px_particles.h"

namespace px {

inline btVector3 to_bt(const vec3& v) { return {v.x, v.y, v.z}; }
inline vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(const quat& q) { return {q.x, q.y, q.z, q.w}; }
inline quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform to_bt(const transform& t) { return btTransform(to_bt(t.q), to_bt(t.p)); }
inline transform from_bt(const btTransform& t) { return {from_bt(t.getRotation()), from_bt(t.getOrigin())}; }

// The mesh scale as a matrix applied to mesh points: R S R^-1.
// Bullet makes its pools of contact manifolds and pair algorithms whole at
// once and threads a free list through every element, so all their pages
// are resident: 4096 of each by default, some 4.4 MB a configuration. Past
// its pool Bullet allocates each one on its own: the capacity stays, only
// the share made in advance shrinks to `pairs`.
inline btDefaultCollisionConstructionInfo pooled_construction(int pairs)
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = pairs;
    info.m_defaultMaxCollisionAlgorithmPoolSize = pairs;
    return info;
}

inline vec3 scale_point(const mesh_scale& s, const vec3& v)
{
    return rotate(s.rotation, mul(s.scale, rotate_inv(s.rotation, v)));
}

// Always inlined: the ray tests of meshes call it for every ray, and the
// layer's unity batch reaches GCC's limit of the unit's growth by inlining,
// past which whether it is inlined would depend on the rest of the batch.
[[gnu::always_inline]] inline vec3 unscale_point(const mesh_scale& s, const vec3& v)
{
    vec3 inv{1 / s.scale.x, 1 / s.scale.y, 1 / s.scale.z};
    return rotate(s.rotation, mul(inv, rotate_inv(s.rotation, v)));
}

// Private access between the layer's own files.
struct shape_access {
    static btCollisionShape* bt(const shape& s) { return s.m_bt_shape; }
    // The geometry in place, for the queries' tests of every shape they
    // meet (shape::geometry copies it).
    static const geometry_holder& geometry(const shape& s) { return s.m_geometry; }
    static shape* of(const btCollisionShape* bt_shape)
    {
        return bt_shape ? static_cast<shape*>(bt_shape->getUserPointer()) : nullptr;
    }
};

struct actor_access {
    static btRigidBody* body(const rigid_actor& a) { return static_cast<btRigidBody*>(a.m_object); }
    static btCompoundShape* compound(const rigid_actor& a) { return a.m_compound; }
    // The actor's list of shapes (null while it has none), for prefetches.
    static shape* const* shape_list(const rigid_actor& a) { return a.m_shapes; }
    static rigid_actor* of(const btCollisionObject* object)
    {
        return object ? static_cast<rigid_actor*>(object->getUserPointer()) : nullptr;
    }
    static transform cmass(const rigid_actor& a)
    {
        const rigid_dynamic* d = a.is_rigid_dynamic();
        return d ? d->m_cmass : transform{};
    }
    // Whether cmass(a) is the identity, read in place.
    static bool cmass_is_identity(const rigid_actor& a)
    {
        const rigid_dynamic* d = a.is_rigid_dynamic();
        return !d || identity_pose(d->m_cmass);
    }
    static void set_scene(rigid_actor& a, scene* s) { a.m_scene = s; }
    static u32& scene_index(rigid_actor& a) { return a.m_scene_index; }
    static u32 id(const rigid_actor& a) { return a.m_id; }
    static transform& reported_pose(rigid_actor& a) { return a.m_reported_pose; }
    static bool& was_sleeping(rigid_actor& a) { return a.m_was_sleeping; }
    static joint* joints(const rigid_actor& a) { return a.m_joints; }
    static void keep_step_velocity(rigid_dynamic& d, const vec3& linear, const vec3& angular)
    {
        d.m_step_linear = linear;
        d.m_step_angular = angular;
    }
    static vec3& held_force(rigid_dynamic& d) { return d.m_held_force; }
    static vec3& held_torque(rigid_dynamic& d) { return d.m_held_torque; }
    static bool take_target(rigid_dynamic& d, transform& out)
    {
        if (!d.m_has_target)
            return false;
        out = d.m_target;
        d.m_has_target = false;
        return true;
    }
};

struct mesh_access {
    static btConvexHullShape* hull(const convex_mesh& m) { return m.m_hull; }
    static const float* planes(const convex_mesh& m, u32& count)
    {
        count = m.m_plane_count;
        return m.m_planes;
    }
    static btBvhTriangleMeshShape* bvh(const triangle_mesh& m) { return m.m_shape; }
    static threading::spin_lock& mass_lock(const convex_mesh& m) { return m.m_mass_lock; }
    static auto& mass(const convex_mesh& m) { return m.m_mass; }
};

struct scene_access {
    static scene_impl& impl(scene& s) { return *s.m_impl; }
};

struct joint_access {
    static void disable(joint& j) { j.disable(); }
    static void add_to(joint& j, scene& s);
    // Takes the joint's constraint out of the scene's world, if there.
    static void remove_from(joint& j, scene& s);
    static joint* next(const joint& j, const rigid_actor& a) { return j.m_next[j.m_actors[0] == &a ? 0 : 1]; }
    static void apply_iterations(joint& j) { j.apply_iterations(); }
};

// A Bullet collision shape for the geometry (scaled meshes wrapped); the
// caller owns it. Null for a geometry Bullet cannot hold.
btCollisionShape* make_bt_shape(const geometry_holder& geometry);

// Bullet's narrow phase on one pair, under the one tester's lock: for the
// pairs the primitive tests do not answer.
bool overlap_bt(btCollisionShape& a, const transform& pose_a, btCollisionShape& b, const transform& pose_b);

// The pairs of spheres, capsules and boxes that overlap_primitives answers
// without Bullet (px_overlap.cpp; a capsule and a box stay Bullet's): pure,
// any thread.
bool primitive_pair(geometry_type a, geometry_type b);
bool overlap_primitives(const geometry_holder& a, const btTransform& pose_a, const geometry_holder& b,
                        const btTransform& pose_b);

// The sphere and the box touch or intersect: the sphere's centre, in the
// box's frame, lies within the radius of the box's nearest point. Inline:
// a force field's sphere is tested against every box it meets.
inline bool sphere_meets_box(const btVector3& centre, float radius, const vec3& half, const btTransform& box_pose)
{
    const btVector3 p = box_pose.invXform(centre);
    const float dx = std::max(std::fabs(p.x()) - half.x, 0.0f);
    const float dy = std::max(std::fabs(p.y()) - half.y, 0.0f);
    const float dz = std::max(std::fabs(p.z()) - half.z, 0.0f);
    return dx * dx + dy * dy + dz * dz <= radius * radius;
}

// Growth of the layer's small pointer lists: to the larger of the need and
// one and a half times the capacity, and at least four.
template <class T>
bool grow(T**& items, u32 count, u32& capacity)
{
    if (count < capacity)
        return true;
    u32 wanted = std::max({count + 1, capacity + capacity / 2, 4u});
    void* grown = memory().main_realloc(items, wanted * sizeof(T*), alignof(T*), "px list", true);
    if (!grown)
        return false;
    items = static_cast<T**>(grown);
    capacity = wanted;
    return true;
}

template <class T>
u32 copy_range(T* const* items, u32 count, T** out, u32 capacity, u32 start)
{
    u32 n = start < count ? std::min(capacity, count - start) : 0;
    std::copy_n(items + start, n, out);
    return n;
}


// The shapes of the static actors whose boxes overlap `box`, in no set
// order (appended to `out`). Under the scene's lock.
void scene_static_shapes(scene& s, const bounds3& box, std::vector<shape*>& out);

// The particle solver's side of the scene (px_particles.cpp).
struct particle_access {
    static void set_scene(particle_system& particles, scene* s);
    // One step of the system's particles in its scene (under the write
    // lock, after the rigid bodies' step).
    static void step(particle_system& particles, float dt);
};

// Scene internals shared by the actor and joint files.
void scene_add_body(scene& s, rigid_actor& actor);
void scene_remove_body(scene& s, rigid_actor& actor);
void scene_forget_shape(scene& s, shape& gone);
void scene_add_constraint(scene& s, btTypedConstraint& c);
void scene_remove_constraint(scene& s, btTypedConstraint& c);
void scene_refilter(scene& s, rigid_actor& actor);
void scene_moved(scene& s, rigid_actor& actor);

} // namespace px
