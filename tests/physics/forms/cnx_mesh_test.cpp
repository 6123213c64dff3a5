// Collision meshes: files written by the tools in both byte orders read
// through the packages at every version threshold, the cache's sharing,
// refusals and materials, collection meshes, and a cached mesh that stops
// a falling body.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/package_registry.h"
#include "physics/level_doubles.h"
#include "formats/package_writer.h"
#include "physics/collection/nxu_mesh_desc.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/forms/collision_filter.h"
#include "physics/px/px.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "models/physics_writers.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using vfx::bytes;

// Adds one for each captured line that contains the text, however often it occurs there, so 2
// means two separate lines. Callers keep a log_capture alive around the requests they count.
size_t count_lines(const char* text)
{
    size_t n = 0;
    for (const std::string& line : support::log_capture::lines())
        n += line.find(text) != std::string::npos;
    return n;
}
using vfx::collision_mesh_file;
using vfx::collision_mesh_record;

using physics_test::model;
using physics_test::test_level;

// One record by names with every optional field set apart from its
// default, so that each threshold shows.
collision_mesh_record named_record()
{
    collision_mesh_record r;
    r.shader = "static";
    r.textures = "t\\brick";
    r.material = "brick";
    r.key = 7;
    r.group = 3 | 32; // only the low five bits are used
    // A file without this field reads as true, so storing false makes the field's presence
    // visible.
    r.raycast = false;
    r.cooked = vfx::cooked_box({0, 0, 0}, {1, 1, 1});
    return r;
}

// The same record goes into every file, so differences between the loaded meshes come from the
// version, the byte order and the kind of file alone.
collision_mesh_file with_version(u32 version, bool big, bool level)
{
    collision_mesh_file file;
    file.version = version;
    file.big_endian = big;
    file.level = level;
    file.meshes = {named_record()};
    return file;
}

std::string order_name(bool big)
{
    return big ? "be" : "le";
}

// Shared by the fixture files and the tests, so both sides must build names here: version 6 in
// big-endian order gives "v6_be".
std::string model_name(u32 version, bool big)
{
    return "v" + std::to_string(version) + "_" + order_name(big);
}

// The prefix differs from that of the model files because version 8 is written in both kinds: here
// it gives "lv8_le" or "lv8_be".
std::string level_name(u32 version, bool big)
{
    return "lv" + std::to_string(version) + "_" + order_name(big);
}

std::string mesh_path(const std::string& name)
{
    return "content\\meshes\\" + name + ".nxcform33x";
}

std::string level_path(const std::string& level)
{
    return "content\\maps\\" + level + "\\level.nxcform33x";
}

// Works on its own copy, so the caller's bytes stay whole. keep must not exceed the size, or
// resize() would pad with zeros instead of cutting.
bytes cut(bytes data, size_t keep)
{
    data.resize(keep);
    return data;
}

// Builds the whole package content: the version ladder in both byte orders, then one file for each
// special case, then the demo files. Later cases start from copies of earlier ones, so the order
// of the edits to crate matters.
std::vector<vfx::content_file> fixture_files()
{
    std::vector<vfx::content_file> files;
    for (bool big : {false, true}) {
        for (u32 version = 5; version <= 8; ++version)
            files.push_back({mesh_path(model_name(version, big)), vfx::nxcform_file(with_version(version, big, false))});
        // Version 8 is written here as well as above. As a model file it carries every optional
        // field, as a level file none of them.
        for (u32 version = 8; version <= 11; ++version)
            files.push_back({level_path(level_name(version, big)), vfx::nxcform_file(with_version(version, big, true))});
    }
    collision_mesh_file crate = with_version(8, false, false);
    files.push_back({mesh_path("crate"), vfx::nxcform_file(crate), true});
    // The level's own copy gets a second mesh, so the mesh count tells which of the two files was
    // read. From here on crate has two meshes, and the cases copied from it below do too.
    crate.meshes.push_back(crate.meshes[0]);
    files.push_back({"content\\maps\\own\\meshes\\crate.nxcform33x", vfx::nxcform_file(crate)});
    collision_mesh_file empty;
    files.push_back({mesh_path("empty"), vfx::nxcform_file(empty)});
    files.push_back({level_path("empty_level"), vfx::nxcform_file(empty)});
    collision_mesh_file indexed;
    collision_mesh_record by_index;
    by_index.by_index = true;
    by_index.material_index = 1;
    by_index.cooked = vfx::cooked_box({0, 0, 0}, {1, 1, 1});
    indexed.meshes = {by_index, by_index};
    // Index 1 fits the two-entry table the test builds, while 500 lies far past it.
    indexed.meshes[1].material_index = 500;
    files.push_back({mesh_path("indexed"), vfx::nxcform_file(indexed)});
    collision_mesh_file skipped = crate;
    // The blob is cut before the file is written, so the file's own layout stays intact and only
    // this mesh is refused. In the truncated case the finished file is cut instead, and the whole
    // file is refused.
    skipped.meshes[0].cooked = cut(skipped.meshes[0].cooked, 30);
    files.push_back({mesh_path("skipped"), vfx::nxcform_file(skipped)});
    const bytes whole = vfx::nxcform_file(crate);
    files.push_back({mesh_path("truncated"), cut(whole, whole.size() - 1)});
    collision_mesh_file long_name = crate;
    long_name.meshes[0].material = std::string(260, 'm');
    files.push_back({mesh_path("long_name"), vfx::nxcform_file(long_name)});
    // An empty blob leaves its four-byte length at the end of the file. Those bytes are dropped
    // and a length far beyond the file's end is put there. The file has to be little-endian,
    // because the new length is written in that order.
    collision_mesh_file huge_size = with_version(8, false, false);
    huge_size.meshes[0].cooked.clear();
    bytes huge = vfx::nxcform_file(huge_size);
    huge.resize(huge.size() - 4);
    vfx::put_le32(huge, 0xFFFFFFF0u);
    files.push_back({mesh_path("huge_size"), huge});
    files.push_back({level_path("Oska\\000"), vfx::nxcform_file(vfx::demo_level_collision())});
    files.push_back({mesh_path(vfx::demo_crate_model), vfx::nxcform_file(vfx::demo_crate_collision())});
    return files;
}

// The packages, the world and a running level, once for the suite.
class collision_meshes : public ::testing::Test {
protected:
    // The files must exist before the bundle folder points at them. A registry left from earlier
    // was made for another folder, so it is dropped before the world is created and the scene
    // loaded.
    static void SetUpTestSuite()
    {
        s_folder = new support::temp_folder;
        s_saved_bundle = vfs::bundle_folder();
        vfx::package_writer writer(s_folder->path());
        ASSERT_TRUE(writer.write_base({{"content0", {}, fixture_files()}})) << writer.error();
        vfs::set_bundle_folder(s_folder->path().c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
        physics_world_create();
        physics_world_load_cur_scene();
    }
    // Undoes the setup from the top down: the world first, then the registry, then the bundle
    // folder, and the files on disk last, when nothing uses them any more.
    static void TearDownTestSuite()
    {
        physics_world_cleanup(true);
        physics_world_destroy();
        vfs::registry_destroy();
        vfs::set_bundle_folder(s_saved_bundle.c_str());
        delete s_folder;
    }
    // The name "own" makes that level's meshes folder the first place searched. The cache belongs
    // to the world and outlives a single test, so it is emptied to keep old entries from
    // answering.
    void SetUp() override
    {
        level.name("own");
        g_level = &level;
        cache().destroy();
    }
    // The global points at a member of this fixture, so it has to be cleared before the fixture
    // object dies.
    void TearDown() override
    {
        cache().destroy();
        g_level = nullptr;
    }

    static cnx_mesh& cache() { return physics_world()->meshes(); }
    // Maps the same three names as named_record(), so results differ by key alone. Files that
    // carry no key are expected to match key 0xFFFF.
    static u16 brick(u16 key)
    {
        return engine.materials().map(str_shared("static"), str_shared("t\\brick"), str_shared("brick"), key);
    }

    test_level level;
    // Static because the suite shares one folder, while each test gets a fresh fixture object.
    static support::temp_folder* s_folder;
    static std::string s_saved_bundle;
};
support::temp_folder* collision_meshes::s_folder = nullptr;
std::string collision_meshes::s_saved_bundle;

struct threshold_case {
    u32 version;
    // These say whether the file holds the field, not what value the field has.
    bool key, group, raycast_field;
};

// Checks one loaded mesh against the record from named_record(). The caller passes both possible
// material ids, and the case picks which one applies.
void expect_fields(const nx_trimesh& mesh, const threshold_case& c, u16 with_key, u16 without_key)
{
    EXPECT_EQ(mesh.material(), c.key ? with_key : without_key);
    // The record stores 35, whose low five bits are 3. Without the field the group is 0.
    EXPECT_EQ(mesh.group(), c.group ? 3u : 0u);
    // Negated because the stored value is false and the default is true: a file with the field
    // gives false.
    EXPECT_EQ(mesh.raycast(), !c.raycast_field);
    // A box has six faces of two triangles each.
    EXPECT_EQ(mesh.triangle_count(), 12u);
}

TEST_F(collision_meshes, model_files_carry_their_optional_fields_from_version_6_on)
{
    // Each version adds one field: the key at 6, the group at 7 and raycast at 8. Version 5 shows
    // the defaults of all three.
    const threshold_case cases[] = {
        {5, false, false, false}, {6, true, false, false}, {7, true, true, false}, {8, true, true, true}};
    for (bool big : {false, true})
        for (const threshold_case& c : cases) {
            const cnx_mesh::data_ptr data = cache().create_from_nxcform(model(model_name(c.version, big).c_str()));
            ASSERT_NE(data, nullptr) << model_name(c.version, big);
            ASSERT_EQ(data->meshes.size(), 1u);
            expect_fields(*data->meshes[0], c, brick(7), brick(0xFFFF));
            EXPECT_EQ(data->triangles, 12u);
        }
}

TEST_F(collision_meshes, the_level_file_carries_them_from_version_9_on)
{
    // The same steps as for model files, three versions later.
    const threshold_case cases[] = {
        {8, false, false, false}, {9, true, false, false}, {10, true, true, false}, {11, true, true, true}};
    for (bool big : {false, true})
        for (const threshold_case& c : cases) {
            // The level's name selects the folder, so it has to change before each load.
            level.name(level_name(c.version, big).c_str());
            const cnx_mesh::data_ptr data = cache().create_as_super_static();
            ASSERT_NE(data, nullptr) << level_name(c.version, big);
            ASSERT_EQ(data->meshes.size(), 1u);
            expect_fields(*data->meshes[0], c, brick(7), brick(0xFFFF));
        }
    // Eight loads leave the cache empty: level meshes are handed to the caller and never become
    // entries.
    EXPECT_EQ(cache().size(), 0u);
}

TEST_F(collision_meshes, a_suffixed_name_shares_the_entry_and_the_level_folder_comes_first)
{
    // The part from '@' on is ignored when the file and the entry are looked up, so this request
    // and the plain name below share one object.
    const cnx_mesh::data_ptr first = cache().create_from_nxcform(model("crate@lod1"));
    ASSERT_NE(first, nullptr);
    // The level's own "meshes\" file has two meshes; content's has one.
    EXPECT_EQ(first->meshes.size(), 2u);
    EXPECT_EQ(cache().create_from_nxcform(model("crate")), first);
    EXPECT_EQ(cache().size(), 1u);
    level.name("elsewhere");
    // The entry is found although the level was renamed and the suffix differs, so it is kept by
    // the bare model name. It has to go before the next request, or the two-mesh data would be
    // returned instead of the file in content.
    cache().destroy_by_model(model("crate@lod2"));
    EXPECT_EQ(cache().size(), 0u);
    const cnx_mesh::data_ptr fallback = cache().create_from_nxcform(model("crate"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->meshes.size(), 1u);
}

TEST_F(collision_meshes, a_missing_file_logs_on_every_request_and_is_not_cached)
{
    support::log_capture log;
    // Asked twice so that the line count shows a failure is not remembered: each request tries
    // again and logs again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cache().create_from_nxcform(model("nowhere")), nullptr);
    EXPECT_EQ(count_lines("Cform-file for model 'content\\meshes\\nowhere.nxcform33x' has invalid plain static"), 2u);
    EXPECT_EQ(cache().size(), 0u);
}

// An empty file is a valid answer for a model and is cached with zero meshes. For the level, an
// empty file, a missing file and a missing level all give null.
TEST_F(collision_meshes, no_meshes_is_an_entry_for_a_model_and_null_for_the_level)
{
    const cnx_mesh::data_ptr data = cache().create_from_nxcform(model("empty"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->meshes.size(), 0u);
    EXPECT_EQ(cache().size(), 1u);
    level.name("empty_level");
    EXPECT_EQ(cache().create_as_super_static(), nullptr);
    level.name("no_such_level");
    EXPECT_EQ(cache().create_as_super_static(), nullptr);
    // With no level there is no folder to look in, so the call logs a line and returns null.
    g_level = nullptr;
    support::log_capture log;
    EXPECT_EQ(cache().create_as_super_static(), nullptr);
    EXPECT_TRUE(log.has("!P g_level not exists"));
    EXPECT_STREQ(generate_nxcform_ext(0), ".nxcform_xbox");
}

TEST_F(collision_meshes, damaged_files_are_refused_and_refused_blobs_skipped)
{
    for (const char* name : {"truncated", "long_name", "huge_size"}) {
        // A new capture for each name, so that one file's line cannot satisfy the check for the
        // next.
        support::log_capture log;
        EXPECT_EQ(cache().create_from_nxcform(model(name)), nullptr) << name;
        EXPECT_TRUE(log.has("has invalid plain static format")) << name;
    }
    EXPECT_EQ(cache().size(), 0u);
    const cnx_mesh::data_ptr skipped = cache().create_from_nxcform(model("skipped"));
    ASSERT_NE(skipped, nullptr);
    // The file holds two meshes and the first has the cut blob, so only the second remains.
    EXPECT_EQ(skipped->meshes.size(), 1u);
}

TEST_F(collision_meshes, material_indices_go_through_the_factory_table)
{
    engine_material_factory& materials = engine.materials();
    // Emptied first so that the two ids added below get indices 0 and 1.
    materials.clear_table();
    ASSERT_TRUE(materials.add_table_id(brick(1)));
    ASSERT_TRUE(materials.add_table_id(brick(2)));
    support::log_capture log;
    const cnx_mesh::data_ptr data = cache().create_from_nxcform(model("indexed"));
    // Cleared before the checks, because a failing ASSERT leaves the test at once and would leave
    // the table filled for later tests.
    materials.clear_table();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->meshes.size(), 2u);
    // Index 1 is the second id added, hence brick(2).
    EXPECT_EQ(data->meshes[0]->material(), brick(2));
    EXPECT_EQ(data->meshes[0]->group(), 0u);
    EXPECT_TRUE(data->meshes[0]->raycast());
    // Index 500 is past the table: the mesh is kept without a material and one line is logged.
    EXPECT_EQ(data->meshes[1]->material(), 0xFFFF);
    EXPECT_EQ(count_lines("!G collision mesh: material index 500"), 1u);
}

TEST_F(collision_meshes, collection_meshes_fill_their_descriptors_once)
{
    NxuTriangleMeshDesc a, b;
    const bytes box = vfx::cooked_box({0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(a.cooked.resize(u32(box.size())));
    std::copy(box.begin(), box.end(), a.cooked.data());
    // Four bytes are too few for a cooked mesh, so this blob is refused while the box in the first
    // descriptor is accepted.
    ASSERT_TRUE(b.cooked.resize(4));
    u_vector<NxuTriangleMeshDesc*> descs;
    // The list holds plain pointers, and the call writes its results into a and b through them, so
    // both must outlive it.
    ASSERT_TRUE(descs.push_back(&a) && descs.push_back(&b));
    const cnx_mesh::data_ptr data = cache().get_by_model(str_shared("collection"), descs);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(a.mesh, nullptr);
    EXPECT_EQ(a.mesh->material(), 0xFFFF);
    EXPECT_TRUE(a.mesh->raycast());
    // A refused blob keeps its place without a mesh.
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->mesh, nullptr);
    // A copy with its result cleared, so a filled pointer afterwards can only come from the second
    // call.
    NxuTriangleMeshDesc again = a;
    again.mesh = nullptr;
    u_vector<NxuTriangleMeshDesc*> second;
    ASSERT_TRUE(second.push_back(&again));
    // The name alone finds the entry, although this list is shorter than the first. The descriptor
    // in first place gets the first mesh.
    EXPECT_EQ(cache().get_by_model(str_shared("collection"), second), data);
    EXPECT_EQ(again.mesh, a.mesh);
}

TEST_F(collision_meshes, the_demo_files_read)
{
    level.name("Oska\\000");
    const cnx_mesh::data_ptr floor_and_walls = cache().create_as_super_static();
    ASSERT_NE(floor_and_walls, nullptr);
    // Floor, walls, the step, wall and ramp near the start, the low shelf,
    // the side room's floor, the platform, the 0.2 m step.
    ASSERT_EQ(floor_and_walls->meshes.size(), 9u);
    // Floor and walls must map to different materials, so the names in the file have to reach the
    // factory mesh by mesh.
    EXPECT_NE(floor_and_walls->meshes[0]->material(), floor_and_walls->meshes[1]->material());
    const cnx_mesh::data_ptr crate = cache().create_from_nxcform(model(vfx::demo_crate_model));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->meshes.size(), 1u);
}

TEST_F(collision_meshes, a_cached_mesh_stops_a_falling_body)
{
    cnxph_world* world = physics_world();
    const cnx_mesh::data_ptr data = cache().create_from_nxcform(model("crate"));
    ASSERT_NE(data, nullptr);
    // The crate's box spans -1..1: its top is at y = 1.
    world->main_scene()->lock_write();
    px::rigid_static* ground = world->sdk()->create_rigid_static({});
    px::triangle_mesh_geometry geometry;
    // The geometry refers to the cached mesh, so data is kept until both actors have been
    // released.
    geometry.mesh = data->meshes[0]->mesh;
    px::shape* surface = ground->create_shape(geometry, world->mtrl_preset2mtrl(1));
    ASSERT_NE(surface, nullptr);
    // Contacts depend on these group bits, so the ground needs the static group and the falling
    // box the body group set below.
    surface->set_simulation_filter_data({uphysics::clg_static, 0, 0, 0});
    world->main_scene()->add_actor(*ground);
    world->main_scene()->unlock_write();
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {0.25f, 0.25f, 0.25f};
    box.material = world->mtrl_preset2mtrl(1);
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    desc.global_pose.p = {0, 3, 0};
    box.simulation_filter.word0 = uphysics::clg_body;
    desc.density = 1;
    desc.wake_up_counter = 0.4f;
    // The descriptor keeps a pointer to the box, so the box must still be alive when the actor is
    // created.
    ASSERT_TRUE(desc.shapes.push_back(&box));
    px::rigid_actor* body = world->actor_create(world->main_scene(), &desc, "cnx_mesh_test", 0, 0);
    ASSERT_NE(body, nullptr);
    // 180 steps of 1/60 s make three seconds, enough for the 1.75 m drop and for the body to come
    // to rest.
    for (int frame = 0; frame < 180; ++frame)
        world->frame_step(1.0f / 60);
    world->lock_simulation();
    // The crate's top at 1 plus the body's half height of 0.25 gives 1.25. A body that passed
    // through would be far below.
    EXPECT_NEAR(body->global_pose().p.y, 1.25f, 0.05f);
    world->unlock_simulation();
    world->actor_release(body);
    px::rigid_actor* ground_actor = ground;
    world->actor_release(ground_actor);
}

} // namespace
