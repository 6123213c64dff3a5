// The gesture motion over the demo skeleton: requests play the parameter's
// motion on eight channels and then on the weakest, a change of the
// parameter's motion fades them out at the new (or old) motion's rate, a
// gesture of an instant fade-out vanishes at its end, a motion that cannot
// start leaves its channel free, additive channels come after full poses,
// and the record saves and loads (eight channels, "count" 0, "datas" past
// eight).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/motions/as_gesture_motion.h"
#include "animation/graph/states/as_state.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using as::gesture_motion;
using record_type = as::gesture_motion_runtime_data;

// Holds one gesture block, loaded from a script, and one playing record for it. A test names a
// motion in the parameter, calls start to create the record, then alternates request and step; the
// helpers that read the record need that start first.
class as_gesture : public ::testing::Test {
protected:
    as_gesture()
    {
        // The registry has to be ready before load_root below can create the block from its
        // script.
        graph_test::ensure_registry();
        uskeleton::param gesture_param;
        gesture_param.name = str_shared("gesture");
        EXPECT_TRUE(pose.skeleton->params.push_back(gesture_param));
        // The values are sized after the new parameter is added, so that its index exists when a
        // test writes to it.
        EXPECT_TRUE(values.resize(pose.skeleton->params.size()));
        context.skeleton_data = pose.skeleton.get();
        context.params = &values;
        // The three motions differ in their fade-out rate alone, so the falloff found on a channel
        // tells whose rate was applied.
        slow = add("slow_fade", 2.0f);
        quick = add("quick_fade", 8.0f);
        instant = add("instant_fade", 1000.0f);
        vfx::anim_state root;
        root.parent_link = u32(root.graph.add(vfx::gesture_motion_block("gesture", "wave")));
        script = vfx::anim_script(root);
        loaded = graph_test::load_root(script, ls);
        // EXPECT is used because ASSERT cannot return from a constructor. The next line therefore
        // still copes with a failed load, and block stays null.
        EXPECT_NE(loaded, nullptr);
        block = loaded ? static_cast<gesture_motion*>(loaded->start_block()) : nullptr;
    }
    // Stopping the record releases the channels still playing. It happens in the destructor's body
    // because the block, owned by loaded, and the context are still alive there. A test that never
    // called start has a null rd and nothing to stop.
    ~as_gesture() override
    {
        if (rd && block)
            block->stop(rd, 0, context, 1);
    }

    // A motion of 20 frames played once, fading out at `falloff`.
    u16 add(const char* name, float falloff)
    {
        vfx::motion_file file = pose_test::spine_motion(20);
        file.falloff = falloff;
        uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(file), name);
        EXPECT_NE(m, nullptr) << name;
        // The id is the index the motion is about to get, so it must be read before the push_back
        // below.
        const u16 id = u16(pose.skeleton->motions->motions.size());
        pose.skeleton->motions->names.get(str_shared(name)) = id;
        EXPECT_TRUE(pose.skeleton->motions->motions.push_back({m, str_shared(name)}));
        return id;
    }
    // The parameter names `motion` with the looping mode `looping`.
    void name(u16 motion, u16 looping = 0) { values[param()] = variant::packed({motion, looping, 0, 0, 0}); }
    // The gesture parameter was pushed last by the constructor, so its index is the last one.
    u32 param() const { return pose.skeleton->params.size() - 1; }
    // This leaves a mark in the record and plays nothing; the motion starts in the next step.
    void request() { EXPECT_TRUE(block->detached_request(rd, context, str_shared("wave"))); }
    void step(u32 ms)
    {
        // The context's delta must agree with the interval given to update, and now moves on
        // afterwards so that successive steps join without a gap.
        context.delta_time = ms;
        (void)block->update(rd, now, now + ms, context, nullptr);
        now += ms;
    }
    record_type& record() { return *static_cast<record_type*>(rd); }
    // Gives null for a free channel, so tests check running() or the slot itself before reading
    // through it.
    const as::dynamic_motion_runtime_data* channel(u32 i)
    {
        return static_cast<const as::dynamic_motion_runtime_data*>(record().channels[i]);
    }
    // A channel that is fading out still counts; it leaves the count when its slot is released and
    // set to null.
    u32 running()
    {
        u32 count = 0;
        for (as::runtime_data* slot : record().channels)
            count += slot != nullptr;
        return count;
    }

    using variant = uskeleton::variant_t<6>;
    // The order of these members matters: ls is built from the skeleton in pose, and context
    // refers to scratch, so both must come after what they use. Destruction runs the other way,
    // and the loaded state goes before the skeleton.
    pose_test::posed_skeleton pose;
    as::ls_context ls{pose.skeleton, nullptr};
    scripted_control::params values;
    as::arena_state scratch;
    as::update_context context{scratch};
    vfx::bytes script;
    std::unique_ptr<as::state> loaded;
    gesture_motion* block = nullptr;
    as::runtime_data* rd = nullptr;
    u32 now = 1000;
    u16 slow = 0, quick = 0, instant = 0;
};

TEST_F(as_gesture, the_script_saves_back_as_it_was_read)
{
    ASSERT_NE(block, nullptr);
    // The script holds the parameter by name; loading has turned it into an index.
    EXPECT_EQ(block->param, param());
    EXPECT_STREQ(block->request_name.c_str(), "wave");
    EXPECT_EQ(graph_test::save_root(*loaded, graph_test::in_place, ls), script);
    // With no record there is nothing to mark, so even the right name is refused.
    EXPECT_FALSE(block->detached_request(nullptr, context, str_shared("wave")));
}

// A request is played at the next update, only for the block's name; one
// made while the parameter names nothing is consumed without effect.
TEST_F(as_gesture, a_request_plays_the_parameters_motion_at_the_next_update)
{
    block->start(rd, now, context, str_shared());
    ASSERT_NE(rd, nullptr);
    EXPECT_FALSE(block->detached_request(rd, context, str_shared("other")));
    request();
    step(50);
    EXPECT_EQ(running(), 0u) << "no motion named";
    // The request is used up although nothing played, so naming a motion later does not set off an
    // old request.
    EXPECT_EQ(record().play_requested, 0);
    name(pose_test::walk, as::force_looped_on);
    request();
    EXPECT_EQ(running(), 0u) << "not before the update";
    step(50);
    ASSERT_EQ(running(), 1u);
    EXPECT_EQ(channel(0)->motion_id, pose_test::walk);
    // The looping mode travels from the parameter's second value to the channel, and from there to
    // the answer of looped() below.
    EXPECT_EQ(channel(0)->force_looped, u32(as::force_looped_on));
    EXPECT_EQ(record().additive, 0);
    int looped = 0;
    ASSERT_TRUE(block->looped(rd, as::calc_of(context), looped));
    EXPECT_EQ(looped, 1);
}

// Eight requests fill the channels; the ninth takes the weakest, the one
// just started: (1 - 0.05) x 0.25 against at least (1 - 0.1) x 0.5.
TEST_F(as_gesture, nine_requests_fill_eight_channels_and_replace_the_weakest)
{
    // Looping keeps the channels from reaching their end, so none is released while the eight are
    // being filled.
    name(pose_test::walk, as::force_looped_on);
    block->start(rd, now, context, str_shared());
    // A motion starts at the beginning of the step that plays it and already advances in that
    // step. After eight rounds channel i has run 0.05 x (8 - i) seconds: 0.4 for channel 0 and
    // 0.05 for channel 7.
    for (u32 i = 0; i < 8; ++i) {
        request();
        step(50);
    }
    ASSERT_EQ(running(), 8u);
    // Addresses are kept to show that the other seven records are the same ones, not restarted
    // copies.
    const as::runtime_data* kept[7];
    for (u32 i = 0; i < 7; ++i)
        kept[i] = record().channels[i];
    EXPECT_NEAR(channel(7)->cur_time_f, 0.05f, 1e-4f);
    request();
    step(50);
    ASSERT_EQ(running(), 8u);
    for (u32 i = 0; i < 7; ++i) {
        EXPECT_EQ(record().channels[i], kept[i]) << i;
        EXPECT_NEAR(channel(i)->cur_time_f, 0.05f * float(9 - i), 1e-4f) << i;
    }
    // Had channel 7 simply played on, it would stand at 0.10.
    EXPECT_NEAR(channel(7)->cur_time_f, 0.05f, 1e-4f) << "played anew";
}

// Among equal channels (all faded in, all at their start) the lowest
// index goes.
TEST_F(as_gesture, among_equal_channels_the_lowest_index_is_replaced)
{
    name(pose_test::walk, as::force_looped_on);
    block->start(rd, now, context, str_shared());
    // Calling inner_play directly, with no step between, gives all eight channels the same start
    // time and so the same standing.
    for (u32 i = 0; i < 8; ++i)
        block->inner_play(rd, now, context, pose_test::walk, as::force_looped_on);
    const as::runtime_data* second = record().channels[1];
    block->inner_play(rd, now, context, pose_test::idle, as::force_looped_on);
    EXPECT_EQ(channel(0)->motion_id, pose_test::idle);
    EXPECT_EQ(record().channels[1], second);
}

TEST_F(as_gesture, a_change_of_motion_fades_the_channels_at_the_new_rate_and_to_none_at_the_old)
{
    name(slow);
    block->start(rd, now, context, str_shared());
    request();
    step(50);
    ASSERT_EQ(running(), 1u);
    name(quick);
    // The update compares the parameter with cur_motion and so finds the change. The step is short
    // so that the fading channel is still there to be looked at.
    step(10);
    EXPECT_EQ(channel(0)->state, as::motion_runtime_data::state_fading_out);
    EXPECT_FLOAT_EQ(channel(0)->falloff, 8.0f) << "the new motion's rate";
    EXPECT_EQ(record().cur_motion, quick);

    // The first channel is still fading out and keeps slot 0, so the new gesture goes to slot 1.
    // It stays there after slot 0 is released, which is why channel(1) is read below.
    request();
    step(10);
    ASSERT_EQ(running(), 2u);
    step(100);
    ASSERT_EQ(running(), 1u) << "the first faded out and was released";
    name(0xFFFF);
    step(10);
    ASSERT_NE(channel(1), nullptr);
    EXPECT_EQ(channel(1)->motion_id, quick);
    EXPECT_FLOAT_EQ(channel(1)->falloff, 8.0f) << "no motion now: the old one's rate";
    EXPECT_EQ(record().cur_motion, 0xFFFF);
    // The loop allows one second of fading at most, so a channel that never ends fails the test
    // and does not hang it.
    for (u32 t = 0; t < 20 && running() != 0; ++t)
        step(50);
    EXPECT_EQ(running(), 0u) << "faded out, released";
    // With no full pose playing the flag goes back to 1; a running walk would make it 0.
    EXPECT_EQ(record().additive, 1);
}

// Played once, a gesture fades out at its end at its own rate; at 1000 it
// is gone in the update that reaches its end.
TEST_F(as_gesture, a_gesture_of_an_instant_fade_out_vanishes_at_its_end)
{
    name(instant);
    block->start(rd, now, context, str_shared());
    request();
    step(50);
    ASSERT_EQ(running(), 1u);
    // The gesture has now run 0.55 seconds and its last frame is at 19 / 30 = 0.633; the next step
    // takes it to 0.75, past the end.
    step(500);
    EXPECT_EQ(running(), 1u) << "19 frames: not at its end";
    step(200);
    EXPECT_EQ(running(), 0u);

    name(slow);
    // The change of motion gets an update of its own while no channel is running, so the gesture
    // requested next is not faded out by it.
    step(10);
    request();
    step(10);
    // At 0.71 seconds the end has passed, but a rate of 2 has not yet brought the weight to
    // nothing, so the channel is still there, fading.
    step(700);
    ASSERT_EQ(running(), 1u);
    EXPECT_EQ(channel(0)->state, as::motion_runtime_data::state_fading_out);
    EXPECT_FLOAT_EQ(channel(0)->falloff, 2.0f);
}

TEST_F(as_gesture, a_motion_that_cannot_start_leaves_its_channel_free)
{
    name(pose_test::empty_cycle);
    block->start(rd, now, context, str_shared());
    request();
    step(50);
    EXPECT_EQ(running(), 0u);
    // An index beyond the last motion, unlike the case above where the motion exists but cannot be
    // started.
    name(u16(pose.skeleton->motions->motions.size() + 3));
    request();
    step(50);
    EXPECT_EQ(running(), 0u);
    float progress = 0;
    // With every channel free the block has no progress to tell and no pose to give, and it says
    // so by returning false.
    EXPECT_FALSE(block->progress(rd, as::calc_of(context), progress));
    as::calc_result result;
    as::cmds_t list;
    result.cmds = &list;
    EXPECT_FALSE(block->calculate(rd, pose.all, as::calc_of(context), result));
}

// The additive shrug played first still comes after the walk: the blend
// adds the second input (the shrug) onto the first, and the pose is
// evaluated.
TEST_F(as_gesture, additive_channels_come_after_full_poses)
{
    block->start(rd, now, context, str_shared());
    // The shrug takes slot 0 and the walk slot 1, so going through the channels in slot order
    // would put the layer first, with no pose under it. The flag is 1 while shrug plays alone and
    // turns 0 when the walk joins.
    block->inner_play(rd, now, context, pose_test::shrug, as::force_looped_on);
    EXPECT_EQ(record().additive, 1);
    block->inner_play(rd, now, context, pose_test::walk, as::force_looped_on);
    EXPECT_EQ(record().additive, 0);
    step(300);
    as::calc_result result;
    result.cmds = &pose.fresh_list();
    ASSERT_TRUE(block->calculate(rd, pose.all, as::calc_of(context), result));
    const as::cmds_t& list = *result.cmds;
    ASSERT_GT(list.size(), 0u);
    // The list is postfix, so its last command is the blend that joins the two channels. That it
    // is add_second shows the shrug was written as the second input.
    EXPECT_EQ(as::ecommand(list.opcodes[list.size() - 1]), as::ecommand::add_second);
    EXPECT_TRUE(pose.evaluate());
}

TEST_F(as_gesture, a_saved_record_loads_back_with_its_channels_and_flags)
{
    name(pose_test::walk, as::force_looped_on);
    block->start(rd, now, context, str_shared());
    for (u32 i = 0; i < 3; ++i) {
        request();
        step(50);
    }
    // This request is left without a step, so the record is saved with it still pending and must
    // load with play_requested set.
    request();
    const vfx::bytes saved = graph_test::saved_record(*block, rd, ls);
    bool failed = true;
    as::runtime_data* back = graph_test::loaded_record(*block, saved, context, failed);
    ASSERT_FALSE(failed);
    ASSERT_NE(back, nullptr);
    const auto& own = *static_cast<const record_type*>(back);
    EXPECT_EQ(own.cur_motion, pose_test::walk);
    EXPECT_EQ(own.play_requested, 1);
    EXPECT_EQ(own.additive, 0);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(own.channels[i] != nullptr, i < 3) << i;
    // Saving the loaded record again and comparing the bytes also covers the fields not checked
    // one by one above.
    EXPECT_EQ(graph_test::saved_record(*block, back, ls), saved);
    // The fixture's destructor stops rd alone, so the loaded record needs its own stop.
    block->stop(back, now, context, 1);
}

// Written by hand: "count" 0 ends the record; "datas" 9 reads the ninth
// entry and drops it with one line.
TEST_F(as_gesture, count_0_ends_the_record_and_entries_past_eight_are_dropped)
{
    // Writes the fields in the order load_active reads them. The first `valid` entries hold a real
    // channel and the others just their false flag; with a count of 0 nothing follows it.
    const auto written = [&](u32 count, u32 datas, u32 valid) {
        return vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
            out.w_bool(0, "p2p_move_ideal_exists", "bool", false);
            out.w_str(0, "cur_motion", "animation_str", str_shared("walk"));
            out.w_bool8_bits(0, "flags", "bool8", 2);
            out.w_u32(0, "count", "u32", count);
            if (count == 0)
                return;
            out.w_u32(0, "datas", "u32", datas);
            for (u32 i = 0; i < datas; ++i) {
                out.w_bool(0, "valid", "bool", i < valid);
                if (i < valid) {
                    // A temporary channel is started just to have something to save. Its motion is
                    // set before start_ex, which takes none as an argument, and it is destroyed at
                    // once so that the total checked at the end can come back to 0.
                    as::runtime_data* one = nullptr;
                    gesture_motion::channel_player.create_runtime_data(one, context);
                    auto& r = *static_cast<as::dynamic_motion_runtime_data*>(one);
                    r.motion_id = pose_test::walk;
                    EXPECT_TRUE(gesture_motion::channel_player.start_ex(one, 1000, context, str_shared()));
                    gesture_motion::channel_player.save_active(one, nullptr, out, ls);
                    gesture_motion::channel_player.destroy_runtime_data(one, context);
                }
            }
        });
    };
    {
        as::runtime_data* back = nullptr;
        const vfx::bytes bytes = written(0, 0, 0);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
        block->load_active(back, nullptr, *in, 0, context);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(static_cast<record_type*>(back)->cur_motion, pose_test::walk);
        EXPECT_EQ(static_cast<record_type*>(back)->additive, 1);
        block->stop(back, now, context, 1);
    }
    // Capturing begins after the first load, so the lines counted come from the record of nine
    // entries.
    support::log_capture lines;
    as::runtime_data* back = nullptr;
    // All nine entries are complete. The ninth has to be read through even though it has no slot,
    // and the archive must not have failed afterwards.
    const vfx::bytes bytes = written(8, 9, 9);
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
    block->load_active(back, nullptr, *in, 0, context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(back, nullptr);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_NE(static_cast<record_type*>(back)->channels[i], nullptr) << i;
    EXPECT_EQ(lines.count("! saved gesture motion holds 9 channels"), 1);
    block->stop(back, now, context, 1);
    // This test never starts rd, so after these stops no record should be left. The total would
    // also show a ninth entry that was read but not released.
    EXPECT_EQ(scratch.runtime_total, 0u) << "every channel released";
}

} // namespace
