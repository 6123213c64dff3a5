// The bone filter: the split pose program and its undoing, requests with
// and without "filtered_matters", the "other" input's timing, names bound
// to the skeleton; and the blenders end to end under the runner on the
// demo skeleton: a parameter blender of three motions, an upper-body
// filter matching the evaluator run on each part alone, an IK blender that
// keeps the feet under an additive lean.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_locator_keys.h"
#include "animation/graph/blenders/as_bone_filter.h"
#include "animation/graph/graph_runner.h"
#include "animation/ik/ik_context.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::link_pin;
using graph_doubles::timed_probe;

// A probe that gives no pose.
class poseless_probe : public timed_probe {
public:
    bool calculate(const as::runtime_data*, const as::bone_mask&, const as::calc_context&,
                   as::calc_result&) const override
    {
        return false;
    }
};

// Pin 0 carries the unfiltered input and pin 1 the filtered one. A test calls start() before
// anything that takes rd; tests that build a filter of their own leave rd null.
class as_bone_filter : public ::testing::Test {
protected:
    as_bone_filter()
    {
        link_pin(filter, 0, other);
        link_pin(filter, 1, filtered);
        // Bones 1 and 2 (spine, head) are filtered.
        filter.attachments.set(1);
        filter.attachments.set(2);
    }
    // Only a started filter has runtime data to give back. The body runs before the members are
    // destroyed, so the filter, both probes and the context still exist when stop() is called.
    ~as_bone_filter() override
    {
        if (rd)
            filter.stop(rd, 0, env.context, 0);
    }
    void start() { filter.start(rd, 0, env.context, str_shared()); }
    // Empties the list first, so the opcodes returned belong to this request alone. The operands
    // stay in list until the next call, so a test has to check them before it asks again.
    std::vector<u8> calculate(const as::bone_mask& mask)
    {
        list.clear();
        as::calc_result result{&list, nullptr, nullptr};
        answered = filter.calculate(rd, mask, as::calc_of(env.context), result);
        return std::vector<u8>(list.opcodes, list.opcodes + list.size());
    }
    static as::bone_mask bones(std::initializer_list<u32> ids)
    {
        as::bone_mask out;
        for (u32 id : ids)
            out.set(id);
        return out;
    }

    graph_doubles::graph_context env;
    as::bone_filter filter;
    timed_probe other, filtered;
    as::runtime_data* rd = nullptr;
    as::cmds_t list;
    bool answered = false;
};

using split_ops = std::vector<u8>;
constexpr u8 probe_pose = u8(as::ecommand::identity_pose);
constexpr u8 mask_cmd = u8(as::ecommand::mask);

// With bones 1 and 2 filtered, the request {0, 1, 2, 3} falls into {1, 2}, where both inputs are
// asked and lerped, and {0, 3}, where one input is enough. A mask command opens each part and the
// merge carries the whole request, which puts the three masks at positions 0, 4 and 6 of seven
// commands.
TEST_F(as_bone_filter, a_mixed_request_is_split_into_the_blend_and_the_other_input_merged)
{
    start();
    const as::bone_mask request = bones({0, 1, 2, 3});
    EXPECT_EQ(calculate(request),
              (split_ops{mask_cmd, probe_pose, probe_pose, u8(as::ecommand::lerp), mask_cmd, probe_pose, u8(as::ecommand::merge)}));
    EXPECT_TRUE(answered);
    EXPECT_EQ(list.operands[0].mask(), bones({1, 2}));
    EXPECT_EQ(list.operands[4].mask(), bones({0, 3}));
    EXPECT_EQ(list.operands[6].mask(), request);

    EXPECT_EQ(calculate(bones({0, 3})), (split_ops{probe_pose})) << "no filtered bone: the other input alone";
    EXPECT_EQ(calculate(bones({1, 2})), (split_ops{probe_pose, probe_pose, u8(as::ecommand::lerp)})) << "all filtered";
}

TEST_F(as_bone_filter, a_failure_inside_the_split_takes_back_every_command)
{
    // The input without a pose sits on pin 0, and the request {0, 1} has a bone on either side of
    // the filter {1}. The failure therefore comes after the filter has begun to write its split.
    poseless_probe silent;
    as::bone_filter broken;
    link_pin(broken, 0, silent);
    link_pin(broken, 1, filtered);
    broken.attachments.set(1);
    as::runtime_data* broken_rd = nullptr;
    broken.start(broken_rd, 0, env.context, str_shared());
    // One command is in the list beforehand: clearing the list on failure would leave 0 and a
    // forgotten mask 2 or more, while a return to the size at entry leaves 1.
    ASSERT_TRUE(list.push(as::ecommand::mask, as::command::of_mask(bones({0}))));
    as::calc_result result{&list, nullptr, nullptr};
    EXPECT_FALSE(broken.calculate(broken_rd, bones({0, 1}), as::calc_of(env.context), result));
    EXPECT_EQ(list.size(), 1u) << "the list as it was";
    broken.stop(broken_rd, 0, env.context, 0);
}

// The other input refuses throughout. While filtered_matters is off, that refusal is the answer;
// once it is on, the filtered input is asked as well and its acceptance is enough. The other input
// is asked in both calls, hence 2 requests against 1.
TEST_F(as_bone_filter, requests_reach_the_filtered_input_only_when_it_matters)
{
    start();
    other.accepts_requests = false;
    EXPECT_FALSE(filter.request(rd, env.context, str_shared("wave"), 0, {}, {}, {}, false, false));
    EXPECT_EQ(filtered.requests, 0u);
    filter.filtered_matters = true;
    EXPECT_TRUE(filter.request(rd, env.context, str_shared("wave"), 0, {}, {}, {}, false, false));
    EXPECT_EQ(filtered.requests, 1u);
    EXPECT_EQ(other.requests, 2u);
}

TEST_F(as_bone_filter, timing_comes_from_the_other_input_and_its_end_is_the_blocks)
{
    start();
    u8* cursor = nullptr;
    as::pre_update_context context(env.context, nullptr, cursor, nullptr);
    u32 to = 100;
    ASSERT_TRUE(filter.pre_update(rd, 0, to, 0, nullptr, context));
    EXPECT_TRUE(as::bone_filter::record(rd).first_active) << "weight mode 0 leaves the other input no weight";
    // Different lengths make the answer show its source: 2 is neither the filtered input's 4 nor
    // the mean of the two.
    other.total = 2.0f;
    filtered.total = 4.0f;
    float out = 0;
    ASSERT_TRUE(filter.total_time_f(rd, as::calc_of(env.context), out));
    EXPECT_FLOAT_EQ(out, 2.0f);
    other.ends_after = 1;
    int ended = 0;
    ASSERT_TRUE(filter.update(rd, 0, 33, env.context, &ended));
    EXPECT_EQ(ended, 1);
}

// The locators have a mask of their own beside attachments. Both inputs offer locator 0, at
// weights 1.0 and 0.8, so a single key of 0.8 can only be the filtered input's, neither scaled nor
// mixed.
TEST_F(as_bone_filter, locators_all_filtered_come_from_the_filtered_input_unless_blended)
{
    start();
    filter.locators.set(0);
    other.locator_weights = {1.0f};
    filtered.locator_weights = {0.8f};
    as::locator_keys first, second;
    ASSERT_TRUE(first.locators.resize(1));
    ASSERT_TRUE(filter.calculate_locator(rd, as::calc_of(env.context), bones({0}), {}, first, second));
    ASSERT_EQ(first.locators[0].size(), 1u);
    EXPECT_FLOAT_EQ(first.locators[0][0].weight, 0.8f) << "at its own weight";
    EXPECT_EQ(first.locators[0][0].owner, rd);
}

// Of three names two stay: "wing" is neither bone nor locator, so "loc_speech" moves up from place
// 2 to place 1. The bone "spine" sets bit 1 of attachments; the locator sets bit bone_count there
// and bit 0 of locators.
TEST_F(as_bone_filter, names_that_are_no_bone_or_locator_leave_the_list_on_load)
{
    graph_test::ensure_registry();
    pose_test::posed_skeleton posed;
    vfx::bone_filter_settings settings;
    settings.bones = {"spine", "wing", "loc_speech"};
    // Ids that do not fit the names. Had the load kept them or merged them in, the comparison of
    // the whole mask would find extra bits, which a test of the two wanted bits alone would miss.
    settings.bones_ids = {0xFFFFFFFFu, 7, 7, 7, 7, 7, 7, 7};
    vfx::anim_state script;
    script.parent_link = u32(script.graph.add(vfx::bone_filter_block(settings)));
    auto root = graph_test::load_root(vfx::anim_script(script), {posed.skeleton, {}});
    ASSERT_NE(root, nullptr);
    const auto* block = static_cast<const as::bone_filter*>(root->start_block());
    ASSERT_EQ(block->bones.size(), 2u);
    EXPECT_EQ(block->bones[1], str_shared("loc_speech"));
    const u32 bone_count = posed.skeleton->bones.size();
    as::bone_filter_data::attachment_mask want;
    want.set(1);
    want.set(bone_count);
    EXPECT_EQ(block->attachments, want) << "the stored ids are dropped";
    EXPECT_TRUE(block->locators.test(0));
    EXPECT_EQ(block->locators.count(), 1u);

    // Locators whose attachment id passes the 256-bit mask or whose index
    // passes the 128-bit one leave with a line each; one inside stays.
    const struct {
        const char* name;
        // A locator's index is its id less bone_count. 300 is past the last id, 255; index 130 is
        // past the last index, 127; bone_count - 1 would give an index below 0. The second row
        // tests the index limit alone only while bone_count + 130 is at most 255, that is, up to
        // 125 bones.
        u32 id;
        bool kept;
    } locators[] = {{"loc_far", 300, false},
                    {"loc_late", bone_count + 130, false},
                    {"loc_below", bone_count - 1, false},
                    {"loc_last", bone_count + 127, true}};
    // Hides the fixture's member of the same name, whose attachments already hold bones 1 and 2.
    as::bone_filter filter;
    for (const auto& each : locators) {
        uskeleton::locator_def def;
        def.name = str_shared(each.name);
        def.id = u16(each.id);
        ASSERT_TRUE(posed.skeleton->locators.push_back(def));
        ASSERT_TRUE(filter.bones.push_back(str_shared(each.name)));
    }
    support::log_capture log;
    filter.rebuild_masks(*posed.skeleton);
    ASSERT_EQ(filter.bones.size(), 1u);
    EXPECT_EQ(filter.bones[0], str_shared("loc_last"));
    EXPECT_TRUE(filter.attachments.test(bone_count + 127));
    EXPECT_TRUE(filter.locators.test(127));
    for (const auto& each : locators) {
        const std::string line = std::string("! animation bone filter: '") + each.name + "' lies beyond";
        EXPECT_EQ(log.has(line.c_str()), !each.kept) << each.name;
    }
}

// ---- end to end under the runner ----

// Both knees bent as the fixture's crouch bends the left one, so that
// either foot can be held where it stands.
vfx::motion_file squat_motion()
{
    using pose_test::constant_rotation;
    using pose_test::constant_vector;
    vfx::motion_file file = pose_test::crouch_motion();
    // Four bones are marked and twelve curves follow, three for each in rising bone order, so a
    // change to the mask needs a matching change to the curves.
    file.track_mask[0] = 1u << 3 | 1u << 4 | 1u << 6 | 1u << 7;
    // These belong to the half angle 0.2, so bones 3 and 6 turn by -0.4 rad about x. The products
    // 2sc and c² − s² are the sine and cosine of 0.4, which turns bones 4 and 7 by 0.8 the other
    // way.
    const float s = std::sin(0.2f), c = std::cos(0.2f);
    file.curves = {constant_rotation(-s, 0, 0, c), constant_vector(0.1f, 0, 0),   pose_test::identity(false),
                   constant_rotation(2 * s * c, 0, 0, c * c - s * s), constant_vector(0, -0.45f, 0),
                   pose_test::identity(false), constant_rotation(-s, 0, 0, c), constant_vector(-0.1f, 0, 0),
                   pose_test::identity(false), constant_rotation(2 * s * c, 0, 0, c * c - s * s),
                   constant_vector(0, -0.45f, 0), pose_test::identity(false)};
    return file;
}

class as_blenders_run : public ::testing::Test {
protected:
    // The constructor stores this index under the name and then appends the motion, so it is right
    // only while the skeleton comes with exactly motion_count motions.
    static constexpr u16 squat = pose_test::motion_count;

    as_blenders_run()
    {
        graph_test::ensure_registry();
        uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(squat_motion()), "squat");
        EXPECT_NE(m, nullptr);
        posed.skeleton->motions->names.get(str_shared("squat")) = squat;
        EXPECT_TRUE(posed.skeleton->motions->motions.push_back({m, str_shared("squat")}));
    }

    // Runs `script` to `ms` with "speed" at `speed`; its pose in posed.keys.
    void run(const vfx::anim_state& script, u32 ms, float speed = 0.0f)
    {
        root = graph_test::load_root(vfx::anim_script(script), {posed.skeleton, {}});
        ASSERT_NE(root, nullptr);
        scripted_control::params values;
        ASSERT_TRUE(values.resize(2));
        values[0] = uskeleton::variant::number(speed);
        graph_runner runner(root->start_block(), posed.skeleton, nullptr);
        runner.init_params(&values);
        graph_test::start_now(runner);
        ASSERT_TRUE(runner.step(ms));
        ASSERT_TRUE(runner.evaluate(posed.keys, posed.count, posed.mask));
    }
    // The pose of one motion alone at `seconds`.
    std::vector<uskeleton::motion_key> alone(u16 id, float seconds)
    {
        // Evaluates into the same posed.keys as run(), so a test that compares the two has to copy
        // the run's result before calling this.
        posed.fresh_list();
        EXPECT_TRUE(posed.emit(id, seconds));
        EXPECT_TRUE(posed.evaluate());
        return std::vector<uskeleton::motion_key>(posed.keys, posed.keys + posed.count);
    }
    static vfx::script_block looped(const char* motion)
    {
        return vfx::static_motion_block({motion, 0, -1, 0, 0, 1.0f, 0x04});
    }

    pose_test::posed_skeleton posed;
    std::unique_ptr<as::state> root;
};

TEST_F(as_blenders_run, a_parameter_blender_follows_its_parameter_between_two_keys)
{
    vfx::anim_state script;
    // Speed 1.5 lies between walk at key 1 and crouch at key 2, at (1.5 - 1) / (2 - 1) = 0.5, so
    // idle at key 0 has no part in the pose.
    const s16 blender = script.graph.add(vfx::blender_block({0, {}, "speed", {0.0f, 1.0f, 2.0f}}));
    const char* motions[3] = {"idle", "walk", "crouch"};
    for (s16 i = 0; i < 3; ++i)
        script.graph.link(blender, i, script.graph.add(looped(motions[i])), 0);
    script.parent_link = u32(blender);
    run(script, 300, 1.5f);
    const std::vector<uskeleton::motion_key> got(posed.keys, posed.keys + posed.count);

    // The expected pose is put together by hand: both motions at 0.3 s, the run's 300 ms, then a
    // blend at 0.5. It passes through the same evaluator, which is why bytes can be compared
    // without a tolerance.
    posed.fresh_list();
    ASSERT_TRUE(posed.emit(pose_test::walk, 0.3f));
    ASSERT_TRUE(posed.emit(pose_test::crouch, 0.3f));
    ASSERT_TRUE(as::blender::blend(posed.all, 0.5f, 1, 0, 0.5f, 1, 0, posed.list));
    ASSERT_TRUE(posed.evaluate());
    ASSERT_EQ(got.size(), posed.count);
    for (u32 b = 0; b < posed.count; ++b)
        EXPECT_EQ(std::memcmp(&got[b], &posed.keys[b], sizeof(got[b])), 0) << "bone " << b;
}

TEST_F(as_blenders_run, an_upper_body_filter_gives_its_bones_the_second_input_and_the_rest_the_first)
{
    vfx::bone_filter_settings upper;
    upper.bones = {"spine", "head"};
    vfx::anim_state script;
    const s16 filter = script.graph.add(vfx::bone_filter_block(upper));
    script.graph.link(filter, 0, script.graph.add(looped("walk")), 0);
    script.graph.link(filter, 1, script.graph.add(looped("crouch")), 0);
    script.parent_link = u32(filter);
    run(script, 400);
    const std::vector<uskeleton::motion_key> got(posed.keys, posed.keys + posed.count);
    const std::vector<uskeleton::motion_key> walk = alone(pose_test::walk, 0.4f);
    const std::vector<uskeleton::motion_key> crouch = alone(pose_test::crouch, 0.4f);
    ASSERT_EQ(got.size(), walk.size());
    for (u32 b = 0; b < got.size(); ++b) {
        // Spine and head are bones 1 and 2. Byte equality there also says that the first input has
        // no weight left on them, since some of walk would otherwise show wherever the motions
        // differ.
        const bool upper_body = b == 1 || b == 2;
        const uskeleton::motion_key& want = upper_body ? crouch[b] : walk[b];
        EXPECT_EQ(std::memcmp(&got[b], &want, sizeof(want)), 0) << "bone " << b;
    }
}

TEST_F(as_blenders_run, an_ik_blender_under_an_additive_lean_keeps_both_feet_in_place)
{
    vfx::anim_state script;
    const s16 ik = script.graph.add(vfx::ik_blender_block({}, {{1, 1, 0, "l_leg"}, {1, 1, 0, "r_leg"}}));
    script.graph.link(ik, 0, script.graph.add(vfx::static_motion_block({"squat", 0, -1, 0, 0, 1.0f, 0x04})), 0);
    script.graph.link(ik, 1, script.graph.add(vfx::static_motion_block({"lean", 0, -1, 0, 0, 1.0f, 0x0C})), 0);
    script.parent_link = u32(ik);
    run(script, 0);
    // Has to be taken before alone() overwrites the pose that model_of() reads.
    const std::vector<_matrix> leaned = pose_test::model_of(posed);
    (void)alone(squat, 0.0f);
    const std::vector<_matrix> straight = pose_test::model_of(posed);
    for (u32 foot : {5u, 8u}) {
        EXPECT_NEAR(leaned[foot].c.x, straight[foot].c.x, 1e-3) << foot;
        EXPECT_NEAR(leaned[foot].c.y, straight[foot].c.y, 1e-3) << foot;
        EXPECT_NEAR(leaned[foot].c.z, straight[foot].c.z, 1e-3) << foot;
    }
    // Guards the foot checks: if the lean did nothing, both poses would be equal and the loop
    // above would pass without the IK having had any work to do.
    EXPECT_GT(std::fabs(leaned[3].c.y - straight[3].c.y), 0.01) << "the lean moved the hip";
}

} // namespace
