#pragma once
// The collection room (physics/collection/): physics-model files - their
// streams and records, the registry that reads each model once per level
// (physics_models.h) and the preparation of a loaded collection.
//
// Physics collections: the records of a physics-model file (".pbi33x").
//
// What it is for: a physics model is a collection of records - shared
// triangle and convex meshes, a template model (materials, actors with
// their shapes, joints, pair flags), further models and scenes - that the
// physics code turns into bodies. Each record reads and writes itself
// through the collection streams (nxu_stream.h), field by field; the
// collection reads and writes the whole file: the prefix, then either the
// full form (counts, then every list, each item behind its own header) or
// the single-record form (one record whose header is the file's).
//
// Who calls it: the physics-model importer (NxuPhysicsImport, below) and,
// as they land, the model registry, the instantiator and the shell
// construction. Threads: a collection belongs to the one thread that reads
// or writes it.
//
// Ownership: every list owns its entries; references between records
// (shapes to meshes, joints and pair flags to actors, instances to models)
// are plain pointers into the lists of the same collection (or the current
// model, for actors) and are written as list positions.
//
// Files come from outside. Besides the streams' bounded reads, a reader
// refuses the whole collection - one "!E1" line, everything read so far
// deleted, result 19 - when a count is above 65,535 or above what the
// bytes left can hold, when a shape or joint kind gives no record, when a
// model instance names no model read before it (so instancing cannot form
// a cycle), or when a point or triangle block is larger than the data.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "physics/collection/nxu_mesh_desc.h"
#include "physics/collection/nxu_stream.h"
#include "physics/world/nx_desc.h"

// The kind codes of the record headers; also what a record's read and
// store return on success. 19: the stream's error flag was set.
namespace nxu_kind {
inline constexpr u32 collection = 0;
inline constexpr u32 scene = 1;
inline constexpr u32 model = 2;
inline constexpr u32 actor = 3;
inline constexpr u32 joint = 4;
inline constexpr u32 material = 5;
inline constexpr u32 pair_flag = 6;
inline constexpr u32 shape = 7;
inline constexpr u32 triangle_mesh = 8;
inline constexpr u32 convex_mesh = 9;
inline constexpr u32 skeleton = 10;
inline constexpr u32 effector = 11;
inline constexpr u32 fluid = 12;
inline constexpr u32 cloth = 13;
inline constexpr u32 height_field = 15;
inline constexpr u32 model_instance = 16;
inline constexpr u32 collision_group = 18;
inline constexpr u32 failed = 19;
} // namespace nxu_kind

// Records whose bodies are empty: written as a header alone, read as
// nothing beyond the header their container takes.
template <u32 Kind>
class nxu_empty_record : public nxu_record {
public:
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char*) override { return stream.error ? nxu_kind::failed : Kind; }
};
using NxuHeightFieldDesc = nxu_empty_record<nxu_kind::height_field>;
using NxuCCDSkeletonDesc = nxu_empty_record<nxu_kind::skeleton>;
using NxuSpringAndDamperEffectorDesc = nxu_empty_record<nxu_kind::effector>;
using NxuClothDesc = nxu_empty_record<nxu_kind::cloth>;

// ---- meshes ----

// NxuTriangleMeshDesc is in nxu_mesh_desc.h (the mesh cache uses it).

class NxuConvexMeshDesc : public nxu_record, public nxu_mesh_arrays {
public:
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    // Made by the collection preparation; not owned.
    px::convex_mesh* mesh = nullptr;
};

// ---- shapes ----

class NxuShapeDesc {
public:
    virtual ~NxuShapeDesc() = default;
    virtual u32 store(NxuOutputStream& stream, const char* name) = 0;
    virtual u32 read(NxuInputStream& stream, const char* name) = 0;
    virtual NX_SHAPE_DESC* getShapeDesc() = 0;

    NxuCCDSkeletonDesc* skeleton = nullptr;
    u16 group = 0;
    float mass = 0;
    float density = 0;
    float skin_width = 0;
    u16 material_index = 0;

protected:
    // The header, "type" and the common fields (none for a plane).
    u32 store_common(NxuOutputStream& stream, const char* name, u32 type);
    u32 read_common(NxuInputStream& stream);
};

// The shape types of the file ("type", enum 31).
namespace nxu_shape_type {
inline constexpr u32 plane = 0;
inline constexpr u32 sphere = 1;
inline constexpr u32 box = 2;
inline constexpr u32 capsule = 3;
inline constexpr u32 wheel = 4;
inline constexpr u32 convex = 5;
inline constexpr u32 mesh = 6;
inline constexpr u32 height_field = 7;
} // namespace nxu_shape_type

template <class Desc, u32 Type>
class nxu_shape_record : public Desc, public NxuShapeDesc {
public:
    NxuShapeDesc* collection_record() override { return this; }
    NX_SHAPE_DESC* getShapeDesc() override { return this; }
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

private:
    void store_kind(NxuOutputStream& stream);
    void read_kind(NxuInputStream& stream);
};

class NxuTriangleMeshShapeDesc;
class NxuConvexShapeDesc;
using NxuPlaneShapeDesc = nxu_shape_record<NX_PLANE_SHAPE_DESC, nxu_shape_type::plane>;
using NxuSphereShapeDesc = nxu_shape_record<NX_SPHERE_SHAPE_DESC, nxu_shape_type::sphere>;
using NxuBoxShapeDesc = nxu_shape_record<NX_BOX_SHAPE_DESC, nxu_shape_type::box>;
using NxuCapsuleShapeDesc = nxu_shape_record<NX_CAPSULE_SHAPE_DESC, nxu_shape_type::capsule>;

// Convex and triangle-mesh shapes also carry their mesh record.
class NxuConvexShapeDesc : public nxu_shape_record<NX_CONVEX_SHAPE_DESC, nxu_shape_type::convex> {
public:
    NxuConvexMeshDesc* mesh_desc = nullptr;
};
class NxuTriangleMeshShapeDesc : public nxu_shape_record<NX_TRI_SHAPE_DESC, nxu_shape_type::mesh> {
public:
    NxuTriangleMeshDesc* mesh_desc = nullptr;
};

// Reads a shape record (header, "type", body); null for a kind that gives
// no record (wheel, height field, above 7), after which the stream is
// marked refused. The caller owns the record (delete its getShapeDesc()).
NxuShapeDesc* readShape(NxuInputStream& stream, const char* name);

// ---- materials ----

struct nxu_spring {
    float spring = 0;
    float damper = 0;
    float target_value = 0;
};

class NxuMaterialDesc : public nxu_record {
public:
    ~NxuMaterialDesc() override { delete spring; }
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    NX_MTRL_DESC desc;
    u16 index = 0xFFFF;
    // Owned; null without a spring.
    nxu_spring* spring = nullptr;
};

// ---- joints ----

struct nxu_limit_plane {
    px::vec3 normal;
    px::vec3 point;
    float d = 0;
};

struct nxu_soft_limit {
    float value = 0;
    float restitution = 0;
    float spring = 0;
    float damping = 0;
};

struct nxu_drive {
    u32 type = 0;
    float spring = 0;
    float damping = 0;
    float force_limit = 0;
};

class NxuJointDesc {
public:
    virtual ~NxuJointDesc() = default;
    virtual u32 store(NxuOutputStream& stream, const char* name) = 0;
    virtual u32 read(NxuInputStream& stream, const char* name) = 0;
    virtual NX_JOINT_DESC* getDesc() = 0;
    // The file's kind number (0 prismatic ... 9 six degrees of freedom).
    virtual u32 kind() const = 0;

    // "mRefAttachActorDesc" and "mAttachActorDesc"; not owned.
    NxuActorDesc* actor[2] = {nullptr, nullptr};
    px::vec3 plane_limit_point;
    u32 on_actor2 = 0;
    u_vector<nxu_limit_plane> limit_planes;

protected:
    void store_common(NxuOutputStream& stream, const char* name);
    // False when the stream was refused (too many limit planes).
    bool read_common(NxuInputStream& stream);
};

// The values of the six-degrees-of-freedom part that the description does
// not hold.
struct nxu_d6_part {
    nxu_soft_limit linear_limit, swing1_limit, swing2_limit, twist_low, twist_high;
    nxu_drive drive[6];
    px::vec3 drive_position;
    px::quat drive_orientation;
    px::vec3 drive_linear_velocity, drive_angular_velocity;
    float projection_distance = 0;
    float projection_angle = 0;
    float gear_ratio = 0;
};

template <u32 Kind, class Desc>
class nxu_joint_record : public Desc, public NxuJointDesc {
public:
    NX_JOINT_DESC* getDesc() override { return this; }
    u32 kind() const override { return Kind; }
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    // The revolute, spherical and pulley flags ("revolute.flags" ...);
    // the distance kind keeps its flags in the description.
    u32 kind_flags = 0;
    // Six degrees of freedom only.
    nxu_d6_part d6;

private:
    void store_kind(NxuOutputStream& stream);
    void read_kind(NxuInputStream& stream);
};

using NxuPrismaticJointDesc = nxu_joint_record<0, NX_JOINT_DESC>;
using NxuRevoluteJointDesc = nxu_joint_record<1, NX_JOINT_DESC>;
using NxuCylindricalJointDesc = nxu_joint_record<2, NX_JOINT_DESC>;
using NxuSphericalJointDesc = nxu_joint_record<3, NX_JOINT_DESC>;
using NxuPointOnLineJointDesc = nxu_joint_record<4, NX_JOINT_DESC>;
using NxuPointInPlaneJointDesc = nxu_joint_record<5, NX_JOINT_DESC>;
using NxuDistanceJointDesc = nxu_joint_record<6, NX_DIST_JOINT_DESC>;
using NxuPulleyJointDesc = nxu_joint_record<7, NX_JOINT_DESC>;
using NxuFixedJointDesc = nxu_joint_record<8, NX_JOINT_DESC>;
using NxuD6JointDesc = nxu_joint_record<9, NX_D6_JOINT_DESC>;

// Reads a joint record (header, "type", body); null for a kind above 9,
// after which the stream is marked refused. The caller owns the record.
NxuJointDesc* readJoint(NxuInputStream& stream, const char* name);
// A new joint of the kind with its defaults; null above 9.
NxuJointDesc* new_joint(u32 kind);

// ---- pair flags, models, scenes ----

class NxuPairFlagDesc : public nxu_record {
public:
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    u32 flags = 0;
    NxuActorDesc* actor[2] = {nullptr, nullptr};
    u32 shape_index[2] = {0xFFFFFFFF, 0xFFFFFFFF};
};

class NxuPhysicsModel;

class NxuPhysicsModelInstance : public nxu_record {
public:
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    // Not owned; a read instance always has one.
    NxuPhysicsModel* model = nullptr;
    _matrix pose = m4f_identity;
};

class NxuPhysicsModel : public nxu_record {
public:
    NxuPhysicsModel() = default;
    NxuPhysicsModel(const NxuPhysicsModel&) = delete;
    NxuPhysicsModel& operator=(const NxuPhysicsModel&) = delete;
    ~NxuPhysicsModel() override { clear(); }
    // Deletes every record, in the order materials' owners expect:
    // actors, effectors, joints, materials, instances, pair flags, cloths.
    void clear();
    u32 store(NxuOutputStream& stream, const char* name) override;
    // The body after the header its container read.
    u32 read(NxuInputStream& stream, const char* name) override;

    char name[256] = {};
    u_vector<NxuMaterialDesc*> materials;
    u_vector<NxuActorDesc*> actors;
    u_vector<NxuJointDesc*> joints;
    u_vector<NxuPairFlagDesc*> pair_flags;
    u_vector<NxuSpringAndDamperEffectorDesc*> effectors;
    u_vector<u32> collision_groups_a;
    u_vector<u32> collision_groups_b;
    u_vector<NxuClothDesc*> cloths;
    u_vector<NxuPhysicsModelInstance*> instances;
};

class NxuSceneDesc : public nxu_record {
public:
    NxuSceneDesc() = default;
    NxuSceneDesc(const NxuSceneDesc&) = delete;
    NxuSceneDesc& operator=(const NxuSceneDesc&) = delete;
    ~NxuSceneDesc() override { delete contents; }
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    px::vec3 gravity;
    u32 max_actors = 0, max_bodies = 0, max_static_shapes = 0, max_dynamic_shapes = 0;
    px::vec3 bounds_min, bounds_max;
    // Owned; null until read.
    NxuPhysicsModel* contents = nullptr;
    // Made by the instantiator; not owned.
    px::scene* scene = nullptr;
};

// ---- the collection ----

class NxuPhysicsCollection : public nxu_record {
public:
    NxuPhysicsCollection();
    NxuPhysicsCollection(const NxuPhysicsCollection&) = delete;
    NxuPhysicsCollection& operator=(const NxuPhysicsCollection&) = delete;
    ~NxuPhysicsCollection() override { clear(); }
    // Deletes every record: convex meshes, models, scenes, parameters,
    // skeletons, triangle meshes, height fields, then the template.
    void clear();
    // The prefix dwords, then the full or the single-record form; returns
    // 0 (full form), the single item's kind code, or 19.
    u32 store(NxuOutputStream& stream, const char* name) override;
    // Returns the file header's kind code, or 19: after a read past the
    // end (what was read is kept) or a refusal (the collection is empty).
    u32 read(NxuInputStream& stream, const char* name) override;

    // Replace every convex shape of the scenes' contents that uses the
    // convex mesh at `index` by the given primitive, then delete the mesh.
    // Refused (false, a "!P" line) for an index past the list or a mesh
    // that shapes outside the scenes' contents still use.
    bool replace_convex_for_box(u32 index, const NX_BOX_SHAPE_DESC& box);
    bool replace_convex_for_sphere(u32 index, const NX_SPHERE_SHAPE_DESC& sphere);
    bool replace_convex_for_capsule(u32 index, const NX_CAPSULE_SHAPE_DESC& capsule);

    u_vector<NxuParameterData> parameters;
    u_vector<NxuConvexMeshDesc*> convex_meshes;
    u_vector<NxuTriangleMeshDesc*> triangle_meshes;
    u_vector<NxuHeightFieldDesc*> height_fields;
    u_vector<NxuCCDSkeletonDesc*> skeletons;
    u_vector<NxuSceneDesc*> scenes;
    u_vector<NxuPhysicsModel*> models;
    NxuPhysicsModel template_model;
    // Its shape list holds the template shapes (owned).
    NxuActorDesc template_actor;

private:
    u32 read_body(NxuInputStream& stream, u32 kind);
    u32 store_full(NxuOutputStream& stream);
    u32 item_count() const;
    template <class Make>
    bool replace_convex(u32 index, Make make);
};

// Deletes the actor and the shapes it owns.
void nxu_delete_actor(NxuActorDesc* actor);

// The names of the enumerations and flag bits of the format, by type
// number (NxuEnumType) and position, as the SDK version had them.
class NxuEnumLookup {
public:
    static constexpr u32 type_count = 40;
    static constexpr u32 slot_count = 32;
    // 0 is taken as 283.
    explicit NxuEnumLookup(u32 version);
    virtual ~NxuEnumLookup() = default;
    // Null for an empty slot, a position above 31 or a type above 39;
    // type 30 position 255 is "NX_NOT_HEIGHTFIELD".
    const char* lookupName(u32 type, u32 position) const;
    // The first slot whose text equals the name; 255 for none.
    u32 lookupIndex(u32 type, const char* name) const;

private:
    const char* m_names[type_count][slot_count] = {};
};

// "UNKNOWN" for every parameter number.
const char* GetParamName(u32 parameter);

// The owner of one physics model's collection.
class NxuPhysicsImport {
public:
    NxuPhysicsImport() : m_collection(new NxuPhysicsCollection) {}
    NxuPhysicsImport(const NxuPhysicsImport&) = delete;
    NxuPhysicsImport& operator=(const NxuPhysicsImport&) = delete;
    virtual ~NxuPhysicsImport() { delete m_collection; }
    // The collection reads itself; its result.
    virtual u32 parse(NxuInputStream& stream) { return m_collection->read(stream, nullptr); }
    // A new empty collection replaces (and deletes) the current one.
    virtual NxuPhysicsCollection* reset();

    NxuPhysicsCollection* getCollection() { return m_collection; }
    const NxuPhysicsCollection* getCollection() const { return m_collection; }
    // The importer owns the collection from now on; the one it held is
    // left to the caller.
    void setCollection(NxuPhysicsCollection* collection) { m_collection = collection; }

private:
    NxuPhysicsCollection* m_collection;
};
