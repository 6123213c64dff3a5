// The collection as a whole: its two file forms, its destruction, the
// importer and the convex replacement.
#include <cstring>

#include "physics/collection/nxu_records_local.h"

using namespace nxu_local;

namespace {

// The lists of the full form, in file order.
enum list_id : u32 {
    // Parameters stay first: the item loops start at l_convexes, because parameters are read and
    // written by their own code and have no item headers.
    l_params,
    l_convexes,
    l_trimeshes,
    l_height_fields,
    l_skeletons,
    l_shapes,
    l_materials,
    l_actors,
    l_joints,
    l_pair_flags,
    l_effectors,
    l_fluids,
    l_cloths,
    l_models,
    l_scenes,
    list_count
};

// Drives both reading and writing, so a changed row changes the file layout in both directions.
struct list_info {
    const char* count_name;
    // The feature bit that gates the count; 0: always there.
    u32 feature;
    // The kind code of a single-record file holding one item of it.
    u32 kind;
    // A pattern for the item's name. Storing fills in the list position through name_of; reading
    // passes the pattern on unfilled.
    const char* item_name;
};

// Rows are found by list_id, so a new list needs its row here, its enumerator and its entry in
// list_size at the same position.
constexpr list_info lists[list_count] = {
    {"numParams", 0, 0xFF, ""},
    {"numConvexes", 0, nxu_kind::convex_mesh, "ConvexMesh_%u"},
    {"numTrimesh", 0, nxu_kind::triangle_mesh, "TriangleMesh_%u"},
    {"numHeightFields", nxu_sdk::height_fields, nxu_kind::height_field, "Heightfield_%u"},
    {"numSkeletons", nxu_sdk::skeletons, nxu_kind::skeleton, "CCDSkeleton_%u"},
    {"numShapes", 0, nxu_kind::shape, "__templateShape_%u"},
    {"numMats", 0, nxu_kind::material, "__templateMaterial_%u"},
    {"numActors", 0, nxu_kind::actor, "__templateActor_%u"},
    {"numJoints", 0, nxu_kind::joint, "__templateJoint_%u"},
    {"numPairFlags", 0, nxu_kind::pair_flag, "__templatePairFlag_%u"},
    {"numEffectors", 0, nxu_kind::effector, "__templateEffector_%u"},
    {"numFluids", nxu_sdk::fluids, nxu_kind::fluid, ""},
    {"numCloths", nxu_sdk::cloths, nxu_kind::cloth, "__templateCloth_%u"},
    {"numModels", 0, nxu_kind::model, "Model_%u"},
    {"numScenes", 0, nxu_kind::scene, "Scene_%u"},
};

// The record joins its list before it is read, so a record whose read fails halfway is already
// owned by the collection and is freed by clear().
template <class T>
u32 read_into(NxuInputStream& s, u_vector<T*>& list, const char* name)
{
    T* record = new T;
    (void)list.push_back(record);
    return record->read(s, name);
}

} // namespace

NxuPhysicsCollection::NxuPhysicsCollection() = default;

// Runs at the start of each read as well as on destruction, so it has to leave a collection that
// can be filled again. The template model is a member, so it is emptied in place.
void NxuPhysicsCollection::clear()
{
    delete_all(convex_meshes);
    delete_all(models);
    delete_all(scenes);
    parameters.clear(true);
    delete_all(skeletons);
    delete_all(triangle_meshes);
    delete_all(height_fields);
    // The template shapes are held as NX_SHAPE_DESC pointers in an actor that is itself a member,
    // so they are deleted here one by one, last to first.
    for (u32 i = template_actor.shapes.size(); i-- > 0;)
        delete template_actor.shapes[i];
    template_actor.shapes.clear(true);
    template_model.clear();
}

// ---- reading ----

namespace {

// Reads one item of a list (its item header already read); 19 on failure.
u32 read_item(NxuPhysicsCollection& c, NxuInputStream& s, u32 list, const char* name)
{
    NxuPhysicsModel& t = c.template_model;
    switch (list) {
    case l_convexes: return read_into(s, c.convex_meshes, name);
    case l_trimeshes: return read_into(s, c.triangle_meshes, name);
    case l_height_fields: return read_into(s, c.height_fields, name);
    case l_skeletons: return read_into(s, c.skeletons, name);
    case l_shapes: {
        NxuShapeDesc* shape = readShape(s, name);
        // The list keeps the description side of the record, not the NxuShapeDesc side. When the
        // push fails nobody owns the shape yet, so it is deleted here, through the same
        // getShapeDesc() pointer; a null shape ends up as a delete of null, which does nothing.
        if (!shape || !c.template_actor.shapes.push_back(shape->getShapeDesc())) {
            delete (shape ? shape->getShapeDesc() : nullptr);
            return nxu_kind::failed;
        }
        return result(s, nxu_kind::shape);
    }
    case l_materials: return read_into(s, t.materials, name);
    case l_actors: {
        NxuActorDesc* actor = new NxuActorDesc;
        (void)t.actors.push_back(actor);
        return actor->read(s, name);
    }
    case l_joints: {
        NxuJointDesc* joint = readJoint(s, name);
        // Until the push succeeds the joint belongs to this function. Unlike a shape it is stored
        // and deleted as NxuJointDesc, which has a virtual destructor.
        if (!joint || !t.joints.push_back(joint)) {
            delete joint;
            return nxu_kind::failed;
        }
        return result(s, nxu_kind::joint);
    }
    case l_pair_flags: return read_into(s, t.pair_flags, name);
    case l_effectors: return read_into(s, t.effectors, name);
    // No record is kept for a fluid: its data is passed over. A collection that is read and stored
    // again therefore reports zero fluids.
    case l_fluids: s.skip(); return result(s, nxu_kind::fluid);
    case l_cloths: return read_into(s, t.cloths, name);
    case l_models: return read_into(s, c.models, name);
    default: return read_into(s, c.scenes, name);
    }
}

// Joints bring their own header; the other items follow one (the file
// header stands for it in the single form).
bool item_header_first(u32 list)
{
    return list != l_joints;
}

// Finds the list for a single-record file from the kind in its header: kind 9 gives l_convexes,
// kind 2 gives l_models. A kind without a row, such as 16 (model instance), gives list_count. The
// parameter row is not searched.
u32 list_of_kind(u32 kind)
{
    for (u32 i = l_convexes; i < list_count; ++i)
        if (lists[i].kind == kind)
            return i;
    return list_count;
}

bool read_parameters(NxuInputStream& s, u_vector<NxuParameterData>& out, u32 count)
{
    // The count comes from the file, so it is checked before it sizes the reservation.
    if (!count_fits(s, count, 5, "parameters") || !out.reserve(count))
        return false;
    for (u32 i = 0; i < count; ++i) {
        NxuParameterData p;
        // The parameter's own number is unknown until it has been read, so the name is looked up
        // by position here, while storing looks it up by number. GetParamName returns the same
        // text for both.
        s.readParameter(p, GetParamName(i));
        (void)out.push_back(p);
    }
    return !s.error;
}

} // namespace

// Fills the lists after the file header has been read. In the full form the order is counts,
// source times (nxu_other only), parameters, items; store_full writes the same order, and the two
// must change together. On failure the records read so far stay in their lists, and read() decides
// whether to keep them.
u32 NxuPhysicsCollection::read_body(NxuInputStream& s, u32 kind)
{
    u32 count[list_count] = {};
    const bool full = kind == nxu_kind::collection;
    if (full) {
        // A count gated by a feature is present only if the file's SDK version has that bit.
        // Otherwise the count stays 0 and its item loop does not run; reading it anyway would
        // shift every later field.
        for (u32 i = 0; i < list_count; ++i)
            if (!lists[i].feature || (s.getSDKVersion() & lists[i].feature))
                s.readDword(count[i], lists[i].count_name);
        u32 ignored = 0;
        // The values are dropped, but they have to be consumed to reach the parameters. The
        // formats up to nxu_binary_swapped carry these two fields in the prefix instead.
        if (s.getFormat() == nxu_other) {
            s.readDword(ignored, "SOURCE_TIME_a");
            s.readDword(ignored, "SOURCE_TIME_b");
        }
        // The error flag is tested first, so that a count from a failed read is not used.
        if (s.error || !read_parameters(s, parameters, count[l_params]))
            return nxu_kind::failed;
        // All counts are checked before the first item is read, so an oversized count late in the
        // table stops the read before any record is allocated.
        for (u32 i = l_convexes; i < list_count; ++i)
            if (!count_fits(s, count[i], item_bytes, lists[i].count_name))
                return nxu_kind::failed;
    } else {
        // In the single form the header's kind selects one list and its count becomes 1. A kind
        // with no list is returned as it is, with nothing more read: kind 16 returns 16 and leaves
        // the lists empty.
        const u32 single = list_of_kind(kind);
        if (single == list_count)
            return kind;
        count[single] = 1;
    }
    // List order matters because references are stored as list positions: meshes come before the
    // shapes that use them, actors before joints and pair flags, models before scenes.
    for (u32 list = l_convexes; list < list_count; ++list)
        for (u32 i = 0; i < count[list]; ++i) {
            NxuFormatHeader header;
            // The header is consumed but not compared with the list; the list alone decides which
            // record is read. A shape in the full form takes two headers, this one and the one
            // readShape reads.
            if (full && item_header_first(list))
                s.readHeader(header);
            if (read_item(*this, s, list, lists[list].item_name) == nxu_kind::failed)
                return nxu_kind::failed;
        }
    return kind;
}

u32 NxuPhysicsCollection::read(NxuInputStream& s, const char*)
{
    clear();
    // Reset so that a refusal left from earlier use of the stream cannot empty this collection.
    s.refused = 0;
    u32 ignored = 0;
    // Six prefix dwords, read only to move past them. They must match the six that store writes.
    if (s.getFormat() <= nxu_binary_swapped)
        for (const char* name : {"GUID_a", "GUID_b", "GUID_c", "GUID_d", "SOURCE_TIME_a", "SOURCE_TIME_b"})
            s.readDword(ignored, name);
    NxuFormatHeader header;
    s.readHeader(header);
    if (s.error)
        return nxu_kind::failed;
    // While the body is read, the stream gives the records access to the collection and the
    // current model, whose lists their references point into. Both are set back to null below, so
    // the stream keeps no pointer to this collection.
    s.collection = this;
    s.model = &template_model;
    const u32 got = read_body(s, header.kind);
    s.collection = s.model = nullptr;
    // A refusal empties the collection, while a plain stream error, handled below, keeps what was
    // read. The order matters, since a refused read must not return with records still in the
    // lists.
    if (s.refused) {
        clear();
        return nxu_kind::failed;
    }
    // Success can be 0, the kind of a full file, so callers have to compare with nxu_kind::failed
    // and not test for zero.
    return got == nxu_kind::failed || s.error ? nxu_kind::failed : header.kind;
}

// ---- writing ----

namespace {

u32 list_size(const NxuPhysicsCollection& c, u32 list)
{
    const NxuPhysicsModel& t = c.template_model;
    // Entries are in list_id order. An entry left out would still compile: the later sizes would
    // move up one place and the last would become 0.
    const u32 sizes[list_count] = {c.parameters.size(),
                                   c.convex_meshes.size(),
                                   c.triangle_meshes.size(),
                                   c.height_fields.size(),
                                   c.skeletons.size(),
                                   c.template_actor.shapes.size(),
                                   t.materials.size(),
                                   t.actors.size(),
                                   t.joints.size(),
                                   t.pair_flags.size(),
                                   t.effectors.size(),
                                   0,
                                   t.cloths.size(),
                                   c.models.size(),
                                   c.scenes.size()};
    return sizes[list];
}

u32 store_item(NxuPhysicsCollection& c, NxuOutputStream& s, u32 list, u32 i)
{
    NxuPhysicsModel& t = c.template_model;
    const name_of name(lists[list].item_name, i);
    // Fluids have no case of their own; their size is always 0, so the callers do not ask for one.
    switch (list) {
    case l_convexes: return c.convex_meshes[i]->store(s, name);
    case l_trimeshes: return c.triangle_meshes[i]->store(s, name);
    case l_height_fields: return c.height_fields[i]->store(s, name);
    case l_skeletons: return c.skeletons[i]->store(s, name);
    case l_shapes: {
        NxuShapeDesc* shape = c.template_actor.shapes[i]->collection_record();
        // A shape without a collection record fails the store instead of being left out, because
        // in the full form the count already written includes it.
        return shape ? shape->store(s, name) : nxu_kind::failed;
    }
    case l_materials: return t.materials[i]->store(s, name);
    case l_actors: return t.actors[i]->store(s, name);
    case l_joints: return t.joints[i]->store(s, name);
    case l_pair_flags: return t.pair_flags[i]->store(s, name);
    case l_effectors: return t.effectors[i]->store(s, name);
    case l_cloths: return t.cloths[i]->store(s, name);
    case l_models: return c.models[i]->store(s, name);
    default: return c.scenes[i]->store(s, name);
    }
}

// Shapes take an item header before their own in both forms, as joints do
// in the single form, so that the readers find what they take.
u32 store_with_headers(NxuPhysicsCollection& c, NxuOutputStream& s, u32 list, u32 i, bool full)
{
    // In the single form this is the first header after the prefix, so reading takes its kind, 7
    // for a shape or 4 for a joint, to choose the list. The record's own header follows it.
    if (list == l_shapes || (list == l_joints && !full))
        store_header(s, lists[list].kind, 0, name_of(lists[list].item_name, i));
    return store_item(c, s, list, i);
}

} // namespace

// Leaves parameters out; store tests them separately.
u32 NxuPhysicsCollection::item_count() const
{
    u32 total = 0;
    for (u32 list = l_convexes; list < list_count; ++list)
        total += list_size(*this, list);
    return total;
}

u32 NxuPhysicsCollection::store_full(NxuOutputStream& s)
{
    store_header(s, nxu_kind::collection, 0, "PhysX_SDK");
    // Gated by the current SDK's features, where the reader goes by the version of the file it
    // reads.
    for (u32 i = 0; i < list_count; ++i)
        if (!lists[i].feature || (nxu_sdk::current & lists[i].feature))
            s.storeDword(list_size(*this, i), lists[i].count_name);
    if (s.getFormat() == nxu_other) {
        s.storeDword(0, "SOURCE_TIME_a");
        s.storeDword(0, "SOURCE_TIME_b");
    }
    for (const NxuParameterData& p : parameters)
        s.storeParameter(p, GetParamName(p.parameter));
    for (u32 list = l_convexes; list < list_count; ++list)
        for (u32 i = 0; i < list_size(*this, list); ++i)
            if (store_with_headers(*this, s, list, i, true) == nxu_kind::failed)
                return nxu_kind::failed;
    return result(s, nxu_kind::collection);
}

u32 NxuPhysicsCollection::store(NxuOutputStream& s, const char*)
{
    s.collection = this;
    s.model = &template_model;
    if (s.getFormat() <= nxu_binary_swapped)
        for (const char* name : {"GUID_a", "GUID_b", "GUID_c", "GUID_d", "SOURCE_TIME_a", "SOURCE_TIME_b"})
            s.storeDword(0, name);
    // Height fields count here too: a single-form file of another item
    // would leave them out.
    const u32 items = item_count() + (s.getFormat() == nxu_other ? 1 : 0);
    u32 got = 0;
    // Parameters force the full form, because the single form has no place for them. One convex
    // mesh without parameters gives items = 1 and a single-record file that returns 9; in the
    // nxu_other format the same collection gives 1 + 1 = 2 and is written in full.
    if (parameters.size() || items >= 2) {
        got = store_full(s);
    } else {
        // At most one item exists here, so at most one list is stored, at position 0, and got is
        // set at most once.
        for (u32 list = l_convexes; list < list_count; ++list)
            if (list_size(*this, list))
                got = store_with_headers(*this, s, list, 0, false);
    }
    s.collection = s.model = nullptr;
    return got == nxu_kind::failed ? got : result(s, got);
}

// ---- the importer ----

NxuPhysicsCollection* NxuPhysicsImport::reset()
{
    // Pointers taken earlier from getCollection, and to records inside that collection, are no
    // longer valid after this.
    delete m_collection;
    m_collection = new NxuPhysicsCollection;
    return m_collection;
}

const char* GetParamName(u32)
{
    return "UNKNOWN";
}

// ---- convex replacement ----

namespace {

bool uses_mesh(const NxuActorDesc& actor, const NxuConvexMeshDesc* mesh)
{
    // The kind is tested before the cast, which is valid only for a convex record. Meshes are
    // compared by address, so an equal copy does not count as a use.
    for (NX_SHAPE_DESC* shape : actor.shapes)
        if (shape->kind() == px::geometry_type::convex_mesh &&
            static_cast<NxuConvexShapeDesc*>(shape->collection_record())->mesh_desc == mesh)
            return true;
    return false;
}

bool model_uses_mesh(const NxuPhysicsModel& model, const NxuConvexMeshDesc* mesh)
{
    for (const NxuActorDesc* actor : model.actors)
        if (uses_mesh(*actor, mesh))
            return true;
    return false;
}

// Whether shapes outside the scenes' contents use the mesh.
bool used_elsewhere(const NxuPhysicsCollection& c, const NxuConvexMeshDesc* mesh)
{
    // The scenes' contents are left out on purpose of the check: replace_convex exchanges the
    // shapes there itself.
    if (uses_mesh(c.template_actor, mesh) || model_uses_mesh(c.template_model, mesh))
        return true;
    for (const NxuPhysicsModel* model : c.models)
        if (model_uses_mesh(*model, mesh))
            return true;
    return false;
}

// One new shape is passed as both targets, since the common fields lie in NxuShapeDesc and
// user_data in NX_SHAPE_DESC. The old pose is not carried over; the new shape has the pose of the
// caller's primitive.
void copy_common(const NxuConvexShapeDesc& from, NxuShapeDesc& to, NX_SHAPE_DESC& to_desc)
{
    to.group = from.group;
    to.mass = from.mass;
    to.density = from.density;
    to.skin_width = from.skin_width;
    to.material_index = from.material_index;
    to_desc.user_data = from.user_data;
}

} // namespace

// The checks come before any change, so a refusal leaves the collection as it was. Each matching
// shape gets its own record from make, because every actor owns its shapes.
template <class Make>
bool NxuPhysicsCollection::replace_convex(u32 index, Make make)
{
    // The range test has to come first, as it guards the element access in the second test.
    if (index >= convex_meshes.size() || used_elsewhere(*this, convex_meshes[index])) {
        rlog("!P physics collection: convex mesh %u cannot be replaced (past the list or used outside the "
             "scenes)",
             index);
        return false;
    }
    NxuConvexMeshDesc* mesh = convex_meshes[index];
    for (NxuSceneDesc* scene : scenes) {
        if (!scene->contents)
            continue;
        for (NxuActorDesc* actor : scene->contents->actors)
            for (NX_SHAPE_DESC*& shape : actor->shapes) {
                if (shape->kind() != px::geometry_type::convex_mesh)
                    continue;
                auto* old = static_cast<NxuConvexShapeDesc*>(shape->collection_record());
                if (old->mesh_desc != mesh)
                    continue;
                auto* made = make();
                // The copy must precede the delete, because old and shape are the same object.
                copy_common(*old, *made, *made);
                delete shape;
                // shape refers to the slot in the actor's list, so the new shape takes the old
                // one's position and the list keeps its length and order.
                shape = made;
            }
    }
    // Deleted only after the loops, since they compare mesh_desc with this pointer and no shape
    // may still hold it.
    delete mesh;
    // The list is now one shorter, so a caller replacing several meshes has to look up the
    // remaining positions again.
    convex_meshes.erase(index);
    return true;
}

bool NxuPhysicsCollection::replace_convex_for_box(u32 index, const NX_BOX_SHAPE_DESC& box)
{
    return replace_convex(index, [&] {
        auto* made = new NxuBoxShapeDesc;
        made->local_pose = box.local_pose;
        made->geom = box.geom;
        return made;
    });
}

bool NxuPhysicsCollection::replace_convex_for_sphere(u32 index, const NX_SPHERE_SHAPE_DESC& sphere)
{
    return replace_convex(index, [&] {
        auto* made = new NxuSphereShapeDesc;
        made->local_pose = sphere.local_pose;
        made->geom = sphere.geom;
        return made;
    });
}

bool NxuPhysicsCollection::replace_convex_for_capsule(u32 index, const NX_CAPSULE_SHAPE_DESC& capsule)
{
    return replace_convex(index, [&] {
        auto* made = new NxuCapsuleShapeDesc;
        made->local_pose = capsule.local_pose;
        made->geom.radius = capsule.geom.radius;
        const float r = capsule.geom.radius;
        // Goes from half height to full height with caps and back. For half height 1 and radius
        // 0.5 this is (2 * 1.5 - 1) / 2 = 1. In float arithmetic the result can differ from the
        // input: a half height far smaller than the radius is rounded away in the sum and comes
        // out as 0.
        made->geom.half_height = (2 * (capsule.geom.half_height + r) - 2 * r) / 2;
        return made;
    });
}
