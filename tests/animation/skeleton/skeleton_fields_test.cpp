// Skeleton references in archives: stored by name and turned back into the
// ids of the skeleton at hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fixtures.h"
#include "core/containers/shell_sort.h"
#include "support/default_services.h"
#include "uRender/models/model.h"

using namespace archive_test;
using archive_def::key_crc;

namespace {

constexpr u16 none = archive_fields::no_id;

// ---- test doubles ---------------------------------------------------------

// A skeleton listing its bones, then its locators, in the given order.
gtl::intrusive_ptr<uskeleton::skeleton_value> make_skeleton(const char* name,
                                                            std::vector<const char*> bones,
                                                            std::vector<const char*> locators)
{
    // Ids follow list order, with bones from 0 and locators going on after the last bone. Four
    // bones and two locators therefore get 0 to 3 and 4 to 5, and the tests below rely on those
    // numbers.
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = name;
    auto named = [](auto point, const char* name, u16 id) {
        point.name = str_shared(name);
        point.id = id;
        return point;
    };
    u16 id = 0;
    for (const char* bone : bones) {
        EXPECT_TRUE(skeleton->bones.push_back(named(uskeleton::bone_def{}, bone, id)));
        EXPECT_TRUE(skeleton->bone_index.push_back({str_shared(bone), u16(id | uskeleton::nb_flag)}));
        ++id;
    }
    for (const char* locator : locators) {
        EXPECT_TRUE(skeleton->locators.push_back(named(uskeleton::locator_def{}, locator, id)));
        EXPECT_TRUE(skeleton->locator_index.push_back({str_shared(locator), u16(id | uskeleton::nb_flag)}));
        ++id;
    }
    // The entries were pushed in list order, so both indexes are sorted by pred_sort_nb once they
    // are complete; a push after this would break the order.
    _shell_sort(skeleton->bone_index.data(), skeleton->bone_index.size(), uskeleton::pred_sort_nb{});
    _shell_sort(skeleton->locator_index.data(), skeleton->locator_index.size(), uskeleton::pred_sort_nb{});
    // Parts and parameters carry no id of their own. Their position counts, so torso is part 1,
    // legs is part 2 and move_yaw is parameter 1.
    for (const char* part : {"default", "torso", "legs"})
        EXPECT_TRUE(skeleton->partitions.push_back({str_shared(part), {}}));
    for (const char* param : {"move_speed", "move_yaw"})
        EXPECT_TRUE(skeleton->params.push_back({str_shared(param)}));
    // The name map and the motion list must agree: names gives idle 0, walk 1 and run 2, and the
    // same numbers index motions. The motion pointers stay null, since names and ids are enough
    // for these tests.
    skeleton->motions.reset(new uskeleton::motions_value);
    u16 motion = 0;
    for (const char* motion_name : {"idle", "walk", "run"}) {
        skeleton->motions->names.get(str_shared(motion_name)) = motion++;
        EXPECT_TRUE(skeleton->motions->motions.push_back({nullptr, str_shared(motion_name)}));
    }
    return skeleton;
}

gtl::intrusive_ptr<uskeleton::model_value> describe(gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton)
{
    gtl::intrusive_ptr<uskeleton::model_value> description(new uskeleton::model_value);
    description->skeleton = skeleton;
    return description;
}

// A model reduced to a name and an optional skeleton. m_control is held by value, so the pointer
// from control() is good only as long as the model lives. Without a skeleton control() is null,
// which gives the tests a model that exists but cannot resolve names.
class test_model final : public urender::model {
public:
    test_model(const char* name, gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton)
        : m_name(name), m_has_control(skeleton)
    {
        if (skeleton)
            m_control.model = describe(skeleton);
    }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_has_control ? &m_control : nullptr; }

private:
    str_shared m_name;
    uskeleton::skeleton m_control;
    bool m_has_control;
};

archive_fields::model_ptr make_model(gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton,
                                     const char* name = "npc")
{
    return archive_fields::model_ptr(new test_model(name, skeleton));
}

// Records motion prefetches instead of carrying them out, as skeleton/motion in call order. A
// request without a skeleton name leaves the part before the slash empty, as in /walk. The using
// declaration keeps the base class's other mpf_request overloads visible beside the override.
class test_skeletons final : public skeleton_manager {
public:
    using skeleton_manager::mpf_request;
    void mpf_request(const str_shared& skeleton, const str_shared& motion) override
    {
        requests.push_back(std::string(skeleton.c_str()) + "/" + motion.c_str());
    }
    std::vector<std::string> requests;
};

// The option modes a reference must survive: inline strings, sections in
// place, a chunked save with a string table, and debug tags.
const u8 option_modes[] = {0x10, 0x30, 0x34, 0x11, 0x14};

// Puts the recording manager in g_skeleton for the length of one test. TearDown runs before the
// members are destroyed, so the global is not left pointing at a dead manager.
class SkeletonFields : public ::testing::Test {
protected:
    void SetUp() override { g_skeleton = &skeletons; }
    void TearDown() override { g_skeleton = support::default_skeleton; }

    test_skeletons skeletons;
    // root, spine, head and hand_l are 0 to 3, loc_gun is 4 and loc_eye is 5. model is built from
    // this pointer, so it has to be declared after it.
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton =
        make_skeleton("human", {"root", "spine", "head", "hand_l"}, {"loc_gun", "loc_eye"});
    archive_fields::model_ptr model = make_model(skeleton);
};

TEST_F(SkeletonFields, BoneIdsTravelByName)
{
    // The same bones in another order: ids differ, names do not.
    const archive_fields::model_ptr other =
        make_model(make_skeleton("human", {"hand_l", "head", "root", "spine"}, {}));
    for (u8 options : option_modes) {
        for (u64 key : {u64(0), key_crc}) {
            SCOPED_TRACE(testing::Message() << "options " << int(options) << " key " << key);
            // Stores head, hand_l and spine: the first two by id, the third by a name handed in.
            // r_bone reads all three, so both writers must produce the same form.
            const bytes data = write_archive(options, [&](u_archive& out) {
                w_bone(out, key, "bone", "bone_id", model, 2);
                w_bone(out, key, "bone", "bone_id", model, 3);
                w_bone_str(out, key, "bone", "bone_str", model, str_shared("spine"));
            });
            reading same(data);
            EXPECT_EQ(r_bone(*same, key, "bone", model), 2);
            EXPECT_EQ(r_bone(*same, key, "bone", model), 3);
            EXPECT_EQ(r_bone(*same, key, "bone", model), 1);
            // A second reader starts again at the first value of the same bytes. In the other
            // skeleton hand_l is 0, head 1, root 2 and spine 3, so stored numbers would give 2, 3,
            // 1 instead of 1, 0, 3.
            reading reordered(data);
            EXPECT_EQ(r_bone(*reordered, key, "bone", other), 1);  // head
            EXPECT_EQ(r_bone(*reordered, key, "bone", other), 0);  // hand_l
            EXPECT_EQ(r_bone(*reordered, key, "bone", other), 3);  // spine
            EXPECT_FALSE(reordered->failed());
        }
    }
}

TEST_F(SkeletonFields, UnnamedIdsWriteTheEmptyString)
{
    const archive_fields::model_ptr no_skeleton = make_model(nullptr);
    struct write_case {
        const char* what;
        void (*write)(u_archive&, u64, const archive_fields::model_ptr&, const archive_fields::model_ptr&);
    };
    // The ids are the first ones past each range. Bone 4 gets no name although the locator loc_gun
    // has that id, because w_bone looks at bones alone, whereas w_locator accepts 4 and 5 and
    // first fails at 6.
    const write_case cases[] = {
        {"no bone", [](u_archive& o, u64 k, auto& m, auto&) { w_bone(o, k, "b", "bone_id", m, none); }},
        {"bone beyond the list", [](u_archive& o, u64 k, auto& m, auto&) { w_bone(o, k, "b", "bone_id", m, 4); }},
        {"bone without skeleton", [](u_archive& o, u64 k, auto&, auto& n) { w_bone(o, k, "b", "bone_id", n, 0); }},
        {"bone without model", [](u_archive& o, u64 k, auto&, auto&) { w_bone(o, k, "b", "bone_id", {}, 0); }},
        {"locator beyond bones and locators",
         [](u_archive& o, u64 k, auto& m, auto&) { w_locator(o, k, "l", "locator_id", m, 6); }},
        {"part beyond the list", [](u_archive& o, u64 k, auto& m, auto&) { w_part(o, k, "p", "part_id", m, 3); }},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.what);
        // With key 0 the options byte is followed by a lone terminator; with key_crc it is
        // followed by four zero bytes, the place of the crc.
        EXPECT_EQ(write_archive(0x10, [&](u_archive& out) { c.write(out, 0, model, no_skeleton); }),
                  (bytes{0x10, 0x00}));
        EXPECT_EQ(write_archive(0x10, [&](u_archive& out) { c.write(out, key_crc, model, no_skeleton); }),
                  (bytes{0x10, 0, 0, 0, 0}));
    }
    reading in(bytes{0x10, 0x00, 0x00});
    EXPECT_EQ(r_bone(*in, 0, "b", model), none);
    EXPECT_EQ(r_locator(*in, 0, "l", model), none);
    EXPECT_FALSE(in->failed());
}

TEST_F(SkeletonFields, DebugTagsComeBeforeTheString)
{
    const bytes data = write_archive(0x11, [&](u_archive& out) { w_bone(out, 0, "aim", "bone_id", model, 2); });
    // The bone writes its own name and type, then the string inside it writes another such pair
    // before the value.
    EXPECT_EQ(data, image().u8v(0x11).text("aim").text("bone_id").text("aim").text("stringz").text("head").get());

    // Readers skip the tags whatever they say.
    const bytes tool_file =
        image().u8v(0x11).text("x").text("whatever").text("y").text("stringcrc").text("z").text("u32")
            .u32v(str_shared("spine").crc()).get();
    // Three tag pairs come before the value here, against two in the text form above, since the
    // crc has a u32 tag of its own. The crc of spine still leads to id 1.
    reading in(tool_file);
    EXPECT_EQ(r_bone(*in, key_crc, "aim", model), 1);
    EXPECT_FALSE(in->failed());
}

TEST_F(SkeletonFields, LocatorsShareTheIdSpaceOfBones)
{
    for (u8 options : option_modes) {
        SCOPED_TRACE(int(options));
        const bytes data = write_archive(options, [&](u_archive& out) {
            // Id 1 is the bone spine: w_locator and r_locator take bones as well as locators, so
            // it comes back as 1.
            for (u16 id : {u16(1), u16(4), u16(5)})
                w_locator(out, 0, "l", "locator_id", model, id);
            w_locator_str(out, 0, "l", "locator_str", model, str_shared("loc_gun"));
            w_locator_str(out, 0, "l", "locator_str", model, str_shared("loc_nowhere"));
        });
        reading in(data);
        EXPECT_EQ(r_locator(*in, 0, "l", model), 1);
        EXPECT_EQ(r_locator(*in, 0, "l", model), 4);
        EXPECT_EQ(r_locator(*in, 0, "l", model), 5);
        EXPECT_EQ(r_locator(*in, 0, "l", model), 4);
        EXPECT_EQ(r_locator(*in, 0, "l", model), none);
    }
    reading without(write_archive(0x10, [&](u_archive& out) { w_locator(out, 0, "l", "locator_id", model, 4); }));
    EXPECT_EQ(r_locator(*without, 0, "l", make_model(nullptr)), none);
}

TEST_F(SkeletonFields, PartsAndParametersByPosition)
{
    // Five values are stored, for torso, legs, wings, move_yaw and parameter 2, which is past the
    // two in the list. wings is no part of the skeleton.
    const bytes data = write_archive(0x34, [&](u_archive& out) {
        w_part(out, 0, "p", "part_id", model, 1);
        w_part_str(out, 0, "p", "part_id", model, str_shared("legs"));
        w_part_str(out, 0, "p", "part_id", model, str_shared("wings"));
        w_param(out, 0, "q", "param_id", skeleton, 1);
        w_param(out, 0, "q", "param_id", skeleton, 2);
    });
    reading in(data);
    EXPECT_EQ(r_part(*in, 0, "p", model), 1);
    EXPECT_EQ(r_part(*in, 0, "p", model), 2);
    EXPECT_EQ(r_part(*in, 0, "p", model), none);
    EXPECT_EQ(r_param(*in, 0, "q", skeleton), 1);
    EXPECT_EQ(r_param(*in, 0, "q", skeleton), none) << "an index beyond the list writes the empty string";

    // The same bytes again from the start. torso and legs would resolve but have no skeleton to be
    // looked up in, wings fails even with one, and move_yaw is asked of a null skeleton.
    reading no_skeleton(data);
    EXPECT_EQ(r_part(*no_skeleton, 0, "p", make_model(nullptr)), none) << "a model without control";
    EXPECT_EQ(r_part(*no_skeleton, 0, "p", archive_fields::model_ptr()), none) << "no model";
    EXPECT_EQ(r_part(*no_skeleton, 0, "p", model), none);
    EXPECT_EQ(r_param(*no_skeleton, 0, "q", {}), none) << "no skeleton";
    EXPECT_FALSE(no_skeleton->failed());
}

TEST_F(SkeletonFields, MotionsByIdAndByName)
{
    const gtl::intrusive_ptr<uskeleton::model_value> description = describe(skeleton);
    // The names stored are run, an empty one for id 3, walk and run. The writers and readers
    // accept a model or a bare description.
    const bytes data = write_archive(0x30, [&](u_archive& out) {
        w_anim(out, 0, "m", "animation_str", description, 2);
        w_anim(out, 0, "m", "animation_str", description, 3);
        w_anim_str(out, 0, "m", "animation_str", model, str_shared("walk"));
        w_anim_str(out, 0, "m", "animation_str", description, str_shared("run"));
    });
    reading by_description(data);
    EXPECT_EQ(r_anim(*by_description, 0, "m", description), 2);
    EXPECT_EQ(r_anim(*by_description, 0, "m", description), none) << "no motion 3: empty name";
    EXPECT_EQ(r_anim(*by_description, 0, "m", model), 1);
    EXPECT_EQ(r_anim(*by_description, 0, "m", make_model(nullptr)), none) << "no skeleton";
    EXPECT_TRUE(skeletons.requests.empty()) << "ids are not prefetched";

    // Reading a name needs no lookup, so walk and run come back even without a skeleton. The empty
    // second name makes no request, which is why four reads leave three entries.
    reading by_name(data);
    EXPECT_EQ(r_anim_str(*by_name, 0, "m", description), str_shared("run"));
    EXPECT_EQ(r_anim_str(*by_name, 0, "m", model), str_shared(""));
    EXPECT_EQ(r_anim_str(*by_name, 0, "m", make_model(nullptr)), str_shared("walk"));
    EXPECT_EQ(r_anim_str(*by_name, 0, "m", archive_fields::model_value_ptr()), str_shared("run"));
    EXPECT_EQ(skeletons.requests, (std::vector<std::string>{"human/run", "/walk", "/run"}))
        << "every non-empty name is prefetched, for the skeleton when there is one";
}


TEST_F(SkeletonFields, StringArraysAreStrings)
{
    u_vector16<str_shared> names;
    EXPECT_TRUE(names.push_back(str_shared("head")));
    EXPECT_TRUE(names.push_back(str_shared("loc_gun")));
    u_vector16<u_string<32>> texts;
    EXPECT_TRUE(texts.push_back(u_string<32>("a")));
    // Elements may be str_shared or u_string, with the same bytes for both: a u16 count, then each
    // string with its terminator. The text a is no bone or locator of the model and is written all
    // the same.
    const bytes data = write_archive(0x10, [&](u_archive& out) {
        w_str_array(out, 0, "bones", "str_array16", names, model);
        w_str_array(out, 0, "texts", "str_array16", texts, model);
    });
    EXPECT_EQ(data, image().u8v(0x10).u16v(2).text("head").text("loc_gun").u16v(1).text("a").get());
}

} // namespace
