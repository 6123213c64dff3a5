// The physics-collection records and the ".pbi33x" layout, held against
// the byte-by-byte writer in tools/lib/models/physics_model_writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "models/physics_model_writer.h"
#include "models/physics_writers.h"
#include "physics/collection/bytes_writer.h"
#include "physics/collection/nxu_ascii_stream.h"
#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/ph_streams.h"
#include "support/log_capture.h"

namespace {

using bytes = std::vector<u8>;

// Picks which function read_into gets its stream from. The tests give swapping files of either
// byte order, and content those in the machine's own order.
enum class reader { swapping, content };

// Reads the bytes into the collection through the chosen binary stream.
u32 read_into(NxuPhysicsCollection& c, const bytes& data, reader kind = reader::swapping)
{
    // The block points into the caller's vector, so data must outlive the stream. That holds for a
    // temporary argument too, since the stream is released before this function returns.
    const ph_file_data block{data.data(), u32(data.size())};
    NxuInputStream* stream = kind == reader::swapping ? NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block)
                                                      : get_input_stream(nxu_binary, nullptr, &block);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and can't be
    // used in a function that returns one. The early return of 99 then keeps the null stream from
    // being used.
    EXPECT_NE(stream, nullptr);
    if (!stream)
        return 99;
    const u32 got = c.read(*stream, nullptr);
    NxuStreamFactory::releaseStream(stream);
    return got;
}

// Stores the collection through the records; its result in `got`.
bytes store(NxuPhysicsCollection& c, bool swapped, u32* got = nullptr)
{
    // This pointer is kept beside the one handed to the stream, so the written bytes can still be
    // reached through it once storing is done.
    gtl::intrusive_ptr<bytes_writer> writer(new bytes_writer);
    NxuBinaryStream stream;
    stream.set_byte_swap(swapped);
    EXPECT_TRUE(stream.setFilePointer(gtl::intrusive_ptr<vfs::iwriter>(writer)));
    const u32 result = c.store(stream, nullptr);
    if (got)
        *got = result;
    return writer->out;
}

// The prefix: byte-order byte, feature word and six dwords.
constexpr size_t prefix = 1 + 4 + 24;

// Puts the actor directly in the file's own actor list, not inside a model, so it reads back into
// template_model. Its one shape is left at the writer's defaults, and tests replace or edit it.
vfx::physics_model one_actor(const std::string& name)
{
    vfx::physics_model m;
    vfx::pm_actor a;
    a.name = name;
    a.shapes.push_back({});
    m.actors.push_back(a);
    return m;
}

} // namespace

// ---- records ----

TEST(collection_records, a_new_collection_is_empty)
{
    NxuPhysicsImport import;
    NxuPhysicsCollection* c = import.getCollection();
    ASSERT_NE(c, nullptr);
    // The sizes are unsigned and added up, so one comparison with 0 covers all six lists.
    EXPECT_EQ(c->convex_meshes.size() + c->triangle_meshes.size() + c->models.size() + c->scenes.size() +
                  c->parameters.size() + c->template_model.actors.size(),
              0u);
    EXPECT_EQ(c->template_actor.has_body, 0u);
    EXPECT_EQ(c->template_actor.shapes.size(), 0u);
    NxuPairFlagDesc pair;
    EXPECT_EQ(pair.shape_index[0], 0xFFFFFFFFu);
    EXPECT_EQ(pair.shape_index[1], 0xFFFFFFFFu);
}

// The parse result goes to the importer's own collection, which is looked at after the stream is
// released, so the records must not depend on the stream. The pointer from reset is compared with
// a fresh getCollection call, as one fetched earlier may no longer be the current collection.
TEST(collection_records, the_importer_parses_and_resets)
{
    NxuPhysicsImport import;
    const bytes file = vfx::physics_model_single(vfx::demo_crate_physics());
    const ph_file_data block{file.data(), u32(file.size())};
    NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(import.parse(*stream), nxu_kind::actor);
    NxuStreamFactory::releaseStream(stream);
    EXPECT_EQ(import.getCollection()->template_model.actors.size(), 1u);
    NxuPhysicsCollection* fresh = import.reset();
    EXPECT_EQ(fresh, import.getCollection());
    EXPECT_EQ(fresh->template_model.actors.size(), 0u);
}

// ---- the demo models, end to end ----

TEST(collection_layout, the_crate_reads_in_either_order_through_both_streams)
{
    // Three of the four combinations run: the machine's order through both streams, and big-endian
    // through the swapping one.
    for (bool big : {false, true})
        for (reader kind : {reader::swapping, reader::content}) {
            if (big && kind == reader::content)
                continue; // our content reader keeps the machine's order
            vfx::physics_model crate = vfx::demo_crate_physics();
            crate.big_endian = big;
            NxuPhysicsCollection c;
            ASSERT_EQ(read_into(c, vfx::physics_model_single(crate), kind), nxu_kind::actor) << big;
            ASSERT_EQ(c.template_model.actors.size(), 1u);
            const NxuActorDesc& actor = *c.template_model.actors[0];
            EXPECT_EQ(actor.has_body, 1u);
            EXPECT_FLOAT_EQ(actor.mass, 20);
            EXPECT_STREQ(actor.record_name.c_str(), "");
            ASSERT_EQ(actor.shapes.size(), 1u);
            // The cast below is unchecked, so the kind has to be asserted first.
            ASSERT_EQ(actor.shapes[0]->kind(), px::geometry_type::box);
            const NxuBoxShapeDesc& box = *static_cast<NxuBoxShapeDesc*>(actor.shapes[0]);
            EXPECT_FLOAT_EQ(box.geom.half_extents.y, 0.5f);
            EXPECT_FLOAT_EQ(box.local_pose.p.y, 0.5f) << "the box stands on the actor's origin, as the model does";
        }
}

// Follows references as well as values: what the file holds as indices must come back as pointers
// to the records of the same collection, not to copies of them.
TEST(collection_layout, the_ragdoll_reads_with_its_names_joints_and_mesh)
{
    NxuPhysicsCollection c;
    ASSERT_EQ(read_into(c, vfx::physics_model_file(vfx::demo_ragdoll_physics())), nxu_kind::collection);
    ASSERT_EQ(c.convex_meshes.size(), 1u);
    EXPECT_EQ(c.convex_meshes[0]->num_vertices, 4u);
    EXPECT_EQ(c.convex_meshes[0]->flags, 2u);
    ASSERT_EQ(c.models.size(), 1u);
    const NxuPhysicsModel& m = *c.models[0];
    EXPECT_STREQ(m.name, "Model_0");
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0]->spring, nullptr);
    ASSERT_NE(m.materials[1]->spring, nullptr);
    ASSERT_EQ(m.actors.size(), 15u);
    EXPECT_STREQ(m.actors[0]->record_name.c_str(), "bip01_pelvis_physical");
    EXPECT_STREQ(m.actors[0]->name, "bip01_pelvis_physical");
    // The shape list holds base descriptions, and collection_record gives the collection's own
    // record behind one, which can then be cast down to the convex type.
    auto* hull = static_cast<NxuConvexShapeDesc*>(m.actors[0]->shapes[0]->collection_record());
    EXPECT_EQ(hull->mesh_desc, c.convex_meshes[0]);
    ASSERT_EQ(m.joints.size(), 14u);
    for (const NxuJointDesc* j : m.joints)
        EXPECT_EQ(j->kind(), 9u);
    // Joint 4 links actors 2 and 5, so an implementation that simply joined neighbours in the list
    // would fail here.
    EXPECT_EQ(m.joints[4]->actor[0], m.actors[2]);
    EXPECT_EQ(m.joints[4]->actor[1], m.actors[5]);
}

// Covers the full form (ragdoll) and the single form (crate) in both byte orders. Store is told
// the order by the flag, but must work out the form from what the collection holds. Byte equality
// means that each field the reader drops or changes, and the writer sets, shows up as a
// difference.
TEST(collection_layout, files_store_again_byte_for_byte)
{
    for (bool big : {false, true}) {
        vfx::physics_model ragdoll = vfx::demo_ragdoll_physics(), crate = vfx::demo_crate_physics();
        ragdoll.big_endian = crate.big_endian = big;
        const bytes files[2] = {vfx::physics_model_file(ragdoll), vfx::physics_model_single(crate)};
        const u32 kinds[2] = {nxu_kind::collection, nxu_kind::actor};
        for (u32 i = 0; i < 2; ++i) {
            NxuPhysicsCollection c;
            ASSERT_EQ(read_into(c, files[i]), kinds[i]);
            u32 got = 0;
            EXPECT_EQ(store(c, big, &got), files[i]) << big << " " << i;
            EXPECT_EQ(got, kinds[i]);
        }
    }
}

// Each model holds just one thing, so both the writer and store should pick the single-record form
// and report that record's kind. The actor named "shape" is expected to come back as a bare shape
// record, while one_actor("") reads as an actor in the tests below.
TEST(collection_layout, single_record_files_round_trip)
{
    vfx::physics_model material, joint, convex, triangles, model, shape = one_actor("shape");
    material.materials.push_back({});
    material.materials[0].spring = true;
    vfx::pm_joint revolute;
    revolute.kind = 1;
    revolute.kind_flags = 3;
    joint.joints.push_back(revolute);
    convex.convexes = vfx::demo_ragdoll_physics().convexes;
    triangles.triangle_meshes.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, vfx::cooked_grid(1, 1)});
    model.models.push_back({});
    const std::pair<vfx::physics_model, u32> cases[] = {{material, nxu_kind::material},
                                                        {joint, nxu_kind::joint},
                                                        {convex, nxu_kind::convex_mesh},
                                                        {triangles, nxu_kind::triangle_mesh},
                                                        {model, nxu_kind::model},
                                                        {shape, nxu_kind::shape}};
    for (const auto& [file_model, kind] : cases) {
        const bytes file = vfx::physics_model_single(file_model);
        NxuPhysicsCollection c;
        ASSERT_EQ(read_into(c, file), kind);
        u32 got = 0;
        EXPECT_EQ(store(c, false, &got), file) << kind;
        EXPECT_EQ(got, kind);
    }
}

TEST(collection_layout, a_text_dump_equals_its_golden_text)
{
    NxuPhysicsCollection c;
    vfx::physics_model m;
    m.materials.push_back({});
    ASSERT_EQ(read_into(c, vfx::physics_model_single(m)), nxu_kind::material);
    // The C library deletes this file when it is closed, and it is opened in binary mode, so line
    // ends come back as written and the golden text matches on each platform.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The inner block ends the stream's life before the file is rewound and read. The test
        // still owns the file and closes it itself.
        NxuAsciiStream text;
        ASSERT_TRUE(text.setFilePointer(file, 1));
        EXPECT_EQ(c.store(text, nullptr), nxu_kind::material);
    }
    std::rewind(file);
    std::string dump;
    char line[256];
    // A line longer than the buffer would arrive in pieces, which the appending joins again, so
    // 256 is no limit on the dump.
    while (std::fgets(line, sizeof line, file))
        dump += line;
    std::fclose(file);
    EXPECT_EQ(dump, "__templateMaterial_0:\n"
                    "\tindex: 0\n"
                    "\tdynamicFriction: 0.500000\n"
                    "\tstaticFriction: 0.600000\n"
                    "\trestitution: 0.100000\n"
                    "\tdynamicFrictionV: 0.000000\n"
                    "\tstaticFrictionV: 0.000000\n"
                    "\tfrictionCombineMode: 0\n"
                    "\trestitutionCombineMode: 0\n"
                    "\tdirOfAnisotropy: 1.000000 0.000000 0.000000\n"
                    "\tflags: 0\n"
                    "\thasSpring: false\n");
}

// ---- layout details ----

TEST(collection_layout, one_actor_is_a_single_record_and_two_items_the_full_form)
{
    NxuPhysicsCollection c;
    ASSERT_EQ(read_into(c, vfx::physics_model_single(vfx::demo_crate_physics())), nxu_kind::actor);
    const bytes single = store(c, false);
    EXPECT_EQ(single[prefix], nxu_kind::actor);
    ASSERT_TRUE(c.template_model.materials.push_back(new NxuMaterialDesc));
    u32 got = 99;
    const bytes full = store(c, false, &got);
    EXPECT_EQ(got, nxu_kind::collection);
    EXPECT_EQ(full[prefix], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&full[prefix + 5])), "PhysX_SDK");
    // Fourteen counts (no fluid count), then the material's header.
    EXPECT_EQ(full[prefix + 69 + 14 * 4], nxu_kind::material);
    NxuPhysicsCollection back;
    EXPECT_EQ(read_into(back, full), nxu_kind::collection);
    EXPECT_EQ(back.template_model.materials.size(), 1u);
    EXPECT_EQ(back.template_model.actors.size(), 1u);
}

TEST(collection_layout, actor_names_come_from_model_headers_from_ten_characters)
{
    vfx::physics_model m;
    m.models.push_back({});
    // One name on each side of the limit: "short" has 5 characters and reads as empty,
    // "twelve_chars" has 12 and is kept.
    for (const char* name : {"short", "twelve_chars"}) {
        vfx::pm_actor a;
        a.name = name;
        m.models[0].actors.push_back(a);
    }
    NxuPhysicsCollection c;
    ASSERT_EQ(read_into(c, vfx::physics_model_file(m)), nxu_kind::collection);
    EXPECT_STREQ(c.models[0]->actors[0]->record_name.c_str(), "");
    EXPECT_STREQ(c.models[0]->actors[1]->record_name.c_str(), "twelve_chars");
}

// One actor carries four shapes, each showing a different change made on reading, so the values
// expected below differ on purpose from those written: negative box extents turn positive, a
// density given along with a mass becomes 0, and mesh flags 3 come back as 1.
TEST(collection_layout, shapes_read_as_the_layout_says)
{
    vfx::physics_model m = one_actor("");
    vfx::pm_shape box, capsule, heavy, mesh;
    box.half_extents = {-1, 2, -3};
    capsule.type = 3;
    capsule.radius = 0.5f;
    capsule.half_height = 1;
    heavy.mass = 2;
    heavy.density = 5;
    mesh.type = 6;
    mesh.mesh_flags = 3;
    m.actors[0].shapes = {box, capsule, heavy, mesh};
    const vfx::bytes cooked = vfx::cooked_grid(1, 1);
    m.triangle_meshes.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, cooked});
    NxuPhysicsCollection c;
    ASSERT_EQ(read_into(c, vfx::physics_model_file(m)), nxu_kind::collection);
    ASSERT_EQ(c.triangle_meshes.size(), 1u);
    const NxuTriangleMeshDesc& trimesh = *c.triangle_meshes[0];
    EXPECT_EQ(bytes(trimesh.cooked.begin(), trimesh.cooked.end()), cooked);
    EXPECT_EQ(trimesh.num_triangles, 1u);
    // Counts bytes, not indices: one triangle has three indices of two bytes each.
    EXPECT_EQ(trimesh.triangles.size(), 6u);
    const NxuActorDesc& a = *c.template_model.actors[0];
    ASSERT_EQ(a.shapes.size(), 4u);
    const px::vec3 half = static_cast<NxuBoxShapeDesc*>(a.shapes[0])->geom.half_extents;
    EXPECT_EQ(half.x, 1);
    EXPECT_EQ(half.y, 2);
    EXPECT_EQ(half.z, 3);
    EXPECT_EQ(static_cast<NxuCapsuleShapeDesc*>(a.shapes[1])->geom.half_height, 1);
    // Mass, density, group and material index belong to the collection's record, so they are read
    // through collection_record, while the geometry is read by casting the shape.
    NxuShapeDesc* heavy_record = a.shapes[2]->collection_record();
    EXPECT_EQ(heavy_record->mass, 2);
    EXPECT_EQ(heavy_record->density, 0);
    EXPECT_EQ(static_cast<NxuTriangleMeshShapeDesc*>(a.shapes[3])->geom.flags, 1u);
    EXPECT_EQ(static_cast<NxuTriangleMeshShapeDesc*>(a.shapes[3])->mesh_desc, &trimesh);
    // A triangle-mesh shape makes the actor static.
    EXPECT_EQ(a.has_body, 0u);
    EXPECT_EQ(a.mass, -1);
    // The capsule stores twice its half height.
    const bytes again = store(c, false);
    // Reading once more shows that the doubling on store and the halving on read cancel out. If
    // one of them were missing, the half height would come back as 2 or 0.5 instead of 1.
    NxuPhysicsCollection back;
    ASSERT_EQ(read_into(back, again), nxu_kind::collection);
    EXPECT_EQ(static_cast<NxuCapsuleShapeDesc*>(back.template_model.actors[0]->shapes[1])->geom.half_height, 1);
}

// Triangle-mesh points of stride 24 are doubles: read whole, and mirrored
// as doubles while the modelling tool's frame is converted.
TEST(collection_layout, triangle_mesh_points_of_stride_24_read_as_doubles)
{
    vfx::physics_model m = one_actor("");
    vfx::pm_shape mesh;
    mesh.type = 6;
    m.actors[0].shapes = {mesh};
    vfx::pm_mesh doubles{{{0.5f, 2, 3}, {1, -4, 0.25f}, {0, 0, 1}}, {0, 1, 2}, vfx::cooked_grid(1, 1)};
    doubles.double_points = true;
    m.triangle_meshes.push_back(doubles);
    for (const int convert : {0, 1}) {
        SCOPED_TRACE(convert);
        // This setting is global and takes effect while the file is read. It is put back to 0
        // right after the read and before the next ASSERT, which could leave the test early and
        // pass the conversion on to later tests.
        conv_from_maya(convert);
        NxuPhysicsCollection c;
        const u32 kind = read_into(c, vfx::physics_model_file(m));
        conv_from_maya(0);
        ASSERT_EQ(kind, nxu_kind::collection);
        ASSERT_EQ(c.triangle_meshes.size(), 1u);
        const NxuTriangleMeshDesc& trimesh = *c.triangle_meshes[0];
        EXPECT_EQ(trimesh.point_stride, 24u);
        ASSERT_EQ(trimesh.points.size(), 3u * 24);
        // The points are stored as plain bytes, so they are copied into doubles rather than read
        // through a cast pointer. Three points of three 8-byte values fill the 72 bytes.
        double read[9];
        std::memcpy(read, trimesh.points.data(), sizeof read);
        // Conversion mirrors z and leaves x and y alone: the first point (0.5, 2, 3) becomes (0.5,
        // 2, -3). The inputs are exact in float and double alike, so comparing with EXPECT_EQ is
        // sound.
        const double z = convert ? -1 : 1;
        const double expected[9] = {0.5, 2, 3 * z, 1, -4, 0.25 * z, 0, 0, 1 * z};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(read[i], expected[i]) << i;
        EXPECT_EQ(trimesh.num_triangles, 1u) << "the fields after the points are read in place";
    }
}

TEST(collection_layout, files_without_the_mass_feature_read_no_mass)
{
    vfx::physics_model m = one_actor("");
    m.features = nxu_sdk::current & ~nxu_sdk::shape_mass;
    // The writer still writes both floats: without the feature they belong
    // to the next field, so the file is written without them by hand.
    vfx::pm_shape sphere;
    sphere.type = 1;
    sphere.mass = 0;
    sphere.density = 0;
    m.actors[0].shapes = {sphere};
    bytes file = vfx::physics_model_single(m);
    // Remove "mass" and "density" (8 bytes after localPose, group and
    // material index) from the shape.
    const size_t shape_at = file.size() - (69 + 4 + 48 + 8 + 8 + 4 + 4 + 4 + 256 + 4);
    file.erase(file.begin() + long(shape_at + 69 + 4 + 48 + 8), file.begin() + long(shape_at + 69 + 4 + 48 + 16));
    NxuPhysicsCollection c;
    ASSERT_EQ(read_into(c, file), nxu_kind::actor);
    NxuShapeDesc* shape = c.template_model.actors[0]->shapes[0]->collection_record();
    EXPECT_EQ(shape->mass, 0);
    EXPECT_EQ(shape->density, 0);
    EXPECT_FLOAT_EQ(static_cast<NxuSphereShapeDesc*>(shape->getShapeDesc())->geom.radius, 0.5f);
}

TEST(collection_layout, materials_take_45_or_57_bytes_after_their_header)
{
    for (bool spring : {false, true}) {
        vfx::physics_model m;
        m.materials.push_back({});
        m.materials[0].spring = spring;
        const bytes file = vfx::physics_model_single(m);
        // The bytes after the header are two more than the size the header states: 47 against 45
        // without a spring, 59 against 57 with one. The spring itself adds 12 to both.
        EXPECT_EQ(file.size() - prefix - 69, spring ? 59u : 47u);
        NxuPhysicsCollection c;
        ASSERT_EQ(read_into(c, file), nxu_kind::material);
        EXPECT_EQ(c.template_model.materials[0]->spring != nullptr, spring);
        const bytes again = store(c, false);
        u32 size = 0;
        // Copied out because the size follows the one-byte kind and so starts at an unaligned
        // address.
        std::memcpy(&size, &again[prefix + 1], 4);
        EXPECT_EQ(size, spring ? 57u : 45u);
    }
}

TEST(collection_layout, joints_keep_what_the_layout_keeps)
{
    vfx::physics_model m;
    m.models.push_back({});
    m.models[0].actors.resize(2);
    vfx::pm_joint d6, revolute, loose;
    d6.actor0 = 0;
    d6.actor1 = 1;
    d6.projection_mode = 1;
    d6.d6_flags = 3;
    d6.planes.push_back({{0, 1, 0}, 2, {0, 0, 1}});
    revolute.kind = 1;
    revolute.kind_flags = 3;
    loose.actor0 = 0;
    // The model has two actors, so index 7 names none of them. It reads as a null actor, and the
    // joint itself is kept.
    loose.actor1 = 7;
    m.models[0].joints = {d6, revolute, loose};
    NxuPhysicsCollection c;
    ASSERT_EQ(read_into(c, vfx::physics_model_file(m)), nxu_kind::collection);
    const NxuPhysicsModel& model = *c.models[0];
    ASSERT_EQ(model.joints.size(), 3u);
    EXPECT_EQ(model.joints[0]->actor[1], model.actors[1]);
    ASSERT_EQ(model.joints[0]->limit_planes.size(), 1u);
    EXPECT_EQ(model.joints[0]->limit_planes[0].d, 2);
    auto* six = static_cast<NxuD6JointDesc*>(model.joints[0]);
    EXPECT_EQ(six->motion[3], px::d6_motion::limited);
    EXPECT_FLOAT_EQ(six->twist_limit[0], -0.25f);
    EXPECT_EQ(static_cast<NxuRevoluteJointDesc*>(model.joints[1])->kind_flags, 3u);
    EXPECT_EQ(model.joints[2]->actor[1], nullptr);
    // Stored again: the projection mode and D6 flags are 0, the header
    // sizes count the limit planes, and the loose actor is 0xFFFFFFFF.
    // (One model alone is written in the single form.)
    const bytes again = store(c, false);
    NxuPhysicsCollection back;
    ASSERT_EQ(read_into(back, again), nxu_kind::model);
    EXPECT_EQ(back.models[0]->joints[0]->limit_planes.size(), 1u);
    // The expected file is made from the same model by changing just the three fields that are not
    // kept, so any other loss in the round trip breaks the byte comparison.
    vfx::physics_model zero = m;
    zero.models[0].joints[0].projection_mode = 0;
    zero.models[0].joints[0].d6_flags = 0;
    zero.models[0].joints[2].actor1 = 0xFFFFFFFF;
    EXPECT_EQ(again, vfx::physics_model_single(zero));
}

// ---- refusals ----

namespace {

// Takes the file by value, so the caller's bytes stay as they are and one good file can serve
// several cases. The four bytes at the position must lie inside the file, and the value is written
// in the machine's order.
bytes with_dword_at(bytes file, size_t at, u32 value)
{
    std::memcpy(&file[at], &value, 4);
    return file;
}

} // namespace

TEST(collection_refusals, bad_files_refuse_the_whole_collection_with_one_line)
{
    const bytes ragdoll = vfx::physics_model_file(vfx::demo_ragdoll_physics());
    const size_t counts = prefix + 69;
    vfx::physics_model shapes = one_actor(""), joints, instance;
    shapes.actors[0].shapes[0].type = 4;
    // Both copies are taken after the type was set to 4, and each then gets its own type.
    vfx::physics_model height_field = shapes, past = shapes;
    height_field.actors[0].shapes[0].type = 7;
    past.actors[0].shapes[0].type = 8;
    joints.joints.push_back({});
    joints.joints[0].kind = 10;
    // The convex mesh's point count, far beyond the data.
    const size_t points = counts + 14 * 4 + 69 + 4;
    // The first two cases hit different limits: 70000 is over the fixed maximum, while 5000 is
    // under it but asks for more records than the bytes left can hold. The point count 0x40000000
    // also wraps to 0 in 32 bits when multiplied by any stride that is a multiple of 4, so a size
    // check must not rely on such a product.
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"a count above 65,535", with_dword_at(ragdoll, counts + 4, 70000)},
        {"a count beyond the data", with_dword_at(ragdoll, counts + 13 * 4, 5000)},
        {"a point block beyond the data", with_dword_at(ragdoll, points, 0x40000000)},
        {"a wheel shape", vfx::physics_model_single(shapes)},
        {"a height-field shape", vfx::physics_model_single(height_field)},
        {"a shape kind above 7", vfx::physics_model_single(past)},
        {"a joint kind above 9", vfx::physics_model_file(joints)},
    };
    for (const auto& c : cases) {
        // Made before the read and anew for each case, so that the count below is for this file.
        support::log_capture log;
        NxuPhysicsCollection collection;
        EXPECT_EQ(read_into(collection, c.file), nxu_kind::failed) << c.what;
        u32 lines = 0;
        for (const std::string& line : support::log_capture::lines())
            lines += line.rfind("!E1", 0) == 0;
        EXPECT_EQ(lines, 1u) << c.what;
        // The ragdoll cases matter most here, as their file holds records of several kinds and
        // none may stay behind after the refusal.
        EXPECT_EQ(collection.convex_meshes.size() + collection.models.size() +
                      collection.template_model.actors.size() + collection.template_model.joints.size(),
                  0u)
            << c.what;
    }
}

TEST(collection_refusals, an_instance_must_name_a_model_read_before_it)
{
    // Two models; the second's instance names model 0 (good), the first's
    // names itself (index 0 while the list is still empty).
    NxuPhysicsCollection made;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(made.models.push_back(new NxuPhysicsModel));
    auto* good = new NxuPhysicsModelInstance;
    good->model = made.models[0];
    ASSERT_TRUE(made.models[1]->instances.push_back(good));
    const bytes file = store(made, false);
    NxuPhysicsCollection back;
    ASSERT_EQ(read_into(back, file), nxu_kind::collection);
    EXPECT_EQ(back.models[1]->instances[0]->model, back.models[0]);

    // The good instance stays in place, so this one alone turns an accepted collection into a
    // refused one.
    auto* self = new NxuPhysicsModelInstance;
    self->model = made.models[0];
    ASSERT_TRUE(made.models[0]->instances.push_back(self));
    support::log_capture log;
    NxuPhysicsCollection refused;
    EXPECT_EQ(read_into(refused, store(made, false)), nxu_kind::failed);
    EXPECT_TRUE(log.has_error("!E1"));
    EXPECT_EQ(refused.models.size(), 0u);
}

// Unlike the refusals above, running out of data leaves the records that were already complete:
// the convex mesh comes early in the file and survives the loss of the last 200 bytes. The second
// read stops after 10 bytes, inside the 29-byte prefix, and must fail as well.
TEST(collection_refusals, a_short_file_keeps_what_was_read)
{
    const bytes ragdoll = vfx::physics_model_file(vfx::demo_ragdoll_physics());
    NxuPhysicsCollection c;
    EXPECT_EQ(read_into(c, bytes(ragdoll.begin(), ragdoll.end() - 200)), nxu_kind::failed);
    EXPECT_EQ(c.convex_meshes.size(), 1u);
    EXPECT_EQ(read_into(c, bytes(ragdoll.begin(), ragdoll.begin() + 10)), nxu_kind::failed);
}

// ---- enum lookup ----

TEST(enum_lookup, names_and_positions_by_version)
{
    // The constructor's number selects the version of the names, and the tests expect the newer
    // ones for 0. The same position can mean different flags: position 8 of list 19 differs
    // between 0 and 230, and position 13 of list 24 has no name at 230 but has one at 245.
    const NxuEnumLookup now(0), old(230);
    EXPECT_EQ(now.lookupIndex(0, "NX_SF_DISABLE_COLLISIONS"), 1u);
    EXPECT_STREQ(now.lookupName(31, 6), "NX_SHAPE_MESH");
    EXPECT_EQ(now.lookupName(8, 1), nullptr);
    EXPECT_EQ(now.lookupName(31, 40), nullptr);
    // Positions need not run without gaps, so 255 can be a real entry here, while 40 in list 31
    // gives null.
    EXPECT_STREQ(now.lookupName(30, 255), "NX_NOT_HEIGHTFIELD");
    EXPECT_STREQ(now.lookupName(19, 8), "NX_BF_POSE_SLEEP_TEST");
    EXPECT_STREQ(old.lookupName(19, 8), "NX_BF_VISUALIZATION");
    EXPECT_STREQ(now.lookupName(24, 11), "NX_SF_FLUID_TWOWAY");
    EXPECT_STREQ(old.lookupName(24, 9), "NX_SF_FLUID_DRAIN_INVERT");
    EXPECT_EQ(old.lookupName(24, 13), nullptr);
    EXPECT_STREQ(NxuEnumLookup(245).lookupName(24, 13), "NX_SF_DYNAMIC_DYNAMIC_CCD");
    EXPECT_EQ(now.lookupIndex(31, "NX_SHAPE_NOTHING"), 255u);
    EXPECT_STREQ(GetParamName(12), "UNKNOWN");
}

// ---- convex replacement ----

namespace {

// Three convex meshes; a scene whose contents hold one actor with a
// convex shape on mesh `used`.
void scene_with_convex(NxuPhysicsCollection& c, u32 used)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(c.convex_meshes.push_back(new NxuConvexMeshDesc));
    auto* scene = new NxuSceneDesc;
    ASSERT_TRUE(c.scenes.push_back(scene));
    scene->contents = new NxuPhysicsModel;
    auto* actor = new NxuActorDesc;
    ASSERT_TRUE(scene->contents->actors.push_back(actor));
    auto* shape = new NxuConvexShapeDesc;
    shape->mesh_desc = c.convex_meshes[used];
    shape->group = 3;
    shape->mass = 4;
    shape->material_index = 5;
    ASSERT_TRUE(actor->shapes.push_back(shape));
}

} // namespace

TEST(convex_replacement, shapes_of_the_scenes_become_the_primitive)
{
    NxuPhysicsCollection c;
    scene_with_convex(c, 0);
    // Remembered by pointer because removing mesh 0 moves this one from index 1 to index 0.
    NxuConvexMeshDesc* second = c.convex_meshes[1];
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {1, 2, 3};
    box.local_pose.p = {0, 1, 0};
    ASSERT_TRUE(c.replace_convex_for_box(0, box));
    ASSERT_EQ(c.convex_meshes.size(), 2u);
    EXPECT_EQ(c.convex_meshes[0], second);
    // Fetched after the replacement, since the shape in this slot is now a different object.
    // Geometry and local pose come from the box passed in, while group, mass and material index
    // come from the convex shape it replaced.
    NX_SHAPE_DESC* shape = c.scenes[0]->contents->actors[0]->shapes[0];
    ASSERT_EQ(shape->kind(), px::geometry_type::box);
    EXPECT_EQ(static_cast<NxuBoxShapeDesc*>(shape)->geom.half_extents.z, 3);
    EXPECT_EQ(shape->local_pose.p.y, 1);
    EXPECT_EQ(shape->collection_record()->group, 3u);
    EXPECT_EQ(shape->collection_record()->mass, 4);
    EXPECT_EQ(shape->collection_record()->material_index, 5u);
    // An unused mesh is simply removed; a capsule keeps its half height.
    NX_CAPSULE_SHAPE_DESC capsule;
    capsule.geom = {0.5f, 1};
    // Two meshes are left by now, so index 1 means the one that was third at the start.
    EXPECT_TRUE(c.replace_convex_for_capsule(1, capsule));
    EXPECT_EQ(c.convex_meshes.size(), 1u);
}

TEST(convex_replacement, refuses_an_index_past_the_list_or_a_mesh_used_elsewhere)
{
    NxuPhysicsCollection c;
    scene_with_convex(c, 1);
    auto* template_shape = new NxuConvexShapeDesc;
    template_shape->mesh_desc = c.convex_meshes[2];
    // Mesh 2 is now used by the template actor, outside the scenes whose shapes get replaced.
    // Removing it would leave this shape pointing at a mesh no longer in the list, so the call
    // must refuse.
    ASSERT_TRUE(c.template_actor.shapes.push_back(template_shape));
    support::log_capture log;
    NX_SPHERE_SHAPE_DESC sphere;
    // With three meshes the last valid index is 2, so 3 is the first one past the end.
    EXPECT_FALSE(c.replace_convex_for_sphere(3, sphere));
    EXPECT_FALSE(c.replace_convex_for_sphere(2, sphere));
    EXPECT_TRUE(log.has_error("!P"));
    EXPECT_EQ(c.convex_meshes.size(), 3u);
    // Mesh 1 is used by a scene alone, so the same call succeeds, which also shows that the two
    // refusals left the collection usable.
    EXPECT_TRUE(c.replace_convex_for_sphere(1, sphere));
}
