// Joint records of the physics collection.
#include "physics/collection/nxu_records_local.h"

using namespace nxu_local;

namespace {

// The bytes of a joint record after its header, without limit planes.
constexpr u32 joint_size = 369;
// One plane is a vector, a float and a vector: 3 + 1 + 3 floats of 4 bytes, 28 in all.
// store_common uses it for the section size and read_common to test the plane count, so it must
// change along with the fields of a plane.
constexpr u32 limit_plane_size = 28;

// The fields of the kinds whose values the format carries but nothing
// keeps: every one is written 0 except the kind's flags, and read only
// for the flags.
struct plain_field {
    char type; // 'f' float, 'b' bool, 'e' enum, 'F' the kind's flags, 'v' vector
    u32 enum_type;
    const char* name;
};

// The order of the entries is the order of the fields in the stream, for writing and reading
// alike. Moving, adding or dropping one shifts the fields behind it and breaks files already
// written.
constexpr plain_field revolute_fields[] = {
    {'f', 0, "revolute.limit.low.hardness"},  {'f', 0, "revolute.limit.low.restitution"},
    {'f', 0, "revolute.limit.low.value"},     {'f', 0, "revolute.limit.high.hardness"},
    {'f', 0, "revolute.limit.high.restitution"}, {'f', 0, "revolute.limit.high.value"},
    {'b', 0, "revolute.motor.freeSpin"},      {'f', 0, "revolute.motor.maxForce"},
    {'f', 0, "revolute.motor.velTarget"},     {'f', 0, "revolute.spring.spring.spring"},
    {'f', 0, "revolute.spring.spring.damper"}, {'f', 0, "revolute.spring.spring.targetValue"},
    {'f', 0, "revolute.projectionDistance"},  {'f', 0, "revolute.projectionAngle"},
    {'F', 13, "revolute.flags"},              {'e', 11, "revolute.projectionMode"},
};

constexpr plain_field spherical_fields[] = {
    {'f', 0, "spherical.twistSpring.spring"},  {'f', 0, "spherical.twistSpring.damper"},
    {'f', 0, "spherical.twistSpring.targetValue"}, {'f', 0, "spherical.swingSpring.spring"},
    {'f', 0, "spherical.swingSpring.damper"},  {'f', 0, "spherical.swingSpring.targetValue"},
    {'f', 0, "spherical.jointSpring.spring"},  {'f', 0, "spherical.jointSpring.damper"},
    {'f', 0, "spherical.jointSpring.targetValue"}, {'f', 0, "spherical.projectionDistance"},
    {'f', 0, "spherical.twistLimit.low.hardness"}, {'f', 0, "spherical.twistLimit.low.restitution"},
    {'f', 0, "spherical.twistLimit.low.value"}, {'f', 0, "spherical.twistLimit.high.hardness"},
    {'f', 0, "spherical.twistLimit.high.restitution"}, {'f', 0, "spherical.twistLimit.high.value"},
    {'f', 0, "spherical.swingLimit.hardness"}, {'f', 0, "spherical.swingLimit.restitution"},
    {'f', 0, "spherical.swingLimit.value"},    {'F', 12, "spherical.flags"},
    {'f', 0, "spherical.swingAxis.x"},         {'f', 0, "spherical.swingAxis.y"},
    {'f', 0, "spherical.swingAxis.z"},         {'e', 11, "spherical.projectionMode"},
};

constexpr plain_field distance_fields[] = {
    {'f', 0, "distance.minDistance"},          {'f', 0, "distance.maxDistance"},
    {'F', 10, "distance.flags"},               {'f', 0, "distance.spring.spring.spring"},
    {'f', 0, "distance.spring.spring.damper"}, {'f', 0, "distance.spring.spring.targetValue"},
};

constexpr plain_field pulley_fields[] = {
    {'f', 0, "pulley.distance"},     {'f', 0, "pulley.stiffness"},      {'f', 0, "pulley.ratio"},
    {'F', 9, "pulley.flags"},        {'b', 0, "pulley.motor.freeSpin"}, {'f', 0, "pulley.motor.maxForce"},
    {'f', 0, "pulley.motor.velTarget"}, {'v', 0, "pulley.pulley[0]"},   {'v', 0, "pulley.pulley[1]"},
};

// Writes a table's fields in order, with the flags at its 'F' entry. The array is taken by
// reference so that N, and with it the loop's end, follows the table. For a revolute joint with
// flags 2 that gives 14 zero fields, then 2, then projection mode 0.
template <size_t N>
void store_plain(NxuOutputStream& stream, const plain_field (&fields)[N], u32 flags)
{
    for (const plain_field& f : fields) {
        switch (f.type) {
        case 'f': stream.storeFloat(0, f.name); break;
        case 'b': stream.storeBool(0, f.name); break;
        case 'e': stream.storeEnum(0, NxuEnumType(f.enum_type), f.name); break;
        case 'F': stream.storeFlags(flags, NxuEnumType(f.enum_type), f.name); break;
        default: stream.storeVector({}, f.name); break;
        }
    }
}

// Mirrors store_plain. Each value is read even though only the flags are kept, because the fields
// are told apart by their position and a skipped one would put the next out of step. A table
// without an 'F' entry would give 0.
template <size_t N>
u32 read_plain(NxuInputStream& stream, const plain_field (&fields)[N])
{
    u32 flags = 0, ignored = 0;
    float value = 0;
    s32 on = 0;
    px::vec3 v;
    for (const plain_field& f : fields) {
        switch (f.type) {
        case 'f': stream.readFloat(value, f.name); break;
        case 'b': stream.readBool(on, f.name); break;
        case 'e': stream.readEnum(ignored, NxuEnumType(f.enum_type), f.name); break;
        case 'F': stream.readFlags(flags, NxuEnumType(f.enum_type), f.name); break;
        default: stream.readVector(v, f.name); break;
        }
    }
    return flags;
}

// ---- the field groups ----

void store_soft_limit(NxuOutputStream& s, const nxu_soft_limit& l, const char* prefix)
{
    s.storeFloat(l.value, name_of("%s.softLimit.value", prefix));
    s.storeFloat(l.restitution, name_of("%s.softLimit.restitution", prefix));
    s.storeFloat(l.spring, name_of("%s.softLimit.spring", prefix));
    s.storeFloat(l.damping, name_of("%s.softLimit.damping", prefix));
}
// Reading streams take no names (only the text form prints them), so the
// readers pass the group's prefix, or the field's name without its
// number, instead of formatting each one.
void read_soft_limit(NxuInputStream& s, nxu_soft_limit& l, const char* prefix)
{
    s.readFloat(l.value, prefix);
    s.readFloat(l.restitution, prefix);
    s.readFloat(l.spring, prefix);
    s.readFloat(l.damping, prefix);
}
void store_drive(NxuOutputStream& s, const nxu_drive& d, const char* prefix)
{
    s.storeEnum(d.type, NxuEnumType(15), name_of("%s.jointDrive.driveType", prefix));
    s.storeFloat(d.spring, name_of("%s.jointDrive.spring", prefix));
    s.storeFloat(d.damping, name_of("%s.jointDrive.damping", prefix));
    s.storeFloat(d.force_limit, name_of("%s.jointDrive.forceLimit", prefix));
}
void read_drive(NxuInputStream& s, nxu_drive& d, const char* prefix)
{
    s.readEnum(d.type, NxuEnumType(15), prefix);
    s.readFloat(d.spring, prefix);
    s.readFloat(d.damping, prefix);
    s.readFloat(d.force_limit, prefix);
}

// Index i here is index i of the description's motion array, so this order fixes which axis each
// stored motion belongs to.
constexpr const char* motion_names[6] = {"d6joint.xMotion",      "d6joint.yMotion",      "d6joint.zMotion",
                                         "d6joint.swing1Motion", "d6joint.swing2Motion", "d6joint.twistMotion"};
constexpr const char* drive_names[6] = {"d6joint.xDrive",     "d6joint.yDrive",     "d6joint.zDrive",
                                        "d6joint.swingDrive", "d6joint.twistDrive", "d6joint.slerpDrive"};

// Takes the D6 part by value, so the limit values put in below change a local copy and leave the
// record as it was. Only the value of each limit is replaced; its restitution, spring and damping
// still come from the record.
void store_d6(NxuOutputStream& s, const NX_D6_JOINT_DESC& desc, nxu_d6_part d6)
{
    // The limits the description holds win over the record's copies.
    d6.linear_limit.value = desc.linear_limit;
    d6.swing1_limit.value = desc.swing_limit[0];
    d6.swing2_limit.value = desc.swing_limit[1];
    d6.twist_low.value = desc.twist_limit[0];
    d6.twist_high.value = desc.twist_limit[1];
    for (u32 i = 0; i < 6; ++i)
        s.storeEnum(u32(desc.motion[i]), NxuEnumType(16), motion_names[i]);
    store_soft_limit(s, d6.linear_limit, "d6joint.linearLimit");
    store_soft_limit(s, d6.swing1_limit, "d6joint.swing1Limit");
    store_soft_limit(s, d6.swing2_limit, "d6joint.swing2Limit");
    store_soft_limit(s, d6.twist_low, "d6joint.twistLimit.softPair.low");
    store_soft_limit(s, d6.twist_high, "d6joint.twistLimit.softPair.high");
    for (u32 i = 0; i < 6; ++i)
        store_drive(s, d6.drive[i], drive_names[i]);
    s.storeVector(d6.drive_position, "d6joint.drivePosition");
    s.storeQuat(d6.drive_orientation, "d6joint.driveOrientation");
    s.storeVector(d6.drive_linear_velocity, "d6joint.driveLinearVelocity");
    s.storeVector(d6.drive_angular_velocity, "d6joint.driveAngularVelocity");
    // The mode here and the flags at the end are written as 0 to hold their places; read_d6 reads
    // past both.
    s.storeEnum(0, NxuEnumType(11), "d6joint.projectionMode");
    s.storeFloat(d6.projection_distance, "d6joint.projectionDistance");
    s.storeFloat(d6.projection_angle, "d6joint.projectionAngle");
    s.storeFloat(d6.gear_ratio, "d6joint.gearRatio");
    s.storeFlags(0, NxuEnumType(14), "d6joint.flags");
}

void read_d6(NxuInputStream& s, NX_D6_JOINT_DESC& desc, nxu_d6_part& d6)
{
    u32 value = 0;
    for (u32 i = 0; i < 6; ++i) {
        s.readEnum(value, NxuEnumType(16), motion_names[i]);
        // Motions run from 0 to 2. A larger number from the file is turned into 0 instead of
        // becoming an enumeration value without a meaning, so 7 reads as 0, which the name tables
        // call NX_D6JOINT_MOTION_LOCKED.
        desc.motion[i] = px::d6_motion(value <= 2 ? value : 0);
    }
    read_soft_limit(s, d6.linear_limit, "d6joint.linearLimit");
    read_soft_limit(s, d6.swing1_limit, "d6joint.swing1Limit");
    read_soft_limit(s, d6.swing2_limit, "d6joint.swing2Limit");
    read_soft_limit(s, d6.twist_low, "d6joint.twistLimit.softPair.low");
    read_soft_limit(s, d6.twist_high, "d6joint.twistLimit.softPair.high");
    for (u32 i = 0; i < 6; ++i)
        read_drive(s, d6.drive[i], drive_names[i]);
    s.readVector(d6.drive_position, "d6joint.drivePosition");
    s.readQuat(d6.drive_orientation, "d6joint.driveOrientation");
    s.readVector(d6.drive_linear_velocity, "d6joint.driveLinearVelocity");
    s.readVector(d6.drive_angular_velocity, "d6joint.driveAngularVelocity");
    // The projection mode and the D6 flags are not taken from files.
    s.readEnum(value, NxuEnumType(11), "d6joint.projectionMode");
    s.readFloat(d6.projection_distance, "d6joint.projectionDistance");
    s.readFloat(d6.projection_angle, "d6joint.projectionAngle");
    s.readFloat(d6.gear_ratio, "d6joint.gearRatio");
    s.readFlags(value, NxuEnumType(14), "d6joint.flags");
    // The limit values stand in both places after a read. store_d6 takes them from the
    // description, so without these copies a record read and stored again would lose them.
    desc.linear_limit = d6.linear_limit.value;
    desc.swing_limit[0] = d6.swing1_limit.value;
    desc.swing_limit[1] = d6.swing2_limit.value;
    desc.twist_limit[0] = d6.twist_low.value;
    desc.twist_limit[1] = d6.twist_high.value;
}

} // namespace

// ---- the common part ----

void NxuJointDesc::store_common(NxuOutputStream& s, const char* name)
{
    const NX_JOINT_DESC& desc = *getDesc();
    // The section size is given before the fields are written, so it has to be worked out from the
    // plane count: 2 planes make 2 * 28 + 369 = 425.
    store_header(s, nxu_kind::joint, limit_planes.size() * limit_plane_size + joint_size, name);
    s.storeEnum(kind(), NxuEnumType(32), "type");
    // Actors go out as their index in the stream's actor list, since pointers mean nothing in a
    // file. read_common looks the index up again, so the list must already hold the actors, in the
    // same order, when joints are read.
    s.storeDword(index_in(actor[0], actors_of(s)), "mRefAttachActorDesc");
    s.storeDword(index_in(actor[1], actors_of(s)), "mAttachActorDesc");
    s.storeVector(desc.local_normal[0], "localNormal0");
    s.storeVector(desc.local_axis[0], "localAxis0");
    s.storeVector(desc.local_anchor[0], "localAnchor0");
    s.storeVector(desc.local_normal[1], "localNormal1");
    s.storeVector(desc.local_axis[1], "localAxis1");
    s.storeVector(desc.local_anchor[1], "localAnchor1");
    s.storeFloat(desc.max_force, "maxForce");
    s.storeFloat(desc.max_torque, "maxTorque");
    store_name(s, desc.name);
    s.storeFlags(desc.joint_flags, NxuEnumType(17), "jointFlags");
    s.storeDword(limit_planes.size(), "numLimitPlanes");
    s.storeVector(plane_limit_point, "mPlaneLimitPoint");
    s.storeBool(on_actor2 != 0, "mOnActor2");
    for (u32 i = 0; i < limit_planes.size(); ++i) {
        s.storeVector(limit_planes[i].normal, name_of("planeNormal%u", i + 1));
        s.storeFloat(limit_planes[i].d, name_of("planeD%u", i + 1));
        s.storeVector(limit_planes[i].point, name_of("worldLimitPt%u", i + 1));
    }
}

// Starts at the first actor index, because readJoint has already read the kind to choose the
// class. False means that the stream failed before the planes, that their count did not fit, or
// that room for them could not be had; no plane is read then.
bool NxuJointDesc::read_common(NxuInputStream& s)
{
    NX_JOINT_DESC& desc = *getDesc();
    u32 index = 0;
    s.readDword(index, "mRefAttachActorDesc");
    actor[0] = entry_at(index, actors_of(s));
    s.readDword(index, "mAttachActorDesc");
    actor[1] = entry_at(index, actors_of(s));
    s.readVector(desc.local_normal[0], "localNormal0");
    s.readVector(desc.local_axis[0], "localAxis0");
    s.readVector(desc.local_anchor[0], "localAnchor0");
    s.readVector(desc.local_normal[1], "localNormal1");
    s.readVector(desc.local_axis[1], "localAxis1");
    s.readVector(desc.local_anchor[1], "localAnchor1");
    s.readFloat(desc.max_force, "maxForce");
    s.readFloat(desc.max_torque, "maxTorque");
    skip_name(s);
    s.readFlags(desc.joint_flags, NxuEnumType(17), "jointFlags");
    u32 count = 0;
    s.readDword(count, "numLimitPlanes");
    s.readVector(plane_limit_point, "mPlaneLimitPoint");
    s32 on = 0;
    s.readBool(on, "mOnActor2");
    on_actor2 = u32(on);
    // The count comes from the file, so it is checked before memory is reserved for it: 3 planes
    // need 3 * 28 = 84 bytes. The error is tested first because a count from a failed read means
    // nothing.
    if (s.error || !count_fits(s, count, limit_plane_size, "limit planes") || !limit_planes.reserve(count))
        return false;
    // Planes are appended, so the record must start without any, as the new one made by readJoint
    // does. The reserve above has made the room, which is why the result of push_back can be
    // dropped.
    for (u32 i = 0; i < count; ++i) {
        nxu_limit_plane plane;
        s.readVector(plane.normal, "planeNormal");
        s.readFloat(plane.d, "planeD");
        s.readVector(plane.point, "worldLimitPt");
        (void)limit_planes.push_back(plane);
    }
    return true;
}

// ---- the kinds ----

template <u32 Kind, class Desc>
u32 nxu_joint_record<Kind, Desc>::store(NxuOutputStream& stream, const char* name)
{
    // The section is begun by the header that store_common writes, so endSection may come only
    // after the kind's own fields.
    store_common(stream, name);
    store_kind(stream);
    stream.endSection();
    return result(stream, nxu_kind::joint);
}

template <u32 Kind, class Desc>
u32 nxu_joint_record<Kind, Desc>::read(NxuInputStream& stream, const char*)
{
    if (!read_common(stream))
        return nxu_kind::failed;
    read_kind(stream);
    return result(stream, nxu_kind::joint);
}

// The branches are if constexpr because each must compile only for its own kind: store_d6, for
// one, takes an NX_D6_JOINT_DESC, which the other records are not. Kinds 0, 2, 4, 5 and 8 match no
// branch and add nothing to the common part.
template <u32 Kind, class Desc>
void nxu_joint_record<Kind, Desc>::store_kind(NxuOutputStream& stream)
{
    if constexpr (Kind == 1)
        store_plain(stream, revolute_fields, kind_flags);
    else if constexpr (Kind == 3)
        store_plain(stream, spherical_fields, kind_flags);
    else if constexpr (Kind == 6)
        store_plain(stream, distance_fields, this->distance_flags);
    else if constexpr (Kind == 7)
        store_plain(stream, pulley_fields, kind_flags);
    else if constexpr (Kind == 9)
        store_d6(stream, *this, d6);
}

// Must branch as store_kind does, or the read would not follow the fields written. The distance
// flags go into the description, cut to their low 16 bits; the other plain kinds keep theirs in
// kind_flags.
template <u32 Kind, class Desc>
void nxu_joint_record<Kind, Desc>::read_kind(NxuInputStream& stream)
{
    if constexpr (Kind == 1)
        kind_flags = read_plain(stream, revolute_fields);
    else if constexpr (Kind == 3)
        kind_flags = read_plain(stream, spherical_fields);
    else if constexpr (Kind == 6)
        this->distance_flags = u16(read_plain(stream, distance_fields));
    else if constexpr (Kind == 7)
        kind_flags = read_plain(stream, pulley_fields);
    else if constexpr (Kind == 9)
        read_d6(stream, *this, d6);
}

// The member bodies stand in this file, so each kind used elsewhere must be instantiated here. A
// new kind needs a line here, a case in new_joint and, if it has fields of its own, a branch in
// both store_kind and read_kind.
template class nxu_joint_record<0, NX_JOINT_DESC>;
template class nxu_joint_record<1, NX_JOINT_DESC>;
template class nxu_joint_record<2, NX_JOINT_DESC>;
template class nxu_joint_record<3, NX_JOINT_DESC>;
template class nxu_joint_record<4, NX_JOINT_DESC>;
template class nxu_joint_record<5, NX_JOINT_DESC>;
template class nxu_joint_record<6, NX_DIST_JOINT_DESC>;
template class nxu_joint_record<7, NX_JOINT_DESC>;
template class nxu_joint_record<8, NX_JOINT_DESC>;
template class nxu_joint_record<9, NX_D6_JOINT_DESC>;

// The numbers are those store_common writes through kind(), so a case must make the class of that
// same kind. The caller owns the new record; an unknown number gives null.
NxuJointDesc* new_joint(u32 kind)
{
    switch (kind) {
    case 0: return new NxuPrismaticJointDesc;
    case 1: return new NxuRevoluteJointDesc;
    case 2: return new NxuCylindricalJointDesc;
    case 3: return new NxuSphericalJointDesc;
    case 4: return new NxuPointOnLineJointDesc;
    case 5: return new NxuPointInPlaneJointDesc;
    case 6: return new NxuDistanceJointDesc;
    case 7: return new NxuPulleyJointDesc;
    case 8: return new NxuFixedJointDesc;
    case 9: return new NxuD6JointDesc;
    default: return nullptr;
    }
}

// Makes the record that fits the stream's next joint and lets it read the rest. The result of read
// is not passed on, so a joint coming back says only that its header and kind were read; the
// caller owns it.
NxuJointDesc* readJoint(NxuInputStream& stream, const char* name)
{
    NxuFormatHeader header;
    stream.readHeader(header);
    u32 kind = 0;
    stream.readEnum(kind, NxuEnumType(32), "type");
    // kind starts at 0, which is itself a valid kind, so without this test a failed read could
    // pass for a prismatic joint.
    if (stream.error)
        return nullptr;
    NxuJointDesc* joint = new_joint(kind);
    if (!joint) {
        refuse(stream, "a joint of a kind without a record");
        return nullptr;
    }
    joint->read(stream, name);
    return joint;
}
