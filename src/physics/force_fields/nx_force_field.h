#pragma once
// The force-field layer: fields that push the dynamic bodies and the
// fluids inside their volume, with the programming interface of the older
// physics library's force fields, built over the px layer's scene queries
// and forces (the px layer has no force fields of its own).
//
// A field (NxForceField) has a pose (relative to the actor it rides on, or
// to the world), a kernel that turns an object's position and velocity in
// the field's coordinates (Cartesian, spherical, cylindrical or toroidal)
// into a force and a torque, and shape groups of sphere, box and capsule
// shapes that bound its volume. The include group (index 0) belongs to the
// field; further groups are added and removed; exclude groups are sorted
// behind the include groups and end a step's walk (nothing else).
//
// Who calls it: the game force fields (force_field.h) create and release
// fields and kernels; the physics world calls simulate once per substep
// for the fields it chose (cnxph_world::ffs_update).
//
// Threads: simulate runs on the physics side under the owning game field's
// lock. Every read of the scene takes its read lock and every force its
// write lock; fluid particles are read between the wrapper's read_lock
// and read_unlock.
//
// Ownership: the field owns its include group, a group its shapes; nothing
// here owns a kernel.

#include <vector>

#include "core/types.h"
#include "physics/px/px.h"

class NxForceField;
class NxForceFieldLinearKernel;
class NxForceFieldShapeGroup;
class nx_fluid_base;

// px::transform (rotation then position) is the pose type of this layer;
// a pose is rigid.
using nx_pose = px::transform;

enum NxForceFieldCoordinates : u32 {
    NX_FFC_CARTESIAN = 0,
    NX_FFC_SPHERICAL = 1,
    NX_FFC_CYLINDRICAL = 2,
    NX_FFC_TOROIDAL = 3,
};

// Interaction per kind of object: 3 acts on it, 4 leaves it alone.
enum NxForceFieldType : u32 {
    NX_FF_TYPE_GRAVITATIONAL = 0,
    NX_FF_TYPE_OTHER = 3,
    NX_FF_TYPE_NO_INTERACTION = 4,
};

namespace nx_ff_flag {
// Fluid forces as forces rather than impulses.
inline constexpr u32 fluid_scaling_off = 0x20;
// Rigid-body forces divided by the body's mass.
inline constexpr u32 rigid_mass_scaling = 0x100;
} // namespace nx_ff_flag

// ---- kernels ----

class NxForceFieldKernel {
public:
    virtual ~NxForceFieldKernel() = default;
    // Position and velocity in the kernel's coordinates; writes force and
    // torque in the same. False: zero force and torque.
    virtual bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3& position,
                          const px::vec3& velocity) const = 0;
    // 0 for the linear kernel, 1 for the system's own.
    virtual u32 getType() const = 0;
    // Copies this kernel into `other` when their change counters differ.
    virtual void update(NxForceFieldKernel& other) const = 0;
    virtual void setEpsilon(float epsilon) { (void)epsilon; }
    // The linear kernel takes its field's coordinates before each step;
    // the others ignore them.
    virtual void set_coordinates(u32 coordinates) { (void)coordinates; }
    // The linear kernel answers itself (the virtual cast by which a field
    // evaluates it with a direct call); the others null.
    virtual const NxForceFieldLinearKernel* is_linear_kernel() const { return nullptr; }

    void* userData = nullptr;
    u32 change_counter = 0;
};

// ---- shapes ----

struct NxForceFieldShapeDesc {
    enum : u32 { type_sphere = 1, type_box = 2, type_capsule = 3 };

    virtual ~NxForceFieldShapeDesc() = default;
    virtual void setToDefault();
    virtual bool isValid() const = 0;

    u32 type = 0;
    nx_pose pose;
    const char* name = nullptr;
    void* userData = nullptr;

protected:
    explicit NxForceFieldShapeDesc(u32 kind) : type(kind) {}
};

struct NxSphereForceFieldShapeDesc final : NxForceFieldShapeDesc {
    NxSphereForceFieldShapeDesc() : NxForceFieldShapeDesc(type_sphere) {}
    void setToDefault() override;
    bool isValid() const override;
    float radius = 1;
};

struct NxBoxForceFieldShapeDesc final : NxForceFieldShapeDesc {
    NxBoxForceFieldShapeDesc() : NxForceFieldShapeDesc(type_box) {}
    void setToDefault() override;
    bool isValid() const override;
    // Half extents.
    px::vec3 dimensions{1, 1, 1};
};

struct NxCapsuleForceFieldShapeDesc final : NxForceFieldShapeDesc {
    NxCapsuleForceFieldShapeDesc() : NxForceFieldShapeDesc(type_capsule) {}
    void setToDefault() override;
    bool isValid() const override;
    float radius = 1;
    // Between the centres of the end caps.
    float height = 1;
};

class NxForceFieldShape {
public:
    virtual ~NxForceFieldShape() = default;
    const nx_pose& getPose() const { return m_pose; }
    void setPose(const nx_pose& pose) { m_pose = pose; }
    NxForceField* getForceField() const { return m_field; }
    NxForceFieldShapeGroup& getShapeGroup() const { return m_group; }
    // 1 sphere, 2 box, 3 capsule.
    virtual u32 getType() const = 0;
    // Takes the shape's world data from getGlobalPose.
    virtual void prepareShape() = 0;
    // Whether the world point lies inside (after prepareShape).
    virtual bool contains(const px::vec3& p) const = 0;
    // The geometry and pose a scene overlap gathers with (after
    // prepareShape).
    virtual void query_geometry(px::geometry_holder& geometry, px::transform& pose) const = 0;
    // Without a field the local pose; else field pose x local pose, and
    // with an actor the actor's pose before both.
    nx_pose getGlobalPose() const;

protected:
    NxForceFieldShape(const NxForceFieldShapeDesc& desc, NxForceFieldShapeGroup& group);

private:
    nx_pose m_pose;
    NxForceField* m_field;
    NxForceFieldShapeGroup& m_group;
};

// ---- shape groups ----

struct NxForceFieldShapeGroupDesc {
    static constexpr u32 flag_exclude = 1;
    u32 flags = 0;
    std::vector<NxForceFieldShapeDesc*> shapes;
    const char* name = nullptr;
    void* userData = nullptr;
};

class NxForceFieldShapeGroup {
public:
    // An include group made by `field` for itself, or a group of its own.
    NxForceFieldShapeGroup(px::scene& scene, u32 flags, NxForceField* field);
    ~NxForceFieldShapeGroup();
    NxForceFieldShapeGroup(const NxForceFieldShapeGroup&) = delete;
    NxForceFieldShapeGroup& operator=(const NxForceFieldShapeGroup&) = delete;

    // By the descriptor's type; null (nothing made) for any other type.
    NxForceFieldShape* createShape(const NxForceFieldShapeDesc& desc);
    // Keeps the order of the rest; a shape not in the group changes nothing.
    void releaseShape(NxForceFieldShape& shape);
    u32 getNbShapes() const { return u32(m_shapes.size()); }
    void resetShapesIterator() { m_iterator = -1; }
    NxForceFieldShape* getNextShape();
    NxForceFieldShape* getShapeByIndex(u32 index) const { return index < m_shapes.size() ? m_shapes[index] : nullptr; }
    // The field of an include group; null for any other group.
    NxForceField* getForceField() const { return m_include && !m_fields.empty() ? m_fields[0] : nullptr; }
    u32 getFlags() const { return m_flags; }
    bool is_exclude() const { return (m_flags & NxForceFieldShapeGroupDesc::flag_exclude) != 0; }
    px::scene& getScene() const { return m_scene; }
    // Whether any shape holds the point.
    bool contains(const px::vec3& p) const;

    void* userData = nullptr;
    // What the last gathering touched: shapes for the world's breaking, the
    // rigid actors and the fluids for the step.
    std::vector<px::shape*> touched_shapes;
    std::vector<px::rigid_actor*> touched_actors;
    std::vector<nx_fluid_base*> touched_fluids;

private:
    friend class NxForceField;
    std::vector<NxForceFieldShape*> m_shapes;
    s32 m_iterator = -1;
    u32 m_flags;
    bool m_include;
    px::scene& m_scene;
    std::vector<NxForceField*> m_fields;
};

// ---- fields ----

struct NxForceFieldDesc {
    nx_pose pose;
    px::rigid_actor* actor = nullptr;
    NxForceFieldCoordinates coordinates = NX_FFC_CARTESIAN;
    std::vector<NxForceFieldShapeDesc*> includeGroupShapes;
    std::vector<NxForceFieldShapeGroup*> shapeGroups;
    // word0's low five bits are the field's collision group.
    px::filter_data groupsMask;
    NxForceFieldKernel* kernel = nullptr;
    u16 forceFieldVariety = 0;
    u32 fluidType = NX_FF_TYPE_OTHER;
    u32 clothType = NX_FF_TYPE_OTHER;
    u32 softBodyType = NX_FF_TYPE_OTHER;
    u32 rigidBodyType = NX_FF_TYPE_OTHER;
    u32 flags = 0;
    const char* name = nullptr;
    void* userData = nullptr;
};

class NxForceField {
public:
    NxForceField(px::scene& scene);
    ~NxForceField();
    NxForceField(const NxForceField&) = delete;
    NxForceField& operator=(const NxForceField&) = delete;

    const nx_pose& getPose() const { return m_pose; }
    void setPose(const nx_pose& pose) { m_pose = pose; }
    px::rigid_actor* getActor() const { return m_actor; }
    void setActor(px::rigid_actor* actor) { m_actor = actor; }
    NxForceFieldKernel* getForceFieldKernel() const { return m_kernel; }
    void setForceFieldKernel(NxForceFieldKernel* kernel)
    {
        m_kernel = kernel;
        m_linear_kernel = kernel ? kernel->is_linear_kernel() : nullptr;
    }
    NxForceFieldShapeGroup& getIncludeShapeGroup() const { return *m_groups[0]; }
    void addShapeGroup(NxForceFieldShapeGroup& group);
    void removeShapeGroup(NxForceFieldShapeGroup& group);
    // Not counting the include group.
    u32 getNbShapeGroups() const { return u32(m_groups.size() - 1); }
    void resetShapeGroupsIterator() { m_group_iterator = -1; }
    NxForceFieldShapeGroup* getNextShapeGroup();
    // Every group, the include group first.
    const std::vector<NxForceFieldShapeGroup*>& groups() const { return m_groups; }
    const px::filter_data& getGroupsMask() const { return m_groups_mask; }
    void setGroupsMask(const px::filter_data& mask) { m_groups_mask = mask; }
    NxForceFieldCoordinates getCoordinates() const { return m_coordinates; }
    void setCoordinates(NxForceFieldCoordinates c) { m_coordinates = c; }
    u32 getFluidType() const { return m_fluid_type; }
    void setFluidType(u32 t) { m_fluid_type = t; }
    u32 getClothType() const { return m_cloth_type; }
    void setClothType(u32 t) { m_cloth_type = t; }
    u32 getSoftBodyType() const { return m_soft_body_type; }
    void setSoftBodyType(u32 t) { m_soft_body_type = t; }
    u32 getRigidBodyType() const { return m_rigid_body_type; }
    void setRigidBodyType(u32 t) { m_rigid_body_type = t; }
    u32 getFlags() const { return m_flags; }
    void setFlags(u32 flags) { m_flags = flags; }
    px::scene& getScene() const { return m_scene; }

    // One substep of `dt` seconds: gathers what touches the volume and
    // pushes it (see the header's essay). The caller holds the owning game
    // field's lock.
    void simulate(float dt);
    // The field's pose in the world (through its actor when it has one).
    nx_pose world_pose() const;

    void* userData = nullptr;

private:
    struct rigid_push {
        px::rigid_dynamic* body;
        px::vec3 force;
        px::vec3 torque;
    };
    struct p_upd {
        px::vec3 force;
        u32 index;
    };
    static_assert(sizeof(p_upd) == 16);

    void gather_touched(NxForceFieldShapeGroup& group);
    // The touches of the dynamic actors' shapes of `groups` in m_touches,
    // grown to hold them; answers how many. Under the scene's read lock.
    u32 overlap_dynamics(const px::geometry_holder& geometry, const px::transform& pose, u32 groups);
    void gather_fluids(NxForceFieldShapeGroup& group, const px::geometry_holder& geometry, const px::transform& pose);
    void sort_groups();
    bool contains_all(const px::bounds3& bounds, u32 group) const;
    void push_rigid(NxForceFieldShapeGroup& group, const nx_pose& world);
    void push_fluid(u32 group_index, nx_fluid_base& fluid, const nx_pose& world, float dt);
    // The transform by coordinates: kernel evaluation at world position p
    // with world velocity v.
    void evaluate(px::vec3& force, px::vec3& torque, const nx_pose& world, const px::vec3& p,
                  const px::vec3& v) const;
    // The kernel's evaluate, called directly when it is the linear kernel.
    bool evaluate_kernel(px::vec3& force, px::vec3& torque, const px::vec3& position, const px::vec3& velocity) const;

    px::scene& m_scene;
    px::filter_data m_groups_mask;
    nx_pose m_pose;
    px::rigid_actor* m_actor = nullptr;
    u32 m_fluid_type = NX_FF_TYPE_OTHER;
    u32 m_cloth_type = NX_FF_TYPE_OTHER;
    u32 m_soft_body_type = NX_FF_TYPE_OTHER;
    u32 m_rigid_body_type = NX_FF_TYPE_OTHER;
    NxForceFieldCoordinates m_coordinates = NX_FFC_CARTESIAN;
    u32 m_flags = 0;
    std::vector<NxForceFieldShapeGroup*> m_groups;
    s32 m_group_iterator = -1;
    bool m_groups_sorted = false;
    NxForceFieldKernel* m_kernel = nullptr;
    // m_kernel when it is the linear kernel.
    const NxForceFieldLinearKernel* m_linear_kernel = nullptr;
    bool m_further_includes = false;
    std::vector<p_upd> m_particles;
    // The scene's fluids, listed once a step.
    std::vector<nx_fluid_base*> m_fluids;
    // The rigid pushes of one group, reused between steps.
    std::vector<rigid_push> m_pushes;
    // What one query of a gathering touched, reused between steps (room
    // for a sphere of 3 m over bodies a metre apart from the start).
    std::vector<px::overlap_touch> m_touches = std::vector<px::overlap_touch>(64);
};

// Makes a field as the descriptor says (see nx_force_field.cpp for the
// order of the setters).
NxForceField* nx_ff_create(px::scene& scene, const NxForceFieldDesc& desc);
// Destroys the field with its include group; null does nothing.
void nx_ff_release(NxForceField* field);
