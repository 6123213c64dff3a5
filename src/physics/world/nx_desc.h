#pragma once
// Description records: plain records in which the physics code describes
// the actors, shapes, materials and joints it wants built, and the few
// functions that build them through the physics layer. Every actor the game
// creates goes through create_nx_actor; the physics-collection format
// stores its actors, shapes, joints and materials in these same records.
//
// Threads: callers run these on the physics side or under the physics
// world's rules. nx_create_actor builds outside any lock (the actor is not
// in a scene yet) and takes the scene's write lock for mass and insertion;
// get_actor_bounds takes the actor's scene read lock. bone_id and
// raycast_tri_array touch only their arguments.

#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "physics/px/px.h"

namespace uskeleton {
class skeleton_value;
}
namespace vformat {
struct v_soft_vertex;
}
class NxuShapeDesc;
class NxuInputStream;
class NxuOutputStream;

// ---- shapes ----

struct NX_SHAPE_DESC {
    NX_SHAPE_DESC() = default;
    NX_SHAPE_DESC(const NX_SHAPE_DESC&) = default;
    NX_SHAPE_DESC& operator=(const NX_SHAPE_DESC&) = default;

    // Restores the defaults below; leaves the filter data and the geometry.
    virtual void setToDefault(const px::tolerances_scale& scale);
    virtual ~NX_SHAPE_DESC() = default;
    virtual px::geometry_holder geometry() const = 0;
    // Takes the geometry when it is of the record's kind.
    virtual bool set_geometry(const px::geometry_holder& geometry) = 0;
    virtual px::geometry_type kind() const = 0;
    // The physics collection's record of this shape, when it is one.
    virtual NxuShapeDesc* collection_record() { return nullptr; }

    float contact_offset = 0.005f;
    u8 flags = px::shape_flag::simulation | px::shape_flag::scene_query;
    px::transform local_pose;
    px::material* material = nullptr;
    px::filter_data query_filter;
    px::filter_data simulation_filter;
    float rest_offset = 0;
    void* user_data = nullptr;
    const char* name = nullptr;
};

// A shape record of one geometry kind; its geometry follows the common
// fields.
template <class Geometry, px::geometry_type Kind>
struct NX_SHAPE_DESC_OF : NX_SHAPE_DESC {
    NX_SHAPE_DESC_OF() { setToDefault({}); }
    px::geometry_holder geometry() const override { return geom; }
    bool set_geometry(const px::geometry_holder& g) override;
    px::geometry_type kind() const override { return Kind; }

    Geometry geom;
};

using NX_SPHERE_SHAPE_DESC = NX_SHAPE_DESC_OF<px::sphere_geometry, px::geometry_type::sphere>;
using NX_BOX_SHAPE_DESC = NX_SHAPE_DESC_OF<px::box_geometry, px::geometry_type::box>;
using NX_CAPSULE_SHAPE_DESC = NX_SHAPE_DESC_OF<px::capsule_geometry, px::geometry_type::capsule>;
using NX_CONVEX_SHAPE_DESC = NX_SHAPE_DESC_OF<px::convex_mesh_geometry, px::geometry_type::convex_mesh>;
using NX_TRI_SHAPE_DESC = NX_SHAPE_DESC_OF<px::triangle_mesh_geometry, px::geometry_type::triangle_mesh>;
using NX_PLANE_SHAPE_DESC = NX_SHAPE_DESC_OF<px::plane_geometry, px::geometry_type::plane>;

// ---- actors ----

struct NX_ACTOR_DESC {
    static constexpr u32 type_static = 0;
    static constexpr u32 type_dynamic = 1;
    // The physics collection's actor record (NxuActorDesc).
    static constexpr u32 type_collection = 6;

    virtual bool isValid() const { return true; }
    virtual ~NX_ACTOR_DESC() = default;

    u32 type = type_static;
    // Carried by conversions; not applied at creation.
    u8 value = 0;
    u16 actor_flags = px::actor_flag::visualization;
    void* user_data = nullptr;
    const char* name = nullptr;
    u8 body_flags = 0;
    px::transform global_pose;
    // Not owned.
    u_vector<NX_SHAPE_DESC*> shapes;
    float mass = 0;
    float density = 0;
    // Carried; creation derives inertia itself.
    px::vec3 mass_space_inertia{1, 1, 1};
    float angular_damping = 0;
    px::vec3 angular_velocity;
    float linear_damping = 0;
    px::vec3 linear_velocity;
    float max_angular_velocity = 7.0f;
    _matrix mass_local_pose = m4f_identity;
    float wake_up_counter = 0;
};

// The least of the collection's actor record that creation reads; the
// collection format reads and writes the rest.
// Its store and read (the ".pbi33x" layout) are the collection's
// (physics/collection/nxu_collection.h); whoever owns a read record
// deletes it with nxu_delete_actor, which deletes its shapes too.
struct NxuActorDesc : NX_ACTOR_DESC {
    NxuActorDesc();
    u32 store(NxuOutputStream& stream, const char* name);
    u32 read(NxuInputStream& stream, const char* name);

    _matrix pose = m4f_identity;
    float body_density = 0;
    u32 has_body = 0;
    // Non-zero for a kinematic body ("mBody.flags" bit 0x80 of a read
    // record).
    u32 kinematic = 0;
    // "mBody.flags" as the file holds them.
    u32 body_flag_bits = 0;
    // The record's name; `name` points at its text.
    str_shared record_name;
};

// The rotation whose x, y and z axes are the matrix's rows i, j and k,
// normalised (a zero quaternion stays as it is), and the matrix's position;
// and back.
px::transform pose_of(const _matrix& m);
_matrix matrix_of(const px::transform& t);

// ---- materials ----

struct NX_MTRL_DESC {
    // Kept for the collection; creation does not apply them.
    float dynamic_friction_v = 0;
    float static_friction_v = 0;
    px::vec3 dir_of_anisotropy{1, 0, 0};
    u16 flags = 0;
    float dynamic_friction = 0.5f;
    float static_friction = 0.5f;
    float restitution = 0;
    px::combine_mode friction_combine = px::combine_mode::average;
    px::combine_mode restitution_combine = px::combine_mode::average;
    void* user_data = nullptr;
};

// ---- joints ----

struct NX_JOINT_DESC {
    virtual u32 getType() const { return 0xFFFFFFFF; }
    virtual ~NX_JOINT_DESC() = default;

    // A frame of one actor given as a pose: the normal is its first axis,
    // the axis its third, the anchor its position.
    void set_frame(u32 actor, const px::transform& frame);
    // The pose of one actor's frame, back from normal, axis and anchor.
    px::transform frame(u32 actor) const;

    px::vec3 local_normal[2] = {{1, 0, 0}, {1, 0, 0}};
    px::vec3 local_axis[2] = {{0, 0, 1}, {0, 0, 1}};
    px::vec3 local_anchor[2];
    const char* name = nullptr;
    float max_force = 3.4028235e38f;
    float max_torque = 3.4028235e38f;
    u32 joint_flags = 0;
};

struct NX_DIST_JOINT_DESC : NX_JOINT_DESC {
    u32 getType() const override { return 260; }
    float min_distance = 0;
    float max_distance = 0;
    u16 distance_flags = px::distance_flag::max_enabled;
};

struct NX_D6_JOINT_DESC : NX_JOINT_DESC {
    u32 getType() const override { return 261; }
    px::d6_motion motion[6] = {px::d6_motion::locked, px::d6_motion::locked, px::d6_motion::locked,
                               px::d6_motion::locked, px::d6_motion::locked, px::d6_motion::locked};
    float linear_limit = 0;
    float swing_limit[2] = {0, 0};
    float twist_limit[2] = {0, 0};
};

// ---- creation ----

// The one path of actor creation: collection records (type 6) are
// converted first; the new actor's shapes lose their visualization flag.
// The two integers (the world's collision-group arguments) are not used
// here. A record of another type gives null and a "!P" line.
px::rigid_actor* create_nx_actor(px::scene& scene, const NX_ACTOR_DESC& desc, const char* name, int, int);
// A static (type 0) or dynamic (type 1) actor with the record's shapes,
// added to the scene. A dynamic body starts asleep unless it is kinematic
// or the record's wake-up counter is above 0.
px::rigid_actor* nx_create_actor(px::scene& scene, const NX_ACTOR_DESC& desc, const char* name);
// An exclusive shape from the record, attached to the actor.
px::shape* nx_create_shape(px::rigid_actor& actor, const NX_SHAPE_DESC& desc);

// Materials are shared between all users with equal values.
px::material* create_nx_material(px::scene& scene, const NX_MTRL_DESC& desc);
px::material* get_nx_material(px::scene& scene, const NX_MTRL_DESC& desc);
bool nx_mtrls_is_eqval(const NX_MTRL_DESC& a, const NX_MTRL_DESC& b);
bool nx_mtrls_is_eqval(const NX_MTRL_DESC& a, const px::material& b);

// The actor's world box, scaled by 1.01 about its centre.
void get_actor_bounds(const px::rigid_actor& actor, _aabb3& out);
// The combined value of two materials' parameters.
float get_comb_param(float a, float b, px::combine_mode mode);

// The bone of an actor named "<bone name><9-character suffix>", looked up
// lower-cased; 0xFFFF (with an "E1" line) when there is none.
u16 bone_id(const uskeleton::skeleton_value* skeleton, const str_shared& actor_name);

// The first triangle of `indices` (three per triangle) that the segment
// from `origin` along `direction` for `length` crosses: its first index and
// its centroid. Soft-model vertices in their own space.
bool raycast_tri_array(const vformat::v_soft_vertex* vertices, const u16* indices, u32 index_count,
                       const px::vec3& origin, const px::vec3& direction, float length, u32& index,
                       px::vec3& point);
// The same over points scaled per axis by `scale`, then placed by `pose`.
bool raycast_tri_array(const px::vec3* vertices, const u16* indices, u32 index_count, const _matrix& pose,
                       const px::vec3& scale, const px::vec3& origin, const px::vec3& direction, float length,
                       u32& index, px::vec3& point);

// ---- shape descriptions and copies ----

// The shape's world pose: its actor's pose times its local pose, the
// rotation normalised. The caller holds the scene lock.
px::transform nx_shape_gpose_unsafe(const px::shape& shape);
// Resets the record and copies the shape into it (the geometry only when
// the record is of the shape's kind).
void nx_shape2desc(const px::shape& shape, NX_SHAPE_DESC& desc);
// Copies a record into one of the same kind, its geometry scaled; name and
// user data cleared, the local pose not scaled.
void nx_copy_sd(const NX_SHAPE_DESC& source, NX_SHAPE_DESC& destination, const px::vec3& scale);
// A new empty record of the kind: sphere, box, capsule, convex or triangle
// mesh; null for other kinds. The caller owns it.
NX_SHAPE_DESC* nx_new_shape_desc(px::geometry_type kind);

template <class Geometry, px::geometry_type Kind>
bool NX_SHAPE_DESC_OF<Geometry, Kind>::set_geometry(const px::geometry_holder& g)
{
    if (g.type() != Kind)
        return false;
    if constexpr (Kind == px::geometry_type::sphere)
        geom = g.sphere();
    else if constexpr (Kind == px::geometry_type::box)
        geom = g.box();
    else if constexpr (Kind == px::geometry_type::capsule)
        geom = g.capsule();
    else if constexpr (Kind == px::geometry_type::convex_mesh)
        geom = g.convex();
    else if constexpr (Kind == px::geometry_type::triangle_mesh)
        geom = g.triangle_mesh();
    return true;
}
