#pragma once
// px: the physics middleware layer of the physics world.
//
// What it is for: the physics code (the world, collision forms, physics
// shells) builds rigid bodies, steps them and asks geometric questions
// through this layer only; the layer does the work over Bullet, which no
// other folder includes. It offers what that code calls, no more: materials
// shared by equality, convex and triangle meshes, scenes, static and dynamic
// actors with exclusive shapes, four-word filter data, the scene's filter
// shader and event callback, active transforms, ray and overlap queries
// (stateless, against one geometry at a pose, and over a scene through a
// filter), sweeps of convex geometry against convex geometry and against
// triangle lists with the mesh and hull reads that feed them (for the
// character controllers), D6, distance, spherical and fixed joints, the
// bodies' solver iteration counts (which their joints take), and particle
// systems and fluids with a solver of the layer's own
// (px_particles.h), whose step a scene may split over a dispatcher.
//
// Who calls it: the physics world owns one px::physics (materials, meshes,
// scenes and joints are made there) and its scenes. Collision forms and
// physics shells create actors through the description records
// (physics/world/nx_desc.h), which call this layer.
//
// Threads and the scene lock: a scene has a read/write lock that callers
// take around every read (lock_read) and every change (lock_write) of the
// scene's actors, shapes and joints; the thread holding the write lock may
// also read, and a thread's read locks nest. The lock is not re-entrant
// across a read-then-write upgrade. Objects not yet in a scene need no
// lock. simulate runs one step at once; check_results then answers true
// and fetch_results hands the step's reports to the event callback on the
// calling thread, then publishes the active transforms. Stateless geometry
// queries touch only their arguments and run on any thread.
//
// Refusals: what the layer will not make (a mesh or plane on a dynamic
// actor, a hull without volume, a mesh whose index passes its vertices, a
// joint without actors) answers null and is reported to the physics
// object's error callback as an invalid parameter, where the world decides
// whether it is logged.
//
// Ownership: the physics object owns materials and meshes until their
// release or its own end; an actor owns its shapes; release() of an actor
// takes it out of its scene, disables its joints and deletes it with its
// shapes; a joint is deleted by its release(). Scenes must be released
// before the physics object.
//
// What it promises, over Bullet: an actor is one Bullet object over a
// compound of its shapes. The scene's filter shader decides each new shape
// pair once (at the broadphase for the two actors, again for each pair of
// their shapes), and its pair flags decide whether the pair's contacts are
// solved and what is reported: triggers and report-only pairs only detect;
// touches are found and lost by comparing the step's touching pairs with
// the previous step's. Triangle meshes and planes belong on static actors.

#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "physics/px/px_math.h"

class btCollisionObject;
class btCompoundShape;
class btCollisionShape;
class btTypedConstraint;
class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;
class btConvexHullShape;

namespace px {

class physics;
class scene;
class shape;
class rigid_actor;
class rigid_dynamic;
class material;
class particle_system;
class convex_mesh;
class triangle_mesh;
struct scene_impl;

// ---- errors ----

// The codes of error_callback::report_error.
namespace error_code {
inline constexpr u32 debug_info = 1;
inline constexpr u32 debug_warning = 2;
inline constexpr u32 invalid_parameter = 4;
inline constexpr u32 perf_warning = 128;
} // namespace error_code

// Where the layer reports; any thread that calls into the layer.
class error_callback {
public:
    virtual ~error_callback() = default;
    virtual void report_error(u32 code, const char* message, const char* file, int line) const = 0;
};

// ---- filter data and flags ----

// Four words carried by every shape for simulation and for queries; their
// meaning belongs to the scene's filter shader and the query filters.
struct filter_data {
    u32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    constexpr bool operator==(const filter_data&) const = default;
};

namespace shape_flag {
inline constexpr u8 simulation = 0x1;
inline constexpr u8 scene_query = 0x2;
inline constexpr u8 trigger = 0x4;
inline constexpr u8 visualization = 0x8;
} // namespace shape_flag

namespace actor_flag {
inline constexpr u16 visualization = 0x1;
inline constexpr u16 disable_gravity = 0x2;
inline constexpr u16 send_sleep_notifies = 0x4;
inline constexpr u16 disable_simulation = 0x8;
} // namespace actor_flag

namespace body_flag {
inline constexpr u8 kinematic = 0x1;
inline constexpr u8 swept_contacts = 0x4;
} // namespace body_flag

// What a filter shader sees of each object of a pair.
namespace filter_attribute {
inline constexpr u32 rigid_static = 0x0;
inline constexpr u32 rigid_dynamic = 0x1;
inline constexpr u32 particle_system = 0x2;
inline constexpr u32 particle_fluid = 0x3;
// Set for any object that is neither rigid static nor rigid dynamic.
inline constexpr u32 not_rigid = 0xE;
inline constexpr u32 kinematic = 0x10;
inline constexpr u32 trigger = 0x20;
} // namespace filter_attribute

// The pair flags a filter shader answers.
namespace pair_flag {
inline constexpr u16 solve_contact = 0x001;
inline constexpr u16 notify_touch_found = 0x004;
inline constexpr u16 notify_touch_lost = 0x010;
inline constexpr u16 notify_contact_points = 0x200;
inline constexpr u16 detect_discrete_contact = 0x400;
inline constexpr u16 detect_swept_contact = 0x800;
} // namespace pair_flag

namespace filter_flag {
inline constexpr u16 keep = 0;
inline constexpr u16 suppress = 2;
} // namespace filter_flag

// Decides a new pair: fills `pair_flags` and answers a filter_flag. Runs on
// the stepping thread; it must read only its arguments and the constant
// block given with the scene.
using filter_shader = u16 (*)(u32 attributes0, filter_data data0, u32 attributes1, filter_data data1,
                              u16& pair_flags, const void* constants, u32 constants_size);

enum class combine_mode : u32 { average = 0, min = 1, multiply = 2, max = 3 };
enum class force_mode : u32 { force = 0, impulse = 1, velocity_change = 2, acceleration = 3 };

// ---- geometry ----

enum class geometry_type : u32 {
    sphere = 0,
    plane = 1,
    // Along the local x axis: half_height is the half length of its segment.
    capsule = 2,
    box = 3,
    convex_mesh = 4,
    triangle_mesh = 5,
    invalid = 0xFFFFFFFF,
};

struct sphere_geometry {
    float radius = 0;
};
// The plane through the local origin; its normal is the local +x axis and
// the solid side lies behind it.
struct plane_geometry {};
struct capsule_geometry {
    float radius = 0;
    float half_height = 0;
};
struct box_geometry {
    vec3 half_extents;
};
// A mesh's scale along the axes of `rotation` (identity: the mesh's own).
struct mesh_scale {
    vec3 scale{1, 1, 1};
    quat rotation;
};
struct convex_mesh_geometry {
    mesh_scale scale;
    convex_mesh* mesh = nullptr;
};
struct triangle_mesh_geometry {
    mesh_scale scale;
    u8 flags = 0;
    triangle_mesh* mesh = nullptr;
};

// Any geometry by value: its type, then its fields. 48 bytes, 4-byte
// aligned, so that copies of shapes pack tightly.
class geometry_holder {
public:
    geometry_holder() = default;
    geometry_holder(const sphere_geometry& g) { store(geometry_type::sphere, g); }
    geometry_holder(const plane_geometry& g) { store(geometry_type::plane, g); }
    geometry_holder(const capsule_geometry& g) { store(geometry_type::capsule, g); }
    geometry_holder(const box_geometry& g) { store(geometry_type::box, g); }
    geometry_holder(const convex_mesh_geometry& g) { store(geometry_type::convex_mesh, g); }
    geometry_holder(const triangle_mesh_geometry& g) { store(geometry_type::triangle_mesh, g); }

    geometry_type type() const { return m_type; }
    sphere_geometry sphere() const { return load<sphere_geometry>(); }
    capsule_geometry capsule() const { return load<capsule_geometry>(); }
    box_geometry box() const { return load<box_geometry>(); }
    convex_mesh_geometry convex() const { return load<convex_mesh_geometry>(); }
    triangle_mesh_geometry triangle_mesh() const { return load<triangle_mesh_geometry>(); }

private:
    template <class G>
    void store(geometry_type type, const G& g)
    {
        static_assert(sizeof(G) <= sizeof(m_bytes));
        m_type = type;
        __builtin_memcpy(m_bytes, &g, sizeof(G));
    }
    template <class G>
    G load() const
    {
        G g;
        __builtin_memcpy(&g, m_bytes, sizeof(G));
        return g;
    }

    geometry_type m_type = geometry_type::invalid;
    alignas(4) unsigned char m_bytes[44] = {};
};
static_assert(sizeof(geometry_holder) == 48 && alignof(geometry_holder) == 4);

// The world box of a geometry at a pose, scaled about its centre.
bounds3 geometry_world_bounds(const geometry_holder& geometry, const transform& pose, float inflation = 1.01f);
// The same at the identity pose (the shape's own frame), to the same bits;
// a box's is worked out without the rotation.
bounds3 geometry_local_bounds(const geometry_holder& geometry, float inflation = 1.01f);
// The eight corners of `box` carried by `pose`, to the bits of pose.apply
// on each, worked out eight at once: the lower face (least y), then the
// upper, each as (least x, least z), (least x, most z), (most x, most z),
// (most x, least z).
void box_corners_at(const transform& pose, const bounds3& box, vec3 out[8]);

// ---- stateless queries ----

namespace hit_flag {
inline constexpr u16 distance = 0x1;
inline constexpr u16 normal = 0x2;
inline constexpr u16 uv = 0x4;
// Triangle meshes answer only faces whose front (counter-clockwise side)
// the ray meets; without it both sides count.
inline constexpr u16 mesh_one_sided = 0x8;
} // namespace hit_flag

struct ray_hit {
    float distance = 0;
    vec3 position;
    vec3 normal;
    // Barycentric coordinates on a mesh triangle (with hit_flag::uv).
    float u = 0, v = 0;
    u32 face_index = 0xFFFFFFFF;
    shape* hit_shape = nullptr;
    rigid_actor* actor = nullptr;
};

// The nearest hit of the ray (unit direction) within max_distance, against
// the geometry at its pose. A ray starting inside a solid reports distance
// 0. Every field is filled whatever `flags` ask (u and v on meshes only).
// Any thread.
bool raycast(const vec3& origin, const vec3& direction, const geometry_holder& geometry, const transform& pose,
             float max_distance, u16 flags, ray_hit& hit);
// Whether the two geometries at their poses touch or intersect.
bool overlap(const geometry_holder& a, const transform& pose_a, const geometry_holder& b, const transform& pose_b);

// ---- sweeps ----

struct sweep_hit {
    // Along the sweep, from the start pose.
    float distance = 0;
    vec3 position;
    // Unit, from the geometry hit towards the moving one.
    vec3 normal;
    // The triangle hit, in a triangle sweep.
    u32 face_index = 0xFFFFFFFF;
};

// Three corners of a triangle in the caller's frame.
struct triangle {
    vec3 v[3];
};

// The first contact of a convex geometry (sphere, box, capsule or convex
// mesh) at `pose` moved along the unit `direction` for up to `distance`,
// with the convex geometry `other` at its pose. Geometries that already
// touch, with the motion closing them, answer distance 0; moving apart
// from a touch is no hit. Contacts are found within a millimetre. Any
// thread.
bool sweep(const geometry_holder& moving, const transform& pose, const vec3& direction, float distance,
           const geometry_holder& other, const transform& other_pose, sweep_hit& hit);
// The same against a list of double-sided triangles: the nearest hit and
// its face_index. Triangle `hint` is tried first, so that a hit on it
// bounds the search of the others.
bool sweep(const geometry_holder& moving, const transform& pose, const vec3& direction, float distance,
           const triangle* triangles, u32 count, u32 hint, sweep_hit& hit);

// Receives triangle indices from a mesh query.
class triangle_receiver {
public:
    virtual ~triangle_receiver() = default;
    virtual void on_triangle(u32 index) = 0;
};
// Hands the receiver every triangle of the mesh geometry at `pose` whose
// world box overlaps `box`, in no set order. Any thread.
void mesh_overlap_box(const triangle_mesh_geometry& mesh, const transform& pose, const bounds3& box,
                      triangle_receiver& receiver);
// The corners of the mesh geometry's triangle at `pose`, scaled.
triangle mesh_triangle(const triangle_mesh_geometry& mesh, const transform& pose, u32 index);
// The hull's faces as triangles fanned from each face's first corner (a
// face of n corners gives n - 2), scaled and posed. Answers how many it
// wrote; with `out` null, how many there are.
u32 convex_triangles(const convex_mesh_geometry& convex, const transform& pose, triangle* out, u32 capacity);

// ---- materials and meshes ----

class material {
public:
    float static_friction = 0.5f;
    float dynamic_friction = 0.5f;
    float restitution = 0;
    u16 flags = 0;
    combine_mode friction_combine = combine_mode::average;
    combine_mode restitution_combine = combine_mode::average;
    void* user_data = nullptr;

    // Forgets the material; shapes that use it must be gone.
    void release();

private:
    friend class physics;
    explicit material(physics& owner) : m_owner(owner) {}
    physics& m_owner;
};

class convex_mesh {
public:
    u32 vertex_count() const;
    const vec3* vertices() const;
    bounds3 local_bounds() const;
    void release();

private:
    friend class physics;
    friend struct mesh_access;
    convex_mesh() = default;
    ~convex_mesh();
    vec3* m_vertices = nullptr;
    u32 m_vertex_count = 0;
    // The hull's faces as planes (normal, offset: n.p + d <= 0 inside).
    float* m_planes = nullptr;
    u32 m_plane_count = 0;
    btConvexHullShape* m_hull = nullptr;
    // The mass properties of the hull at the last scale a body of it asked
    // for (px_actor.cpp): every body made of the mesh asks again, and the
    // hull behind them is built each time. Any thread, under m_mass_lock.
    struct mass_memo {
        mesh_scale scale;
        float volume = 0;
        vec3 inertia;
        transform principal;
        bool valid = false;
    };
    mutable threading::spin_lock m_mass_lock;
    mutable mass_memo m_mass;
};

class triangle_mesh {
public:
    u32 vertex_count() const { return m_vertex_count; }
    u32 triangle_count() const { return m_triangle_count; }
    const vec3* vertices() const { return m_vertices; }
    const u32* indices() const { return m_indices; }
    bounds3 local_bounds() const;
    void release();

private:
    friend class physics;
    friend struct mesh_access;
    triangle_mesh() = default;
    ~triangle_mesh();
    vec3* m_vertices = nullptr;
    u32* m_indices = nullptr;
    u32 m_vertex_count = 0;
    u32 m_triangle_count = 0;
    btTriangleIndexVertexArray* m_arrays = nullptr;
    btBvhTriangleMeshShape* m_shape = nullptr;
};

// ---- shapes ----

class shape {
public:
    geometry_holder geometry() const { return m_geometry; }
    geometry_type type() const { return m_geometry.type(); }
    // Takes a new geometry of the same type (false otherwise); the shape's
    // pairs are decided again. Under the scene's write lock.
    bool set_geometry(const geometry_holder& geometry);
    rigid_actor* actor() const { return m_actor; }

    const transform& local_pose() const { return m_local_pose; }
    void set_local_pose(const transform& pose);
    // The pose in the world: the actor's pose times the local pose.
    transform global_pose() const;

    const filter_data& simulation_filter_data() const { return m_simulation_filter; }
    const filter_data& query_filter_data() const { return m_query_filter; }
    // A new simulation filter applies to pairs found after the change.
    void set_simulation_filter_data(const filter_data& data) { m_simulation_filter = data; }
    void set_query_filter_data(const filter_data& data) { m_query_filter = data; }

    u8 flags() const { return m_flags; }
    void set_flags(u8 flags) { m_flags = flags; }
    void set_flag(u8 flag, bool on) { m_flags = on ? u8(m_flags | flag) : u8(m_flags & ~flag); }

    material* get_material() const { return m_material; }
    void set_material(material* m) { m_material = m; }
    float contact_offset() const { return m_contact_offset; }
    float rest_offset() const { return m_rest_offset; }
    void set_contact_offset(float offset) { m_contact_offset = offset; }
    void set_rest_offset(float offset) { m_rest_offset = offset; }

    const char* name() const { return m_name; }
    void set_name(const char* name) { m_name = name; }
    void* user_data = nullptr;

private:
    friend class rigid_actor;
    friend struct shape_access;
    shape(rigid_actor& actor, const geometry_holder& geometry, material* m, u8 flags);
    ~shape();

    rigid_actor* m_actor;
    geometry_holder m_geometry;
    transform m_local_pose;
    filter_data m_simulation_filter;
    filter_data m_query_filter;
    material* m_material;
    const char* m_name = nullptr;
    float m_contact_offset = 0.02f;
    float m_rest_offset = 0;
    u8 m_flags;
    btCollisionShape* m_bt_shape = nullptr;
};

// ---- actors ----

enum class actor_type : u32 { rigid_static = 0, rigid_dynamic = 1 };

class joint;

class rigid_actor {
public:
    actor_type type() const { return m_type; }
    rigid_dynamic* is_rigid_dynamic();
    const rigid_dynamic* is_rigid_dynamic() const;
    scene* get_scene() const { return m_scene; }

    transform global_pose() const;
    // global_pose().q alone, without the position's rotation.
    quat global_rotation() const;
    void set_global_pose(const transform& pose, bool wake = true);

    // Creates a shape used by this actor alone and attaches it. A mesh or
    // plane belongs on a static actor; a dynamic one refuses it (null).
    shape* create_shape(const geometry_holder& geometry, material* m,
                        u8 flags = shape_flag::simulation | shape_flag::scene_query | shape_flag::visualization,
                        const transform& local_pose = {});
    // Detaches the shape and deletes it.
    void release_shape(shape& s);
    u32 shape_count() const { return m_shape_count; }
    // Copies up to `capacity` shapes from `start` on; answers how many.
    u32 shapes(shape** out, u32 capacity, u32 start = 0) const;

    u16 actor_flags() const { return m_actor_flags; }
    void set_actor_flags(u16 flags);
    const char* name() const { return m_name; }
    void set_name(const char* name) { m_name = name; }
    void* user_data = nullptr;

    // The box of every shape at the actor's pose, scaled about its centre.
    bounds3 world_bounds(float inflation = 1.01f) const;

    // Takes the actor out of its scene, disables its joints, deletes it.
    void release();

protected:
    friend class physics;
    friend class scene;
    friend class shape;
    friend class joint;
    friend struct actor_access;
    rigid_actor(physics& owner, actor_type type, const transform& pose);
    virtual ~rigid_actor();
    void shapes_changed();
    // The body's collision shape: an actor of one shape at its centre of
    // mass is that shape, any other the compound of its shapes (Bullet pairs
    // compounds child by child, at a cost). True when it changed: the
    // body's pairs were made for the other one.
    bool choose_body_shape();

    physics& m_physics;
    actor_type m_type;
    scene* m_scene = nullptr;
    shape** m_shapes = nullptr;
    u32 m_shape_count = 0;
    u32 m_shape_capacity = 0;
    u16 m_actor_flags = actor_flag::visualization;
    const char* m_name = nullptr;
    btCompoundShape* m_compound = nullptr;
    btCollisionObject* m_object = nullptr;
    // Whether the body lies in the actors' body storage (px_actor.cpp).
    bool m_body_pooled = false;
    joint* m_joints = nullptr;
    // The pose last published as an active transform.
    transform m_reported_pose;
    // Whether the actor slept at the last step's end (dynamic actors).
    bool m_was_sleeping = false;
    u32 m_scene_index = 0;
    // Unique among the process's actors: keys of actor pairs.
    u32 m_id;
};

class rigid_static : public rigid_actor {
private:
    friend class physics;
    using rigid_actor::rigid_actor;
};

class rigid_dynamic : public rigid_actor {
public:
    float mass() const;
    vec3 mass_space_inertia() const;
    // The centre of mass and the axes of inertia in the actor's frame.
    transform cmass_local_pose() const { return m_cmass; }
    void set_mass(float mass);
    void set_mass_space_inertia(const vec3& inertia);
    // Both at once.
    void set_mass_properties(float mass, const vec3& inertia);
    void set_cmass_local_pose(const transform& pose);
    // The centre of mass in the world, global_pose().apply(the local centre
    // of mass). A centre of mass at the actor's origin is read from the body
    // as it stands, without rebuilding the rotation as a quaternion.
    vec3 cmass_global_position() const;

    vec3 linear_velocity() const;
    vec3 angular_velocity() const;
    // The velocities the body had when the last step began. Contact reports
    // read them: by the time a touch is reported the solver has already
    // stopped the bodies that touched.
    vec3 step_linear_velocity() const { return m_step_linear; }
    vec3 step_angular_velocity() const { return m_step_angular; }
    void set_linear_velocity(const vec3& v, bool wake = true);
    void set_angular_velocity(const vec3& w, bool wake = true);
    // Damping as a rate per second (0 and up): velocities fall by e^(-d t).
    // Bullet's own damping is a fraction kept below 1 per second, so the
    // rate is handed to it as 1 - e^(-d); a rate above 1 stays a rate
    // rather than stopping the body dead.
    float linear_damping() const { return m_linear_damping; }
    float angular_damping() const { return m_angular_damping; }
    void set_linear_damping(float d);
    void set_angular_damping(float d);
    // Both at once: Bullet is told once.
    void set_damping(float linear, float angular);
    float max_angular_velocity() const { return m_max_angular_velocity; }
    void set_max_angular_velocity(float w) { m_max_angular_velocity = w; }

    void add_force(const vec3& f, force_mode mode = force_mode::force, bool wake = true);
    void add_torque(const vec3& t, force_mode mode = force_mode::force, bool wake = true);
    void clear_forces();

    u8 body_flags() const { return m_body_flags; }
    void set_body_flags(u8 flags);
    // Moves a kinematic body to `pose` over the next step.
    void set_kinematic_target(const transform& pose);
    bool kinematic_target(transform& out) const;

    bool is_sleeping() const;
    // Asleep bodies answer 0; awake ones the time they stay awake at least.
    float wake_counter() const;
    // 0 puts the body to sleep; anything above wakes it.
    void set_wake_counter(float seconds);
    void wake_up();
    void put_to_sleep();
    float sleep_threshold() const { return m_sleep_threshold; }
    void set_sleep_threshold(float energy);
    // The body's solver iterations: 0 (the start) takes the scene's. Bullet
    // solves contacts with the scene's count only; the joints of the body
    // take the larger position count of their bodies (the scene's while a
    // body has none). The velocity count is kept for the record.
    void set_solver_iteration_counts(u32 position, u32 velocity = 1);
    u32 position_iterations() const { return m_position_iterations; }
    u32 velocity_iterations() const { return m_velocity_iterations; }

private:
    friend class physics;
    friend class scene;
    friend struct actor_access;
    rigid_dynamic(physics& owner, const transform& pose);

    transform m_cmass;
    float m_linear_damping = 0;
    float m_angular_damping = 0;
    float m_max_angular_velocity = 7.0f;
    float m_sleep_threshold = 0.05f;
    u32 m_position_iterations = 0;
    u32 m_velocity_iterations = 0;
    u8 m_body_flags = 0;
    bool m_has_target = false;
    transform m_target;
    vec3 m_step_linear;
    vec3 m_step_angular;
    // The force and torque applied since the last frame of steps, held
    // for each step of the next frame (scene::hold_forces).
    vec3 m_held_force;
    vec3 m_held_torque;
};

// Inline: every query and every force-field push asks it of each actor.
inline rigid_dynamic* rigid_actor::is_rigid_dynamic()
{
    return m_type == actor_type::rigid_dynamic ? static_cast<rigid_dynamic*>(this) : nullptr;
}

inline const rigid_dynamic* rigid_actor::is_rigid_dynamic() const
{
    return m_type == actor_type::rigid_dynamic ? static_cast<const rigid_dynamic*>(this) : nullptr;
}

// Mass helpers: the mass, centre of mass and inertia of a dynamic actor
// from its shapes, by density or by total mass. `center` (in the actor's
// frame) replaces the computed centre when given.
void update_mass_and_inertia(rigid_dynamic& body, float density, const vec3* center = nullptr);
void set_mass_and_update_inertia(rigid_dynamic& body, float mass, const vec3* center = nullptr);
// A force at a world point: the force and the torque it makes about the
// centre of mass.
void add_force_at_pos(rigid_dynamic& body, const vec3& force, const vec3& position,
                      force_mode mode = force_mode::force, bool wake = true);
// Forces at points of one body, summed as they come into one force and one
// torque about its centre of mass (where it was when the sum began), then
// applied once (force mode; wakes the body). Holds no scratch arrays, so a
// caller with a handful of points fills nothing it does not use.
class force_sum {
public:
    explicit force_sum(const rigid_dynamic& body);
    void add(const vec3& force, const vec3& position)
    {
        m_force += force;
        m_torque += cross(position - m_com, force);
    }
    void apply(rigid_dynamic& body) const;

private:
    vec3 m_com, m_force, m_torque;
};
// The world velocity of the body's point at `position`.
vec3 velocity_at_pos(const rigid_dynamic& body, const vec3& position);
// The same with the velocities the body had when the last step began.
vec3 step_velocity_at_pos(const rigid_dynamic& body, const vec3& position);

// ---- events ----

struct contact_point {
    vec3 position;
    vec3 normal;  // from the second shape towards the first
    float separation = 0;
    u32 face_index0 = 0xFFFFFFFF;
    u32 face_index1 = 0xFFFFFFFF;
};

namespace contact_event {
inline constexpr u16 touch_found = 0x4;
inline constexpr u16 touch_lost = 0x10;
} // namespace contact_event

struct contact_pair {
    shape* shapes[2] = {};
    // contact_event bits.
    u16 events = 0;
    // 0x1 and 0x2: that shape was removed before the report.
    u16 flags = 0;
    const contact_point* points = nullptr;
    u32 point_count = 0;
};

struct contact_pair_header {
    rigid_actor* actors[2] = {};
    // 0x1 and 0x2: that actor was removed before the report.
    u16 flags = 0;
};

struct trigger_pair {
    shape* trigger_shape = nullptr;
    rigid_actor* trigger_actor = nullptr;
    shape* other_shape = nullptr;
    rigid_actor* other_actor = nullptr;
    // contact_event::touch_found or touch_lost.
    u32 status = 0;
    // 0x1 and 0x2: the trigger or the other shape was removed.
    u8 flags = 0;
};

// A scene's reports, delivered by fetch_results on its thread.
class simulation_callback {
public:
    virtual ~simulation_callback() = default;
    virtual void on_contact(const contact_pair_header& header, const contact_pair* pairs, u32 count) = 0;
    virtual void on_trigger(const trigger_pair* pairs, u32 count) = 0;
    virtual void on_wake(rigid_actor** actors, u32 count) = 0;
    virtual void on_sleep(rigid_actor** actors, u32 count) = 0;
};

struct active_transform {
    rigid_actor* actor = nullptr;
    void* user_data = nullptr;
    transform pose;
};

// ---- scene queries ----

namespace query_flag {
inline constexpr u16 statics = 0x1;
inline constexpr u16 dynamics = 0x2;
// Ask the filter callback before testing a shape.
inline constexpr u16 prefilter = 0x4;
// Ask the filter callback after a shape was hit.
inline constexpr u16 postfilter = 0x8;
// Stop at the first shape kept.
inline constexpr u16 any_hit = 0x10;
} // namespace query_flag

enum class hit_type : u32 { none = 0, touch = 1, block = 2 };

class query_filter_callback {
public:
    virtual ~query_filter_callback() = default;
    virtual hit_type pre_filter(const filter_data& data, shape& s, rigid_actor& actor, u16 flags) = 0;
    virtual hit_type post_filter(const filter_data& data, const ray_hit& hit) = 0;
};

// One shape an overlap met, with its actor.
struct overlap_touch {
    shape* hit_shape = nullptr;
    rigid_actor* actor = nullptr;
};

// ---- scenes ----

namespace scene_flag {
inline constexpr u32 active_transforms = 0x2;
inline constexpr u32 swept_contacts = 0x4;
inline constexpr u32 kinematic_pairs = 0x40;
inline constexpr u32 require_rw_lock = 0x1000;
} // namespace scene_flag

// Where a scene hands the work it splits off its step (the particle
// solver's chunks): submit queues a task to run once on another thread,
// soon; the scene itself runs whatever no task has taken yet, so a task
// that starts late finds nothing left and returns.
class cpu_dispatcher {
public:
    using task = fastdelegate::FastDelegate<void()>;
    virtual ~cpu_dispatcher() = default;
    virtual void submit(const task& work) = 0;
    // The threads that may run tasks at once, the stepping one among them.
    virtual u32 worker_count() const = 0;
};

// The parameters of the debug visualisation a scene keeps for a viewer
// (the layer draws nothing itself).
namespace visualization_parameter {
inline constexpr u32 scale = 0;
inline constexpr u32 cull_box = 30;
inline constexpr u32 count = 32;
} // namespace visualization_parameter

struct scene_desc {
    vec3 gravity{0, -9.81f, 0};
    // Null: the step runs whole on the calling thread.
    cpu_dispatcher* dispatcher = nullptr;
    // Null: every pair of rigid shapes is solved and reports nothing.
    filter_shader shader = nullptr;
    const void* shader_constants = nullptr;
    u32 shader_constants_size = 0;
    simulation_callback* callback = nullptr;
    u32 flags = 0;
    // The room asked for contact data: blocks made at once, the most
    // blocks, and the contact report buffer in bytes. Bullet sizes its own
    // pools; the scene keeps the values as asked.
    u32 contact_blocks = 0;
    u32 max_contact_blocks = 0;
    u32 contact_report_bytes = 0;
};

class scene {
public:
    physics& get_physics() const { return m_physics; }
    const scene_desc& desc() const { return m_desc; }

    // The read/write lock (see the header's essay).
    void lock_read();
    void unlock_read();
    void lock_write();
    void unlock_write();

    // Counts the simulate calls.
    u32 timestamp() const { return m_timestamp; }

    void add_actor(rigid_actor& actor);
    void remove_actor(rigid_actor& actor);
    u32 actor_count() const;
    u32 actors(rigid_actor** out, u32 capacity, u32 start = 0) const;
    // Forgets the pairs of the actor's shapes, so that the shader decides
    // them again.
    void reset_filtering(rigid_actor& actor);

    // Particle systems (physics/px/px_particles.h) step after the rigid
    // bodies of each simulate. Under the write lock.
    void add_particle_system(particle_system& particles);
    void remove_particle_system(particle_system& particles);
    u32 particle_system_count() const;

    vec3 gravity() const;
    void set_gravity(const vec3& g);

    // The debug visualisation's settings (visualization_parameter), all 0
    // at first, and the box it is culled to. Under the write lock.
    void set_visualization_parameter(u32 parameter, float value);
    float visualization_parameter(u32 parameter) const;
    void set_visualization_culling_box(const bounds3& box) { m_culling_box = box; }
    const bounds3& visualization_culling_box() const { return m_culling_box; }
    void set_simulation_callback(simulation_callback* callback) { m_desc.callback = callback; }

    // Forces and torques are applied between frames of steps, and a frame
    // runs as many fixed steps as its time allows (none at all when it is
    // shorter than a step). hold_forces takes what was applied since the
    // last frame off the bodies; each simulate of the frame applies it again
    // (so a frame's push acts on every step of the frame, whatever the frame
    // rate), and drop_held_forces ends the frame: a frame without a step
    // drops its forces rather than piling them onto the next one. Under the
    // write lock.
    void hold_forces();
    void drop_held_forces();
    // One step of `dt` seconds, run at once.
    void simulate(float dt);
    // Whether the step is done (always, once simulate returned).
    bool check_results(bool block = false) const;
    // Delivers the step's reports and publishes its active transforms.
    bool fetch_results(bool block = true);
    // The actors whose pose changed in the last fetched step; valid until the
    // next fetch.
    const active_transform* active_transforms(u32& count) const;

    // The nearest hit along the ray among the shapes that pass `filter_data`
    // (a shape passes when its query word 0 shares a bit with the filter's
    // word 0, or the filter's word 0 is 0) and the callback.
    bool raycast(const vec3& origin, const vec3& direction, float max_distance, ray_hit& hit, u16 hit_flags,
                 const filter_data& filter, u16 query_flags, query_filter_callback* callback = nullptr);
    // Every shape that the geometry at `pose` overlaps, through the callback's
    // filters; answers whether one was kept. With any_hit, stops at the first.
    bool overlap(const geometry_holder& geometry, const transform& pose, const filter_data& filter, u16 query_flags,
                 query_filter_callback* callback, shape** out = nullptr, u32 capacity = 0, u32* count = nullptr);
    // The overlap of a caller that filters by collision group alone and
    // keeps every touch, without a callback asked per shape: the shapes in
    // scene queries, on actors of the kinds `query_flags` chooses, whose
    // group (the low five bits of the simulation filter's word 0) is set in
    // `groups` and that the geometry at `pose` overlaps, in the order
    // overlap meets them. Writes the first `capacity` touches to `out` and
    // answers how many there are (more than `capacity`: ask again with
    // room for all).
    u32 overlap_groups(const geometry_holder& geometry, const transform& pose, u32 groups, u16 query_flags,
                       overlap_touch* out, u32 capacity);

    void release();

private:
    friend class physics;
    friend struct scene_impl;
    friend struct scene_access;
    friend class rigid_actor;
    friend class joint;
    scene(physics& owner, const scene_desc& desc);
    ~scene();

    physics& m_physics;
    scene_desc m_desc;
    u32 m_timestamp = 0;
    float m_visualization[visualization_parameter::count] = {};
    bounds3 m_culling_box;
    scene_impl* m_impl;
};

// Holds a scene's read or write lock for a block; a null scene holds
// nothing.
class scene_read_lock {
public:
    explicit scene_read_lock(scene* s) : m_scene(s)
    {
        if (m_scene)
            m_scene->lock_read();
    }
    ~scene_read_lock()
    {
        if (m_scene)
            m_scene->unlock_read();
    }
    scene_read_lock(const scene_read_lock&) = delete;
    scene_read_lock& operator=(const scene_read_lock&) = delete;

private:
    scene* m_scene;
};

class scene_write_lock {
public:
    explicit scene_write_lock(scene* s) : m_scene(s)
    {
        if (m_scene)
            m_scene->lock_write();
    }
    ~scene_write_lock()
    {
        if (m_scene)
            m_scene->unlock_write();
    }
    scene_write_lock(const scene_write_lock&) = delete;
    scene_write_lock& operator=(const scene_write_lock&) = delete;

private:
    scene* m_scene;
};

// ---- joints ----

enum class joint_type : u32 { d6 = 0, distance = 1, spherical = 2, fixed = 3 };

enum class d6_axis : u32 { x = 0, y = 1, z = 2, twist = 3, swing1 = 4, swing2 = 5 };
enum class d6_motion : u32 { locked = 0, limited = 1, free = 2 };

namespace distance_flag {
inline constexpr u16 max_enabled = 0x2;
inline constexpr u16 min_enabled = 0x4;
} // namespace distance_flag

// How an angular limit gives: its bounce (restitution, above the bounce
// threshold's speed), a spring and damper past it (stiffness 0: a hard
// limit), and the distance within which it starts to act.
struct limit_softness {
    float restitution = 0;
    float bounce_threshold = 0;
    float stiffness = 0;
    float damping = 0;
    float contact_distance = 0;
    constexpr bool operator==(const limit_softness&) const = default;
};

// Everything a D6 joint limits: each axis's motion, the linear extent, the
// swing cone's half angles (about y, about z), the twist range and the two
// angular limits' softness.
struct d6_limits {
    d6_motion motion[6] = {d6_motion::locked, d6_motion::locked, d6_motion::locked,
                           d6_motion::locked, d6_motion::locked, d6_motion::locked};
    float linear_extent = 0;
    float swing[2] = {3.14159265f * 0.25f, 3.14159265f * 0.25f};
    float twist[2] = {-3.14159265f * 0.25f, 3.14159265f * 0.25f};
    limit_softness twist_softness;
    limit_softness swing_softness;
};

// A constraint between two actors (the second may be null: the world), each
// with a local frame. Changes take the scene's write lock. Each setter
// rebuilds the Bullet constraint: set_d6_limits sets every limit at once.
class joint {
public:
    joint_type type() const { return m_type; }
    rigid_actor* actor(u32 index) const { return m_actors[index]; }
    transform local_pose(u32 index) const { return m_frames[index]; }
    void set_local_pose(u32 index, const transform& pose);
    // The force above which the joint breaks (disables itself); the torque
    // is kept for the record, Bullet breaks on one threshold.
    void set_break_force(float force, float torque);
    bool is_broken() const;
    bool enabled() const { return m_enabled; }
    // The solver iterations of the joint, from its bodies' position counts;
    // 0: the scene's.
    u32 solver_iterations() const;
    const char* name() const { return m_name; }
    void set_name(const char* name) { m_name = name; }
    void* user_data = nullptr;

    // D6: the motion of each axis and the limits of the limited ones.
    void set_motion(d6_axis axis, d6_motion motion);
    d6_motion motion(d6_axis axis) const { return m_d6.motion[u32(axis)]; }
    void set_linear_limit(float extent);
    // Half angles of the swing cone about y and about z.
    void set_swing_limit(float y_angle, float z_angle);
    void set_twist_limit(float lower, float upper);
    void swing_range(float out[2]) const { out[0] = m_d6.swing[0], out[1] = m_d6.swing[1]; }
    void twist_range(float out[2]) const { out[0] = m_d6.twist[0], out[1] = m_d6.twist[1]; }
    // Every limit at once (the spherical joint's cone takes the swing's
    // softness).
    const d6_limits& d6() const { return m_d6; }
    void set_d6_limits(const d6_limits& limits);
    // Spherical: a cone limit, on when `on`.
    void set_limit_cone(float y_angle, float z_angle, bool on);
    // Distance: the range kept between the two anchors.
    void set_distance(float min_distance, float max_distance, u16 flags);
    u16 distance_flags() const { return m_distance_flags; }
    void distance_range(float out[2]) const { out[0] = m_distance[0], out[1] = m_distance[1]; }

    void release();

private:
    friend class physics;
    friend class rigid_actor;
    friend class scene;
    friend struct joint_access;
    joint(joint_type type, rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1);
    ~joint();
    void rebuild();
    void unlink();
    void disable();
    void apply_iterations();

    joint_type m_type;
    rigid_actor* m_actors[2];
    transform m_frames[2];
    joint* m_next[2] = {};
    d6_limits m_d6;
    bool m_cone_on = false;
    float m_distance[2] = {0, 0};
    u16 m_distance_flags = distance_flag::max_enabled;
    float m_break[2] = {3.4028235e38f, 3.4028235e38f};
    bool m_enabled = true;
    const char* m_name = nullptr;
    btTypedConstraint* m_constraint = nullptr;
    // The scene whose world holds the constraint, if any.
    scene* m_scene = nullptr;
};

// ---- the physics object ----

// The scales that tolerances derive from: a typical object's length and
// speed.
struct tolerances_scale {
    float length = 1;
    float speed = 10;
};

class physics {
public:
    // Bullet's allocations go through the engine allocator from the first
    // physics object on. Refusals go to `errors` (none: not reported).
    explicit physics(const error_callback* errors = nullptr);
    ~physics();
    physics(const physics&) = delete;
    physics& operator=(const physics&) = delete;

    const px::tolerances_scale& tolerances_scale() const { return m_scale; }
    scene* create_scene(const scene_desc& desc);
    // The scenes made and not yet released.
    u32 scene_count() const { return m_scene_count; }
    // Hands a refusal to the error callback.
    void report(u32 code, const char* message, const char* file, int line) const;
    rigid_static* create_rigid_static(const transform& pose);
    rigid_dynamic* create_rigid_dynamic(const transform& pose);

    // A material with these values and the defaults otherwise.
    material* create_material(float static_friction, float dynamic_friction, float restitution);
    u32 material_count() const { return m_material_count; }
    u32 materials(material** out, u32 capacity, u32 start = 0) const;

    // A convex hull of the points (at least four, not all in a plane);
    // null when it has no volume.
    convex_mesh* create_convex_mesh(const vec3* points, u32 count);
    // A mesh of `triangle_count` triangles, three indices each; null when an
    // index passes the vertices.
    triangle_mesh* create_triangle_mesh(const vec3* vertices, u32 vertex_count, const u32* indices,
                                        u32 triangle_count);

    // Cooked meshes: the byte blobs our content stores meshes as (always
    // little-endian, no padding), read and checked at load; the triangle
    // tree or the hull is built then.
    //   triangle mesh: "VCTM", u32 version 1, u32 vertex count V, u32
    //     triangle count T, u32 flags (bit 0: 16-bit indices), V x 3 f32
    //     positions, T x 3 indices;
    //   convex mesh: "VCCM", u32 version 1, u32 point count V (4 to 256),
    //     V x 3 f32 points.
    // Null, with nothing kept, for a blob shorter or longer than its counts
    // say, another magic or version, a count of 0 (or a point count outside
    // 4 to 256), an index not below V, 16-bit indices with V above 65,536,
    // a value that is not finite, or a hull without volume.
    triangle_mesh* create_triangle_mesh_cooked(const void* blob, u32 size);
    convex_mesh* create_convex_mesh_cooked(const void* blob, u32 size);

    // Joints between a0 (frame f0) and a1 (frame f1, or the world when a1
    // is null); the actors must be in one scene (or none yet).
    // The constraint is built once, with `limits`.
    joint* create_d6_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1,
                           const d6_limits& limits = {});
    joint* create_distance_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1);
    joint* create_spherical_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1);
    joint* create_fixed_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1);

private:
    friend class material;
    friend class convex_mesh;
    friend class triangle_mesh;
    friend class scene;
    joint* create_joint(joint_type type, rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1);
    // Takes the arrays (new[]) and builds the mesh's tree.
    triangle_mesh* adopt_triangle_mesh(vec3* vertices, u32 vertex_count, u32* indices, u32 triangle_count);

    px::tolerances_scale m_scale;
    const error_callback* m_errors;
    u32 m_scene_count = 0;
    material** m_materials = nullptr;
    u32 m_material_count = 0;
    u32 m_material_capacity = 0;
};

} // namespace px
