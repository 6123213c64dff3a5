// The physics collection: meshes, pair flags, models, scenes and the
// file's two forms.
#include "physics/collection/nxu_collection.h"

#include <cstring>

#include "physics/collection/nxu_records_local.h"
#include "physics/collection/ph_streams.h"

using namespace nxu_local;

// ---- blocks ----

namespace {

// Reads `bytes` into `out` as elements of `size` bytes (1, 2, 4 or 8;
// floats for 4 when `floats`, doubles for 8). A block larger than the data
// refuses the stream.
bool read_block(NxuInputStream& s, u_vector32<u8>& out, u64 bytes, u32 size, bool floats, const char* name)
{
    // `bytes` is a 64-bit product of file values, so it cannot wrap before this test. Testing
    // ahead of the resize keeps a bad count from asking for more memory than there is data, and
    // makes the casts to u32 below exact, since bytes_left is 32 bits wide.
    if (bytes > s.bytes_left()) {
        refuse(s, "a point or triangle block larger than the data");
        return false;
    }
    if (!out.resize(u32(bytes))) {
        refuse(s, "no memory for a block");
        return false;
    }
    // The element size decides the width at which a swapping stream reverses bytes: two words read
    // as one dword would come back exchanged. The function returns true once the read was made;
    // whether it succeeded is in s.error.
    if (size == 2)
        s.readWordBuffer(reinterpret_cast<u16*>(out.data()), u32(bytes), name);
    else if (size == 8)
        s.readDoubleBuffer(reinterpret_cast<double*>(out.data()), u32(bytes), name);
    else if (size == 4 && floats)
        s.readFloatBuffer(reinterpret_cast<float*>(out.data()), u32(bytes), name);
    else if (size == 4)
        s.readDwordBuffer(reinterpret_cast<u32*>(out.data()), u32(bytes), name);
    else
        s.readByteBuffer(out.data(), u32(bytes), name);
    return true;
}

void store_block(NxuOutputStream& s, const u_vector32<u8>& block, u32 size, bool floats, const char* name)
{
    if (size == 2)
        s.storeWordBuffer(reinterpret_cast<const u16*>(block.data()), block.size(), name);
    else if (size == 4 && floats)
        s.storeFloatBuffer(reinterpret_cast<const float*>(block.data()), block.size(), name);
    else if (size == 4)
        s.storeDwordBuffer(reinterpret_cast<const u32*>(block.data()), block.size(), name);
    else
        s.storeBuffer(block.data(), block.size(), name);
}

// The element size of a triangle block by its stride: bytes for 3 to 5,
// words for 6 to 8, dwords for 12 to 14; 0 for strides the format skips.
u32 triangle_element(u32 stride)
{
    // Each range begins at three indices of its width, 3, 6 and 12 bytes, and allows up to two
    // bytes more per triangle. A stride of 16 gives 0, and the block is then neither stored nor
    // read.
    if (stride >= 3 && stride <= 5)
        return 1;
    if (stride >= 6 && stride <= 8)
        return 2;
    if (stride >= 12 && stride <= 14)
        return 4;
    return 0;
}

// Triangle-mesh points of this stride are three doubles.
constexpr u32 double_point_stride = 24;

// Mirrors the first three coordinates of every point while the conversion
// is on: floats, or doubles for triangle-mesh points of stride 24 (their
// first 12 bytes are no three floats).
void convert_points(u_vector32<u8>& points, u32 stride, bool doubles)
{
    // A stride below 12 has no room for three floats. The test also keeps stride 0 out of the
    // loop, which would never advance with it.
    if (stride < 12 || !conv_from_maya())
        return;
    for (u32 at = 0; at + stride <= points.size(); at += stride) {
        if (doubles) {
            // Of the doubles at offsets 0, 8 and 16 only the third changes sign. Doing it twice
            // restores the value, so reading and storing can share this step.
            double z;
            std::memcpy(&z, points.data() + at + 16, 8);
            z = -z;
            std::memcpy(points.data() + at + 16, &z, 8);
            continue;
        }
        px::vec3 v;
        std::memcpy(&v, points.data() + at, 12);
        maya_cdt(v);
        std::memcpy(points.data() + at, &v, 12);
    }
}

// "numVertices", "pointStrideBytes" and the points: floats of any stride
// for convex meshes; for triangle meshes floats of stride 12 or doubles of
// stride 24, other strides none.
bool read_points(NxuInputStream& s, u32& count, u32& stride, u_vector32<u8>& points, bool any_stride)
{
    s.readDword(count, "numVertices");
    s.readDword(stride, "pointStrideBytes");
    points.clear(true);
    // A stride the mesh kind does not take returns true with no points and consumes nothing beyond
    // the two dwords, so the caller goes on with the next field. 1,000 points of stride 24 are
    // 24,000 bytes: 3,000 doubles in a triangle mesh, 6,000 floats in a convex one.
    const bool doubles = !any_stride && stride == double_point_stride;
    if (s.error || !(any_stride || stride == 12 || doubles))
        return !s.error;
    if (!read_block(s, points, u64(count) * stride, doubles ? 8 : 4, true, "points"))
        return false;
    convert_points(points, stride, doubles);
    return true;
}

void store_points(NxuOutputStream& s, u32 count, u32 stride, const u_vector32<u8>& points, bool any_stride)
{
    s.storeDword(count, "numVertices");
    s.storeDword(stride, "pointStrideBytes");
    if (points.size() % 4)
        return;
    u_vector32<u8> converted;
    if (conv_from_maya() && converted.assign(points.begin(), points.end())) {
        convert_points(converted, stride, !any_stride && stride == double_point_stride);
        store_block(s, converted, 4, true, "points");
    } else {
        store_block(s, points, 4, true, "points");
    }
}

bool read_cooked(NxuInputStream& s, u_vector32<u8>& out, const char* size_name, const char* name)
{
    // Size 0 means that no block follows. The result is false only when read_block refuses; a size
    // that could not be read also gives true, so the caller has to look at s.error as well.
    u32 size = 0;
    s.readDword(size, size_name);
    out.clear(true);
    return s.error || !size || read_block(s, out, size, 1, false, name);
}

void store_cooked(NxuOutputStream& s, const u_vector32<u8>& block, const char* size_name, const char* name)
{
    s.storeDword(block.size(), size_name);
    if (block.size())
        s.storeBuffer(block.data(), block.size(), name);
}

// The element size of a mesh's triangle block (0: the block is left out).
using element_of = u32 (*)(const nxu_mesh_arrays&);
u32 triangle_mesh_element(const nxu_mesh_arrays& m)
{
    return triangle_element(m.triangle_stride);
}
u32 convex_element(const nxu_mesh_arrays& m)
{
    // The flag of value 2 selects 16-bit indices, whatever the stride says. The result is never 0,
    // so a convex mesh does not leave its triangle block out.
    return m.flags & 2u ? 2 : 4;
}

// From "numVertices" to "mCookedData"; false when the data ends or the
// stream is refused.
bool read_arrays(NxuInputStream& s, nxu_mesh_arrays& m, bool any_point_stride, element_of element)
{
    if (!read_points(s, m.num_vertices, m.point_stride, m.points, any_point_stride))
        return false;
    s.readDword(m.num_triangles, "numTriangles");
    s.readDword(m.triangle_stride, "triangleStrideBytes");
    m.triangles.clear(true);
    // With an element size of 0 the triangles stay empty, although their count and stride are kept
    // as read. Otherwise 500 triangles of stride 6 give 3,000 bytes, read as 1,500 words.
    const u32 size = element(m);
    if (size && !s.error &&
        !read_block(s, m.triangles, u64(m.num_triangles) * m.triangle_stride, size, false, "triangles"))
        return false;
    return read_cooked(s, m.cooked, "mCookedDataSize", "mCookedData") && !s.error;
}

void store_arrays(NxuOutputStream& s, const nxu_mesh_arrays& m, element_of element)
{
    // The comparison of function pointers stands for the mesh kind: an element function other than
    // triangle_mesh_element means convex, with points of any stride.
    store_points(s, m.num_vertices, m.point_stride, m.points, element != triangle_mesh_element);
    s.storeDword(m.num_triangles, "numTriangles");
    s.storeDword(m.triangle_stride, "triangleStrideBytes");
    if (const u32 size = element(m))
        store_block(s, m.triangles, size, false, "triangles");
    store_cooked(s, m.cooked, "mCookedDataSize", "mCookedData");
}

} // namespace

// ---- meshes ----

u32 NxuTriangleMeshDesc::store(NxuOutputStream& s, const char* name)
{
    const u64 size = u64(cooked.size()) + pmap.size() + points.size() + triangles.size() + 48;
    store_header(s, nxu_kind::triangle_mesh, u32(size), name);
    // The first three fields are fixed values that read throws away. They have to stay, because
    // the binary form has no tags and finds a field only by its position. Of the flags, only the
    // bit of value 2 survives a round trip.
    s.storeBool(0, "hasMaterialIndicies");
    s.storeEnum(255, NxuEnumType(30), "heightFieldVerticalAxis");
    s.storeFloat(0, "heightFieldVerticalExtent");
    s.storeFloat(convex_edge_threshold, "convexEdgeThreshold");
    s.storeFlags(flags & 2u, NxuEnumType(27), "flags");
    store_arrays(s, *this, triangle_mesh_element);
    store_cooked(s, pmap, "mPmapSize", "mPmap");
    s.endSection();
    return result(s, nxu_kind::triangle_mesh);
}

u32 NxuTriangleMeshDesc::read(NxuInputStream& s, const char*)
{
    // Starts behind the header: store writes it, but here the caller must already have read it.
    s32 ignored_bool = 0;
    u32 ignored = 0, value = 0;
    float ignored_float = 0;
    s.readBool(ignored_bool, "hasMaterialIndicies");
    s.readEnum(ignored, NxuEnumType(30), "heightFieldVerticalAxis");
    s.readFloat(ignored_float, "heightFieldVerticalExtent");
    s.readFloat(convex_edge_threshold, "convexEdgeThrsehold");
    s.readFlags(value, NxuEnumType(27), "flags");
    flags = u16(value & 2u);
    // Stride 24 (double points) is not read: our meshes come cooked.
    if (!read_arrays(s, *this, false, triangle_mesh_element) || !read_cooked(s, pmap, "mPmapSize", "mPmap"))
        return nxu_kind::failed;
    return result(s, nxu_kind::triangle_mesh);
}

u32 NxuConvexMeshDesc::store(NxuOutputStream& s, const char* name)
{
    const u64 size = u64(cooked.size()) + points.size() + triangles.size() + 24;
    store_header(s, nxu_kind::convex_mesh, u32(size), name);
    // The flags go ahead of the arrays because convex_element needs them on reading to know the
    // width of the indices.
    s.storeFlags(flags & 2u, NxuEnumType(29), "flags");
    store_arrays(s, *this, convex_element);
    s.endSection();
    return result(s, nxu_kind::convex_mesh);
}

u32 NxuConvexMeshDesc::read(NxuInputStream& s, const char*)
{
    u32 value = 0;
    s.readFlags(value, NxuEnumType(29), "flags");
    flags = u16(value & 2u);
    if (!read_arrays(s, *this, true, convex_element))
        return nxu_kind::failed;
    return result(s, nxu_kind::convex_mesh);
}

// Such a record is a header of size 0 with nothing behind it. The body of store is in this source
// file, so each kind in use needs an explicit instantiation below, or the linker will not find it.
template <u32 Kind>
u32 nxu_empty_record<Kind>::store(NxuOutputStream& stream, const char* name)
{
    store_header(stream, Kind, 0, name);
    return result(stream, Kind);
}

template class nxu_empty_record<nxu_kind::height_field>;
template class nxu_empty_record<nxu_kind::skeleton>;
template class nxu_empty_record<nxu_kind::effector>;
template class nxu_empty_record<nxu_kind::cloth>;

// ---- pair flags and instances ----

u32 NxuPairFlagDesc::store(NxuOutputStream& s, const char* name)
{
    // The size 20 is five fields of four bytes. Actors are pointers in memory but indices in the
    // file, so the numbers hold only while the actor list keeps the order in which it is stored.
    store_header(s, nxu_kind::pair_flag, 20, name);
    s.storeFlags(flags, NxuEnumType(35), "mFlag");
    s.storeDword(index_in(actor[0], actors_of(s)), "mActor0");
    s.storeDword(shape_index[0], "mShapeIndex0");
    s.storeDword(index_in(actor[1], actors_of(s)), "mActor1");
    s.storeDword(shape_index[1], "mShapeIndex1");
    return result(s, nxu_kind::pair_flag);
}

u32 NxuPairFlagDesc::read(NxuInputStream& s, const char*)
{
    // The indices are turned into pointers at once, so the actors must already be in their list;
    // read_model_lists sees to that.
    u32 index = 0;
    s.readFlags(flags, NxuEnumType(35), "mFlag");
    s.readDword(index, "mActor0");
    actor[0] = entry_at(index, actors_of(s));
    s.readDword(shape_index[0], "mShapeIndex0");
    s.readDword(index, "mActor1");
    actor[1] = entry_at(index, actors_of(s));
    s.readDword(shape_index[1], "mShapeIndex1");
    return result(s, nxu_kind::pair_flag);
}

namespace {
u_vector<NxuPhysicsModel*>* models_of(const nxu_lookup& s)
{
    return collection_of(s) ? &collection_of(s)->models : nullptr;
}
} // namespace

u32 NxuPhysicsModelInstance::store(NxuOutputStream& s, const char* name)
{
    // 52 is the pose as twelve floats, 48 bytes, plus the model's index, 4.
    store_header(s, nxu_kind::model_instance, 52, name);
    store_matrix(s, pose, "mPose");
    s.storeDword(index_in(model, models_of(s)), "mModel");
    return result(s, nxu_kind::model_instance);
}

u32 NxuPhysicsModelInstance::read(NxuInputStream& s, const char*)
{
    pose = read_matrix(s, "mPose");
    u32 index = 0;
    s.readDword(index, "mModel");
    // Tested before the lookup: a read past the end leaves index at 0, which could otherwise pass
    // for a real model.
    if (s.error)
        return nxu_kind::failed;
    // A model joins the list as its reading starts, so the list holds the
    // models read before it and itself: naming itself is the only way an
    // instance could lead back to its own model.
    model = entry_at(index, models_of(s));
    if (!model || model == model_of(s)) {
        model = nullptr;
        refuse(s, "a model instance names no model read before its own");
    }
    return result(s, nxu_kind::model_instance);
}

// ---- models ----

void NxuPhysicsModel::clear()
{
    // The decrement inside the condition lets the unsigned index reach 0 and skips an empty list.
    // Pair flags outlive the actors they point to by a few lines, so deleting them must not follow
    // those pointers.
    for (u32 i = actors.size(); i-- > 0;)
        nxu_delete_actor(actors[i]);
    actors.clear(true);
    delete_all(effectors);
    delete_all(joints);
    delete_all(materials);
    delete_all(instances);
    delete_all(pair_flags);
    delete_all(cloths);
    collision_groups_a.clear(true);
    collision_groups_b.clear(true);
}

namespace {

// The model's counts in file order ("clothCount" before "fluidCount").
constexpr const char* model_count_names[9] = {"matCount",     "actorCount",    "jointCount",
                                              "pairFlagCount", "effectorCount", "collisionGroupCount",
                                              "clothCount",   "fluidCount",    "modelCount"};

// Reads a list of headed records of type T into `list`.
template <class T>
bool read_list(NxuInputStream& s, u_vector<T*>& list, u32 count, const char* what)
{
    if (!count_fits(s, count, item_bytes, what) || !list.reserve(count))
        return false;
    for (u32 i = 0; i < count; ++i) {
        NxuFormatHeader header;
        s.readHeader(header);
        T* record = new T;
        // The record joins the list before its result is looked at, so a half-read one belongs to
        // the model and is deleted by clear.
        const u32 got = record->read(s, header.name);
        (void)list.push_back(record);
        if (got == nxu_kind::failed)
            return false;
    }
    return true;
}

template <class T>
void store_list(NxuOutputStream& s, u_vector<T*>& list, const char* format)
{
    for (u32 i = 0; i < list.size(); ++i)
        list[i]->store(s, name_of(format, i));
}

// An actor's name comes from its header: shorter than 10 characters, none.
bool read_actors(NxuInputStream& s, u_vector<NxuActorDesc*>& list, u32 count)
{
    if (!count_fits(s, count, item_bytes, "actors") || !list.reserve(count))
        return false;
    for (u32 i = 0; i < count; ++i) {
        NxuFormatHeader header;
        s.readHeader(header);
        NxuActorDesc* actor = new NxuActorDesc;
        (void)list.push_back(actor);
        // A header name of nine characters leaves the actor unnamed; one of ten is kept. name
        // points into the text of record_name, so record_name must not change while name is in
        // use.
        if (std::strlen(header.name) >= 10) {
            actor->record_name = str_shared(header.name);
            actor->name = actor->record_name.c_str();
        }
        if (actor->read(s, header.name) == nxu_kind::failed)
            return false;
    }
    return true;
}

bool read_joints(NxuInputStream& s, u_vector<NxuJointDesc*>& list, u32 count)
{
    if (!count_fits(s, count, item_bytes, "joints") || !list.reserve(count))
        return false;
    for (u32 i = 0; i < count; ++i) {
        // No header is read here, unlike in the other lists: readJoint gets the stream in front of
        // it. Null leaves nothing to own, while a joint that came back is listed before the stream
        // is tested, so that it is not lost on failure.
        NxuJointDesc* joint = readJoint(s, "Joint");
        if (!joint)
            return false;
        (void)list.push_back(joint);
        if (result(s, 0))
            return false;
    }
    return true;
}

bool read_collision_groups(NxuInputStream& s, NxuPhysicsModel& model, u32 count)
{
    if (!count_fits(s, count, item_bytes, "collision groups") || !model.collision_groups_a.reserve(count) ||
        !model.collision_groups_b.reserve(count))
        return false;
    // Entry i of both lists makes one pair, so they must grow together. The loop does not stop at
    // a failure: once the data has ended, further reads fail as well, so the one test after it is
    // enough.
    for (u32 i = 0; i < count; ++i) {
        NxuFormatHeader header;
        u32 a = 0, b = 0;
        s.readHeader(header);
        s.readDword(a, "mCollisionGroupA");
        s.readDword(b, "mCollisionGroupB");
        (void)model.collision_groups_a.push_back(a);
        (void)model.collision_groups_b.push_back(b);
    }
    return !s.error;
}

bool read_model_lists(NxuInputStream& s, NxuPhysicsModel& m, const u32 (&count)[9])
{
    // Reading stops at the first list that fails, since the start of the next one would be
    // unknown. count[7], the fluids, is passed over: no list is read for it, whatever its value.
    return read_list(s, m.materials, count[0], "materials") && read_actors(s, m.actors, count[1]) &&
           read_joints(s, m.joints, count[2]) && read_list(s, m.pair_flags, count[3], "pair flags") &&
           read_list(s, m.effectors, count[4], "effectors") && read_collision_groups(s, m, count[5]) &&
           read_list(s, m.cloths, count[6], "cloths") && read_list(s, m.instances, count[8], "model instances");
}

// Makes the model the stream's current one while it lives.
template <class Stream>
class current_model {
public:
    // m_was is filled before the body replaces the stream's model, so nested use gives back the
    // outer model, on early returns too.
    current_model(Stream& s, NxuPhysicsModel* model) : m_stream(s), m_was(s.model) { s.model = model; }
    ~current_model() { m_stream.model = m_was; }
    current_model(const current_model&) = delete;
    current_model& operator=(const current_model&) = delete;

private:
    Stream& m_stream;
    void* m_was;
};

} // namespace

u32 NxuPhysicsModel::store(NxuOutputStream& s, const char* record)
{
    current_model<NxuOutputStream> current(s, this);
    store_header(s, nxu_kind::model, 0, record);
    s.storeCharBuffer(record ? record : "", 256, "name");
    // The order of these counts, of model_count_names and of the lists stored below must match
    // read_model_lists; index 5, for example, counts the collision groups.
    const u32 count[9] = {materials.size(), actors.size(),           joints.size(), pair_flags.size(),
                          effectors.size(), collision_groups_a.size(), cloths.size(), 0,
                          instances.size()};
    for (u32 i = 0; i < 9; ++i)
        s.storeDword(count[i], model_count_names[i]);
    store_list(s, materials, "Material_%u");
    for (NxuActorDesc* actor : actors)
        actor->store(s, actor->record_name.c_str());
    store_list(s, joints, "Joint_%u");
    store_list(s, pair_flags, "PairFlag_%u");
    store_list(s, effectors, "Effector_%u");
    for (u32 i = 0; i < collision_groups_a.size(); ++i) {
        store_header(s, nxu_kind::collision_group, 8, name_of("CollisionGroup_%u", i));
        s.storeDword(collision_groups_a[i], "mCollisionGroupA");
        // The stored count comes from the first list, so a shorter second one is filled up with 0
        // to keep the pairs complete.
        s.storeDword(i < collision_groups_b.size() ? collision_groups_b[i] : 0, "mCollisionGroupB");
    }
    store_list(s, cloths, "Cloth_%u");
    store_list(s, instances, "Instanced Model_%u");
    s.endSection();
    return result(s, nxu_kind::model);
}

u32 NxuPhysicsModel::read(NxuInputStream& s, const char*)
{
    current_model<NxuInputStream> current(s, this);
    s.readCharBuffer(name, sizeof name, "name");
    // Text that fills all 256 stored characters carries no terminator, so the last character is
    // given up for one.
    name[sizeof name - 1] = 0;
    u32 count[9] = {};
    for (u32 i = 0; i < 9; ++i)
        s.readDword(count[i], model_count_names[i]);
    // One test covers all nine counts, because after a read past the end the later ones fail too.
    // The lists are added to, not emptied first, so reading should start from a fresh model; after
    // a failure the records read so far stay in it.
    if (s.error || !read_model_lists(s, *this, count))
        return nxu_kind::failed;
    return result(s, nxu_kind::model);
}

// ---- scenes ----

u32 NxuSceneDesc::store(NxuOutputStream& s, const char* record)
{
    store_header(s, nxu_kind::scene, 0, record);
    // Of the plain fields only gravity, the four maxima and the bounds come from the scene. The
    // rest are fixed, and the flags in front of the two optional groups are always 1.
    s.storeBool(0, "groundPlane");
    s.storeBool(0, "boundsPlanes");
    s.storeVector(gravity, "gravity");
    s.storeEnum(0, NxuEnumType(2), "timeStepMethod");
    s.storeFloat(0.016f, "maxTimestep");
    s.storeDword(1, "maxIter");
    s.storeEnum(0, NxuEnumType(1), "simType");
    s.storeBool(1, "hasLimits");
    s.storeDword(max_actors, "limits.maxActors");
    s.storeDword(max_bodies, "limits.maxBodies");
    s.storeDword(max_static_shapes, "limits.maxStaticShapes");
    s.storeDword(max_dynamic_shapes, "limits.maxDynamicShapes");
    s.storeDword(0, "limits.maxJoints");
    s.storeBool(1, "hasBounds");
    s.storeVector(bounds_min, "min");
    s.storeVector(bounds_max, "max");
    s.storeDword(0, "internalThreadCount");
    s.storeDword(0, "threadMask");
    // A scene without contents stores an empty model, because read expects a model there in every
    // case. A scene named Arena gives it the name Arena_contents.
    NxuPhysicsModel empty;
    (contents ? contents : &empty)->store(s, name_of("%s_%s", record ? record : "", "contents"));
    s.endSection();
    return result(s, nxu_kind::scene);
}

u32 NxuSceneDesc::read(NxuInputStream& s, const char* record)
{
    // The version word serves as a set of bits: a group of fields whose bit is missing is not in
    // the file, and reading it anyway would shift everything after it.
    const u32 features = s.getSDKVersion();
    s32 on = 0;
    u32 ignored = 0;
    float ignored_float = 0;
    s.readBool(on, "groundPlane");
    s.readBool(on, "boundsPlanes");
    s.readVector(gravity, "gravity");
    s.readEnum(ignored, NxuEnumType(2), "timeStepMethod");
    s.readFloat(ignored_float, "maxTimestep");
    s.readDword(ignored, "maxIter");
    if (features & nxu_sdk::sim_type)
        s.readEnum(ignored, NxuEnumType(1), "simType");
    s.readBool(on, "hasLimits");
    // Without limits the members keep the values they had. `on` is shared by all four flags, so
    // each value has to be used before the next readBool.
    if (on) {
        s.readDword(max_actors, "limits.maxActors");
        s.readDword(max_bodies, "limits.maxBodies");
        s.readDword(max_static_shapes, "limits.maxStaticShapes");
        s.readDword(max_dynamic_shapes, "limits.maxDynamicShapes");
        s.readDword(ignored, "limits.maxJoints");
    }
    s.readBool(on, "hasBounds");
    if (on) {
        s.readVector(bounds_min, "min");
        s.readVector(bounds_max, "max");
    }
    if (features & nxu_sdk::thread_settings) {
        s.readDword(ignored, "internalThreadCount");
        s.readDword(ignored, "threadMask");
    }
    NxuFormatHeader header;
    s.readHeader(header);
    if (s.error)
        return nxu_kind::failed;
    // Reading again replaces the earlier contents. The new model is held before its read starts,
    // so after a failure the scene still owns what was read.
    delete contents;
    contents = new NxuPhysicsModel;
    return contents->read(s, name_of("%s_%s", record ? record : "", "contents")) == nxu_kind::failed
               ? nxu_kind::failed
               : result(s, nxu_kind::scene);
}
