// Shape, material and actor records of the physics collection.
#include <cmath>

#include "physics/collection/nxu_records_local.h"

using namespace nxu_local;

namespace {

// Turns a stored list position back into a skeleton pointer. The position is looked up in the
// skeleton list as it stands at the time of the call, so the skeletons must already be in the
// collection when shapes are read. A stream with no collection gives null.
NxuCCDSkeletonDesc* skeleton_at(const NxuInputStream& stream, u32 index)
{
    NxuPhysicsCollection* collection = collection_of(stream);
    return collection ? entry_at(index, &collection->skeletons) : nullptr;
}

// The inverse of skeleton_at, used when storing. Without a collection it gives 0xFFFFFFFF, the
// same value index_in gives for a null list.
u32 skeleton_index(const NxuOutputStream& stream, const NxuCCDSkeletonDesc* skeleton)
{
    NxuPhysicsCollection* collection = collection_of(stream);
    return collection ? index_in(skeleton, &collection->skeletons) : 0xFFFFFFFF;
}

// Picks the list that a mesh position counts into: convex meshes for NxuConvexMeshDesc, triangle
// meshes for any other T. The two lists have different pointer types, so the choice has to be made
// with if constexpr for the deduced return type to compile.
template <class T>
auto* mesh_list(NxuPhysicsCollection* collection)
{
    if constexpr (std::is_same_v<T, NxuConvexMeshDesc>)
        return collection ? &collection->convex_meshes : nullptr;
    else
        return collection ? &collection->triangle_meshes : nullptr;
}

// Stores nothing for the scale: files of this version carry none.
void read_mesh_flags_and_scale(NxuInputStream& stream, u32& flags)
{
    stream.readFlags(flags, NxuEnumType(20), "meshFlags");
    // The scale is present only when this feature bit is set. It must still be read then, although
    // it is dropped, or the next field would start at the wrong place.
    if (stream.getSDKVersion() & nxu_sdk::mesh_scale) {
        float scale = 0;
        stream.readFloat(scale, "scale");
    }
}

// Maps a live shape's geometry to the record type written in files. 0xFFFFFFFF means the geometry
// has no record, which NxuActorDesc::store treats as a failure.
u32 shape_type_of(const NX_SHAPE_DESC& desc)
{
    switch (desc.kind()) {
    case px::geometry_type::sphere: return nxu_shape_type::sphere;
    case px::geometry_type::plane: return nxu_shape_type::plane;
    case px::geometry_type::capsule: return nxu_shape_type::capsule;
    case px::geometry_type::box: return nxu_shape_type::box;
    case px::geometry_type::convex_mesh: return nxu_shape_type::convex;
    case px::geometry_type::triangle_mesh: return nxu_shape_type::mesh;
    default: return 0xFFFFFFFF;
    }
}

// Makes an empty record for a type read from a file; the caller owns it. Null means an unknown
// type. A new shape kind has to be added here, in shape_type_of and in the explicit instantiations
// below.
NxuShapeDesc* new_shape(u32 type)
{
    switch (type) {
    case nxu_shape_type::plane: return new NxuPlaneShapeDesc;
    case nxu_shape_type::sphere: return new NxuSphereShapeDesc;
    case nxu_shape_type::box: return new NxuBoxShapeDesc;
    case nxu_shape_type::capsule: return new NxuCapsuleShapeDesc;
    case nxu_shape_type::convex: return new NxuConvexShapeDesc;
    case nxu_shape_type::mesh: return new NxuTriangleMeshShapeDesc;
    default: return nullptr;
    }
}

} // namespace

// ---- shapes ----

u32 NxuShapeDesc::store_common(NxuOutputStream& stream, const char* name, u32 type)
{
    // The type goes out as a field of its own right after the header, because readShape needs it
    // to choose a class before any other field can be read.
    store_header(stream, nxu_kind::shape, 0, name);
    stream.storeEnum(type, NxuEnumType(31), "type");
    // A plane's record ends after its type: neither pose nor material is written, and the read
    // side skips the same fields.
    if (type == nxu_shape_type::plane)
        return result(stream, nxu_kind::shape);
    const NX_SHAPE_DESC& desc = *getShapeDesc();
    store_matrix(stream, matrix_of(desc.local_pose), "localPose");
    stream.storeDword(group, "group");
    stream.storeDword(material_index, "materialIndex");
    stream.storeFloat(mass, "mass");
    stream.storeFloat(density, "density");
    stream.storeFloat(skin_width, "skinWidth");
    stream.storeFlags(0, NxuEnumType(24), "shapeFlags");
    // The skeleton is written as a list position, since a pointer would mean nothing in a file.
    stream.storeDword(skeleton_index(stream, skeleton), "mCCDSkeleton");
    store_name(stream, desc.name);
    return result(stream, nxu_kind::shape);
}

// Reads the fields shared by all kinds but the plane, in the order store_common writes them. The
// header and type are already consumed by readShape. Feature bits decide which optional fields are
// present.
u32 NxuShapeDesc::read_common(NxuInputStream& stream)
{
    const u32 features = stream.getSDKVersion();
    getShapeDesc()->local_pose = pose_of(read_matrix(stream, "localPose"));
    u32 value = 0;
    stream.readDword(value, "group");
    // Files hold 32 bits here but the record keeps 16, so 65537 would become 1. The material index
    // below is narrowed the same way.
    group = u16(value);
    stream.readDword(value, "materialIndex");
    material_index = u16(value);
    // Files without the mass feature leave both at zero.
    mass = density = 0;
    if (features & nxu_sdk::shape_mass) {
        stream.readFloat(mass, "mass");
        stream.readFloat(density, "density");
        // A positive mass wins over density: mass 5 with density 2 ends as mass 5, density 0. With
        // mass 0 the density stays.
        if (mass > 0)
            density = 0;
    }
    stream.readFloat(skin_width, "skinWidth");
    // The flags are read to move past them and dropped; value is reused as scratch by the fields
    // that follow.
    stream.readFlags(value, NxuEnumType(24), "shapeFlags");
    if (features & nxu_sdk::skeletons) {
        stream.readDword(value, "mCCDSkeleton");
        skeleton = skeleton_at(stream, value);
    }
    // Four mask words are read and dropped, which keeps the stream in step for the name after
    // them.
    if (features & nxu_sdk::groups_mask)
        for (const char* bits : {"groupsMask.bits0", "groupsMask.bits1", "groupsMask.bits2", "groupsMask.bits3"})
            stream.readDword(value, bits);
    skip_name(stream);
    return result(stream, nxu_kind::shape);
}

// Writes the common part, then the kind's own fields, then closes the section. The return of
// store_common can be ignored because the final result is taken from the stream's own state.
template <class Desc, u32 Type>
u32 nxu_shape_record<Desc, Type>::store(NxuOutputStream& stream, const char* name)
{
    store_common(stream, name, Type);
    if (Type != nxu_shape_type::plane)
        store_kind(stream);
    stream.endSection();
    return result(stream, nxu_kind::shape);
}

// Expects the stream just past the type field, where readShape leaves it. For a plane nothing is
// left to read.
template <class Desc, u32 Type>
u32 nxu_shape_record<Desc, Type>::read(NxuInputStream& stream, const char*)
{
    if (Type != nxu_shape_type::plane) {
        read_common(stream);
        read_kind(stream);
    }
    return result(stream, nxu_kind::shape);
}

// Writes the fields of one kind; their order must match read_kind. The if constexpr chain is
// needed because geom has different members in each Desc, and a plane matches no branch.
template <class Desc, u32 Type>
void nxu_shape_record<Desc, Type>::store_kind(NxuOutputStream& stream)
{
    if constexpr (Type == nxu_shape_type::sphere) {
        stream.storeFloat(this->geom.radius, "radius");
    } else if constexpr (Type == nxu_shape_type::box) {
        // Half extents are written as they are, without doubling, unlike the capsule height below.
        stream.storeVector(this->geom.half_extents, "dimensions");
    } else if constexpr (Type == nxu_shape_type::capsule) {
        stream.storeFloat(this->geom.radius, "radius");
        // Files hold the full distance, the geometry half of it: a half_height of 1.5 is written
        // as 3, and read_kind halves it back to 1.5.
        stream.storeFloat(this->geom.half_height * 2, "height");
        stream.storeFlags(0, NxuEnumType(23), "flags");
    } else if constexpr (Type == nxu_shape_type::convex) {
        const auto* self = static_cast<const NxuConvexShapeDesc*>(this);
        // The mesh is stored as its position in the collection's convex list, so the mesh must be
        // in that list for the reference to survive.
        stream.storeDword(index_in(self->mesh_desc, mesh_list<NxuConvexMeshDesc>(collection_of(stream))),
                          "mConvexMeshDesc");
        stream.storeFlags(0, NxuEnumType(20), "meshFlags");
    } else if constexpr (Type == nxu_shape_type::mesh) {
        const auto* self = static_cast<const NxuTriangleMeshShapeDesc*>(this);
        stream.storeDword(index_in(self->mesh_desc, mesh_list<NxuTriangleMeshDesc>(collection_of(stream))),
                          "mTriangleMeshDesc");
        stream.storeFlags(this->geom.flags, NxuEnumType(20), "meshFlags");
    }
}

// Fills the geometry from the file. Mesh references are resolved at once against the collection's
// lists, so the meshes have to be loaded before the shapes that use them.
template <class Desc, u32 Type>
void nxu_shape_record<Desc, Type>::read_kind(NxuInputStream& stream)
{
    u32 value = 0;
    if constexpr (Type == nxu_shape_type::sphere) {
        stream.readFloat(this->geom.radius, "radius");
    } else if constexpr (Type == nxu_shape_type::box) {
        px::vec3& half = this->geom.half_extents;
        stream.readVector(half, "dimensions");
        // Negative extents are made positive: (-1, 2, -3) becomes (1, 2, 3).
        half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    } else if constexpr (Type == nxu_shape_type::capsule) {
        float height = 0;
        stream.readFloat(this->geom.radius, "radius");
        stream.readFloat(height, "height");
        this->geom.half_height = height / 2;
        stream.readFlags(value, NxuEnumType(23), "flags");
    } else if constexpr (Type == nxu_shape_type::convex) {
        stream.readDword(value, "mConvexMeshDesc");
        static_cast<NxuConvexShapeDesc*>(this)->mesh_desc =
            entry_at(value, mesh_list<NxuConvexMeshDesc>(collection_of(stream)));
        // This overwrites value, so the mesh lookup above must come first. The convex flags are
        // then dropped.
        read_mesh_flags_and_scale(stream, value);
    } else if constexpr (Type == nxu_shape_type::mesh) {
        stream.readDword(value, "mTriangleMeshDesc");
        static_cast<NxuTriangleMeshShapeDesc*>(this)->mesh_desc =
            entry_at(value, mesh_list<NxuTriangleMeshDesc>(collection_of(stream)));
        // From here value holds the flags and no longer the mesh position.
        read_mesh_flags_and_scale(stream, value);
        // The double-sided bit (2) is not taken from files.
        this->geom.flags = u8(value & ~2u);
    }
}

// The template members are defined in this source file, so each kind is instantiated here for
// other files to link against.
template class nxu_shape_record<NX_PLANE_SHAPE_DESC, nxu_shape_type::plane>;
template class nxu_shape_record<NX_SPHERE_SHAPE_DESC, nxu_shape_type::sphere>;
template class nxu_shape_record<NX_BOX_SHAPE_DESC, nxu_shape_type::box>;
template class nxu_shape_record<NX_CAPSULE_SHAPE_DESC, nxu_shape_type::capsule>;
template class nxu_shape_record<NX_CONVEX_SHAPE_DESC, nxu_shape_type::convex>;
template class nxu_shape_record<NX_TRI_SHAPE_DESC, nxu_shape_type::mesh>;

// Reads one shape of any kind: header, type, then the fields through the virtual read. The caller
// owns the result. Null means the type could not be read or has no record; a shape whose later
// fields failed is still returned, so callers must also check the stream.
NxuShapeDesc* readShape(NxuInputStream& stream, const char* name)
{
    NxuFormatHeader header;
    stream.readHeader(header);
    u32 type = 0;
    stream.readEnum(type, NxuEnumType(31), "type");
    // Checked before new_shape so that a failed read is not reported as an unknown kind.
    if (stream.error)
        return nullptr;
    NxuShapeDesc* shape = new_shape(type);
    if (!shape) {
        refuse(stream, "a shape of a kind without a record");
        return nullptr;
    }
    shape->read(stream, name);
    return shape;
}

// ---- materials ----

u32 NxuMaterialDesc::store(NxuOutputStream& stream, const char* name)
{
    // The size depends on the spring: its three 4-byte floats make the difference, 45 + 12 = 57.
    store_header(stream, nxu_kind::material, spring ? 57 : 45, name);
    stream.storeWord(index, "index");
    stream.storeFloat(desc.dynamic_friction, "dynamicFriction");
    stream.storeFloat(desc.static_friction, "staticFriction");
    stream.storeFloat(desc.restitution, "restitution");
    stream.storeFloat(desc.dynamic_friction_v, "dynamicFrictionV");
    stream.storeFloat(desc.static_friction_v, "staticFrictionV");
    stream.storeEnum(u32(desc.friction_combine), NxuEnumType(25), "frictionCombineMode");
    stream.storeEnum(u32(desc.restitution_combine), NxuEnumType(25), "restitutionCombineMode");
    stream.storeVector(desc.dir_of_anisotropy, "dirOfAnisotropy");
    stream.storeFlags(desc.flags, NxuEnumType(26), "flags");
    // Tells the reader whether the three spring floats follow.
    stream.storeBool(spring != nullptr, "hasSpring");
    if (spring) {
        stream.storeFloat(spring->spring, "spring.spring.spring");
        stream.storeFloat(spring->damper, "spring.spring.damper");
        stream.storeFloat(spring->target_value, "spring.spring.targetValue");
    }
    return result(stream, nxu_kind::material);
}

// Reads the fields in the order store writes them, starting after the header.
u32 NxuMaterialDesc::read(NxuInputStream& stream, const char*)
{
    // Enums and flags go through 32-bit locals, then are checked or narrowed before they reach
    // desc.
    u32 friction = 0, restitution = 0, flags = 0;
    s32 has_spring = 0;
    stream.readWord(index, "index");
    stream.readFloat(desc.dynamic_friction, "dynamicFriction");
    stream.readFloat(desc.static_friction, "staticFriction");
    stream.readFloat(desc.restitution, "restitution");
    stream.readFloat(desc.dynamic_friction_v, "dynamicFrictionV");
    stream.readFloat(desc.static_friction_v, "staticFrictionV");
    stream.readEnum(friction, NxuEnumType(25), "frictionCombineMode");
    stream.readEnum(restitution, NxuEnumType(25), "restitutionCombineMode");
    // Modes past "max" are taken as the average.
    desc.friction_combine = px::combine_mode(friction <= 3 ? friction : 0);
    desc.restitution_combine = px::combine_mode(restitution <= 3 ? restitution : 0);
    stream.readVector(desc.dir_of_anisotropy, "dirOfAnisotropy");
    stream.readFlags(flags, NxuEnumType(26), "flags");
    desc.flags = u16(flags);
    stream.readBool(has_spring, "hasSpring");
    // The record owns its spring. Freeing it and clearing the pointer first lets a record be read
    // twice without a leak, and leaves null when the file has no spring.
    delete spring;
    spring = nullptr;
    // The error test keeps a spring from being made on the strength of a flag that was not
    // properly read.
    if (has_spring && !stream.error) {
        spring = new nxu_spring;
        stream.readFloat(spring->spring, "spring.spring.spring");
        stream.readFloat(spring->damper, "spring.spring.damper");
        stream.readFloat(spring->target_value, "spring.spring.targetValue");
    }
    return result(stream, nxu_kind::material);
}

// ---- actors ----

NxuActorDesc::NxuActorDesc()
{
    type = type_collection;
    mass = 0;
    mass_space_inertia = {0, 0, 0};
}

// Frees an actor together with its shapes; null is accepted. The shapes go first because their
// list lives inside the actor.
void nxu_delete_actor(NxuActorDesc* actor)
{
    if (!actor)
        return;
    for (u32 i = actor->shapes.size(); i-- > 0;)
        delete actor->shapes[i];
    delete actor;
}

namespace {

// Writes the body block, present only when has_body is set. CCD threshold, sleep velocities and
// solver count are written as constants, and read_body discards them.
void store_body(NxuOutputStream& stream, const NxuActorDesc& actor)
{
    store_matrix(stream, actor.mass_local_pose, "mBody.massLocalPose");
    stream.storeVector(actor.mass_space_inertia, "mBody.massSpaceInertia");
    stream.storeFloat(actor.mass, "mBody.mass");
    stream.storeVector(actor.linear_velocity, "mBody.linearVelocity");
    stream.storeVector(actor.angular_velocity, "mBody.angularVelocity");
    stream.storeFloat(actor.wake_up_counter, "mBody.wakeUpCounter");
    stream.storeFloat(actor.linear_damping, "mBody.linearDamping");
    stream.storeFloat(actor.angular_damping, "mBody.angularDamping");
    stream.storeFloat(actor.max_angular_velocity, "mBody.maxAngularVelocity");
    stream.storeFloat(0, "mBody.CCDMotionThreshold");
    // The kinematic member is not written itself, so a change to it reaches the file only if bit
    // 0x80 is also changed in body_flag_bits.
    stream.storeFlags(actor.body_flag_bits, NxuEnumType(19), "mBody.flags");
    stream.storeFloat(0, "mBody.sleepLinearVelocity");
    stream.storeFloat(0, "mBody.sleepAngularVelocity");
    stream.storeDword(1, "mBody.solverIterationCount");
}

void read_body(NxuInputStream& stream, NxuActorDesc& actor)
{
    float ignored = 0;
    u32 value = 0;
    actor.mass_local_pose = read_matrix(stream, "mBody.massLocalPose");
    stream.readVector(actor.mass_space_inertia, "mBody.massSpaceInertia");
    stream.readFloat(actor.mass, "mBody.mass");
    stream.readVector(actor.linear_velocity, "mBody.linearVelocity");
    stream.readVector(actor.angular_velocity, "mBody.angularVelocity");
    stream.readFloat(actor.wake_up_counter, "mBody.wakeUpCounter");
    stream.readFloat(actor.linear_damping, "mBody.linearDamping");
    stream.readFloat(actor.angular_damping, "mBody.angularDamping");
    stream.readFloat(actor.max_angular_velocity, "mBody.maxAngularVelocity");
    // Older feature sets lack this field, so reading it unconditionally would shift everything
    // after it.
    if (stream.getSDKVersion() & nxu_sdk::ccd_motion_threshold)
        stream.readFloat(ignored, "mBody.CCDMotionThreshold");
    stream.readFlags(actor.body_flag_bits, NxuEnumType(19), "mBody.flags");
    // The record has no separate kinematic field; it is derived from bit 0x80 of the flags.
    actor.kinematic = actor.body_flag_bits & 0x80;
    stream.readFloat(ignored, "mBody.sleepLinearVelocity");
    stream.readFloat(ignored, "mBody.sleepAngularVelocity");
    stream.readDword(value, "mBody.solverIterationCount");
}

// Reads the shapes into the actor; false when one is refused or the data
// ends.
bool read_shapes(NxuInputStream& stream, NxuActorDesc& actor, u32 count)
{
    // The count comes from the file, so it is checked before memory is reserved. Each shape takes
    // at least a header; a count of 70000 is refused outright for passing 0xFFFF, and a smaller
    // one if that many headers exceed the bytes left.
    if (!count_fits(stream, count, item_bytes, "shapes") || !actor.shapes.reserve(count))
        return false;
    for (u32 i = 0; i < count; ++i) {
        NxuShapeDesc* shape = readShape(stream, "Shape");
        if (!shape)
            return false;
        // The list holds the NX_SHAPE_DESC side of the record; store gets back to the record
        // through collection_record.
        NX_SHAPE_DESC* desc = shape->getShapeDesc();
        // reserve above made room.
        (void)actor.shapes.push_back(desc);
        // One triangle mesh shape is enough to make the whole actor bodiless, even if a body block
        // was read. NxuActorDesc::read then sets its mass to -1.
        if (desc->kind() == px::geometry_type::triangle_mesh)
            actor.has_body = 0;
        // With kind 0, result is nonzero only on failure. The test comes after push_back so that a
        // half-read shape already belongs to the actor and is freed with it.
        if (result(stream, 0))
            return false;
    }
    return true;
}

} // namespace

// Writes pose, optional body, plain fields, then the shape count and the shapes. The mass is part
// of the body block, so a bodiless actor's mass is not stored.
u32 NxuActorDesc::store(NxuOutputStream& stream, const char* record)
{
    store_header(stream, nxu_kind::actor, 0, record);
    store_matrix(stream, pose, "globalPose");
    stream.storeBool(has_body != 0, "hasBody");
    if (has_body)
        store_body(stream, *this);
    stream.storeFloat(density, "density");
    stream.storeDword(0, "group");
    stream.storeFlags(0, NxuEnumType(18), "flags");
    stream.storeDword(0, "userData");
    store_name(stream, name);
    stream.storeDword(shapes.size(), "numShapes");
    for (u32 i = 0; i < shapes.size(); ++i) {
        NxuShapeDesc* shape = shapes[i]->collection_record();
        // A shape without a record fails the whole actor. The count and any earlier shapes are
        // already written by then, so the output is incomplete.
        if (!shape || shape_type_of(*shapes[i]) == 0xFFFFFFFF)
            return nxu_kind::failed;
        shape->store(stream, name_of("Shape_%u", i));
    }
    stream.endSection();
    return result(stream, nxu_kind::actor);
}

// Reads an actor from just after its header. On failure the shapes read so far stay in the actor,
// and nxu_delete_actor frees them with it.
u32 NxuActorDesc::read(NxuInputStream& stream, const char*)
{
    pose = read_matrix(stream, "globalPose");
    s32 body = 0;
    stream.readBool(body, "hasBody");
    has_body = u32(body);
    if (has_body)
        read_body(stream, *this);
    stream.readFloat(density, "density");
    u32 ignored = 0;
    stream.readDword(ignored, "group");
    stream.readFlags(ignored, NxuEnumType(18), "flags");
    stream.readDword(ignored, "userData");
    // The stored number is dropped and the pointer cleared, as a pointer has no meaning across
    // runs.
    user_data = nullptr;
    skip_name(stream);
    u32 count = 0;
    stream.readDword(count, "numShapes");
    // The error test comes first so that a count that was not read is never used.
    if (stream.error || !read_shapes(stream, *this, count))
        return nxu_kind::failed;
    // Must follow read_shapes, which may clear has_body. With a body, mass 12 and density 3 end as
    // density 0, while mass 0 keeps density 3; without one, mass becomes -1 and density stays as
    // read.
    if (!has_body)
        mass = -1;
    else if (mass > 0)
        density = 0;
    return result(stream, nxu_kind::actor);
}
