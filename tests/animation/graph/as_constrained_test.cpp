// Constrained bone motion: the records of a script bound to the skeleton,
// the ones the request mask covers handed on with the target's pose, and
// the script form with its two counts and damaged ones.

#include <gtest/gtest.h>

#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_constrained_bone_motion.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_test::in_place;

// Builds script roots whose start block is a constrained-bone block, loads them against the posed
// skeleton and checks the result on the block itself and through a graph_runner. Loading turns
// bone names into bone ids. Stepping the runner and preparing its commands then collects the
// usable records, and calculating the bones applies them to the owner's skeleton. The last two
// tests work on the archive form: its two counts, the round trip and the failure path.
class as_constrained : public ::testing::Test {
protected:
    as_constrained() { graph_test::ensure_registry(); }

    // A root whose start block is a constrained-bone block over `motion`
    // (none: unlinked) with these records.
    std::unique_ptr<as::state> script(const std::vector<procedural::constrained_bone>& records,
                                      const char* motion = "idle", s64 final_count = -1)
    {
        // Blocks are linked by their index in the graph, so the constrained block is added first
        // and its index kept. With a null motion its input 0 stays unlinked.
        vfx::anim_state root;
        const s16 top = root.graph.add(vfx::constrained_bone_block(records, "procedural/constrained", final_count));
        if (motion)
            root.graph.link(top, 0, root.graph.add(vfx::static_motion_block({motion, 0, -1, 0, 0, 1.0f, 0x04})), 0);
        // Makes the constrained block, not the motion feeding it, the root's start block;
        // block_of() depends on this.
        root.parent_link = u32(top);
        return graph_test::load_root(vfx::anim_script(root), as::ls_context{pose.skeleton, nullptr});
    }
    u16 bone_named(const char* name) const
    {
        // A name not found gives 0xFFFF, the same value a record's bone_id holds when the skeleton
        // lacks its bone.
        for (u32 b = 0; b < pose.skeleton->bones.size(); ++b)
            if (pose.skeleton->bones[b].name == str_shared(name))
                return u16(b);
        return 0xFFFF;
    }
    static const as::constrained_bone_motion& block_of(const as::state& root)
    {
        // The cast is unchecked, so pass only roots made by script().
        return *static_cast<const as::constrained_bone_motion*>(root.start_block());
    }

    pose_test::posed_skeleton pose;
    // Tests index into this list, so order matters: the first two records bind, and the unbound
    // "tail" comes last. That way dropping it leaves "spine" at 0 and "l_foot", with axis 2, at 1.
    const std::vector<procedural::constrained_bone> records = {
        vfx::constrained_record("spine", {{0.5f, "pelvis"}}, {{0.5f, "head"}}),
        vfx::constrained_record("l_foot", {{1.0f, "l_calf"}}, {}, 2),
        vfx::constrained_record("tail", {{1.0f, "pelvis"}}, {})};
};

TEST_F(as_constrained, records_bind_to_the_skeleton_and_those_the_pose_covers_are_handed_on)
{
    auto root = script(records);
    ASSERT_NE(root, nullptr);
    const as::constrained_bone_motion& block = block_of(*root);
    ASSERT_EQ(block.bones.size(), 3u);
    EXPECT_EQ(block.bones[0].bone_id, bone_named("spine"));
    EXPECT_NE(block.bones[1].bone_id, 0xFFFF);
    EXPECT_EQ(block.bones[2].bone_id, 0xFFFF) << "a bone the skeleton lacks";

    // The runner has to be started and stepped before prepare_cmds(), which fills
    // constrained_bones. Of the three records, two arrive.
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(100));
    ASSERT_TRUE(runner.prepare_cmds());
    ASSERT_EQ(runner.constrained_bones.size(), 2u) << "the unbound record is never handed on";
    EXPECT_EQ(runner.constrained_bones[0].bone, str_shared("spine"));
    EXPECT_EQ(runner.constrained_bones[1].axis, 2u);

    // A mask without the constrained bones: nothing handed on, the pose
    // still given.
    as::cmds_t list;
    // The block is now called directly with its own result, so the mask is chosen here and not by
    // the runner. The runner still supplies the runtime data.
    as::constrained_bone_list handed;
    as::calc_result result;
    result.cmds = &list;
    result.constrained_bones = &handed;
    as::bone_mask pelvis_only;
    // The mask is matched against the bone a record moves, not the bones it draws from: "spine"
    // takes its position from "pelvis", yet it is not handed on.
    pelvis_only.set(bone_named("pelvis"));
    const as::calc_context calc{pose.skeleton.get(), nullptr, nullptr, 1.0f};
    EXPECT_TRUE(block.calculate(runner.root_data(), pelvis_only, calc, result));
    EXPECT_EQ(handed.size(), 0u);

    // The copy a state's clone makes keeps every record.
    as::constrained_bone_motion copy(block);
    ASSERT_EQ(copy.bones.size(), 3u);
    EXPECT_EQ(copy.bones[1].bone_id, block.bones[1].bone_id);
    EXPECT_EQ(copy.bones[0].position.bone_ids.size(), block.bones[0].position.bone_ids.size());
}

TEST_F(as_constrained, the_runner_applies_the_handed_records_to_the_instances_bones_after_the_pose)
{
    // A single source at weight 1.0 should put the head exactly on the left foot, which makes the
    // result easy to check.
    auto root = script({vfx::constrained_record("head", {{1.0f, "l_foot"}}, {})});
    ASSERT_NE(root, nullptr);
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "demo_body";
    model->skeleton = pose.skeleton;
    cskeleton bones;
    bones.model = model;
    bones.construct();
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    // calculate_bones() writes to the owner's bones, so the owner is set before the runner starts.
    runner.owner = &bones;
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(100));
    runner.calculate_bones({}, {});
    const _vector head = uskeleton::translation_43T(bones.bones()[bone_named("head")].model);
    const _vector foot = uskeleton::translation_43T(bones.bones()[bone_named("l_foot")].model);
    EXPECT_NEAR(head.x, foot.x, 1e-4f);
    EXPECT_NEAR(head.y, foot.y, 1e-4f);
    EXPECT_NEAR(head.z, foot.z, 1e-4f);
}

TEST_F(as_constrained, without_a_pose_of_the_target_no_constraint_is_handed_on)
{
    // Two of these records bind, so the empty list below comes from the missing motion and not
    // from the records.
    auto root = script(records, nullptr);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    graph_test::start_now(runner);
    EXPECT_FALSE(runner.prepare_cmds());
    EXPECT_EQ(runner.constrained_bones.size(), 0u);
}

TEST_F(as_constrained, a_larger_final_count_adds_unbound_records_and_a_smaller_drops_the_last)
{
    // Two records are written with a final count of 3, so the third is filled in unbound while
    // "l_foot" at index 1 keeps its bone. Below, three are written with a final count of 1 and one
    // remains.
    auto grown = script({records[0], records[1]}, "idle", 3);
    ASSERT_NE(grown, nullptr);
    ASSERT_EQ(block_of(*grown).bones.size(), 3u);
    EXPECT_NE(block_of(*grown).bones[1].bone_id, 0xFFFF);
    EXPECT_EQ(block_of(*grown).bones[2].bone_id, 0xFFFF);
    auto cut = script(records, "idle", 1);
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(block_of(*cut).bones.size(), 1u);

    // Saved, the list writes its count twice and reads back the same.
    auto root = script(records);
    const as::ls_context context{pose.skeleton, nullptr};
    // Comparing the bytes of two successive saves covers every saved field; the size check shows
    // that the unbound "tail" record survives too.
    const vfx::bytes saved = graph_test::save_root(*root, in_place, context);
    auto again = graph_test::load_root(saved, context);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(graph_test::save_root(*again, in_place, context), saved);
    EXPECT_EQ(block_of(*again).bones.size(), 3u);
}

TEST_F(as_constrained, damaged_counts_fail_the_record_and_keep_the_list)
{
    // One row damages the count ahead of the records, the other the count after them. The
    // remaining count is 1 in both, matching the single record written.
    struct row {
        const char* what;
        u32 stored;
        u32 kept;
        const char* line;
    };
    const row rows[] = {
        {"records beyond the data", 0x40000000u, 1, "1073741824 records"},
        {"a final count past the list's room", 1, 0x10000u, "65536 records kept"},
    };
    for (const row& each : rows) {
        // A fresh capture per row, so the expected count of one line covers that row alone.
        support::log_capture log;
        // Written by hand in the order load_dynamic() reads: position, caption, first count,
        // records, final count.
        const vfx::bytes data = vfx::archive_bytes(in_place, [&](u_archive& out) {
            out.w_u16(0, "posx", "u16", 0);
            out.w_u16(0, "posy", "u16", 0);
            out.w_str(0, "caption", "stringz", str_shared());
            out.w_u32(0, "bones_cnt_pre", "u32", each.stored);
            records[0].save(out);
            out.w_u32(0, "bones_cnt", "u32", each.kept);
        });
        as::constrained_bone_motion block;
        // The block starts with "l_foot" while the archive carries "spine", so the name checked at
        // the end tells the old list from a partly loaded one.
        ASSERT_TRUE(block.bones.push_back(records[1]));
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
        block.load_dynamic(nullptr, *in, as::ls_context{pose.skeleton, nullptr});
        // Failure is reported through the archive's own state.
        EXPECT_TRUE(in->failed()) << each.what;
        EXPECT_EQ(log.count(each.line), 1) << each.what;
        ASSERT_EQ(block.bones.size(), 1u) << each.what;
        EXPECT_EQ(block.bones[0].bone, str_shared("l_foot")) << each.what;
    }
}

} // namespace
