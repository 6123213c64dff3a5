// The parametric motion over the demo skeleton: a parameter naming a motion
// cross-fades to it at the speed its options choose (the K table, V, the
// motions' own rates, the reserved and the derived speed of the next
// change), plays it once or looped to a frame, mutes the outgoing motion,
// ignores a change to the same motion, fades out what it played when the
// new motion cannot start, and saves and loads its record.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_events.h"
#include "animation/graph/motions/as_param_motion.h"
#include "animation/graph/states/as_state.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"

namespace {

using as::param_motion;
using record_type = as::param_motion_runtime_data;
using variant = uskeleton::variant_t<6>;

class as_param : public ::testing::Test {
protected:
    as_param()
    {
        graph_test::ensure_registry();
        uskeleton::param played;
        played.name = str_shared("played");
        EXPECT_TRUE(pose.skeleton->params.push_back(played));
        EXPECT_TRUE(values.resize(pose.skeleton->params.size()));
        context.skeleton_data = pose.skeleton.get();
        context.params = &values;
        context.events = &events;
        vfx::motion_file tagged_file = pose_test::spine_motion(30, uskeleton::motion::flag_looped);
        tagged_file.tags = std::vector<vfx::motion_tag>{{0.1f, "step", 0}};
        tagged = u16(pose.skeleton->motions->motions.size());
        uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(tagged_file), "tagged");
        EXPECT_NE(m, nullptr);
        pose.skeleton->motions->names.get(str_shared("tagged")) = tagged;
        EXPECT_TRUE(pose.skeleton->motions->motions.push_back({m, str_shared("tagged")}));
        vfx::anim_state root;
        vfx::param_motion_settings settings;
        settings.param = "played";
        settings.move.switches = 0x03;
        root.parent_link = u32(root.graph.add(vfx::param_motion_block(settings)));
        script = vfx::anim_script(root);
        loaded = graph_test::load_root(script, ls);
        EXPECT_NE(loaded, nullptr);
        block = loaded ? static_cast<param_motion*>(loaded->start_block()) : nullptr;
    }
    ~as_param() override
    {
        if (rd && block)
            block->stop(rd, now, context, 1);
    }

    void name(u16 motion, u16 x = 0, u8 k = 0, u8 m = 0, float v = 0)
    {
        values[pose.skeleton->params.size() - 1] = variant::packed({motion, x, k, m, v});
    }
    void start() { block->start(rd, now, context, str_shared()); }
    // One update of `ms` after its pre-update, as the runner steps.
    void step(u32 ms)
    {
        u8* cursor = nullptr;
        as::pre_update_context pre(context, nullptr, cursor, nullptr);
        u32 to = now + ms;
        (void)block->pre_update(rd, now, to, 0, nullptr, pre);
        context.delta_time = ms;
        (void)block->update(rd, now, now + ms, context, nullptr);
        now += ms;
    }
    record_type& record() { return *static_cast<record_type*>(rd); }
    static u16 motion_of(const as::runtime_data* slot)
    {
        return slot ? static_cast<const as::dynamic_motion_runtime_data*>(slot)->motion_id : u16(0xFFFF);
    }
    float speed() { return block->transition_speed(rd, context); }

    pose_test::posed_skeleton pose;
    as::ls_context ls{pose.skeleton, nullptr};
    scripted_control::params values;
    as::arena_state scratch;
    as::update_context context{scratch};
    as::anim_event_set events;
    vfx::bytes script;
    std::unique_ptr<as::state> loaded;
    param_motion* block = nullptr;
    as::runtime_data* rd = nullptr;
    u32 now = 1000;
    u16 tagged = 0;
};

TEST_F(as_param, a_new_block_and_its_script)
{
    const param_motion fresh;
    EXPECT_EQ(fresh.param, as::block_data::no_param);
    EXPECT_EQ(fresh.settings().switches, as::move_ideal::move_to | as::move_ideal::precise_dest);
    EXPECT_EQ(fresh.settings().pos_target, as::block_data::no_param);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->param, pose.skeleton->params.size() - 1);
    EXPECT_EQ(block->from(nullptr), &param_motion::prev);
    EXPECT_EQ(block->to(nullptr), &param_motion::cur);
    EXPECT_EQ(graph_test::save_root(*loaded, graph_test::in_place, ls), script);
    EXPECT_NE(block->dcast_move_ideal(), nullptr);
}

TEST_F(as_param, a_parameter_naming_nothing_leaves_the_block_idle)
{
    start();
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(record().to_data, nullptr);
    EXPECT_EQ(record().cur_motion, 0xFFFF);
    EXPECT_TRUE(block->need_start_stop(rd));
    values[pose.skeleton->params.size() - 1] = variant::number(1.0f);
    step(50);
    EXPECT_EQ(record().to_data, nullptr) << "a number names no motion";
}

// The first change from nothing blends at the incoming motion's fade-in
// (5 a second); the reserved 2 of K 1 is the second change's speed.
TEST_F(as_param, the_reserved_speed_is_the_next_changes)
{
    name(pose_test::walk, 0, 1);
    start();
    ASSERT_EQ(motion_of(record().to_data), pose_test::walk);
    EXPECT_FLOAT_EQ(record().trans_speed, -1.0f);
    EXPECT_FLOAT_EQ(record().next_trans_speed, 2.0f);
    EXPECT_FLOAT_EQ(speed(), pose.motion(pose_test::walk).accrue);
    step(300);
    EXPECT_EQ(record().from_data, nullptr) << "the blend ended after 0.2 s";
    name(pose_test::idle, 0, 2);
    step(100);
    EXPECT_FLOAT_EQ(record().trans_speed, 2.0f);
    EXPECT_EQ(motion_of(record().from_data), pose_test::walk);
    EXPECT_EQ(motion_of(record().to_data), pose_test::idle);
    EXPECT_NEAR(record().amount, 0.2f, 1e-4f);
    name(pose_test::walk, 0, 0);
    step(10);
    EXPECT_FLOAT_EQ(record().trans_speed, 5.0f) << "K 2 reserved 5";
}

TEST_F(as_param, the_same_motion_again_changes_nothing)
{
    name(pose_test::walk, 0, 1);
    start();
    step(300);
    const as::runtime_data* playing = record().to_data;
    name(pose_test::walk, 20, 3, 1, 7.0f);
    step(50);
    EXPECT_EQ(record().to_data, playing);
    EXPECT_EQ(record().from_data, nullptr);
    EXPECT_FLOAT_EQ(record().next_trans_speed, 2.0f);
}

// With a mode, K picks the speed of this change (V for other kinds).
TEST_F(as_param, with_a_mode_the_kind_picks_this_changes_speed)
{
    struct row {
        u8 k;
        float v;
        float speed;
    };
    context.time_scale = 1.5f;
    const row rows[] = {{1, 0, 2.0f}, {2, 0, 5.0f},        {3, 0, 10.0f}, {4, 0, 1.5f},
                        {5, 0, 1.70141e38f}, {0, 0.5f, 0.5f}, {7, 0.0005f, -1.0f}};
    for (const row& r : rows) {
        if (rd)
            block->stop(rd, now, context, 1);
        name(pose_test::idle);
        start();
        step(300);
        name(pose_test::walk, 1, r.k, 1, r.v);
        step(10);
        EXPECT_FLOAT_EQ(record().trans_speed, r.speed) << int(r.k);
        EXPECT_FLOAT_EQ(record().next_trans_speed, -1.0f);
        EXPECT_EQ(static_cast<as::dynamic_motion_runtime_data*>(record().to_data)->force_looped, 1u);
        if (r.k == 5) {
            EXPECT_EQ(record().from_data, nullptr) << "switched at once";
        }
    }
}

// K 4 with X reserves a derived speed: the next change's X 15 gives
// 1 / ((0.5 s + the time left of the motion playing) / 2); X 0 gives 3.
TEST_F(as_param, the_next_change_derives_its_speed)
{
    for (u16 x : {u16(15), u16(0)}) {
        if (rd)
            block->stop(rd, now, context, 1);
        name(pose_test::idle);
        start();
        step(300);
        name(pose_test::clamped, 10, 4);
        step(100);
        EXPECT_FLOAT_EQ(record().next_trans_speed, record_type::derive_speed);
        const as::calc_context calc = as::calc_of(context);
        float total = 0, at = 0;
        ASSERT_TRUE(param_motion::cur.total_time_f(record().to_data, calc, total));
        ASSERT_TRUE(param_motion::cur.current_time_f(record().to_data, calc, at));
        name(pose_test::walk, x);
        step(10);
        const float wanted = x ? std::min(1.0f / ((0.5f + total - at) / 2.0f), 100.0f) : 3.0f;
        EXPECT_NEAR(record().trans_speed, wanted, 1e-4f) << x;
    }
}

TEST_F(as_param, without_a_mode_x_plays_once_or_looped_to_its_frame)
{
    name(pose_test::walk);
    start();
    auto* incoming = static_cast<as::dynamic_motion_runtime_data*>(record().to_data);
    EXPECT_EQ(incoming->force_looped, u32(as::force_looped_off));
    EXPECT_EQ(incoming->force_last_frame, 0);
    name(pose_test::idle, 20);
    step(10);
    incoming = static_cast<as::dynamic_motion_runtime_data*>(record().to_data);
    EXPECT_EQ(incoming->force_looped, u32(as::force_looped_on));
    EXPECT_EQ(incoming->force_last_frame, 20);
    EXPECT_EQ(record().trans_frame, 20);
}

// Kinds 10 and 13 name a motion without options: X, K, M and V read as 0,
// one play at the motions' own rates.
TEST_F(as_param, the_u16_and_attachment_kinds_play_once_at_the_motions_rates)
{
    for (const variant& value : {variant::uint16(pose_test::walk), variant::attp(pose_test::walk, 7, str_shared("head"))}) {
        if (rd)
            block->stop(rd, now, context, 1);
        values[pose.skeleton->params.size() - 1] = value;
        start();
        ASSERT_EQ(motion_of(record().to_data), pose_test::walk) << int(value.kind());
        const auto& incoming = *static_cast<const as::dynamic_motion_runtime_data*>(record().to_data);
        EXPECT_EQ(incoming.force_looped, u32(as::force_looped_off));
        EXPECT_EQ(incoming.force_last_frame, 0);
        EXPECT_FLOAT_EQ(record().trans_speed, -1.0f);
        EXPECT_FLOAT_EQ(record().next_trans_speed, -1.0f);
        EXPECT_FLOAT_EQ(speed(), pose.motion(pose_test::walk).accrue);
    }
}

// "tagged" fires "step" at 0.1 s while it comes in; once it goes out
// (a two-second blend), its tags are not heard.
TEST_F(as_param, the_outgoing_motions_events_never_reach_the_graph)
{
    name(tagged);
    start();
    step(150);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_STREQ(events[0].name.c_str(), "step");
    events.clear();
    name(pose_test::walk, 0, 0, 1, 0.5f);
    for (u32 i = 0; i < 15; ++i)
        step(100);
    EXPECT_NE(record().from_data, nullptr) << "still blending";
    for (u32 i = 0; i < events.size(); ++i)
        EXPECT_STRNE(events[i].name.c_str(), "step") << i;
}

// A motion without length does not start: what played fades out at its own
// fade-out rate and the block ends with nothing.
TEST_F(as_param, a_motion_that_cannot_start_fades_out_what_played)
{
    name(pose_test::walk);
    start();
    step(300);
    name(pose_test::empty_cycle);
    step(10);
    EXPECT_EQ(record().to_data, nullptr) << "the prepared record is released";
    EXPECT_EQ(motion_of(record().from_data), pose_test::walk);
    EXPECT_FLOAT_EQ(speed(), pose.motion(pose_test::walk).falloff);
    step(300);
    EXPECT_EQ(record().from_data, nullptr);
    EXPECT_EQ(scratch.runtime_total, as::runtime_data::rounded_size(sizeof(record_type)));
}

TEST_F(as_param, a_saved_record_loads_back_alike)
{
    name(pose_test::walk, 0, 2);
    start();
    step(300);
    name(pose_test::idle, 0, 1);
    step(50);
    const vfx::bytes saved = graph_test::saved_record(*block, rd, ls);
    bool failed = true;
    as::runtime_data* back = graph_test::loaded_record(*block, saved, context, failed);
    ASSERT_FALSE(failed);
    ASSERT_NE(back, nullptr);
    const auto& own = *static_cast<const record_type*>(back);
    EXPECT_EQ(own.cur_motion, pose_test::idle);
    EXPECT_EQ(motion_of(own.from_data), pose_test::walk);
    EXPECT_EQ(motion_of(own.to_data), pose_test::idle);
    EXPECT_FLOAT_EQ(own.trans_speed, 5.0f);
    EXPECT_FLOAT_EQ(own.next_trans_speed, 2.0f);
    EXPECT_EQ(graph_test::saved_record(*block, back, ls), saved);
    block->stop(back, now, context, 1);
}

} // namespace
