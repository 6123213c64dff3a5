// Skeletons and their motions packed as the game ships them: motion sets
// built from folder listings, and skeletons of several versions whose
// motions load and sample to the keys written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/motion/motion_data.h"
#include "models/door_writer.h"
#include "support/log_capture.h"

namespace {

using animation_test::skeleton_ptr;
using support::log_capture;
using vfx::content_file;

content_file motion_at(const std::string& folder, const std::string& name, const vfx::motion_file& file)
{
    return {"content\\motions\\" + folder + "\\" + name + ".m2", vfx::motion_file_bytes(file)};
}

std::vector<std::string> names_of(const uskeleton::motions_value& set)
{
    std::vector<std::string> names;
    for (const auto& slot : set.motions)
        names.emplace_back(slot.second.c_str());
    return names;
}

// A folder entry pairs the last id in the folder with the folder's name. walk with a and b, then
// run with sprint, gives 1 for walk and 2 for run.
std::vector<std::pair<u16, std::string>> folders_of(const uskeleton::motions_value& set)
{
    std::vector<std::pair<u16, std::string>> folders;
    for (const auto& folder : set.folders)
        folders.emplace_back(folder.first, folder.second.c_str());
    return folders;
}

// Sets are built from the folder listing alone, so one byte will do for the contents. The files
// probe that listing: B against a for case, a text file, a subfolder, a folder without motions, a
// name that begins with a space, and a motion directly in the motions folder.
class motion_set : public animation_test::packed_content {
protected:
    motion_set()
    {
        const vfx::bytes any = {1};
        pack({{"content\\motions\\walk\\B.m2", any},
              {"content\\motions\\walk\\a.m2", any},
              {"content\\motions\\walk\\notes.txt", any},
              {"content\\motions\\run\\sprint.m2", any},
              {"content\\motions\\run\\deep\\hidden.m2", any},
              {"content\\motions\\empty\\readme.txt", any},
              {"content\\motions\\ spaced\\x.m2", any},
              {"content\\motions\\top.m2", any}});
    }
};

TEST_F(motion_set, gives_ids_by_folder_then_by_lower_cased_name)
{
    // A trailing backslash or comma changes nothing, but a lone comma holds one empty item, which
    // is the motions folder itself and gives top. A folder without direct .m2 files gets no entry
    // and uses no id, so empty,run starts sprint at 0. hidden is in a subfolder of run and stays
    // out, and the space in front of spaced is kept.
    const struct {
        const char* list;
        std::vector<std::string> names;
        std::vector<std::pair<u16, std::string>> folders;
    } cases[] = {
        {"walk,run\\", {"a", "b", "sprint"}, {{1, "walk"}, {2, "run"}}},
        {"run,walk", {"sprint", "a", "b"}, {{0, "run"}, {2, "walk"}}},
        {"walk,", {"a", "b"}, {{1, "walk"}}},
        {"empty,run", {"sprint"}, {{0, "run"}}},
        {" spaced", {"x"}, {{0, " spaced"}}},
        {",", {"top"}, {{0, ""}}},
        {"", {}, {}},
        {"missing", {}, {}},
    };
    for (const auto& c : cases) {
        uskeleton::motions_value set;
        // load returns the number of motions found and keeps the crc and bone count it is given;
        // find must then turn each name back into its position.
        EXPECT_EQ(set.load(c.list, 7, 3), c.names.size()) << c.list;
        EXPECT_EQ(names_of(set), c.names) << c.list;
        EXPECT_EQ(folders_of(set), c.folders) << c.list;
        EXPECT_EQ(set.crc, 7u);
        EXPECT_EQ(set.bone_count, 3u);
        for (u16 id = 0; id < c.names.size(); ++id)
            EXPECT_EQ(set.find(str_shared(c.names[id].c_str())), id) << c.list;
    }
}

TEST_F(motion_set, names_the_file_of_each_motion)
{
    uskeleton::motions_value set;
    // The ids are a 0, b 1 and sprint 2, so id 2 lies past walk's last id and belongs to run. Id 3
    // names nothing, and the path of 29 characters cannot fit in 10 bytes; both return false.
    set.load("walk,run,", 0, 0);
    char path[64];
    ASSERT_TRUE(set.path_of(2, path, sizeof(path)));
    EXPECT_STREQ(path, "content\\motions\\run\\sprint.m2");
    ASSERT_TRUE(set.path_of(0, path, sizeof(path)));
    EXPECT_STREQ(path, "content\\motions\\walk\\a.m2");
    EXPECT_FALSE(set.path_of(3, path, sizeof(path)));
    EXPECT_FALSE(set.path_of(2, path, 10)) << "too small a buffer";
}

TEST_F(motion_set, leaves_out_folder_items_too_long_to_name)
{
    log_capture log;
    uskeleton::motions_value set;
    // The long item is logged and skipped, and the rest of the list still loads. It uses no ids:
    // walk's two motions are 0 and 1, so its last id is 1.
    const std::string list = std::string(255, 'w') + ",walk";
    EXPECT_EQ(set.load(list.c_str(), 0, 0), 2);
    EXPECT_TRUE(log.has_error("255 characters"));
    EXPECT_EQ(folders_of(set), (std::vector<std::pair<u16, std::string>>{{1, "walk"}}));
}

// Bones b0..b3; the motions of "base" and "extra" animate bones 1 and 3.
vfx::skeleton_file body(u32 version)
{
    vfx::skeleton_file file;
    file.version = version;
    // keyed_motion uses the same crc, and validate compares the two, so the values have to change
    // together.
    file.crc = 0xB0D1;
    file.motions = "base,extra";
    file.bones = vfx::bone_chain(4);
    file.locators = {{"loc_head", "b3", {0, 0, 0, 1}, {0, 0.2f, 0}, 0, 0}};
    file.aux_bones = {{"aux", "loc_head", {0, 0, 0, 1}, {0, 0, 0}, 0, 0}};
    file.driven_bones = {};
    // The entries name motions from both folders and leave out old, which has id 3. A choice from
    // any must therefore be below 3.
    file.collections = {{"any", "", {{"stand", 1}, {"wave", 1}, {"nod", 2}}}};
    return file;
}

vfx::motion_file keyed_motion(u32 version, u32 encoding, float height)
{
    vfx::motion_file file;
    file.version = version;
    file.crc = 0xB0D1;
    file.bone_count = 4;
    file.frames = 31;
    // Bits 1 and 3 are set, giving a mask of 10. The curves below come in threes, one set for each
    // bone in the mask.
    file.track_mask[0] = 1u << 1 | 1u << 3;
    const float half = std::sqrt(0.5f);
    vfx::motion_curve rotation;
    // curve_quat48 is used for rotations and curve_v3u16 for positions. Asking for either gives
    // this pair, while curve_floats goes to both curves.
    rotation.encoding = encoding == uskeleton::curve_v3u16 ? u32(uskeleton::curve_quat48) : encoding;
    rotation.components = 4;
    rotation.rotation = true;
    rotation.times = {0, 0.5f, 1};
    // Quaternions in x, y, z, w order about the y axis: no turn at 0, 45 degrees at 0.5 and 90
    // degrees at 1.
    rotation.values = {0, 0, 0, 1, 0, 0.38268343f, 0, 0.92387953f, 0, half, 0, half};
    vfx::motion_curve position;
    position.encoding = encoding == uskeleton::curve_quat48 ? u32(uskeleton::curve_v3u16) : encoding;
    position.times = {0, 0.5f, 1};
    // The middle key lies halfway between the ends, so with a height of 2 the y values are 1, 2
    // and 3.
    position.values = {0, 1, 0, 0.5f, 1 + height / 2, 0, 1, 1 + height, 0};
    vfx::motion_curve scale;
    scale.encoding = uskeleton::curve_constant;
    scale.values = {0.1f, 0.2f, 0.3f};
    file.curves = {rotation, position, scale, rotation, position, scale};
    return file;
}

class packed_skeletons : public animation_test::packed_content {
protected:
    packed_skeletons()
    {
        std::vector<content_file> files;
        // The version 7 file is written with options 1, the tagged layout, and the other two with
        // options 0, so one loop covers both layouts.
        for (u32 version : {5u, 7u, 8u})
            files.push_back({"content\\meshes\\body_v" + std::to_string(version) + ".skeleton.bin",
                             vfx::skeleton_bytes(body(version), version == 7 ? 1 : 0)});
        // Folder and name order make stand 0, wave 1, nod 2 and old 3. The heights passed here
        // must match the table in the sampling test, which is indexed by those ids.
        files.push_back(motion_at("base", "stand", keyed_motion(14, uskeleton::curve_floats, 0.5f)));
        files.push_back(motion_at("base", "wave", keyed_motion(11, uskeleton::curve_quat48, 1.0f)));
        files.push_back(motion_at("extra", "nod", keyed_motion(8, uskeleton::curve_v3u16, 2.0f)));
        files.push_back(motion_at("extra", "old", keyed_motion(5, uskeleton::curve_floats, 3.0f)));
        pack(files);
    }

    skeleton_ptr load(const char* name)
    {
        char path[128];
        std::snprintf(path, sizeof(path), "%s%s%s%s", "content\\meshes\\", name, ".skeleton", ".bin");
        const gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen(path);
        EXPECT_NE(reader, nullptr) << path;
        skeleton_ptr skeleton(new uskeleton::skeleton_value);
        skeleton->name = name;
        // A helper that returns a value cannot use ASSERT, which returns void. The failure is
        // recorded above, and an empty skeleton lets the caller go on without a null pointer.
        if (!reader)
            return skeleton;
        archive_ptr in = create_archive_stream(reader);
        EXPECT_TRUE(skeleton->load(*in)) << name;
        return skeleton;
    }

    // Loads motion `id` into its slot from the package.
    uskeleton::motion* load_motion(uskeleton::skeleton_value& skeleton, uskeleton::motion_id id)
    {
        char path[256];
        EXPECT_TRUE(skeleton.motions->path_of(id, path, sizeof(path)));
        const gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen(path);
        EXPECT_NE(reader, nullptr) << path;
        if (!reader)
            return nullptr;
        // validate reads from the same reader that create_mt then needs from the start, hence the
        // seek back to 0 in between.
        EXPECT_TRUE(uskeleton::motion::validate(*reader, skeleton.crc, skeleton.bones.size(), path));
        reader->seek(0);
        return skeleton.motions->motions[id].first = uskeleton::motion::create_mt(*reader, path, &skeleton);
    }
};

TEST_F(packed_skeletons, load_with_their_ids_parents_bind_matrices_and_collections)
{
    for (const char* name : {"body_v5", "body_v7", "body_v8"}) {
        SCOPED_TRACE(name);
        const skeleton_ptr s = load(name);
        ASSERT_EQ(s->bones.size(), 4u);
        EXPECT_EQ(s->bones[3].parent_id, 2);
        EXPECT_EQ(s->root, 0);
        // b3 sits three units up the chain.
        EXPECT_NEAR(s->bones[3].m2b.m[1][3], -3.0f, 1e-6f);
        // This is the first id after the four bones. Version 5 has no list of auxiliary bones, so
        // their count is 0 there although body() fills one in.
        EXPECT_EQ(s->attp_id(str_shared("loc_head")), 4);
        EXPECT_EQ(s->aux_bones.size(), std::string(name) == "body_v5" ? 0u : 1u);
        ASSERT_NE(s->motions, nullptr);
        EXPECT_EQ(names_of(*s->motions), (std::vector<std::string>{"stand", "wave", "nod", "old"}));
        ASSERT_EQ(s->collections.size(), 1u);
        EXPECT_EQ(s->collections[0].mots.size(), 3u);
        const uskeleton::motion_id chosen = s->motion_id_ex(str_shared("any"), nullptr);
        EXPECT_LT(chosen, 3);
    }
}

TEST_F(packed_skeletons, motions_sample_to_the_keys_written)
{
    const skeleton_ptr s = load("body_v8");
    ASSERT_NE(s->motions, nullptr);
    const float heights[] = {0.5f, 1.0f, 2.0f, 3.0f};
    // stand and old hold plain floats and get the tight limit; wave and nod use the packed
    // encodings and are allowed ten times as much.
    const float tolerance[] = {1e-5f, 1e-4f, 1e-4f, 1e-5f};
    const float half = std::sqrt(0.5f);
    for (uskeleton::motion_id id = 0; id < 4; ++id) {
        SCOPED_TRACE(s->motions->motions[id].second.c_str());
        const uskeleton::motion* m = load_motion(*s, id);
        ASSERT_NE(m, nullptr);
        for (u32 bone : {1u, 3u}) {
            // The result is indexed by bone, not by track, so bones 1 and 3 are read at 1 and 3.
            // The buffers must have room for the skeleton's bones; 128 is far more than its four.
            uskeleton::bone_key start[128];
            uskeleton::bone_key end[128];
            uskeleton::calc_motion(start, 0, *m);
            uskeleton::calc_motion(end, 1, *m);
            // At 0 the rotation is the identity. At 1 it is a quarter turn about y, so y and w are
            // both about 0.7071, and the bone has risen by the motion's height: nod goes from 1 to
            // 3.
            EXPECT_NEAR(start[bone].q.w, 1.0f, tolerance[id]);
            EXPECT_NEAR(end[bone].q.y, half, tolerance[id]);
            EXPECT_NEAR(end[bone].q.w, half, tolerance[id]);
            EXPECT_NEAR(start[bone].t.y, 1.0f, tolerance[id]);
            EXPECT_NEAR(end[bone].t.x, 1.0f, tolerance[id]);
            EXPECT_NEAR(end[bone].t.y, 1.0f + heights[id], tolerance[id] * 10);
            EXPECT_FLOAT_EQ(end[bone].s.z, 0.3f);
        }
    }
}

TEST_F(packed_skeletons, refuse_motions_of_another_bone_set)
{
    const skeleton_ptr s = load("body_v5");
    vfx::motion_file other = keyed_motion(14, uskeleton::curve_floats, 1);
    // The bone count and the rest are right, so the crc alone causes the refusal: 1 against the
    // skeleton's 0xB0D1.
    other.crc = 1;
    const vfx::bytes data = vfx::motion_file_bytes(other);
    log_capture log;
    vfs::reader_base in(data.data(), s32(data.size()));
    EXPECT_FALSE(uskeleton::motion::validate(in, s->crc, s->bones.size(), "other"));
    EXPECT_TRUE(log.has("![ANI] Invalid bones crc: other"));
}

} // namespace

namespace {

using demo_content = animation_test::packed_demo;

TEST_F(demo_content, holds_a_body_skeleton_whose_motions_load)
{
    const gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen("content\\meshes\\demo_body.skeleton.bin");
    ASSERT_NE(reader, nullptr);
    archive_ptr in = create_archive_stream(reader);
    skeleton_ptr s(new uskeleton::skeleton_value);
    s->name = "demo_body";
    ASSERT_TRUE(s->load(*in));
    EXPECT_NE(s->attp_id(str_shared("loc_speech")), uskeleton::no_id);
    EXPECT_EQ(s->aux_bones.size(), 1u);
    // Partition ids are positions in the list, so default at 1 and dg at 2 leave one more
    // partition at 0.
    ASSERT_EQ(s->partitions.size(), 3u);
    EXPECT_EQ(s->partition_id(str_shared("default")), 1u) << "the whole body";
    EXPECT_EQ(s->partition_id(str_shared("dg")), 2u) << "the bones pose matching compares";
    EXPECT_EQ(s->ik_chains.size(), 2u);
    EXPECT_EQ(s->collections.size(), 1u);
    ASSERT_NE(s->motions, nullptr);
    ASSERT_EQ(names_of(*s->motions), (std::vector<std::string>{"idle", "walk", "walk_root"}));
    for (uskeleton::motion_id id = 0; id < 3; ++id) {
        char path[128];
        ASSERT_TRUE(s->motions->path_of(id, path, sizeof(path)));
        const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(path);
        ASSERT_NE(file, nullptr) << path;
        s->motions->motions[id].first = uskeleton::motion::create(*file, path, s.get(), false);
        ASSERT_NE(s->motions->motions[id].first, nullptr) << path;
        EXPECT_EQ(s->motions->motions[id].first->crc, s->crc);
    }
}

} // namespace

namespace {

// The swing door's partition moves the hinge alone, and its opening is a
// motion of its skeleton that plays once, not cyclic.
TEST_F(demo_content, holds_a_door_whose_partition_moves_the_hinge_and_whose_opening_loads)
{
    const std::string name = vfx::demo_door_model;
    const gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen(("content\\meshes\\" + name + ".skeleton.bin").c_str());
    ASSERT_NE(reader, nullptr);
    archive_ptr in = create_archive_stream(reader);
    skeleton_ptr s(new uskeleton::skeleton_value);
    s->name = name.c_str();
    ASSERT_TRUE(s->load(*in));
    const u16 door = s->partition_id(str_shared(vfx::demo_door_partition));
    ASSERT_NE(door, uskeleton::no_id);
    const u16 hinge = s->attp_id(str_shared("hinge"));
    ASSERT_NE(hinge, uskeleton::no_id);
    // Checks both directions: the hinge must be covered and the other bones must not, so a
    // partition over the whole door would fail.
    for (u16 bone = 0; bone < s->bones.size(); ++bone)
        EXPECT_EQ(s->partitions[door].covers(bone), bone == hinge) << "bone " << bone;
    ASSERT_NE(s->motions, nullptr);
    // Exactly one motion is listed, so 0 is its id in the calls below.
    ASSERT_EQ(names_of(*s->motions), (std::vector<std::string>{vfx::demo_door_motion}));
    char path[128];
    ASSERT_TRUE(s->motions->path_of(0, path, sizeof(path)));
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(path);
    ASSERT_NE(file, nullptr) << path;
    s->motions->motions[0].first = uskeleton::motion::create(*file, path, s.get(), false);
    const auto& open = s->motions->motions[0].first;
    ASSERT_NE(open, nullptr) << path;
    EXPECT_EQ(open->frames, vfx::demo_door_open_frames);
    EXPECT_EQ(open->flags & 0x0002, 0) << "not cyclic: the door stays open";
}

} // namespace
