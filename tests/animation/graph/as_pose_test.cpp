// Poses end to end: lists built with create_motion and the blender math,
// evaluated, against an independent double-precision computation of the
// same blend (lerp, both additive orders, add_both, blend3, blend4); IK
// locks recorded before an additive layer and solved after it; and a
// static motion run by the graph runner, whose keys are the motion's
// curves at the played frame.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "models/anim_graph_writer.h"
#include "formats/content_writers.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_events.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_static_motion.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/graph/states/as_state.h"
#include "animation/player/ideal_move_processor.h"
#include "animation/player/move_ideal_pool.h"
#include "animation/ik/ik_context.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/ik/ik_solver.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace {

using namespace pose_test;
using as::ecommand;

class as_pose : public ::testing::Test {
protected:
    as_pose() { graph_test::ensure_registry(); }

    std::vector<dkey> reference(u16 id, float time) const
    {
        std::vector<dkey> out;
        for (const motion_key& k : pose.sampled(id, time))
            out.push_back(dk(k));
        return out;
    }
    void expect_pose(const std::vector<dkey>& want, double tolerance, const char* what)
    {
        ASSERT_EQ(pose.count, want.size()) << what;
        for (u32 b = 0; b < pose.count; ++b) {
            expect_key(pose.keys[b], want[b], tolerance, what, b);
            EXPECT_TRUE(std::isfinite(pose.keys[b].rotation.w)) << what;
        }
    }

    // A root state whose start block plays `motion` (script flag bits: 0
    // backwards, 2 looped).
    std::unique_ptr<as::state> motion_script(const char* motion, u8 flags) const
    {
        vfx::anim_state script;
        script.parent_link = u32(script.graph.add(vfx::static_motion_block({motion, 0, -1, 0, 0, 1.0f, flags})));
        return graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
    }
    // An instance of the fixture's skeleton.
    std::unique_ptr<cskeleton> instance() const
    {
        gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
        model->name = "demo_body";
        model->skeleton = pose.skeleton;
        auto out = std::make_unique<cskeleton>();
        out->model = model;
        out->construct();
        return out;
    }

    // An instance posed by a runner of `motion` (looped) after `ms` of it;
    // null when the graph did not load or step.
    std::unique_ptr<cskeleton> posed_by_graph(const char* motion, u32 ms) const
    {
        auto root = motion_script(motion, 0x04);
        if (!root)
            return nullptr;
        std::unique_ptr<cskeleton> bones = instance();
        graph_runner runner(root->start_block(), pose.skeleton, nullptr);
        runner.owner = bones.get();
        graph_test::start_now(runner);
        if (!runner.step(ms))
            return nullptr;
        runner.calculate_bones({}, {});
        return bones;
    }

    // A runner of `root` started at 1000 ms.
    std::unique_ptr<graph_runner> started(as::block_data& root) const
    {
        auto runner = std::make_unique<graph_runner>(&root, pose.skeleton, nullptr);
        graph_test::start_at(*runner, 1000);
        return runner;
    }

    posed_skeleton pose;
    // An update context over the fixture's skeleton.
    as::arena_state scratch;
    as::update_context context = [this] {
        as::update_context out(scratch);
        out.skeleton_data = pose.skeleton.get();
        return out;
    }();
};

// The additive kernels normalise with the unrefined estimate (12 bits).
constexpr double exact = 2e-4;
constexpr double estimated = 1.5e-3;

TEST_F(as_pose, a_lerp_of_two_motions_is_their_short_arc_blend)
{
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(idle, 0.4f));
    ASSERT_TRUE(pose.emit(walk, 0.4f));
    ASSERT_TRUE(as::blender::blend(pose.all, 0.7f, 1, 0, 0.3f, 1, 0, pose.list));
    ASSERT_TRUE(pose.evaluate());
    const std::vector<dkey> a = reference(idle, 0.4f), b = reference(walk, 0.4f);
    std::vector<dkey> want;
    for (u32 i = 0; i < a.size(); ++i)
        want.push_back(dlerp(a[i], b[i], 0.3));
    expect_pose(want, exact, "lerp");
}

TEST_F(as_pose, an_additive_layer_adds_in_either_order)
{
    const std::vector<dkey> base = reference(walk, 0.5f), layer = reference(lean, 0.5f);
    std::vector<dkey> want;
    for (u32 i = 0; i < base.size(); ++i)
        want.push_back(dadd(base[i], layer[i], 0.6));
    // The layer second over the first, then first over the second.
    for (bool layer_first : {false, true}) {
        pose.fresh_list();
        ASSERT_TRUE(pose.emit(layer_first ? lean : walk, 0.5f));
        ASSERT_TRUE(pose.emit(layer_first ? walk : lean, 0.5f));
        const float w1 = layer_first ? 0.6f : 1.0f, w2 = layer_first ? 1.0f : 0.6f;
        ASSERT_TRUE(as::blender::blend(pose.all, w1, 1, layer_first, w2, 1, !layer_first, pose.list));
        const ecommand op = layer_first ? ecommand::add_first : ecommand::add_second;
        EXPECT_EQ(pose.list.opcodes[pose.list.size() - 1], u8(op));
        ASSERT_TRUE(pose.evaluate());
        expect_pose(want, estimated, layer_first ? "add_first" : "add_second");
    }
}

TEST_F(as_pose, two_layers_add_into_one_layer)
{
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(shrug, 0.3f));
    ASSERT_TRUE(pose.emit(lean, 0.3f));
    ASSERT_TRUE(as::normalize_weights_add<0>(1.0f, 1, 0.4f, 1, pose.list));
    ASSERT_TRUE(pose.evaluate());
    const std::vector<dkey> a = reference(shrug, 0.3f), b = reference(lean, 0.3f);
    std::vector<dkey> want;
    for (u32 i = 0; i < a.size(); ++i) {
        const dquat q = dmul(a[i].q, dpow(b[i].q, 0.4));
        want.push_back({q, {a[i].t[0] + 0.4 * b[i].t[0], a[i].t[1] + 0.4 * b[i].t[1], a[i].t[2] + 0.4 * b[i].t[2]}});
    }
    expect_pose(want, exact, "add_both");
}

TEST_F(as_pose, blends_of_three_and_four_go_from_the_heaviest_input)
{
    const float time = 0.25f;
    const std::vector<dkey> i = reference(idle, time), w = reference(walk, time), c = reference(clamped, time),
                            k = reference(crouch, time);
    // Weights (0.2, 0.5, 0.3) in push order idle, walk, clamped: walk, then
    // clamped, then idle.
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(idle, time));
    ASSERT_TRUE(pose.emit(walk, time));
    ASSERT_TRUE(pose.emit(clamped, time));
    ASSERT_TRUE(pose.list.push(ecommand::blend3, as::command::of_weights(0.2f, 0.5f, 0.3f)));
    ASSERT_TRUE(pose.evaluate());
    std::vector<dkey> want;
    for (u32 b = 0; b < i.size(); ++b)
        want.push_back(dlerp(dlerp(w[b], c[b], 0.3 / 0.8), i[b], 0.2));
    expect_pose(want, exact, "blend3");

    pose.fresh_list();
    for (u16 id : {idle, walk, clamped, crouch})
        ASSERT_TRUE(pose.emit(id, time));
    ASSERT_TRUE(pose.list.push(ecommand::blend4, as::command::of_weights(0.1f, 0.4f, 0.3f, 0.2f)));
    ASSERT_TRUE(pose.evaluate());
    want.clear();
    for (u32 b = 0; b < i.size(); ++b)
        want.push_back(dlerp(dlerp(dlerp(w[b], c[b], 0.3 / 0.7), k[b], 0.2 / 0.9), i[b], 0.1));
    expect_pose(want, exact, "blend4");

    // Weights that sum to 0 take the first input.
    pose.fresh_list();
    for (u16 id : {walk, idle, clamped})
        ASSERT_TRUE(pose.emit(id, time));
    ASSERT_TRUE(pose.list.push(ecommand::blend3, as::command::of_weights(0, 0, 0)));
    ASSERT_TRUE(pose.evaluate());
    expect_pose(w, exact, "zero weights");
}

// ---- IK locks ----------------------------------------------------------------------

TEST_F(as_pose, locks_recorded_before_a_layer_bring_the_foot_back_after_it)
{
    constexpr u32 foot = 5;
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(crouch, 0.0f));
    ASSERT_TRUE(pose.evaluate());
    const std::vector<_matrix> before = model_of(pose);

    const uskeleton::ik_lock locks[2] = {{1.0f, 1.0f, 0}, {1.0f, 1.0f, 0xFFFF}};
    const auto build = [&](float layer_weight) {
        pose.fresh_list();
        ASSERT_TRUE(pose.emit(crouch, 0.0f));
        ASSERT_TRUE(pose.emit(lean, 0.0f));
        ASSERT_TRUE(pose.list.push(ecommand::ik_add_locks, as::command::of_locks(locks, 2, sizeof(locks[0]))));
        ASSERT_TRUE(pose.list.push(ecommand::add_second, as::command::of_weights(1.0f, layer_weight)));
        ASSERT_TRUE(
            pose.list.push(ecommand::ik_solve_locks, as::command::of_locks(locks, 2, sizeof(locks[0]), 1.0f)));
    };
    build(1.0f);
    ASSERT_TRUE(pose.evaluate());
    const std::vector<_matrix> after = model_of(pose);
    EXPECT_NEAR(after[foot].c.x, before[foot].c.x, 1e-4);
    EXPECT_NEAR(after[foot].c.y, before[foot].c.y, 1e-4);
    EXPECT_NEAR(after[foot].c.z, before[foot].c.z, 1e-4);
    const _quat was = ik_impl::rotation_of(before[foot]), is = ik_impl::rotation_of(after[foot]);
    EXPECT_NEAR(std::fabs(quat_dot(was, is)), 1.0, 1e-4) << "rotation weight 1 restores the foot's rotation";
    // The layer did move the hip: the chain was really solved.
    EXPECT_GT(std::fabs(after[3].c.y - before[3].c.y), 0.01);

    // Without the locks the foot follows the layer.
    pose.fresh_list();
    ASSERT_TRUE(pose.emit(crouch, 0.0f));
    ASSERT_TRUE(pose.emit(lean, 0.0f));
    ASSERT_TRUE(pose.list.push(ecommand::add_second, as::command::of_weights(1.0f, 1.0f)));
    ASSERT_TRUE(pose.evaluate());
    EXPECT_GT(std::fabs(model_of(pose)[foot].c.y - before[foot].c.y), 0.01);
}

// ---- the runner --------------------------------------------------------------------

// The runner prepares its commands once per track update and every pose
// of that update evaluates them again: the list outlives the first pose
// (a second one gives the same curves from it), and the next step empties
// it, so the pose after it is the motion at the new frame, never the old.
TEST_F(as_pose, a_static_motion_under_the_runner_gives_the_curves_at_the_played_frame)
{
    struct row {
        u8 flags;  // script bits: 0 backwards, 2 looped
        u32 played_ms;
        float expected;  // seconds into the motion "clamped" (20 frames)
        const char* what;
    };
    const row rows[] = {
        {0x04, 300, 0.3f, "looped, inside"},
        // The block's cycle is 19 frames (the last closes it); a reversed
        // sample counts back from the frame count.
        {0x04, 900, 0.9f - 19.0f / 30.0f, "looped, wrapped"},
        {0x00, 900, 19.0f / 30.0f, "clamped at its end"},
        {0x01, 200, 20.0f / 30.0f - 0.2f, "backwards"},
    };
    for (const row& r : rows) {
        auto root = motion_script("clamped", r.flags);
        ASSERT_NE(root, nullptr);
        graph_runner runner(root->start_block(), pose.skeleton, nullptr);
        graph_test::start_now(runner);
        ASSERT_TRUE(runner.step(r.played_ms)) << r.what;
        ASSERT_TRUE(runner.evaluate(pose.keys, pose.count, pose.mask)) << r.what;
        expect_pose(reference(clamped, r.expected), exact, r.what);
        const u32 prepared = runner.cmds().size();
        EXPECT_GT(prepared, 1u) << r.what << ": the update's list outlives its first pose";
        pose.count = 0;
        ASSERT_TRUE(runner.evaluate(pose.keys, pose.count, pose.mask)) << r.what;
        EXPECT_EQ(runner.cmds().size(), prepared) << r.what << ": the second pose reuses the list";
        expect_pose(reference(clamped, r.expected), exact, r.what);
    }
    // The next step prepares anew: 100 ms later the pose has moved on.
    auto root = motion_script("clamped", 0x04);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(300));
    ASSERT_TRUE(runner.evaluate(pose.keys, pose.count, pose.mask));
    ASSERT_TRUE(runner.step(400));
    EXPECT_EQ(runner.cmds().size(), 0u) << "a step empties the list";
    ASSERT_TRUE(runner.evaluate(pose.keys, pose.count, pose.mask));
    expect_pose(reference(clamped, 0.4f), exact, "the step after");
}

// The root is asked for its commands once per track update, however many
// times the bones are calculated in it; a run started again before the
// next step has commands of its own.
TEST_F(as_pose, two_bone_calculations_after_one_track_update_prepare_the_commands_once)
{
    graph_doubles::probe root;
    // The instance outlives the runner that ends its run on it.
    const std::unique_ptr<cskeleton> bones = instance();
    graph_runner runner(&root, pose.skeleton, nullptr);
    runner.owner = bones.get();
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(100));
    runner.calculate_bones({}, {});
    runner.calculate_bones({}, {});
    EXPECT_EQ(root.calculations, 1u) << "two calculations of one update";
    ASSERT_TRUE(runner.step(116));
    runner.calculate_bones({}, {});
    EXPECT_EQ(root.calculations, 2u) << "the next update prepares again";
    graph_test::stop_now(runner);
    graph_test::start_now(runner);
    ASSERT_NE(runner.root_data(), nullptr);
    runner.calculate_bones({}, {});
    EXPECT_EQ(root.calculations, 3u) << "a new run never poses from the list of the one it replaced";
}

// An owner that was not updated for 5 s: the runner's update catches up
// only its last 1.1 s, and its looped motion moves on by that, not by the
// whole sleep (the motion's stamp counts from the step's start).
TEST_F(as_pose, a_looped_motion_of_an_owner_that_slept_5_s_moves_on_by_the_catch_up_only)
{
    level_test::manual_clock clock;
    clock.advance(100);
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    const u32 start = engine.timing().engine_time();
    graph_test::start_at(runner, start);
    clock.advance(100);
    ASSERT_TRUE(runner.update_tracks());
    ASSERT_NE(runner.root_data(), nullptr);
    const float before = static_cast<const as::motion_runtime_data*>(runner.root_data())->cur_time_f;
    for (int i = 0; i < 25; ++i)
        clock.advance(200);
    ASSERT_EQ(engine.timing().engine_time(), start + 5100);
    ASSERT_TRUE(runner.update_tracks());
    ASSERT_NE(runner.root_data(), nullptr);
    const float after = static_cast<const as::motion_runtime_data*>(runner.root_data())->cur_time_f;
    EXPECT_NEAR(after - before, graph_runner::most_catch_up / 1000.0f, 1e-3f);
}

// A saved motion whose times are not numbers, or whose length is no time,
// starts again from its first frame, with one line; sound times load as
// they were saved.
TEST_F(as_pose, a_saved_motion_time_that_is_not_a_number_starts_the_motion_again)
{
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const char* not_numbers = "! saved motion 'walk' holds times that are not numbers: it starts again";
    const char* no_time = "! saved motion 'walk' lasts no time: it starts again";
    struct row {
        float time, length, speed;
        bool damaged;
        const char* line;
        const char* what;
    };
    const row rows[] = {{nan, 1.0f, 1.0f, true, not_numbers, "time"},
                        {0.25f, INFINITY, 1.0f, true, not_numbers, "length"},
                        {0.25f, 1.0f, nan, true, not_numbers, "speed"},
                        {0.25f, 0.0f, 1.0f, true, no_time, "length 0"},
                        {0.25f, -1.0f, 1.0f, true, no_time, "negative length"},
                        {0.25f, 1.0f, 1.0f, false, nullptr, "sound"}};
    for (const row& r : rows) {
        const vfx::bytes bytes = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
            vfx::write_runner_head(out, 0xFFFFFFFEu, true);
            vfx::write_no_p2p(out);
            vfx::write_static_motion_state(out, 0xFFFFFFFEu, r.time, r.length, r.speed, 0x03);
        });
        support::log_capture log;
        graph_runner runner(root->start_block(), pose.skeleton, nullptr);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
        runner.load_active(*in, 0);
        EXPECT_FALSE(in->failed()) << r.what;
        EXPECT_EQ(log.count("! saved motion"), r.damaged ? 1 : 0) << r.what;
        if (r.line) {
            EXPECT_EQ(log.count(r.line), 1) << r.what;
        }
        ASSERT_NE(runner.root_data(), nullptr) << r.what;
        const auto& record = *static_cast<const as::motion_runtime_data*>(runner.root_data());
        EXPECT_FLOAT_EQ(record.cur_time_f, r.damaged ? 0.0f : 0.25f) << r.what;
        EXPECT_TRUE(std::isfinite(record.total_time_f) && record.total_time_f > 0) << r.what;
        ASSERT_TRUE(runner.evaluate(pose.keys, pose.count, pose.mask)) << r.what;
        expect_pose(reference(walk, r.damaged ? 0.0f : 0.25f), exact, r.what);
    }
}

// A static motion with root movement reports the stride's movement of each
// update (once an update), its whole travel to the end and the play's
// length; without the block's root-movement flag it reports none.
TEST_F(as_pose, a_static_motion_with_root_movement_reports_its_movement_each_update)
{
    const auto length3 = [](const _vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    auto root = motion_script("stride", 0x14);
    ASSERT_NE(root, nullptr);
    as::block_data& motion = *root->start_block();
    auto runner = started(motion);
    as::runtime_data* rd = runner->root_data();
    ASSERT_NE(rd, nullptr);
    context.delta_time = 100;
    ASSERT_TRUE(motion.update(rd, 1000, 1100, context, nullptr));
    const as::calc_context calc = as::calc_of(context);
    int moving = 0, absolute = 1;
    uskeleton::motion_key key, whole;
    uskeleton::move_ideal ideal;
    float cycle = 0;
    ASSERT_TRUE(motion.calc_move_info(rd, calc, moving, key, ideal, absolute, whole, cycle));
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(absolute, 0);
    // The same root travel as the motion's movement keys between the times.
    as::motion_info& info = *motion.dcast_motion_info();
    uskeleton::motion_key step, travel;
    ASSERT_TRUE(info.e_movement(rd, context, step, 0.0f, 0.1f));
    ASSERT_TRUE(info.e_movement(rd, context, travel, 0.0f, 29.0f / 30));
    EXPECT_GT(length3(key.position), 0.0f);
    EXPECT_NEAR(length3(key.position), length3(step.position), 2e-3f);
    EXPECT_NEAR(cycle, 29.0f / 30, 1e-5f);
    EXPECT_GT(length3(whole.position), 5 * length3(key.position));
    EXPECT_NEAR(length3(whole.position), length3(travel.position), 5e-3f);
    uskeleton::motion_key again;
    ASSERT_TRUE(motion.calc_move_info(rd, calc, moving, again, ideal, absolute, whole, cycle));
    EXPECT_EQ(again.position.z, key.position.z) << "once an update";

    auto still = motion_script("stride", 0x04);
    ASSERT_NE(still, nullptr);
    auto other = started(*still->start_block());
    EXPECT_FALSE(still->start_block()->calc_move_info(other->root_data(), calc, moving, key, ideal, absolute, whole,
                                                      cycle));
}

// The root movement between two times of the stride (played once, 29
// frames long): none within 1 ms; from a later time to an earlier one it
// goes on across the end into the next round (0.9 s to 0.1 s spans 0.9 s to
// the end and the start to 0.1 s), never back.
TEST_F(as_pose, the_movement_between_two_times_runs_forward_across_the_end)
{
    auto root = motion_script("stride", 0x00);
    ASSERT_NE(root, nullptr);
    const as::motion_info& info = *root->start_block()->dcast_motion_info();
    uskeleton::motion_key same;
    same.position = {1, 2, 3, 4};
    same.extra = {1, 1, 1, 1};
    ASSERT_TRUE(info.e_movement(nullptr, context, same, 0.5f, 0.5005f));
    EXPECT_EQ(same.rotation.w, 1.0f);
    EXPECT_EQ(same.position.x, 0.0f);
    EXPECT_EQ(same.position.z, 0.0f);
    EXPECT_EQ(same.extra.x, 0.0f) << "the identity, written whole";

    const float end = 29.0f / 30;
    uskeleton::motion_key to_end, from_start, across;
    ASSERT_TRUE(info.e_movement(nullptr, context, to_end, 0.9f, -1.0f));
    ASSERT_TRUE(info.e_movement(nullptr, context, from_start, 0.0f, 0.1f));
    ASSERT_TRUE(info.e_movement(nullptr, context, across, 0.9f, 0.1f));
    ASSERT_GT(std::fabs(from_start.position.z), 0.01f) << "the stride moves its root";
    EXPECT_GT(across.position.z * from_start.position.z, 0.0f) << "forward, as the stride goes";
    EXPECT_NEAR(across.position.z, to_end.position.z + from_start.position.z, 2e-3f);
    uskeleton::motion_key direct;
    ASSERT_TRUE(info.e_movement(nullptr, context, direct, 0.9f, end + 0.1f));
    EXPECT_NEAR(across.position.z, direct.position.z, 1e-5f) << "the same as the time on the next round";
}

// Forced frames start and end a play there: within the frames of a motion
// played once ("clamped", 20 frames: 19 long), anywhere on a cyclic one
// (the walk, 30 frames).
TEST_F(as_pose, forced_frames_set_where_a_play_starts_and_ends)
{
    struct row {
        const char* motion;
        u8 first, last;
        float start, end;
    };
    for (const row& r : {row{"clamped", 4, 0, 4.0f / 30, 19.0f / 30}, row{"clamped", 0, 10, 0.0f, 10.0f / 30},
                         row{"clamped", 25, 25, 19.0f / 30, 19.0f / 30}, row{"walk", 6, 45, 0.2f, 1.5f},
                         row{"walk", 0, 0, 0.0f, 1.0f}}) {
        vfx::anim_state script;
        script.parent_link =
            u32(script.graph.add(vfx::static_motion_block({r.motion, 0, -1, r.first, r.last, 1.0f, 0x04})));
        auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
        ASSERT_NE(root, nullptr);
        auto runner = started(*root->start_block());
        ASSERT_NE(runner->root_data(), nullptr) << r.motion;
        const auto& record = *static_cast<const as::motion_runtime_data*>(runner->root_data());
        EXPECT_NEAR(record.cur_time_f, r.start, 1e-6f) << r.motion << " " << int(r.first);
        EXPECT_NEAR(record.end_time_f, r.end, 1e-6f) << r.motion << " " << int(r.last);
        EXPECT_NEAR(record.inv_end_time_f, 1.0f / r.end, 1e-4f) << r.motion;
        EXPECT_EQ((record.flags & as::motion_runtime_data::take_reference) != 0, r.start > 0.0f)
            << "a play from inside the motion takes its movement reference there";
    }
}

// A saved next tag past the walk's two tags is taken as the tag count: the
// walk goes on round its seam and fires from its first tag; a saved record
// loads back as it was saved.
TEST_F(as_pose, a_saved_next_tag_past_the_tags_is_clamped_and_the_walk_fires_on)
{
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    const vfx::bytes bytes = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        vfx::write_runner_head(out, 0xFFFFFFFEu, true);
        vfx::write_no_p2p(out);
        vfx::write_static_motion_state(out, 0xFFFFFFFEu, 0.25f, 1.0f, 1.0f, 0x03, 900, 0.5f);
    });
    support::log_capture log;
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
    runner.load_active(*in, 0);
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(log.count("! saved motion"), 0);
    ASSERT_NE(runner.root_data(), nullptr);
    auto& record = *static_cast<as::motion_runtime_data*>(runner.root_data());
    EXPECT_EQ(record.e_id, 2u);
    as::anim_event_set events;
    context.events = &events;
    context.delta_time = 400;
    as::runtime_data* rd = runner.root_data();
    record.cur_time = 1000;
    (void)root->start_block()->update(rd, 1000, 1400, context, nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, str_shared("step_left"));
    EXPECT_EQ(record.e_id, 1u);

    const vfx::bytes again = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        root->start_block()->save_active(rd, nullptr, out, {});
    });
    as::runtime_data* loaded = nullptr;
    u_archive_ptr back = create_u_archive_stream(graph_test::reader_of(again));
    root->start_block()->load_active(loaded, nullptr, *back, 0, context);
    ASSERT_NE(loaded, nullptr);
    const auto& copy = *static_cast<const as::motion_runtime_data*>(loaded);
    EXPECT_EQ(copy.cur_time_f, record.cur_time_f);
    EXPECT_EQ(copy.e_id, record.e_id);
    EXPECT_EQ(copy.e_time_to_fire, record.e_time_to_fire);
    EXPECT_EQ(copy.motion, record.motion);
    EXPECT_EQ(copy.jump_fraction, record.jump_fraction);
    root->start_block()->destroy_runtime_data(loaded, context);
}

// A wanted delay to a named tag sets the walk's speed (one second, tags
// "step_left" at 0 and "step_right" at 0.5 s), and the tag then fires
// after that delay.
TEST_F(as_pose, a_static_motion_takes_the_speed_that_fires_a_named_tag_after_a_wanted_delay)
{
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    as::block_data& motion = *root->start_block();
    struct row {
        float delay;
        const char* tag;
        bool taken;
        float speed;
        const char* what;
    };
    const row rows[] = {{1.0f, "step_right", true, 0.5f, "twice the motion delay: half speed"},
                        {0.25f, "step_right", true, 2.0f, "half of it: twice"},
                        {0.500004f, "step_right", true, 1.0f, "the motion delay within 1e-5: speed 1"},
                        {0.0f, "step_right", true, 4.0f, "no delay: 4 x the pace"},
                        {1000.0f, "step_right", true, 0.001f, "far off: 0.001"},
                        {0.5f, "jump", false, 0.8f, "no such tag: kept"}};
    for (const row& r : rows) {
        auto runner = started(motion);
        ASSERT_NE(runner->root_data(), nullptr) << r.what;
        auto& record = *static_cast<as::motion_runtime_data*>(runner->root_data());
        record.speed = 0.8f;
        EXPECT_EQ(motion.next_event(runner->root_data(), context, r.delay, str_shared(r.tag)), r.taken) << r.what;
        EXPECT_FLOAT_EQ(record.speed, r.speed) << r.what;
    }
    // Set to fire a second from 1000 ms: not in the step to 1990 ms, 10 ms
    // into the next.
    auto runner = started(motion);
    as::runtime_data* rd = runner->root_data();
    ASSERT_TRUE(motion.next_event(rd, context, 1.0f, str_shared("step_right")));
    const struct {
        u32 from, to;
        bool fired;
        u32 offset;
    } steps[] = {{1000, 1990, false, 0}, {1990, 2010, true, 10}};
    for (const auto& step : steps) {
        as::anim_event_set events;
        context.events = &events;
        context.delta_time = step.to - step.from;
        (void)motion.update(rd, step.from, step.to, context, nullptr);
        const as::anim_event* found = events.find(str_shared("step_right"));
        ASSERT_EQ(found != nullptr, step.fired) << step.to;
        if (found) {
            EXPECT_EQ(found->offset, step.offset);
        }
    }
    context.events = nullptr;
}

// A block flagged to announce its start (script bit 6) appends one event of
// time -1 named after its motion when the start has an event set to
// append to; unflagged it appends none.
TEST_F(as_pose, a_static_motion_so_flagged_announces_its_start)
{
    struct row {
        u8 flags;
        bool listened;
        u32 events;
        const char* what;
    };
    const row rows[] = {{0x44, true, 1, "flagged"},
                        {0x44, false, 0, "flagged, nobody listens"},
                        {0x04, true, 0, "not flagged"}};
    for (const row& r : rows) {
        auto root = motion_script("walk", r.flags);
        ASSERT_NE(root, nullptr) << r.what;
        as::block_data& motion = *root->start_block();
        as::anim_event_set events;
        context.events = r.listened ? &events : nullptr;
        as::runtime_data* rd = nullptr;
        motion.start(rd, 1000, context, str_shared());
        ASSERT_NE(rd, nullptr) << r.what;
        ASSERT_EQ(events.size(), r.events) << r.what;
        if (r.events) {
            const as::anim_event& start = events[0];
            EXPECT_EQ(start.name, str_shared("walk"));
            EXPECT_EQ(start.tag_time, -1.0f);
            EXPECT_EQ(start.progress, 0.0f);
            EXPECT_EQ(start.offset, 0u);
            EXPECT_EQ(start.tag_value, 0u);
            EXPECT_EQ(start.fired_at, 0.0f);
            EXPECT_EQ(start.late, 0.0f);
        }
        motion.stop(rd, 1000, context, 0);
    }
    context.events = nullptr;
}

// A cyclic motion of no frames has no length: it does not start, nor does
// a saved record of it load (one line), and the runner steps on.
TEST_F(as_pose, a_cyclic_motion_of_no_frames_does_not_start_nor_load)
{
    auto root = motion_script("empty_cycle", 0x04);
    ASSERT_NE(root, nullptr);
    {
        graph_runner runner(root->start_block(), pose.skeleton, nullptr);
        graph_test::start_now(runner);
        (void)runner.step(100);
        EXPECT_EQ(runner.root_data(), nullptr) << "started";
        (void)runner.step(200);
        EXPECT_EQ(runner.root_data(), nullptr) << "stepped";
    }
    const vfx::bytes bytes = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        vfx::write_runner_head(out, 0xFFFFFFFEu, true);
        vfx::write_no_p2p(out);
        vfx::write_static_motion_state(out, 0xFFFFFFFEu, 0.0f, 0.0f, 1.0f, 0x03);
    });
    support::log_capture log;
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
    runner.load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(log.count("! saved motion 'empty_cycle' lasts no time: dropped, it has no length"), 1);
    EXPECT_EQ(runner.root_data(), nullptr);
    (void)runner.step(1000);
    EXPECT_EQ(runner.root_data(), nullptr);
}

// A block whose motion the skeleton does not have, or that runs without a
// skeleton, does not start and answers no motion query; a save of such a
// block loads its record with no motion, which plays nothing.
TEST_F(as_pose, a_static_motion_without_its_motion_does_not_start)
{
    struct row {
        const char* motion;
        bool skeleton;
    };
    for (const row& r : {row{"missing", true}, row{"walk", false}}) {
        auto root = motion_script(r.motion, 0x04);
        ASSERT_NE(root, nullptr) << r.motion;
        as::block_data& motion = *root->start_block();
        const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = r.skeleton ? pose.skeleton : nullptr;
        graph_runner runner(&motion, skeleton, nullptr);
        graph_test::start_now(runner);
        EXPECT_EQ(runner.root_data(), nullptr) << r.motion << ": started";
        (void)runner.step(100);
        EXPECT_EQ(runner.root_data(), nullptr) << r.motion << ": stepped";
        as::update_context unskeletal(scratch);
        as::update_context& asked = r.skeleton ? context : unskeletal;
        float value = 0;
        uskeleton::motion_key key;
        EXPECT_FALSE(motion.length_nodata(as::calc_of(asked), value)) << r.motion;
        EXPECT_FALSE(motion.total_time_f(nullptr, as::calc_of(asked), value)) << r.motion;
        EXPECT_FALSE(motion.movement_nodata(asked, key, 0.5f)) << r.motion;

        const vfx::bytes bytes = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
            vfx::write_runner_head(out, 0xFFFFFFFEu, true);
            vfx::write_no_p2p(out);
            vfx::write_static_motion_state(out, 0xFFFFFFFEu, 0.25f, 1.0f, 1.0f, 0x03);
        });
        graph_runner loaded(&motion, skeleton, nullptr);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
        loaded.load_active(*in, 0);
        EXPECT_FALSE(in->failed()) << r.motion;
        ASSERT_NE(loaded.root_data(), nullptr) << r.motion << ": the saved record is kept";
        EXPECT_EQ(static_cast<const as::motion_runtime_data*>(loaded.root_data())->motion, nullptr) << r.motion;
        as::cmds_t list;
        as::calc_result result{&list, nullptr, nullptr};
        EXPECT_FALSE(motion.calculate(loaded.root_data(), pose.all, as::calc_of(asked), result)) << r.motion;
        EXPECT_EQ(list.size(), 0u) << r.motion;
    }
}

// The walk (one second, looped) tags "step_left" at 0 and "step_right" at
// 0.5 s: each step fires the tags it passes, with their offsets from its
// start (the millisecond after the tag's, from the update before), round
// the seam too; a zero step (a held input) fires none. A step longer than
// the motion counts from one length before its end, so what it passed
// before that is reported at its start.
TEST_F(as_pose, a_static_motion_fires_the_tags_its_steps_pass)
{
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    as::block_data& motion = *root->start_block();
    auto runner = started(motion);
    as::runtime_data* rd = runner->root_data();
    ASSERT_NE(rd, nullptr);
    const struct {
        u32 from, to;
        std::vector<std::pair<const char*, u32>> fired;  // name, offset
    } steps[] = {
        {1000, 1300, {{"step_left", 1}}},
        {1300, 1300, {}},
        {1300, 1800, {{"step_right", 200}}},
        {1800, 2900, {{"step_left", 1}, {"step_right", 1}}},
    };
    for (const auto& step : steps) {
        as::anim_event_set events;
        context.events = &events;
        context.delta_time = step.to - step.from;
        (void)motion.update(rd, step.from, step.to, context, nullptr);
        ASSERT_EQ(events.size(), step.fired.size()) << step.from << " to " << step.to;
        for (const auto& [name, offset] : step.fired) {
            const as::anim_event* found = events.find(str_shared(name));
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->offset, offset) << name << " in the step from " << step.from;
        }
    }
}

// A transition that waits for one of the walk's tags fires in the step in
// which the walk passes it.
TEST_F(as_pose, a_transition_waiting_for_a_tag_of_the_walk_fires_when_the_walk_passes_it)
{
    vfx::anim_state script;
    const s16 walking = script.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x04}));
    const s16 idling = script.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04}));
    script.parent_link = u32(walking);
    vfx::transition_settings on_step;
    on_step.condition.request = "stop";
    on_step.condition.events = {"step_right"};
    on_step.speed = 1001.0f;
    (void)vfx::add_transition(script, on_step, walking, idling);
    vfx::derive_transition_lists(script);
    auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
    ASSERT_NE(root, nullptr);
    auto runner = started(*root);
    ASSERT_TRUE(runner->request(str_shared("stop"), 0.0f, {}, {}, {}, false, false));
    const auto current = [&] { return root->block_idx(as::state::own(runner->root_data()).process); };
    ASSERT_TRUE(runner->step(1300));
    EXPECT_EQ(current(), u32(walking)) << "the tag at 0.5 s lies ahead";
    ASSERT_TRUE(runner->step(1600));
    ASSERT_TRUE(runner->step(1633));
    EXPECT_EQ(current(), u32(idling)) << "the walk passed it";
}

// Where the next of some tags lies: from the record's time (round the seam
// of a looped motion), or from the motion's start without a record.
TEST_F(as_pose, a_static_motion_tells_its_next_tag)
{
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    as::block_data& motion = *root->start_block();
    auto runner = started(motion);
    ASSERT_TRUE(runner->step(1300));
    const struct {
        std::vector<const char*> names;
        bool with_record;
        bool found;
        float time;
        const char* name;
    } cases[] = {
        {{"step_right"}, true, true, 0.2f, "step_right"},
        {{"step_left"}, true, true, 0.7f, "step_left"},
        {{"step_left", "step_right"}, true, true, 0.2f, "step_right"},
        {{"step_right"}, false, true, 0.5f, "step_right"},
        {{"breath"}, true, false, 0, ""},
    };
    for (const auto& c : cases) {
        as::event_names names;
        for (const char* name : c.names)
            ASSERT_TRUE(names.push_back(str_shared(name)));
        float time = -1;
        str_shared name;
        const bool found = c.with_record ? motion.next_event(runner->root_data(), names, context, time, name)
                                         : motion.next_event_nodata(names, context, time, name);
        EXPECT_EQ(found, c.found) << c.names[0] << " " << c.with_record;
        if (!c.found)
            continue;
        EXPECT_NEAR(time, c.time, 1e-4f) << c.names[0] << " " << c.with_record;
        EXPECT_EQ(name, str_shared(c.name));
    }
    // The delay is at the speed the motion plays at now, the context's
    // factor with it; the motion's own place of a tag is not a delay.
    as::event_names right;
    ASSERT_TRUE(right.push_back(str_shared("step_right")));
    const float scale = context.time_scale;
    context.time_scale = 2 * scale;
    float time = -1;
    str_shared name;
    ASSERT_TRUE(motion.next_event(runner->root_data(), right, context, time, name));
    EXPECT_NEAR(time, 0.1f, 1e-4f) << "twice as fast: half the delay";
    ASSERT_TRUE(motion.next_event_nodata(right, context, time, name));
    EXPECT_NEAR(time, 0.5f, 1e-4f);
    context.time_scale = scale;
}

// The stride carries root movement (flag 0x0100) and movement points at
// frames 0, 15, 0, 0: its root at those frames; a motion without root
// movement has none.
TEST_F(as_pose, a_static_motion_answers_the_movement_points_of_its_motion)
{
    auto stride_root = motion_script("stride", 0x00);
    auto walk_root = motion_script("walk", 0x04);
    ASSERT_TRUE(stride_root && walk_root);
    const as::block_data& striding = *stride_root->start_block();
    _vector points[4] = {};
    ASSERT_TRUE(striding.movement_points_nodata(context, points));
    EXPECT_NEAR(points[0].z, 0.0f, 1e-5f) << "the start";
    EXPECT_GT(std::fabs(points[1].z), 0.1f) << "half a second on, the root has moved";
    EXPECT_NEAR(points[2].z, 0.0f, 1e-5f);
    EXPECT_FALSE(walk_root->start_block()->movement_points_nodata(context, points));

    const as::motion_info* info = striding.dcast_motion_info();
    ASSERT_NE(info, nullptr);
    _vector from[4] = {};
    EXPECT_EQ(info->e_movement_points(nullptr, context, from, 0.0f), 3u) << "frames 0, 15, 0: a repeat is dropped";
    EXPECT_EQ(info->e_movement_points(nullptr, context, from, 0.2f), 1u) << "frame 15 alone from frame 6";
    EXPECT_NEAR(from[0].z, points[1].z, 1e-5f);
    EXPECT_EQ(info->e_movement_points(nullptr, context, from, 1e9f), 0u) << "a time past every frame";
    EXPECT_EQ(walk_root->start_block()->dcast_motion_info()->e_movement_points(nullptr, context, from, 0.0f), 0u);
}

// A motion's IK rule (the right leg planted over the middle of the walk)
// is offered while it plays; a motion flagged to keep its rules unused
// (0x0400) plays the same pose with none.
TEST_F(as_pose, a_static_motion_offers_its_ik_rules_unless_its_motion_keeps_them_unused)
{
    struct row {
        const char* name;
        u16 flags;
        u32 rules;
    };
    const row rows[] = {{"planted", 0x0002, 1u}, {"planted_unused", 0x0002 | 0x0400, 0u}};
    for (const row& r : rows) {
        vfx::motion_file file = vfx::demo_motion(true);
        file.flags = r.flags;
        vfx::motion_ik_rule_record rule;
        rule.chain = "r_leg";
        rule.locator = "loc_weapon";
        rule.kind = u8(uskeleton::ik_rule::type_ground_lock);
        rule.start = 0.1f, rule.peak = 0.2f, rule.tail = 0.8f, rule.end = 0.9f;
        file.ik_rules = std::vector<vfx::motion_ik_rule_record>{rule};
        uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(file), r.name);
        ASSERT_NE(m, nullptr) << r.name;
        ASSERT_EQ(m->ik_rules.size(), 1u) << r.name;
        const u16 id = u16(pose.skeleton->motions->motions.size());
        pose.skeleton->motions->names.get(str_shared(r.name)) = id;
        ASSERT_TRUE(pose.skeleton->motions->motions.push_back({m, str_shared(r.name)}));

        auto root = motion_script(r.name, 0x04);
        ASSERT_NE(root, nullptr) << r.name;
        as::block_data& motion = *root->start_block();
        auto runner = started(motion);
        as::runtime_data* rd = runner->root_data();
        ASSERT_NE(rd, nullptr) << r.name;
        context.delta_time = 500;
        ASSERT_TRUE(motion.update(rd, 1000, 1500, context, nullptr)) << r.name;
        as::cmds_t list;
        as::ik_rule_list rules;
        as::calc_result result{&list, &rules, nullptr};
        ASSERT_TRUE(motion.calculate(rd, pose.all, as::calc_of(context), result)) << r.name;
        EXPECT_GT(list.size(), 0u) << r.name << ": the motion is emitted either way";
        ASSERT_EQ(rules.size(), r.rules) << r.name;
        if (r.rules) {
            EXPECT_EQ(rules[0].weight, 1.0f) << r.name << ": half way through, the rule holds";
            EXPECT_EQ(rules[0].chain, 1u) << r.name << ": the right leg";
        }
        runner.reset();
        root.reset();
    }
}

// The prefetch requests a graph's blocks make of the skeleton manager,
// while it is g_skeleton.
class prefetching_skeletons final : public skeleton_manager {
public:
    prefetching_skeletons() : m_previous(g_skeleton) { g_skeleton = this; }
    ~prefetching_skeletons() override { g_skeleton = m_previous; }

    using skeleton_manager::mpf_request;
    void mpf_request(const gtl::intrusive_ptr<uskeleton::model_value>& model, uskeleton::motion_id motion) override
    {
        requests.emplace_back(model ? model->name.c_str() : "", motion);
    }

    std::vector<std::pair<std::string, uskeleton::motion_id>> requests;

private:
    skeleton_manager* m_previous;
};

// A static motion set to another motion plays that one and saves under its
// name; it asks for its motion to be prefetched and counts its data in
// 16-byte units; without a motion it asks for and counts nothing.
TEST_F(as_pose, a_static_motion_set_to_another_motion_plays_prefetches_and_counts_it)
{
    auto root = motion_script("walk", 0x04);
    ASSERT_NE(root, nullptr);
    as::block_data& motion = *root->start_block();
    as::motion_info& info = *motion.dcast_motion_info();
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "demo_body";
    model->skeleton = pose.skeleton;
    const as::ls_context ls{pose.skeleton, model};
    const as::calc_context calc = as::calc_of(context);
    float length = 0;
    ASSERT_TRUE(motion.length_nodata(calc, length));
    EXPECT_NEAR(length, 1.0f, 1e-6f) << "the walk's 30 cyclic frames";

    info.e_animation(ls, pose_test::stride, 0);
    EXPECT_EQ(info.e_animation(), pose_test::stride);
    ASSERT_TRUE(motion.length_nodata(calc, length));
    EXPECT_NEAR(length, 29.0f / 30, 1e-6f) << "the stride, played once";
    const vfx::bytes saved =
        vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { motion.save_dynamic(nullptr, out, ls); });
    EXPECT_NE(std::string(saved.begin(), saved.end()).find("stride"), std::string::npos)
        << "saved under the new motion's name";

    prefetching_skeletons manager;
    motion.prefetch_anims(ls);
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0], std::make_pair(std::string("demo_body"), uskeleton::motion_id(pose_test::stride)));
    u32 total = 5;
    motion.stats(ls, total);
    const u32 data = pose.motion(pose_test::stride).data_size;
    EXPECT_EQ(total, 5 + (data + 15) / 16 * 16);
    EXPECT_EQ(total % 16, 5u);

    info.e_animation(ls, 0xFFFF, 0);
    motion.prefetch_anims(ls);
    EXPECT_EQ(manager.requests.size(), 1u) << "no motion, no request";
    motion.stats(ls, total);
    EXPECT_EQ(total, 5 + (data + 15) / 16 * 16) << "no motion, nothing counted";
    EXPECT_FALSE(motion.length_nodata(calc, length));
}

// The keys a static motion gives the demo body's locators: "wield"
// animates loc_weapon (on the spine, on the head from frame 15: across
// frames 14 and 15 one key for each parent), a motion that does not
// name a locator gives its rest offset on its parent, an additive one
// that does not name it gives nothing.
TEST_F(as_pose, a_static_motion_gives_the_locators_its_track_or_their_rest_offsets)
{
    struct expected_key {
        u16 reference;
        _quat q;
        _vector t;
    };
    const expected_key on_spine = {1, wield_q, wield_t}, on_head = {2, wield_q, wield_t};
    const expected_key weapon_rest = {vfx::demo_weapon_parent,
                                      quat_identity,
                                      {vfx::demo_weapon_offset[0], vfx::demo_weapon_offset[1], 0, 0}};
    const expected_key speech_rest = {2, quat_identity, {0, 0.1f, 0.1f, 0}};
    const struct {
        const char* motion;
        u32 played_ms;
        bool answer;
        std::vector<expected_key> speech, weapon;
    } cases[] = {
        {"wield", 200, true, {speech_rest}, {on_spine}},
        {"wield", 480, true, {speech_rest}, {on_spine, on_head}},
        {"wield", 700, true, {speech_rest}, {on_head}},
        {"idle", 200, true, {speech_rest}, {weapon_rest}},
        {"lean", 200, false, {}, {}},
    };
    for (const auto& c : cases) {
        auto root = motion_script(c.motion, 0x04);
        ASSERT_NE(root, nullptr) << c.motion;
        const as::block_data& motion = *root->start_block();
        auto runner = started(*root->start_block());
        ASSERT_TRUE(runner->step(1000 + c.played_ms));
        const as::locator_list both{&pose.skeleton->locators};
        as::locator_keys base, additive;
        (void)base.locators.resize(2);
        (void)additive.locators.resize(2);
        const as::calc_context calc = as::calc_of(context);
        EXPECT_EQ(motion.calculate_locator(runner->root_data(), calc, pose.all, both, base, additive), c.answer)
            << c.motion << " at " << c.played_ms;
        const std::vector<expected_key>* wanted[2] = {&c.speech, &c.weapon};
        for (u32 l = 0; l < 2; ++l) {
            const as::locator_key_list& got = base.locators[l];
            EXPECT_EQ(additive.locators[l].size(), 0u);
            ASSERT_EQ(got.size(), wanted[l]->size()) << c.motion << " at " << c.played_ms << ", locator " << l;
            for (u32 k = 0; k < got.size(); ++k) {
                const expected_key& want = (*wanted[l])[k];
                const std::string what = std::string(c.motion) + " at " + std::to_string(c.played_ms);
                EXPECT_EQ(got[k].reference, want.reference) << what;
                EXPECT_EQ(got[k].owner, runner->root_data()) << what;
                EXPECT_FLOAT_EQ(got[k].weight, 1.0f) << what;
                EXPECT_NEAR(std::fabs(quat_dot(got[k].key.rotation, want.q)), 1.0f, 1e-5f) << what;
                EXPECT_NEAR(got[k].key.position.x, want.t.x, 1e-5f) << what;
                EXPECT_NEAR(got[k].key.position.y, want.t.y, 1e-5f) << what;
                EXPECT_NEAR(got[k].key.position.z, want.t.z, 1e-5f) << what;
            }
        }
    }
    auto root = motion_script("wield", 0x04);
    as::locator_keys base, additive;
    (void)base.locators.resize(2);
    (void)additive.locators.resize(2);
    EXPECT_FALSE(root->start_block()->calculate_locator(nullptr, as::calc_of(context), pose.all,
                                                       as::locator_list{&pose.skeleton->locators}, base, additive))
        << "no record";
}

// Under the runner, the instance's loc_weapon follows the wield's track
// from one parent to the other; loc_speech keeps its bind pose.
TEST_F(as_pose, the_runner_places_a_locator_where_the_playing_motion_holds_it)
{
    auto root = motion_script("wield", 0x04);
    ASSERT_NE(root, nullptr);
    const std::unique_ptr<cskeleton> bones = instance();
    auto runner = started(*root->start_block());
    runner->owner = bones.get();
    uskeleton::bone_mask both;
    both.set(0);
    both.set(1);
    const auto expect_placed = [&](const _quat& q, const _vector& t, u16 parent, u32 locator, const char* what) {
        const matrix_43T want = uskeleton::mul_43T(uskeleton::local_43T(q, t), bones->bones()[parent].model);
        const _vector a = uskeleton::translation_43T(want);
        const _vector b = uskeleton::translation_43T(bones->locators()[locator].transform);
        EXPECT_NEAR(b.x, a.x, 1e-5f) << what;
        EXPECT_NEAR(b.y, a.y, 1e-5f) << what;
        EXPECT_NEAR(b.z, a.z, 1e-5f) << what;
    };
    const uskeleton::locator_def& speech = pose.skeleton->locators[0];
    for (const auto& [played, parent, what] :
         {std::tuple{200u, u16(1), "on the spine"}, std::tuple{700u, u16(2), "on the head"}}) {
        ASSERT_TRUE(runner->step(1000 + played));
        runner->calculate_bones(both, {});
        expect_placed(wield_q, wield_t, parent, 1, what);
        expect_placed(quat_normalised(speech.q), speech.t, speech.parent_id, 0, "loc_speech: its bind pose");
    }
}

TEST_F(as_pose, a_runner_gives_no_pose_before_it_starts_and_the_bind_pose_for_an_empty_motion)
{
    auto root = motion_script("frameless", 0x04);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    EXPECT_FALSE(runner.evaluate(pose.keys, pose.count, pose.mask)) << "not started: no pose";
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(100));
    ASSERT_TRUE(runner.evaluate(pose.keys, pose.count, pose.mask)) << "a motion of no frames gives the bind pose";
    for (u32 b = 0; b < pose.count; ++b)
        expect_key(pose.keys[b], dk(pose.tables.bind_keys[b]), 0, "frameless", b);
}

// The instance's model transforms are the keys' local transforms followed
// by their parents'.
void expect_bones(const cskeleton& instance, const std::vector<motion_key>& keys, const char* what)
{
    std::vector<matrix_43T> want(keys.size());
    for (u32 b = 0; b < keys.size(); ++b) {
        const matrix_43T local = uskeleton::local_43T(quat_normalised(keys[b].rotation), keys[b].position);
        const u16 up = instance.bone_defs()[b].parent_id;
        want[b] = up < keys.size() ? uskeleton::mul_43T(local, want[up]) : local;
        for (u32 c = 0; c < 3; ++c)
            for (u32 r = 0; r < 4; ++r)
                EXPECT_NEAR(instance.bones()[b].model.m[c][r], want[b].m[c][r], 1e-4) << what << " bone " << b;
    }
}

// A leaf whose calculate floods the list past its room.
class flooding_leaf : public graph_test::leaf {
public:
    bool calculate(const as::runtime_data*, const as::bone_mask& mask, const as::calc_context&,
                   as::calc_result& result) const override
    {
        for (u32 i = 0; i < 1100; ++i)
            if (!result.cmds->push(ecommand::mask, as::command::of_mask(mask)))
                return false;
        return true;
    }
};

TEST_F(as_pose, a_pose_past_the_evaluators_room_is_reported_once_and_the_bones_take_the_instances_own_pose)
{
    support::log_capture log;
    flooding_leaf root;
    // The instance outlives the runner that ends its run on it.
    const std::unique_ptr<cskeleton> bones = instance();
    graph_runner runner(&root, pose.skeleton, nullptr);
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(100));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(runner.evaluate(pose.keys, pose.count, pose.mask));
    EXPECT_EQ(log.count("! animation graph of 'demo_body'"), 1);
    EXPECT_FALSE(runner.cmds().overflowed) << "the next pose starts with the list's room";

    runner.owner = bones.get();
    runner.calculate_bones({}, {});
    std::vector<motion_key> bind(bones->bone_count());
    for (u32 b = 0; b < bind.size(); ++b)
        bind[b] = pose.tables.bind_keys[b];
    expect_bones(*bones, bind, "the own pose of a body without driven bones: its bind pose");
}

TEST_F(as_pose, the_runner_applies_its_pose_to_the_instances_bones_parents_first)
{
    const std::unique_ptr<cskeleton> bones = posed_by_graph("walk", 400);
    ASSERT_NE(bones, nullptr);
    expect_bones(*bones, pose.sampled(walk, 0.4f), "walk");
}

// Scale offsets come last: a bone's own axes grow by 1 + its offset where
// the offset reaches 0.001, and the locators were placed before.
TEST_F(as_pose, a_scale_offset_scales_the_bones_own_axes_unless_it_is_too_small)
{
    const std::unique_ptr<cskeleton> bones = posed_by_graph("scaled", 100);
    ASSERT_NE(bones, nullptr);
    // The length of basis row r of a bone's model transform (m[c][r]).
    const auto row_length = [&](u32 bone, u32 r) {
        const matrix_43T& m = bones->bones()[bone].model;
        return std::sqrt(m.m[0][r] * m.m[0][r] + m.m[1][r] * m.m[1][r] + m.m[2][r] * m.m[2][r]);
    };
    EXPECT_NEAR(row_length(3, 0), 1.5f, 1e-4f) << "the thigh's x axis";
    EXPECT_NEAR(row_length(3, 1), 1.0f, 1e-4f);
    EXPECT_NEAR(row_length(3, 2), 1.0f, 1e-4f);
    for (u32 r = 0; r < 3; ++r)
        EXPECT_NEAR(row_length(4, r), 1.0f, 1e-4f) << "the calf's offset is below 0.001; axis " << r;
}

// A movement lock over a motion with root movement, run on an instance
// owned by a turned and moved object: the motion's move ends where its
// whole root movement, carried into the world, ends.
TEST_F(as_pose, a_movement_lock_targets_the_motions_root_movement_carried_into_the_world)
{
    vfx::anim_state script;
    const s16 lock = script.graph.add(vfx::anim_block("state/lock_movement"));
    script.graph.link(lock, 0, script.graph.add(vfx::static_motion_block({"stride", 0, -1, 0, 0, 1.0f, 0})), 0);
    script.parent_link = u32(lock);
    auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
    ASSERT_NE(root, nullptr);
    gtl::intrusive_ptr<uobject> object(new uobject);
    // A half turn about y, then at (2, 0, -3).
    object->xform.i = {-1, 0, 0, 0};
    object->xform.j = {0, 1, 0, 0};
    object->xform.k = {0, 0, -1, 0};
    object->xform.c = {2, 0, -3, 1};
    const std::unique_ptr<cskeleton> bones = instance();
    bones->owner = object.get();
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    runner.owner = bones.get();
    graph_test::start_now(runner);
    const auto& lock_record = *static_cast<const as::redirector_runtime_data*>(runner.root_data());
    ASSERT_NE(lock_record.process_data, nullptr);
    const uskeleton::move_ideal* move = lock_record.process_data->p2p_move_ideal;
    ASSERT_NE(move, nullptr) << "the motion moves: its move is locked";

    const uskeleton::motion& m = pose.motion(stride);
    _quat q;
    _vector t;
    as::bone_motion_blend_movement(q, t, float(m.frames - 1) / 30.0f, m, false, false);
    ASSERT_GT(std::fabs(t.x) + std::fabs(t.z), 0.1f) << "the stride moves";
    const _matrix& w = object->xform;
    EXPECT_NEAR(move->target_position.x, t.x * w.i.x + t.y * w.j.x + t.z * w.k.x + w.c.x, 1e-4f);
    EXPECT_NEAR(move->target_position.y, t.x * w.i.y + t.y * w.j.y + t.z * w.k.y + w.c.y, 1e-4f);
    EXPECT_NEAR(move->target_position.z, t.x * w.i.z + t.y * w.j.z + t.z * w.k.z + w.c.z, 1e-4f);
    const _quat half_turn = {0, 1, 0, 0};
    EXPECT_NEAR(std::fabs(quat_dot(move->target_rotation, quat_normalised(quat_mul(q, half_turn)))), 1.0f, 1e-4f);

    // The walk itself carries no movement flag: a lock over it only forwards.
    vfx::anim_state plain;
    const s16 plain_lock = plain.graph.add(vfx::anim_block("state/lock_movement"));
    plain.graph.link(plain_lock, 0, plain.graph.add(vfx::static_motion_block({"walk"})), 0);
    plain.parent_link = u32(plain_lock);
    auto plain_root = graph_test::load_root(vfx::anim_script(plain), as::ls_context{pose.skeleton, nullptr});
    graph_runner plain_runner(plain_root->start_block(), pose.skeleton, nullptr);
    plain_runner.owner = bones.get();
    graph_test::start_now(plain_runner);
    EXPECT_EQ(static_cast<const as::redirector_runtime_data*>(plain_runner.root_data())->process_data->p2p_move_ideal,
              nullptr);
}

// Under the runner a motion block's point-to-point move takes a record from
// the pool and starts it over the block: key 0 from the owner, the jump
// window and the keys from the motion's root movement. A forward jump of
// the block's time moves the targets back by the movement skipped, and the
// runner's save loads the move back as it was.
TEST_F(as_pose, a_motions_point_to_point_move_starts_over_the_block_follows_a_time_jump_and_saves)
{
    auto root = motion_script("stride", 0x00);
    ASSERT_NE(root, nullptr);
    gtl::intrusive_ptr<uobject> object(new uobject);
    object->xform.c = {1, 0, -2, 1};
    const std::unique_ptr<cskeleton> bones = instance();
    bones->owner = object.get();
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    runner.owner = bones.get();
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(200));
    as::block_data& block = *root->start_block();
    as::runtime_data* rd = runner.root_data();
    ASSERT_NE(rd, nullptr);
    as::update_context context(const_cast<as::arena_state&>(runner.arena()));
    context.skeleton_data = pose.skeleton.get();
    context.skeleton = bones.get();

    // A record that went back to the pool full of another move's values.
    as::runtime_data scratch;
    ASSERT_TRUE(create_p2p_move_ideal(scratch));
    uskeleton::move_ideal* recycled = scratch.p2p_move_ideal;
    recycled->key1.position = {9, 9, 9, 0};
    recycled->correction.position = {9, 9, 9, 0};
    destroy_p2p_move_ideal(scratch);

    const u32 in_use = p2p_move_ideals_in_use();
    uskeleton::motion_key target;
    target.position = {4, 0, 5, 0};
    target.rotation = {0, 0.70710677f, 0, 0.70710677f};
    ASSERT_TRUE(block.start_p2p(rd, target, 1, 0, 0, 200, context));
    ASSERT_EQ(rd->p2p_move_ideal, recycled) << "the last record returned";
    EXPECT_EQ(p2p_move_ideals_in_use(), in_use + 1);
    const uskeleton::move_ideal& move = *rd->p2p_move_ideal;
    EXPECT_EQ(move.flags, 0x1u | 0x2u | 0x4u);
    EXPECT_EQ(move.reserved, 200u);
    EXPECT_NEAR(move.key0.position.x, 1.0f, 1e-6f) << "key 0: the owner";
    EXPECT_NEAR(move.key0.position.z, -2.0f, 1e-6f);
    float progress = 0, jump = -1, land = -1;
    ASSERT_TRUE(block.progress(rd, as::calc_of(context), progress));
    ASSERT_TRUE(block.jump_land_frames(rd, context, jump, land));
    EXPECT_NEAR(move.window_start, std::fmin(std::fmax(jump, progress), 0.999f), 1e-6f);
    uskeleton::motion_key done, whole;
    ASSERT_TRUE(block.movement(rd, context, done, progress));
    ASSERT_TRUE(block.movement(rd, context, whole, 1.0f));
    EXPECT_NEAR(move.key1.position.z, done.position.z, 1e-5f) << "key 1: the movement done, not the old record's";
    const uskeleton::motion_key rest = ideal_move::relative_key(done, whole);
    EXPECT_NEAR(move.correction.position.x, rest.position.x, 1e-5f) << "key 5: on to the end";
    EXPECT_NEAR(move.correction.position.z, rest.position.z, 1e-5f);
    EXPECT_GT(std::fabs(rest.position.x) + std::fabs(rest.position.z), 0.1f) << "the stride moves on";

    // Half a second on at once.
    float now = 0;
    ASSERT_TRUE(block.current_time_f(rd, as::calc_of(context), now));
    ASSERT_TRUE(block.set_current_time_f(rd, context, now + 0.5f));
    float after = 0;
    ASSERT_TRUE(block.progress(rd, as::calc_of(context), after));
    ASSERT_GT(after - progress, 0.01f);
    uskeleton::motion_key at_after;
    ASSERT_TRUE(block.movement(rd, context, at_after, after));
    const uskeleton::motion_key skipped = ideal_move::relative_key(at_after, done);
    const _vector back = turned_by(skipped.position, target.rotation);
    EXPECT_NEAR(move.target_position.x, 4.0f + back.x, 1e-5f) << "the targets move back by the skip";
    EXPECT_NEAR(move.target_position.z, 5.0f + back.z, 1e-5f);
    EXPECT_GT(std::fabs(back.x) + std::fabs(back.z), 0.05f);

    const vfx::bytes saved = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { runner.save_active(out); });
    graph_runner fresh(root->start_block(), pose.skeleton, nullptr);
    fresh.owner = bones.get();
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    fresh.load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    ASSERT_NE(fresh.root_data(), nullptr);
    const uskeleton::move_ideal* loaded = fresh.root_data()->p2p_move_ideal;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->target_position.x, move.target_position.x);
    EXPECT_EQ(loaded->correction.position.z, move.correction.position.z);
    EXPECT_EQ(loaded->flags, move.flags);
    EXPECT_EQ(vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { fresh.save_active(out); }), saved);
    graph_test::stop_now(runner);
    graph_test::stop_now(fresh);
    EXPECT_EQ(p2p_move_ideals_in_use(), in_use);
}

} // namespace
