// Skeleton definitions from their file: the version gates in both archive
// layouts, locators and auxiliary bones with their ids, bind matrices,
// default parameters, partitions, procedural bones, refused files, and the
// collections' choice of motions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/skeleton/skeleton.h"
#include "core/math/urandom.h"
#include "support/log_capture.h"

namespace {

using animation_test::load_skeleton;
using animation_test::skeleton_ptr;
using support::log_capture;
using vfx::skeleton_file;

// e_init leaves the component at angle X, so it has to run before the component is set. The bone,
// driver and parent are mere names here and get their ids when a skeleton loads.
procedural::driven_bone driven(const char* bone, const char* driver, const char* parent, const char* twister)
{
    procedural::driven_bone record;
    record.e_init(str_shared(bone));
    record.driver = str_shared(driver);
    record.driver_parent = str_shared(parent);
    record.twister = str_shared(twister);
    record.component = procedural::component_angle_y;
    record.value_min = -1;
    record.value_max = 2;
    return record;
}

procedural::dynamic_bone dynamic(const char* bone)
{
    procedural::dynamic_bone record;
    record.e_init(str_shared(bone));
    record.inertia = 3;
    record.damping = 0.5f;
    record.constraints = {0.1f, 0.2f, 0.3f};
    return record;
}

// Bones b0 <- b1 <- b2, a locator on b2 and one on it, an aux bone on the
// second locator, procedural bones, a partition, an IK chain and a
// parameter.
skeleton_file rich_file(u32 version)
{
    // The ids that follow from this file are b0 to b2 as 0 to 2, loc_hand 3, loc_tip 4 and
    // aux_ring 5. Several tests below expect these numbers.
    skeleton_file file;
    file.version = version;
    file.crc = 0xC0FFEE;
    file.facefx = "face";
    file.bones = vfx::bone_chain(3);
    file.locators = {{"loc_hand", "b2", {0, 0, 0, 1}, {0, 0, 0}, 0, 1}, {"loc_tip", "loc_hand", {0, 0, 0, 1}, {0, 0, 0}, 0, 2}};
    file.aux_bones = {{"aux_ring", "loc_tip", {0, 0, 0, 1}, {0, 0, 0}, 0, 0}};
    file.driven_bones = {driven("b1", "loc_hand", "aux_ring", "twist")};
    // nobody is not a bone of the file. Such a record is kept and stays unbound; it does not make
    // the load fail.
    file.dynamic_bones = {dynamic("b2"), dynamic("nobody")};
    file.partitions = {{"upper", {0, 128, 255}}};
    file.ik_chains = {{"arm", 0, 1, 2, {0, 0, 1}, 0.25f}};
    file.fixed_bones = {2};
    file.params = {{"speed", 0, 5, 0}};
    return file;
}

TEST(skeleton_value, reads_the_lists_each_version_has_in_both_layouts)
{
    // Auxiliary bones appear from version 6, driven bones from 7 and dynamic bones from 8.
    // rich_file fills in all three whatever the version, so a count of 0 means that the version
    // has no such list.
    const struct {
        u32 version;
        bool aux, driven, dynamic;
    } cases[] = {{5, false, false, false}, {6, true, false, false}, {7, true, true, false}, {8, true, true, true}};
    for (const auto& c : cases)
        for (u8 options : {u8(0x00), u8(0x01)}) {
            SCOPED_TRACE("version " + std::to_string(c.version) + " options " + std::to_string(options));
            // Has to exist before the load, which asks for the driven bone's twister through the
            // manager. Versions without driven bones make no request.
            animation_test::recording_skeletons manager;
            const vfx::bytes data = vfx::skeleton_bytes(rich_file(c.version), options);
            bool loaded = false;
            const skeleton_ptr s = load_skeleton(data, loaded);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(s->crc, 0xC0FFEEu);
            EXPECT_STREQ(s->facefx.c_str(), "face");
            EXPECT_EQ(s->aux_bones.size(), c.aux ? 1u : 0u);
            EXPECT_EQ(s->driven_bones.size(), c.driven ? 1u : 0u);
            EXPECT_EQ(s->dynamic_bones.size(), c.dynamic ? 2u : 0u);
            // The lists after the gates are read in step.
            ASSERT_EQ(s->partitions.size(), 1u);
            EXPECT_STREQ(s->partitions[0].name.c_str(), "upper");
            EXPECT_EQ(s->partitions[0].infl[2], 255);
            ASSERT_EQ(s->ik_chains.size(), 1u);
            EXPECT_EQ(s->ik_chains[0].b2, 2);
            EXPECT_FLOAT_EQ(s->ik_chains[0].knee_lim, 0.25f);
            ASSERT_EQ(s->fixed_bones.size(), 1u);
            EXPECT_EQ(s->fixed_bones[0], 2);
            EXPECT_STREQ(s->params[0].name.c_str(), "speed");
            EXPECT_FLOAT_EQ(s->params[0].e, 5.0f);
            EXPECT_EQ(manager.requests.size(), c.driven ? 1u : 0u);
        }
}

TEST(skeleton_value, gives_bones_locators_and_aux_bones_one_id_space)
{
    bool loaded = false;
    const vfx::bytes data = vfx::skeleton_bytes(rich_file(8));
    const skeleton_ptr s = load_skeleton(data, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s->root, 0);
    EXPECT_EQ(s->bones[1].parent_id, 0);
    EXPECT_EQ(s->bones[0].children.size(), 1u);
    EXPECT_EQ(s->bones[0].children[0], 1);
    // attp_id searches bones, locators and auxiliary bones as one range: 0 to 2, then 3 and 4,
    // then 5. A name found in none of them gives no_id.
    EXPECT_EQ(s->attp_id(str_shared("b2")), 2);
    EXPECT_EQ(s->attp_id(str_shared("loc_hand")), 3);
    EXPECT_EQ(s->attp_id(str_shared("loc_tip")), 4);
    EXPECT_EQ(s->attp_id(str_shared("aux_ring")), 5);
    EXPECT_EQ(s->attp_id(str_shared("nowhere")), uskeleton::no_id);
    EXPECT_EQ(s->locators[0].parent_id, 2) << "a bone";
    EXPECT_EQ(s->locators[1].parent_id, 3) << "another locator";
    EXPECT_EQ(s->aux_bones[0].parent_id, 4) << "a locator, through attp_id";
    EXPECT_EQ(s->locators[1].kind, uskeleton::kind_locator);
    EXPECT_EQ(s->aux_bones[0].kind, uskeleton::kind_aux_bone);
}

TEST(skeleton_value, exchanges_the_two_low_bits_of_locator_flags)
{
    // Bits 0 and 1 trade places and the higher bits stay: 5 is 101 in binary and becomes 110,
    // which is 6, and 0xFE ends in 10 and becomes 0xFD.
    const struct {
        u8 stored, flags;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 6}, {0xFE, 0xFD}};
    skeleton_file file = rich_file(8);
    // The auxiliary and driven bones still refer to the removed locators. The test depends on such
    // unresolved names not stopping the load.
    file.locators.clear();
    for (const auto& c : cases)
        file.locators.push_back({"loc" + std::to_string(file.locators.size()), "b0", {0, 0, 0, 1}, {0, 0, 0}, 0, c.stored});
    bool loaded = false;
    const vfx::bytes data = vfx::skeleton_bytes(file, 1);
    const skeleton_ptr s = load_skeleton(data, loaded);
    ASSERT_TRUE(loaded);
    for (u32 i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(s->locators[i].flags, cases[i].flags) << "stored " << int(cases[i].stored);
}

// p times a model-to-bone transform.
_vec3<float> to_bone(const matrix_43T& m2b, float x, float y, float z)
{
    _vec3<float> out;
    float* o = &out.x;
    // Row c gives coordinate c of the result: three factors for the turn and, in column 3, the
    // offset.
    for (u32 c = 0; c < 3; ++c)
        o[c] = x * m2b.m[c][0] + y * m2b.m[c][1] + z * m2b.m[c][2] + m2b.m[c][3];
    return out;
}

TEST(skeleton_value, bind_matrices_take_model_points_into_each_bone)
{
    // The root turned a quarter about y at height 1; its child one unit
    // along its x axis, which the turn points along model z.
    skeleton_file file;
    file.bones = vfx::bone_chain(2);
    // The sine and cosine of 45 degrees, half the angle: as y and w of a quaternion they make a
    // quarter turn.
    const float half = std::sqrt(0.5f);
    file.bones[0].q[1] = half;
    file.bones[0].q[3] = half;
    file.bones[0].t[1] = 1;
    // The child is moved one unit along the root's x axis and its y offset is cleared, since
    // bone_chain stacks bones along y.
    file.bones[1].t[0] = 1;
    file.bones[1].t[1] = 0;
    bool loaded = false;
    const vfx::bytes data = vfx::skeleton_bytes(file);
    const skeleton_ptr s = load_skeleton(data, loaded);
    ASSERT_TRUE(loaded);
    // The root sits at (0, 1, 0) and its turn sends local x to model z, so (0, 1, 1) is (1, 0, 0)
    // for the root. That same point is the child's origin, and (0, 1, 2) is one unit along the
    // child's x, which has the same turn.
    const struct {
        u16 bone;
        float model[3];
        float local[3];
    } cases[] = {
        {0, {0, 1, 0}, {0, 0, 0}}, {0, {0, 1, 1}, {1, 0, 0}}, {0, {0, 2, 0}, {0, 1, 0}},
        {1, {0, 1, 1}, {0, 0, 0}}, {1, {0, 1, 2}, {1, 0, 0}}, {1, {0, 2, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const _vec3<float> p = to_bone(s->bones[c.bone].m2b, c.model[0], c.model[1], c.model[2]);
        EXPECT_NEAR(p.x, c.local[0], 1e-5f) << "bone " << c.bone;
        EXPECT_NEAR(p.y, c.local[1], 1e-5f) << "bone " << c.bone;
        EXPECT_NEAR(p.z, c.local[2], 1e-5f) << "bone " << c.bone;
    }
}

TEST(skeleton_value, every_skeleton_has_the_five_default_parameters)
{
    // A file without parameters gets these five in this order, with a range of 0 to 1 and no loop.
    const char* defaults[] = {"default", "default_pos", "default_rot", "default_attp", "move_speed"};
    skeleton_file file;
    file.bones = vfx::bone_chain(1);
    bool loaded = false;
    const vfx::bytes bare = vfx::skeleton_bytes(file);
    const skeleton_ptr s = load_skeleton(bare, loaded);
    ASSERT_EQ(s->params.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_STREQ(s->params[i].name.c_str(), defaults[i]);
        EXPECT_EQ(s->params[i].b, 0.0f);
        EXPECT_EQ(s->params[i].e, 1.0f);
        EXPECT_EQ(s->params[i].loop, 0.0f);
    }
    // A parameter the file already has keeps its place and its range, 2 to 3, and is not added
    // twice. The four missing defaults follow it, so default_attp ends up at index 4.
    file.params = {{"move_speed", 2, 3, 0}};
    const vfx::bytes own = vfx::skeleton_bytes(file);
    const skeleton_ptr kept = load_skeleton(own, loaded);
    ASSERT_EQ(kept->params.size(), 5u);
    EXPECT_STREQ(kept->params[0].name.c_str(), "move_speed");
    EXPECT_EQ(kept->params[0].e, 3.0f);
    EXPECT_STREQ(kept->params[4].name.c_str(), "default_attp");
}

TEST(skeleton_value, partitions_hold_one_influence_byte_per_bone)
{
    // The stored count need not match the four bones: a short list is filled up with 0, a long one
    // is cut, and an empty one leaves the bones without influence.
    const struct {
        std::vector<u8> stored;
        std::vector<u8> infl;
    } cases[] = {{{1, 2, 3, 4}, {1, 2, 3, 4}}, {{9, 8}, {9, 8, 0, 0}}, {{5, 6, 7, 8, 9, 10}, {5, 6, 7, 8}}, {{}, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        skeleton_file file;
        file.bones = vfx::bone_chain(4);
        file.partitions = {{"part", c.stored}};
        bool loaded = false;
        const vfx::bytes data = vfx::skeleton_bytes(file);
        const skeleton_ptr s = load_skeleton(data, loaded);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(s->partitions[0].infl.size(), 4u) << c.stored.size() << " stored";
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(s->partitions[0].infl[i], c.infl[i]) << c.stored.size() << " stored, bone " << i;
    }
}

TEST(skeleton_value, binds_procedural_bones_and_prefetches_their_twisters)
{
    animation_test::recording_skeletons manager;
    bool loaded = false;
    const vfx::bytes data = vfx::skeleton_bytes(rich_file(8), 1);
    const skeleton_ptr s = load_skeleton(data, loaded);
    ASSERT_TRUE(loaded);
    // The names were resolved over the shared ids: b1 is 1, the locator loc_hand is 3 and the
    // auxiliary bone aux_ring is 5. Binding therefore has to follow the numbering of locators and
    // auxiliary bones.
    const procedural::driven_bone& d = s->driven_bones[0];
    EXPECT_EQ(d.bone_id, 1);
    EXPECT_EQ(d.driver_id, 3);
    EXPECT_EQ(d.driver_parent_id, 5);
    EXPECT_EQ(d.component, u32(procedural::component_angle_y));
    EXPECT_EQ(d.value_max, 2.0f);
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0], (std::pair<std::string, std::string>{"", "twist"}));
    EXPECT_EQ(s->dynamic_bones[0].bone_id, 2);
    EXPECT_EQ(s->dynamic_bones[1].bone_id, uskeleton::no_id);
    EXPECT_FLOAT_EQ(s->dynamic_bones[0].constraints.z, 0.3f);
    // The face named in the file is requested through the manager, whose list must then hold that
    // single entry.
    s->try_create_fx();
    EXPECT_EQ(manager.actors, std::vector<std::string>{"face"});
}

TEST(procedural_bones, show_their_names_and_start_unbound)
{
    char name[procedural::display_name_size];
    procedural::driven_bone twist = driven("hand_twist", "a", "b", "");
    twist.name(name);
    EXPECT_STREQ(name, "hand_twist [angle Y]");
    // 9 is not a component with a name of its own, so the number is shown instead.
    twist.component = 9;
    twist.name(name);
    EXPECT_STREQ(name, "hand_twist [9]");
    EXPECT_EQ(twist.bone_id, uskeleton::no_id);
    EXPECT_EQ(twist.driver_id, uskeleton::no_id);
    procedural::dynamic_bone tail = dynamic("tail");
    tail.name(name);
    EXPECT_STREQ(name, "dyn_tail");
    EXPECT_EQ(tail.bone_id, uskeleton::no_id);
    procedural::driven_bone fresh;
    fresh.e_init(str_shared("x"));
    EXPECT_EQ(fresh.component, u32(procedural::component_angle_x));
}

TEST(skeleton_value, refuses_damaged_files_and_broken_limits)
{
    const skeleton_file good = rich_file(8);
    skeleton_file many = good;
    many.bones = vfx::bone_chain(257);
    skeleton_file chain = good;
    // With bones 0 to 2, index 3 is the first one past the end; the list of fixed bones below uses
    // the same value.
    chain.ik_chains[0].b2 = 3;
    skeleton_file fixed = good;
    fixed.fixed_bones = {0, 3};
    const vfx::bytes whole = vfx::skeleton_bytes(good);
    const struct {
        const char* what;
        vfx::bytes data;
    } cases[] = {
        {"257 bones", vfx::skeleton_bytes(many)},
        {"an IK chain past the bones", vfx::skeleton_bytes(chain)},
        {"a fixed bone past the bones", vfx::skeleton_bytes(fixed, 1)},
        {"a cut plain file", vfx::bytes(whole.begin(), whole.begin() + whole.size() / 2)},
        {"a cut tagged file", [] {
             const vfx::bytes tagged = vfx::skeleton_bytes(rich_file(8), 1);
             return vfx::bytes(tagged.begin(), tagged.end() - 7);
         }()},
        {"no bytes", {}},
        // Records in place: the options byte, "ver", "crc", two empty
        // strings, the bone count, then bones of 34 and 36 bytes; the third
        // is missing.
        {"an array that ends before its records", [] {
             // The cut falls after 15 bytes of header and 70 of bones, 85 in all, while the stored
             // count still says 3.
             const vfx::bytes in_place = vfx::skeleton_bytes(skeleton_file{.bones = vfx::bone_chain(3)}, 0x10);
             return vfx::bytes(in_place.begin(), in_place.begin() + 1 + 4 + 4 + 1 + 1 + 4 + 34 + 36);
         }()},
    };
    for (const auto& c : cases) {
        log_capture log;
        // Starts as true so that a load which leaves it untouched is caught; the check on 256
        // bones below starts from false for the same reason.
        bool loaded = true;
        load_skeleton(c.data, loaded, "broken_body");
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_TRUE(log.has_error("broken_body")) << c.what;
    }
    bool loaded = false;
    load_skeleton(vfx::skeleton_bytes(skeleton_file{.bones = vfx::bone_chain(256)}), loaded);
    EXPECT_TRUE(loaded) << "256 bones";
}

// Collections over a motion set: motions a, b, c and d in the folder
// "pick".
class collections : public animation_test::packed_content {
protected:
    // Motion ids follow the names: a 0, b 1, c 2 and d 3. The single byte in each file is enough
    // because the set is built from names, and no motion is loaded here.
    collections()
    {
        std::vector<vfx::content_file> files;
        for (const char* name : {"a", "b", "c", "d"})
            files.push_back({std::string("content\\motions\\pick\\") + name + ".m2", {1}});
        pack(files);
    }

    skeleton_ptr load(const std::vector<vfx::skeleton_collection>& list)
    {
        skeleton_file file;
        file.bones = vfx::bone_chain(1);
        file.motions = "pick";
        file.collections = list;
        bool loaded = false;
        const vfx::bytes data = vfx::skeleton_bytes(file);
        skeleton_ptr s = load_skeleton(data, loaded);
        EXPECT_TRUE(loaded);
        return s;
    }
};

TEST_F(collections, keep_only_entries_that_name_motions)
{
    // zz is dropped from some, and gone loses both entries and with them its place in the list, so
    // one collection remains. motion_id_ex looks up collections and does not fall back on motion
    // names, which find_motion handles.
    const skeleton_ptr s = load({{"some", "", {{"a", 1}, {"zz", 1}, {"c", 2}}}, {"gone", "", {{"x", 1}, {"y", 1}}}});
    ASSERT_EQ(s->collections.size(), 1u);
    const uskeleton::collection& some = s->collections[0];
    ASSERT_EQ(some.mots.size(), 2u);
    EXPECT_STREQ(some.mots[0].m.c_str(), "a");
    EXPECT_STREQ(some.mots[1].m.c_str(), "c");
    EXPECT_EQ(s->motion_id_ex(str_shared("gone"), nullptr), uskeleton::no_id);
    EXPECT_EQ(s->motion_id_ex(str_shared("a"), nullptr), uskeleton::no_id) << "a motion, not a collection";
    EXPECT_EQ(s->find_motion(str_shared("a")), 0);
}

TEST_F(collections, an_even_choice_avoids_repeats_through_the_mask)
{
    const skeleton_ptr s = load({{"three", "", {{"a", 1}, {"b", 1}, {"c", 1}}}});
    for (u32 seed : {1u, 77u, 12345u}) {
        // The choice draws on this global generator, so setting the seed makes each run
        // repeatable.
        urandom::game.seed = seed;
        // The mask carries the entries already used from one call to the next. Three calls use up
        // the three entries, and the fourth begins a new round that still excludes the last
        // choice. For example 2, 0, 1 may be followed by 2 or 0 but not by 1.
        u32 mask = 0;
        std::vector<uskeleton::motion_id> ids;
        for (int i = 0; i < 4; ++i)
            ids.push_back(s->motion_id_ex(str_shared("three"), &mask));
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        EXPECT_NE(ids[0], ids[2]);
        EXPECT_NE(ids[3], ids[2]) << "a new round does not start with the last one";
        for (uskeleton::motion_id id : ids)
            EXPECT_LT(id, 3);
    }
}

TEST_F(collections, a_weighted_choice_follows_the_weights)
{
    // An entry with weight 0 must not be drawn, so never_a gives b, which is motion 1, in each of
    // the ten calls. single has one entry and gives d, motion 3.
    const skeleton_ptr s = load({{"never_a", "", {{"a", 0}, {"b", 1}}}, {"single", "", {{"d", 1}}}});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s->motion_id_ex(str_shared("never_a"), nullptr), 1);
    EXPECT_EQ(s->motion_id_ex(str_shared("single"), nullptr), 3);
}

TEST_F(collections, more_than_31_entries_ignore_the_mask)
{
    // The 40 entries name the same motion, so the result is 1 whichever is drawn. A 32-bit mask
    // has no room for that many entries, and it must come back as 0x5.
    std::vector<std::pair<std::string, float>> entries(40, {"b", 1.0f});
    const skeleton_ptr s = load({{"many", "", entries}});
    u32 mask = 0x5;
    EXPECT_EQ(s->motion_id_ex(str_shared("many"), &mask), 1);
    EXPECT_EQ(mask, 0x5u);
}

TEST(skeleton_value, a_collection_without_motion_set_names_no_motion)
{
    // The file names no motion folders, so motions stays null. Looking up loop must cope with that
    // and give no_id, although the collection was written with an entry of that name.
    skeleton_file file;
    file.bones = vfx::bone_chain(1);
    file.collections = {{"loop", "", {{"loop", 1}}}};
    bool loaded = false;
    const vfx::bytes data = vfx::skeleton_bytes(file);
    const skeleton_ptr s = load_skeleton(data, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s->motions, nullptr);
    EXPECT_EQ(s->motion_id_ex(str_shared("loop"), nullptr), uskeleton::no_id);
}

} // namespace

namespace {

// An instance that records what it is asked to make model-space.
class recording_instance final : public uskeleton::skeleton {
public:
    // bind_pose passes the locator's own pose in q and t, which are also the output. The input is
    // stored before t.x is moved by 10, so the test can tell what was passed in from what came
    // back.
    void locator_global(_quat& q, _vector& t, u16 parent, int option) const override
    {
        seen_q = q;
        seen_t = t;
        seen_parent = parent;
        seen_option = option;
        t.x += 10;
    }

    mutable _quat seen_q = {};
    mutable _vector seen_t = {};
    mutable u16 seen_parent = 0;
    mutable int seen_option = 0;
};

TEST(skeleton_value, locator_bind_poses_are_made_model_space_by_the_instance)
{
    bool loaded = false;
    const vfx::bytes data = vfx::skeleton_bytes(vfx::demo_body_skeleton());
    const skeleton_ptr s = load_skeleton(data, loaded);
    ASSERT_TRUE(loaded);
    const uskeleton::locator_def& speech = s->locators[0];
    recording_instance instance;
    _quat q;
    _vector t;
    // 7 is an arbitrary value that must arrive unchanged. The locator's own x is 0, so the 10 in
    // the result comes from the instance, while q.w is left at 1.
    speech.bind_pose(instance, q, t, 7);
    EXPECT_EQ(instance.seen_parent, s->attp_id(str_shared("head")));
    EXPECT_EQ(instance.seen_option, 7);
    EXPECT_FLOAT_EQ(instance.seen_t.z, 0.1f);
    EXPECT_FLOAT_EQ(t.x, 10.0f) << "the instance's answer";
    EXPECT_FLOAT_EQ(q.w, 1.0f);
}

} // namespace
