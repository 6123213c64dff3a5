// The signal and substitution motions over the demo skeleton: the three
// signals and when each goes out (a failed start, a silent end, a fade-out
// that stops itself, every update of a finished play, once a cycle), the
// scripts saved back alike, and the motion a substitution plays by the
// model's pairs (the first pair of a name, none, an unknown name).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_events.h"
#include "animation/graph/motions/as_signal_motion.h"
#include "animation/graph/motions/as_subst_motion.h"
#include "animation/graph/states/as_state.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"

namespace {

using names = std::vector<std::string>;

class as_signal : public ::testing::Test {
protected:
    as_signal()
    {
        graph_test::ensure_registry();
        context.skeleton_data = pose.skeleton.get();
        context.signals = &signals;
    }
    ~as_signal() override
    {
        // A test may end with a run still going, so its record is given back through the block
        // that made it, while `loaded`, which the block belongs to, still exists. After a failed
        // load `block` is null and there is nothing to give back.
        if (rd && block)
            block->destroy_runtime_data(rd, context);
    }

    // A root whose start block is a signal motion of `motion` (script flags
    // as static_motion_block's: 0x04 looped).
    void load(const std::string& motion, u8 flags, const vfx::signal_names_setting& sent)
    {
        // The script bytes are kept so that a test can compare them with what the loaded state
        // saves. A failed ASSERT here leaves only this helper, not the test that called it.
        vfx::anim_state root;
        root.parent_link = u32(root.graph.add(vfx::signal_motion_block({motion, 0, -1.0f, 0, 0, 1.0f, flags}, sent)));
        script = vfx::anim_script(root);
        loaded = graph_test::load_root(script, ls);
        ASSERT_NE(loaded, nullptr);
        block = static_cast<as::signal_motion*>(loaded->start_block());
    }
    // Takes the names sent since the last call and empties the list, so each expectation covers
    // just the calls between two hearings. Tests drop the start signal by calling it and ignoring
    // the result.
    names heard()
    {
        names out;
        for (const str_shared& name : signals.items)
            out.emplace_back(name.c_str());
        signals.items.clear();
        return out;
    }
    bool step(u32 from, u32 to, int* ended = nullptr)
    {
        // The context's delta has to agree with the interval passed to the update, so both come
        // from the same two times.
        context.delta_time = to - from;
        return block->update(rd, from, to, context, ended);
    }

    pose_test::posed_skeleton pose;
    as::ls_context ls{pose.skeleton, nullptr};
    as::arena_state scratch;
    as::update_context context{scratch};
    as::signal_names signals;
    vfx::bytes script;
    std::unique_ptr<as::state> loaded;
    as::signal_motion* block = nullptr;
    as::runtime_data* rd = nullptr;
};

// Three different names, so that a signal stored or sent in another's place shows up in the
// comparison.
const vfx::signal_names_setting all_three{"began", "cut", "done"};

TEST_F(as_signal, the_script_saves_back_as_it_was_read)
{
    load("walk", 0x04, all_three);
    EXPECT_STREQ(block->on_start.c_str(), "began");
    EXPECT_STREQ(block->on_stop.c_str(), "cut");
    EXPECT_STREQ(block->on_end.c_str(), "done");
    EXPECT_EQ(graph_test::save_root(*loaded, graph_test::in_place, ls), script);
}

TEST_F(as_signal, start_and_stop_send_their_signals_and_a_silent_end_sends_none)
{
    load("walk", 0x04, all_three);
    block->start(rd, 1000, context, str_shared());
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(heard(), names{"began"});
    block->stop(rd, 1100, context, 0);
    EXPECT_EQ(heard(), names{"cut"});

    block->start(rd, 1200, context, str_shared());
    (void)heard();
    // The last argument is what differs from the stop above: 0 sends the stop signal, 1 sends
    // none.
    block->stop(rd, 1300, context, 1);
    EXPECT_EQ(heard(), names{}) << "the run ends silently";
}

TEST_F(as_signal, a_start_that_fails_still_sends_its_start_signal)
{
    load("no_such_motion", 0x04, all_three);
    block->start(rd, 1000, context, str_shared());
    // No record came of the start, so the signal depends on the attempt and not on its success.
    EXPECT_EQ(rd, nullptr);
    EXPECT_EQ(heard(), names{"began"});
}

TEST_F(as_signal, empty_names_send_nothing)
{
    load("clamped", 0, {});
    block->start(rd, 1000, context, str_shared());
    ASSERT_NE(rd, nullptr);
    // Eight updates carry the run two seconds on, well past the 633 ms that "clamped" lasts, so
    // the start, the end and the stop all pass with empty names.
    for (u32 t = 1000; t < 3000; t += 250)
        (void)step(t, t + 250);
    block->stop(rd, 3000, context, 0);
    EXPECT_EQ(heard(), names{});
}

// "clamped" lasts 19 frames played once: the end signal in the update that
// reaches its end and in each of the three after it.
TEST_F(as_signal, a_finished_play_sends_its_end_signal_in_every_update_it_stays)
{
    load("clamped", 0, all_three);
    block->start(rd, 1000, context, str_shared());
    (void)heard();
    // 19 frames at 30 a second are 633 ms, so a run started at 1000 ends at 1633: the update to
    // 1300 falls short of it and the one to 1700 passes it.
    ASSERT_TRUE(step(1000, 1300));
    EXPECT_EQ(heard(), names{}) << "not at its end yet";
    int ended = 0;
    ASSERT_TRUE(step(1300, 1700, &ended));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(heard(), names{"done"});
    for (u32 t = 1700; t < 2000; t += 100)
        ASSERT_TRUE(step(t, t + 100));
    EXPECT_EQ(heard(), (names{"done", "done", "done"}));
}

// The walk lasts a second: three cycles, three end signals.
TEST_F(as_signal, a_looped_play_sends_its_end_signal_once_a_cycle)
{
    load("walk", 0x04, all_three);
    block->start(rd, 1000, context, str_shared());
    (void)heard();
    // The cycles end at 2000, 3000 and 4000. The last update runs from 4000 to 4100, so the third
    // end is well inside the loop, while a fourth would come only at 5000.
    for (u32 t = 1000; t < 4100; t += 100)
        ASSERT_TRUE(step(t, t + 100));
    EXPECT_EQ(heard(), (names{"done", "done", "done"}));
}

// A record that fades out to nothing stops itself, with the stop signal.
TEST_F(as_signal, a_play_that_fades_out_stops_itself_with_its_stop_signal)
{
    load("walk", 0x04, all_three);
    block->start(rd, 1000, context, str_shared());
    (void)heard();
    auto& record = *static_cast<as::motion_runtime_data*>(rd);
    // The fade is set on the record by hand: 200 ms at a falloff of 5 per second take off 1.0,
    // more than the 0.5 left, so a single update brings it to nothing.
    record.state = as::motion_runtime_data::state_fading_out;
    record.amount = 0.5f;
    record.falloff = 5.0f;
    EXPECT_TRUE(step(1000, 1200)) << "a record existed";
    // The update cleared the caller's pointer itself; `record` above refers to a record that is
    // gone and must not be used from here on.
    EXPECT_EQ(rd, nullptr);
    EXPECT_EQ(heard(), names{"cut"});
    EXPECT_FALSE(step(1200, 1300)) << "none now";
}

class as_subst : public ::testing::Test {
protected:
    as_subst()
    {
        graph_test::ensure_registry();
        model->skeleton = pose.skeleton;
        context.skeleton_data = pose.skeleton.get();
        context.model = model.get();
    }
    ~as_subst() override
    {
        if (rd)
            block.destroy_runtime_data(rd, context);
    }
    // Pairs are appended, so the order of the calls is the order in which the block meets them.
    void pair(const char* from, const char* to)
    {
        EXPECT_TRUE(model->substitutions.push_back({str_shared(from), str_shared(to)}));
    }
    // The motion a start plays; 0xFFFF when none started.
    u16 played()
    {
        // The record of the run before is given back first, so that every call begins a new start
        // from a null `rd` and the motion is chosen afresh from the pairs as they stand.
        if (rd)
            block.destroy_runtime_data(rd, context);
        block.start(rd, 1000, context, str_shared());
        return rd ? static_cast<as::dynamic_motion_runtime_data*>(rd)->motion_id : u16(0xFFFF);
    }

    pose_test::posed_skeleton pose;
    gtl::intrusive_ptr<uskeleton::model_value> model{new uskeleton::model_value};
    as::arena_state scratch;
    as::update_context context{scratch};
    as::subst_motion block;
    as::runtime_data* rd = nullptr;
};

TEST_F(as_subst, the_model_plays_the_first_pair_naming_the_motion)
{
    block.motion_name = str_shared("walk");
    EXPECT_EQ(played(), pose_test::walk) << "no pairs: its own name";
    pair("idle", "lean");
    EXPECT_EQ(played(), pose_test::walk) << "a pair of another name";
    // Two pairs now name "walk", and a third, of "idle", stands before them: the choice goes by
    // the first match, not by the first or the last entry.
    pair("walk", "stride");
    pair("walk", "crouch");
    EXPECT_EQ(played(), pose_test::stride) << "the first pair";
    context.model = nullptr;
    EXPECT_EQ(played(), pose_test::walk) << "without a model";
}

TEST_F(as_subst, a_record_plays_its_motion_once_at_its_own_speed_and_end)
{
    block.motion_name = str_shared("clamped");
    ASSERT_EQ(played(), pose_test::clamped);
    // The played record carries no overrides: speed, last frame and looping are left to the
    // motion, so its end is the motion's own 19 frames at 30 a second.
    const auto& record = *static_cast<const as::dynamic_motion_runtime_data*>(rd);
    EXPECT_FLOAT_EQ(record.force_speed, -1.0f);
    EXPECT_EQ(record.force_last_frame, 0);
    EXPECT_EQ(record.force_looped, as::force_looped_as_motion);
    EXPECT_NEAR(record.end_time_f, 19.0f / 30, 1e-6f);
}

TEST_F(as_subst, a_name_nobody_knows_starts_nothing_and_counts_nothing)
{
    block.motion_name = str_shared("walk");
    pair("walk", "no_such_motion");
    EXPECT_EQ(played(), 0xFFFF);
    const as::ls_context ls{pose.skeleton, model};
    // `stats` adds to the total it is given. The first call finds no motion and leaves it at 0, so
    // the second call's sum is that of the walk alone.
    u32 total = 0;
    block.stats(ls, total);
    EXPECT_EQ(total, 0u);
    block.prefetch_anims(ls);
    // `ls` shares the model, so dropping the pairs is seen through the same context: "walk" now
    // stands for itself again.
    model->substitutions.clear();
    block.stats(ls, total);
    // The size is counted in whole blocks of 16 bytes: a motion of 100 bytes would add 112.
    EXPECT_EQ(total, (pose.motion(pose_test::walk).data_size + 15u) & ~15u);
}

TEST_F(as_subst, the_script_saves_back_as_it_was_read)
{
    vfx::anim_state root;
    root.parent_link = u32(root.graph.add(vfx::subst_motion_block("walk")));
    const vfx::bytes script = vfx::anim_script(root);
    const as::ls_context ls{pose.skeleton, model};
    auto loaded = graph_test::load_root(script, ls);
    ASSERT_NE(loaded, nullptr);
    auto* loaded_block = static_cast<as::subst_motion*>(loaded->start_block());
    EXPECT_STREQ(loaded_block->motion_name.c_str(), "walk");
    EXPECT_EQ(graph_test::save_root(*loaded, graph_test::in_place, ls), script);
}

} // namespace
