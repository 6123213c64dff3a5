// The command list and its evaluator: linear programs made from emitted
// lists (shortcuts, merges, the optimiser's rewrites), sampling frames
// (looped, clamped, reversed, no frames), the fixed room of lists, programs
// and stacks, and damaged lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_eval_local.h"
#include "pose_fixtures.h"

namespace {

using as::ecommand;
using pose_test::motion_key;
using pose_test::posed_skeleton;

// The opcodes of the list's linear program, as text ("7 1 2 1 2 11").
std::string program_of(const as::cmds_t& list, as::eval_failure* failure = nullptr)
{
    // Linearising needs a fresh stack and a fresh program. Both are made anew for each call, so a
    // test can alter the list and ask again without anything carried over from the last answer.
    auto stack = std::make_unique<as::cstack>();
    auto program = std::make_unique<as::cstack_item>();
    const u32 n = as::linearize_cmds(list.opcodes, list.operands.data(), list.size(), *stack, *program);
    // The failure is reported on the stack, not by the returned count, so a caller who wants the
    // reason must pass a pointer.
    if (failure)
        *failure = stack->failure;
    std::string out;
    for (u32 i = 0; i < n; ++i)
        out.append(i ? " " : "").append(std::to_string(program->ops[i]));
    return out;
}

// The list inside pose is reused within a test, so a case starts with fresh_list. That leaves one
// command in the list, which shows up as the leading 7 in the programs below.
class as_eval : public ::testing::Test {
protected:
    posed_skeleton pose;

    // Builds the smallest postfix list: both motions first, then the command that takes the two
    // results. It returns void because ASSERT_TRUE can only be used in a void function; a failed
    // push ends this helper, not the calling test.
    void two_motions(u16 first, u16 second, ecommand kind, float w0, float w1)
    {
        pose.fresh_list();
        ASSERT_TRUE(pose.emit(first, 0.2f));
        ASSERT_TRUE(pose.emit(second, 0.2f));
        ASSERT_TRUE(pose.list.push(kind, as::command::of_weights(w0, w1)));
    }
};

// ---- linear programs ---------------------------------------------------------------

TEST_F(as_eval, two_input_blends_drop_inputs_whose_weight_is_near_0_or_1)
{
    using namespace pose_test;
    struct row {
        u16 first, second;
        ecommand kind;
        float w0, w1;
        const char* program;
    };
    // A motion that is really sampled appears as the pair "1 2" and a blend as one opcode after
    // its inputs: 11, 10, 9 or 14 by kind. When a weight such as 0.0005 or 0.9995 makes a blend
    // pointless, one pair and the blend opcode both go, so "7 1 2 1 2 11" shrinks to "7 1 2". That
    // text is the same whichever motion survives; the next test tells them apart by their keys.
    const row rows[] = {
        {idle, walk, ecommand::lerp, 0.5f, 0.5f, "7 1 2 1 2 11"},
        {idle, walk, ecommand::lerp, 1.0f, 0.0005f, "7 1 2"},  // the first alone
        {idle, walk, ecommand::lerp, 0.0f, 0.9995f, "7 1 2"},  // the second alone
        {idle, lean, ecommand::add_second, 1.0f, 0.5f, "7 1 2 1 2 10"},
        {idle, lean, ecommand::add_second, 1.0f, 0.0005f, "7 1 2"},
        {lean, idle, ecommand::add_first, 0.5f, 1.0f, "7 1 2 1 2 9"},
        {lean, idle, ecommand::add_first, 0.0005f, 1.0f, "7 1 2"},
        {shrug, lean, ecommand::add_both, 1.0f, 0.5f, "7 1 2 1 2 14"},
    };
    for (const row& r : rows) {
        two_motions(r.first, r.second, r.kind, r.w0, r.w1);
        EXPECT_EQ(program_of(pose.list), r.program) << int(r.kind) << " " << r.w0 << " " << r.w1;
    }
}

TEST_F(as_eval, the_lerp_shortcut_keeps_the_input_with_the_weight)
{
    // With w2 = 0.0005 the first weight is 0.9995 and idle must survive; with w2 = 0.9995 the
    // first is 0.0005 and walk must.
    for (float w2 : {0.0005f, 0.9995f}) {
        two_motions(pose_test::idle, pose_test::walk, ecommand::lerp, 1.0f - w2, w2);
        ASSERT_TRUE(pose.evaluate());
        // The expected keys are sampled straight from the surviving motion, at the same 0.2
        // seconds that two_motions emits.
        const std::vector<motion_key> want = pose.sampled(w2 < 0.5f ? pose_test::idle : pose_test::walk, 0.2f);
        for (u32 b = 0; b < pose.count; ++b)
            pose_test::expect_key(pose.keys[b], pose_test::dk(want[b]), 1e-4, "shortcut", b);
    }
}

TEST_F(as_eval, motions_that_meet_no_bone_push_rest_or_identity_without_reading_the_motion)
{
    as::bone_mask spine_only;
    spine_only.set(2);  // the head: no motion keys it
    // The two motions differ in kind: idle is a full pose and falls back to opcode 5, the rest
    // pose, while shrug is additive and falls back to 6, the identity, which adds nothing to what
    // it is laid over.
    for (u16 id : {pose_test::idle, pose_test::shrug}) {
        pose.fresh_list();
        const uskeleton::motion& m = pose.motion(id);
        // The mask is passed to create_motion directly, and whether the motion is additive comes
        // from its own flags, since that decides between 5 and 6.
        ASSERT_TRUE(as::create_motion(pose.list, spine_only, &m, id, 0.1f, true,
                                      (m.flags & uskeleton::motion::flag_additive) != 0, false));
        EXPECT_EQ(program_of(pose.list), id == pose_test::idle ? "7 5" : "7 6");
    }
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(pose_test::frameless, 0.5f));
    EXPECT_EQ(program_of(pose.list), "7 5") << "a motion of no frames meets no bone";
    ASSERT_TRUE(pose.evaluate());
    // A tolerance of 0 is possible because the rest pose is the bind keys themselves, with no
    // sampling or blending in between.
    for (u32 b = 0; b < pose.count; ++b)
        pose_test::expect_key(pose.keys[b], pose_test::dk(pose.tables.bind_keys[b]), 0, "frameless", b);
}

TEST_F(as_eval, the_optimiser_applies_its_five_rewrites)
{
    struct row {
        std::vector<u8> in;
        const char* out;
    };
    // These are programs after linearisation, in postfix order, so a rewrite has to remove an
    // operand together with the command that consumes it. In {3, 6, 17, 10, 18} the identity 6 and
    // its add 10 go, and then the locks 17 and 18 have nothing left to enclose.
    const row rows[] = {
        {{7, 7, 5}, "7 5"},                  // two masks: the second stays
        {{6, 16}, "6"},                      // a scaled identity is the identity
        {{5, 5, 11}, "5"},                   // rest toward rest
        {{6, 6, 15}, "6"},                   // identity layers
        {{6, 6, 14}, "6"},
        {{3, 6, 10}, "3"},                   // an identity layer added
        {{6, 5, 9}, "5"},                    // an identity layer added first
        {{3, 6, 17, 10, 18}, "3"},           // locks around an identity layer
        {{1, 2, 1, 2, 11}, "1 2 1 2 11"},    // nothing to do
    };
    for (const row& r : rows) {
        as::cstack_item item;
        // The operands are left empty, so these rewrites have to be decided by the opcodes alone
        // and not by weights.
        for (u8 op : r.in)
            ASSERT_TRUE(item.append(ecommand(op), {}));
        // The optimiser works in place: afterwards count is the new length, and entries beyond it
        // are no longer part of the program.
        item.optimize();
        std::string got;
        for (u32 i = 0; i < item.count; ++i)
            got.append(i ? " " : "").append(std::to_string(item.ops[i]));
        EXPECT_EQ(got, r.out);
    }
}

TEST_F(as_eval, a_weight_near_0_empties_an_additive_input)
{
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(pose_test::idle, 0.2f));
    ASSERT_TRUE(pose.emit(pose_test::lean, 0.2f));
    // The weight applies to the input just before it, lean, and not to idle. The add that follows
    // keeps weights of 1 and 1 throughout, so the scale alone decides the outcome.
    ASSERT_TRUE(pose.list.push(ecommand::scale_weight, as::command::of_weights(0.0004f)));
    ASSERT_TRUE(pose.list.push(ecommand::add_second, as::command::of_weights(1.0f, 1.0f)));
    EXPECT_EQ(program_of(pose.list), "7 1 2") << "the layer and its combining command are gone";
    // Entry 5 is the scale: the mask is entry 0, idle takes 1 and 2, lean 3 and 4. Changing the
    // operand is enough, since program_of linearises the list from the start. At 0.5 both the
    // scale 16 and the add 10 are needed; at 0.9995 the scale is as good as 1 and drops out, but
    // the layer stays.
    pose.list.operands[5] = as::command::of_weights(0.5f);
    EXPECT_EQ(program_of(pose.list), "7 1 2 1 2 16 10");
    pose.list.operands[5] = as::command::of_weights(0.9995f);
    EXPECT_EQ(program_of(pose.list), "7 1 2 1 2 10");
}

TEST_F(as_eval, a_filtered_program_runs_each_part_under_its_own_mask_and_merges)
{
    // The two masks share no bone and together cover all nine, so after the merge each bone has
    // exactly one motion to come from.
    as::bone_mask upper, lower;
    for (u32 b : {0u, 1u, 2u})
        upper.set(b);
    for (u32 b = 3; b < 9; ++b)
        lower.set(b);
    pose.fresh_list();
    // A mask holds for the commands after it until the next mask, so it must be pushed before the
    // motion it limits. The merge then takes the two partial poses off the stack, which is why it
    // comes last.
    ASSERT_TRUE(pose.list.push(ecommand::mask, as::command::of_mask(upper)));
    ASSERT_TRUE(as::create_motion(pose.list, upper, &pose.motion(pose_test::clamped), 0, 0.3f, false, false, false));
    ASSERT_TRUE(pose.list.push(ecommand::mask, as::command::of_mask(lower)));
    ASSERT_TRUE(as::create_motion(pose.list, lower, &pose.motion(pose_test::walk), 0, 0.3f, true, false, false));
    ASSERT_TRUE(pose.list.push(ecommand::merge, as::command::of_mask(pose.all)));
    EXPECT_EQ(program_of(pose.list), "7 1 2 7 1 2 8");
    ASSERT_TRUE(pose.evaluate());
    ASSERT_EQ(pose.count, 9u);
    const std::vector<motion_key> top = pose.sampled(pose_test::clamped, 0.3f);
    const std::vector<motion_key> legs = pose.sampled(pose_test::walk, 0.3f);
    // Bones 0 to 2 must match the clamped motion and 3 to 8 the walk, both at 0.3 seconds. A merge
    // that ignored the masks would put one motion's keys on the other's bones.
    for (u32 b = 0; b < 9; ++b)
        pose_test::expect_key(pose.keys[b], pose_test::dk(b < 3 ? top[b] : legs[b]), 1e-4, "filter", b);
}

// ---- frames ------------------------------------------------------------------------

TEST_F(as_eval, frames_wrap_when_looped_hold_when_clamped_and_run_back_when_reversed)
{
    struct row {
        u16 motion;
        float time;
        bool looped, reversed;
        float expected;  // seconds into the motion
        const char* what;
    };
    // The motion has 20 frames at 30 a second, so 1.3 seconds is frame 39, which looping brings to
    // 39 - 20 = 19. Reversed time is length minus time: 0.1 gives frame 17. Reversed at 0 gives
    // frame 20, one past the last, so clamping holds 19 while looping wraps to 0. Reversed and
    // looped at 1.0 gives 20 - 30 = -10, which wraps up to 10.
    const row rows[] = {
        {pose_test::clamped, 0.25f, false, false, 0.25f, "inside"},
        {pose_test::clamped, 1.3f, true, false, 1.3f - 20.0f / 30.0f, "looped past its end"},
        {pose_test::clamped, 1.3f, false, false, 19.0f / 30.0f, "clamped to its last frame"},
        {pose_test::clamped, 0.0f, false, true, 19.0f / 30.0f, "reversed, at 0: the last frame"},
        {pose_test::clamped, 0.0f, true, true, 0.0f, "reversed and looped, at 0: frame 0"},
        {pose_test::clamped, 0.1f, false, true, 20.0f / 30.0f - 0.1f, "reversed"},
        {pose_test::clamped, 1.0f, true, true, 2 * 20.0f / 30.0f - 1.0f, "reversed past the start"},
    };
    for (const row& r : rows) {
        pose.fresh_list();
        ASSERT_TRUE(pose.emit(r.motion, r.time, r.looped, r.reversed));
        ASSERT_TRUE(pose.evaluate()) << r.what;
        const std::vector<motion_key> want = pose.sampled(r.motion, r.expected);
        for (u32 b = 0; b < pose.count; ++b)
            pose_test::expect_key(pose.keys[b], pose_test::dk(want[b]), 1e-4, r.what, b);
    }
}

TEST_F(as_eval, a_cyclic_motion_played_once_past_its_end_starts_again)
{
    // idle is cyclic (30 frames, flag 2): past frame 29 without looping it
    // shows frame 0.
    pose.fresh_list();
    // At 30 frames a second this is frame 45. Wrapping would show frame 15 and holding frame 29,
    // so a match with frame 0 tells this case from both.
    ASSERT_TRUE(pose.emit(pose_test::idle, 1.5f, false));
    ASSERT_TRUE(pose.evaluate());
    const std::vector<motion_key> want = pose.sampled(pose_test::idle, 0.0f);
    for (u32 b = 0; b < pose.count; ++b)
        pose_test::expect_key(pose.keys[b], pose_test::dk(want[b]), 1e-4, "cyclic", b);
}

TEST_F(as_eval, times_that_are_not_numbers_sample_the_start)
{
    for (float bad : {std::nanf(""), -INFINITY, INFINITY, -5.0f}) {
        pose.fresh_list();
        // Playing in reverse also sends the bad time through the subtraction from the motion's
        // length, where a NaN or an infinity would otherwise spread into the keys.
        ASSERT_TRUE(pose.emit(pose_test::clamped, bad, false, true));
        ASSERT_TRUE(pose.evaluate());
        for (u32 b = 0; b < pose.count; ++b)
            EXPECT_TRUE(std::isfinite(pose.keys[b].rotation.w) && std::isfinite(pose.keys[b].position.y));
    }
}

// ---- room and damage ---------------------------------------------------------------

TEST_F(as_eval, a_command_past_the_lists_room_is_refused_and_the_pose_fails)
{
    pose.fresh_list();
    // Counting starts at 1 because fresh_list has already put one command in, so this fills the
    // list exactly and the next push is the first to be refused.
    for (u32 i = 1; i < as::cmds_t::capacity; ++i)
        ASSERT_TRUE(pose.list.push(ecommand::mask, as::command::of_mask(pose.all)));
    EXPECT_FALSE(pose.emit(pose_test::idle, 0.0f));
    EXPECT_EQ(pose.list.size(), as::cmds_t::capacity) << "a refused motion leaves nothing half-written";
    EXPECT_TRUE(pose.list.overflowed);
    EXPECT_FALSE(as::blender::blend(pose.all, 0.5f, 1, 0, 0.5f, 1, 0, pose.list));
    as::eval_failure failure;
    // Evaluation must refuse an overflowed list even though the commands it holds are intact,
    // since a list cut short would give a wrong pose without notice.
    EXPECT_FALSE(pose.evaluate(&failure));
    EXPECT_EQ(failure, as::eval_failure::room);
    pose.fresh_list();
    EXPECT_FALSE(pose.list.overflowed) << "clearing the list gives its room back";
}

TEST_F(as_eval, stacks_and_programs_past_their_room_fail_the_evaluation)
{
    // Thirteen inputs before their blends: deeper than the stack of 12.
    pose.fresh_list();
    for (u32 i = 0; i < 13; ++i)
        ASSERT_TRUE(pose.emit(pose_test::walk, 0.1f * float(i)));
    // Each lerp takes two inputs and leaves one, so n inputs need n - 1 lerps to end in a single
    // pose: 12 here for 13.
    for (u32 i = 0; i < 12; ++i)
        ASSERT_TRUE(pose.list.push(ecommand::lerp, as::command::of_weights(0.5f, 0.5f)));
    as::eval_failure failure;
    EXPECT_FALSE(pose.evaluate(&failure));
    EXPECT_EQ(failure, as::eval_failure::room);

    // Twelve deep passes linearisation but needs a thirteenth buffer.
    pose.fresh_list();
    for (u32 i = 0; i < 12; ++i)
        ASSERT_TRUE(pose.emit(pose_test::walk, 0.1f * float(i)));
    for (u32 i = 0; i < 11; ++i)
        ASSERT_TRUE(pose.list.push(ecommand::lerp, as::command::of_weights(0.5f, 0.5f)));
    EXPECT_FALSE(pose.evaluate(&failure));
    EXPECT_EQ(failure, as::eval_failure::room);

    // Eleven deep runs.
    pose.fresh_list();
    for (u32 i = 0; i < 11; ++i)
        ASSERT_TRUE(pose.emit(pose_test::walk, 0.1f * float(i)));
    for (u32 i = 0; i < 10; ++i)
        ASSERT_TRUE(pose.list.push(ecommand::lerp, as::command::of_weights(0.5f, 0.5f)));
    EXPECT_TRUE(pose.evaluate());

    // A chain of 340 lerps: a program past 640 entries.
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(pose_test::walk, 0.0f));
    // The stack never holds more than two inputs here, so depth is not what fails. Each round adds
    // three opcodes, "1 2 11", and 340 rounds make 1020, well past 640.
    for (u32 i = 0; i < 340; ++i) {
        ASSERT_TRUE(pose.emit(pose_test::idle, 0.01f * float(i)));
        ASSERT_TRUE(pose.list.push(ecommand::lerp, as::command::of_weights(0.5f, 0.5f)));
    }
    EXPECT_FALSE(pose.evaluate(&failure));
    EXPECT_EQ(failure, as::eval_failure::room);
}

TEST_F(as_eval, damaged_lists_fail_without_touching_the_output)
{
    struct row {
        std::vector<u8> ops;
        as::eval_failure failure;
    };
    // The mask from fresh_list stands before these opcodes. A command that lacks its inputs is
    // malformed, while opcodes that are skipped leave no pose behind, and that counts as empty.
    const row rows[] = {
        {{}, as::eval_failure::empty},
        {{11}, as::eval_failure::malformed},        // a blend of nothing
        {{8}, as::eval_failure::malformed},         // a merge of nothing
        {{12}, as::eval_failure::malformed},
        {{20}, as::eval_failure::malformed},        // a weight of nothing
        {{21}, as::eval_failure::empty},            // half a motion command
        {{200, 0, 16, 22}, as::eval_failure::empty},  // unknown and program-only opcodes
    };
    for (const row& r : rows) {
        pose.fresh_list();
        for (u8 op : r.ops)
            ASSERT_TRUE(pose.list.push(ecommand(op), as::command::of_weights(0.5f, 0.5f)));
        // A count no nine-bone pose can have, so a failed evaluation that wrote to it would be
        // noticed.
        pose.count = 77;
        as::eval_failure failure;
        EXPECT_FALSE(pose.evaluate(&failure));
        EXPECT_EQ(failure, r.failure);
        EXPECT_EQ(pose.count, 77u);
    }
    // A motion command whose motion is null.
    pose.fresh_list();
    // Both halves of the motion command are present, unlike the lone 21 above, but the second has
    // an empty operand. The null must be met as a malformed list and not followed.
    ASSERT_TRUE(pose.list.push(ecommand::motion, as::command::of_mask(pose.all)));
    ASSERT_TRUE(pose.list.push(ecommand::motion_params, {}));
    as::eval_failure failure;
    EXPECT_FALSE(pose.evaluate(&failure));
    EXPECT_EQ(failure, as::eval_failure::malformed);
}

TEST_F(as_eval, key_buffers_return_to_the_pool_when_their_last_reference_goes)
{
    as::keys_pool pool;
    as::keys_data* a = pool.take();
    {
        // Copying the handle shares the buffer: refs rises to 2 while in_use stays at 1, because
        // the pool counts buffers and not handles. The pool is declared outside this block so that
        // it outlives both handles.
        as::datas_t<as::keys_data> first(&pool, a);
        as::datas_t<as::keys_data> second = first;
        EXPECT_EQ(a->refs, 2u);
        EXPECT_EQ(pool.in_use, 1u);
    }
    EXPECT_EQ(pool.in_use, 0u);
    std::vector<as::keys_data*> taken;
    // An exhausted pool answers with null, which ends the loop. Reaching the full capacity shows
    // that the buffer released above can be taken again.
    while (as::keys_data* d = pool.take())
        taken.push_back(d);
    EXPECT_EQ(taken.size(), as::keys_pool::capacity);
    EXPECT_EQ(pool.peak, as::keys_pool::capacity);
}

} // namespace
