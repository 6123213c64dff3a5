// The graph runner's life cycle (the requested flag and its commit), its
// time loop (catch-up bound, steps of no length until the arena is packed),
// the movement it accumulates over the steps and what it delivers after
// each step, in order: sorted events, signals, request notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/graph/graph_runner.h"
#include "animation/motion/time_tag.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "support/test_clock.h"

namespace {

// A probe that reports, in each update, two events out of order (and a
// repeat of the first within 0.001 of its progress), a signal, a timed
// signal in the pre-update, and, on request, its end notification; and a
// movement of `step_move` per update, absolute when `absolute_from` updates
// have run.
class reporting_probe : public graph_doubles::probe {
public:
    // Answers the runner before a step runs and may shorten the step through `to`. The step is
    // recorded after any split and before the base class takes over, so `steps` holds the spans as
    // this probe returned them, not as the runner proposed them.
    bool pre_update(as::runtime_data*& rd, u32 from, u32& to, u32 flags, int* ended,
                    as::pre_update_context& context) override
    {
        // Both stamps use `to` as it came in, ahead of the split below: "soon" falls on the
        // proposed end of the step and "later" one past it. Moving the split above these lines
        // would shift both stamps.
        if (context.timed_signals) {
            (void)context.timed_signals->add(str_shared("soon"), to);
            (void)context.timed_signals->add(str_shared("later"), to + 1);
        }
        // Cuts a step that strictly contains split_at. A step that begins or ends there passes
        // whole, so the step after a cut runs on to the end: 100 to 116 with split_at 108 gives
        // 100 to 108, then 108 to 116.
        if (split_at && from < split_at && to > split_at)
            to = split_at;
        steps.push_back({from, to});
        return graph_doubles::probe::pre_update(rd, from, to, flags, ended, context);
    }
    bool update(as::runtime_data*& rd, u32 from, u32 to, as::update_context& context, int* ended) override
    {
        // Each value differs between step_a and step_b so a test can tell which field reached the
        // receiver: 3 and 7 come back as the tag's value, 0.02 as the lateness of step_a. The
        // later progress, 0.5, goes in first so that the order of adding is not already the sorted
        // one.
        if (context.events) {
            (void)context.events->add({str_shared("step_b"), 0.5f, 0, 0.25f, 7, 0.25f, 0.01f});
            (void)context.events->add({str_shared("step_a"), 0.2f, 0, 0.1f, 3, 0.1f, 0.02f});
            (void)context.events->add({str_shared("step_a"), 0.2005f, 0, 0.1f, 3, 0.1f, 0.02f});
        }
        if (context.signals)
            (void)context.signals->add(str_shared("raised"));
        return graph_doubles::probe::update(rd, from, to, context, ended);
    }
    // Reports the same step_move on each call, so what the tests see summed or turned comes from
    // the runner's accumulation alone. The cycle values go out through the same call, which is how
    // runner.length() and the movement by share get them.
    bool calc_move_info(const as::runtime_data* rd, const as::calc_context&, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal&, int& absolute, uskeleton::motion_key& cycle,
                        float& cycle_length) const override
    {
        // Without a record the count is 0. The cast holds because the records of this graph are
        // those of graph_doubles::probe, from which this class derives.
        const u32 updates = rd ? static_cast<const graph_doubles::probe_record*>(rd)->updates : 0;
        moving = 1;
        key = step_move;
        // The first operand keeps 0 as "not absolute": the count is unsigned, so `updates >= 0`
        // alone would be true from the start.
        absolute = absolute_from && updates >= absolute_from;
        cycle = whole_cycle;
        cycle_length = cycle_seconds;
        return true;
    }

    // Notes whether a run existed at the moment of the call. A true entry proves that the runner
    // committed a pending start before it passed the request on.
    bool detached_request(as::runtime_data* rd, as::update_context&, const str_shared&) override
    {
        detached_with_record.push_back(rd != nullptr);
        return true;
    }
    bool can_request(const as::runtime_data* rd, const str_shared&, int) const override
    {
        asked_with_record.push_back(rd != nullptr);
        return true;
    }

    // A step as engine times in milliseconds, not as offsets from the start of the run.
    struct span {
        u32 from, to;
    };
    std::vector<span> steps;
    // An engine time, so a test must add its offset to now(); 0 switches the split off.
    u32 split_at = 0;
    uskeleton::motion_key step_move;
    u32 absolute_from = 0;
    uskeleton::motion_key whole_cycle;
    float cycle_seconds = 0;
    std::vector<bool> detached_with_record;
    // Mutable because can_request is const and still has to note its calls.
    mutable std::vector<bool> asked_with_record;
};

// Records what the runner delivers, in order.
class receiver final : public uskeleton::animated_callback, public uskeleton::scripted_callback {
public:
    void on_event(const uskeleton::time_tag& tag, float time, float late) override
    {
        // Name and value are joined into one string, so a single list shows both the content and
        // the order of everything delivered.
        heard.push_back("event " + std::string(tag.name.c_str()) + " " + std::to_string(tag.value));
        // times and lateness grow with events alone, so their indexes count events and do not
        // match the indexes of `heard`.
        times.push_back(time);
        lateness.push_back(late);
    }
    void on_signal(const str_shared& name) override { heard.push_back("signal " + std::string(name.c_str())); }
    void end() { heard.push_back("end"); }
    // The callback is bound to this object, so the receiver has to live until the runner has
    // delivered the notification.
    serializable_callback on_end() { return serializable_callback::bind<&receiver::end>(this, 0); }

    std::vector<std::string> heard;
    std::vector<float> times;
    std::vector<float> lateness;
};

// The order of the members matters: the runner is given the address of root, so root is built
// before it and destroyed after it.
class runner_update : public ::testing::Test {
protected:
    level_test::manual_clock clock;
    reporting_probe root;
    graph_runner runner{&root, nullptr, nullptr};

    // The time that clock.advance() moves, and the one in which the runner's steps are expressed.
    u32 now() const { return engine.timing().engine_time(); }
};

// start() and stop() move the requested flag, and the run follows at a commit. The runner counts
// as active while either the flag or a run is there, so it turns inactive once both are gone.
TEST_F(runner_update, start_and_stop_move_the_request_and_the_commit_makes_the_run_follow)
{
    EXPECT_FALSE(runner.is_active());
    runner.start();
    EXPECT_TRUE(runner.is_active()) << "a pending start counts as active";
    EXPECT_TRUE(runner.mtrpc_restricted());
    EXPECT_EQ(runner.root_data(), nullptr) << "the run waits for the commit";
    EXPECT_EQ(runner.time(), graph_runner::unset_time);

    // The flag changes its mind while a start is still pending, so the stop commits that start
    // first: root.starts is 1 although requested() is already false. The run itself then lasts
    // until the next commit.
    runner.stop();
    ASSERT_NE(runner.root_data(), nullptr) << "a stop after a start still runs the start";
    EXPECT_EQ(root.starts, 1u);
    EXPECT_FALSE(runner.requested());
    EXPECT_TRUE(runner.is_active()) << "a pending stop counts as active";

    clock.advance(16);
    EXPECT_FALSE(runner.update_tracks()) << "the commit ends the run";
    EXPECT_EQ(runner.root_data(), nullptr);
    EXPECT_EQ(root.stops, 1u);
    EXPECT_FALSE(runner.is_active());
}

// The reverse change of mind. The old run can't be carried over into the new start, so it ends
// inside start(), and the new one waits for the commit in update_tracks. That makes two starts in
// all, the first from start_at.
TEST_F(runner_update, a_start_while_a_stop_is_pending_ends_the_old_run_at_once)
{
    graph_test::start_at(runner, now());
    runner.stop();
    ASSERT_NE(runner.root_data(), nullptr);
    runner.start();
    EXPECT_EQ(runner.root_data(), nullptr) << "the old run ended at once";
    EXPECT_EQ(root.stops, 1u);
    EXPECT_TRUE(runner.requested());
    EXPECT_EQ(runner.time(), graph_runner::unset_time) << "the next update starts afresh";
    clock.advance(16);
    EXPECT_TRUE(runner.update_tracks());
    EXPECT_EQ(root.starts, 2u);
}

TEST_F(runner_update, a_request_starts_a_pending_run_and_one_pending_a_stop_ends_it)
{
    runner.start();
    EXPECT_TRUE(runner.request(str_shared("walk"), 1.0f, {}, {}, {}, false, false));
    EXPECT_NE(runner.root_data(), nullptr) << "the run begins right at the request";
    // The probe saw a record at the time of the request, so the start was committed before the
    // request was passed on and not after it.
    EXPECT_TRUE(root.requested_with_record);

    runner.stop();
    EXPECT_FALSE(runner.request(str_shared("walk"), 1.0f, {}, {}, {}, false, false));
    EXPECT_EQ(runner.root_data(), nullptr) << "a pending stop ends the run and takes no request";
    // Still the one request from above: the second was refused before it reached the root.
    EXPECT_EQ(root.requests, 1u);
}

TEST_F(runner_update, a_detached_request_commits_first_and_a_question_never_does)
{
    EXPECT_TRUE(runner.can_request(str_shared("walk"), 0));
    runner.start();
    EXPECT_TRUE(runner.can_request(str_shared("walk"), 0));
    EXPECT_EQ(runner.root_data(), nullptr) << "asking starts nothing";
    // One entry for the idle runner and one for the pending start. Both questions reached the
    // graph without a record, so can_request left the pending start alone.
    EXPECT_EQ(root.asked_with_record, (std::vector<bool>{false, false}));

    EXPECT_TRUE(runner.detached_request(str_shared("wave")));
    EXPECT_NE(runner.root_data(), nullptr) << "the pending start is committed";
    runner.stop();
    EXPECT_FALSE(runner.detached_request(str_shared("wave"))) << "the commit ended the run";
    EXPECT_EQ(runner.root_data(), nullptr);
    // A single entry, because the second request stopped at the commit that ended the run and was
    // not passed on.
    EXPECT_EQ(root.detached_with_record, (std::vector<bool>{true}));
}

TEST_F(runner_update, a_long_stall_is_caught_up_only_for_its_last_1100_ms)
{
    graph_test::start_at(runner, now());
    const u32 began = now();
    for (int i = 0; i < 25; ++i)
        clock.advance(200);
    // The bound is measured back from the engine time, so this makes sure that the whole stall, 25
    // x 200 ms, was counted.
    ASSERT_EQ(now() - began, 5000u);
    root.steps.clear();
    ASSERT_TRUE(runner.update_tracks());
    ASSERT_FALSE(root.steps.empty());
    // Of the 5000 ms, the first 3900 are skipped and the last 1100 are run.
    EXPECT_EQ(root.steps.front().from, now() - graph_runner::most_catch_up);
    EXPECT_EQ(root.steps.back().to, now());
    EXPECT_EQ(runner.time(), now());
}

TEST_F(runner_update, an_update_runs_the_steps_the_graph_asks_for_and_packs_the_arena_before_it_ends)
{
    // One case: the time passed since the start, the offset of the split within it (0 for none),
    // and the number of steps expected.
    struct row {
        const char* what;
        u32 elapsed;
        u32 split;
        size_t steps;
    };
    const row rows[] = {
        {"no time passed: one step of no length, which packs the new record", 0, 0, 1},
        {"time passed: one step, which packs", 16, 0, 1},
        {"the graph ends a step early: two steps", 16, 8, 2},
    };
    for (const row& r : rows) {
        // A new probe and runner for each row, so the step and pack counts begin at zero.
        reporting_probe probe;
        graph_runner each(&probe, nullptr, nullptr);
        graph_test::start_at(each, now());
        clock.advance(r.elapsed);
        // Turns the offset of the row into an engine time: now() less the elapsed time is the
        // start of the run, so 16 and 8 put the split in the middle of the update.
        probe.split_at = r.split ? now() - r.elapsed + r.split : 0;
        ASSERT_TRUE(each.update_tracks()) << r.what;
        EXPECT_EQ(probe.steps.size(), r.steps) << r.what;
        EXPECT_EQ(probe.steps.back().to, now()) << r.what;
        // One pack even when the update takes two steps; afterwards the arena uses no more than
        // the total of its runtime data.
        EXPECT_EQ(each.arena().packed, 1u) << r.what;
        EXPECT_EQ(each.arena().used, each.arena().runtime_total) << r.what;
    }
}

TEST_F(runner_update, a_paused_engine_leaves_the_graph_unless_it_steps)
{
    graph_test::start_at(runner, now());
    clock.advance(16);
    engine.timing().set_paused(true);
    root.steps.clear();
    // The run stays alive, hence true, though 16 ms have passed and no step is taken.
    EXPECT_TRUE(runner.update_tracks());
    EXPECT_TRUE(root.steps.empty());
    // The pause is set on the shared engine object, so it is taken back before the test ends.
    engine.timing().set_paused(false);
}

TEST_F(runner_update, steps_deliver_sorted_events_then_signals_then_request_notifications)
{
    receiver heard;
    // One object takes both roles, so events and signals land in the same list and their order can
    // be compared.
    runner.init_callback(&heard, &heard);
    graph_test::start_at(runner, now());
    ASSERT_TRUE(runner.request(str_shared("walk"), 1.0f, {}, {}, heard.on_end(), false, false));
    EXPECT_TRUE(heard.heard.empty()) << "nothing is delivered before the step";
    // The span is handed over directly and the clock stands still, so the step is exactly 16 ms
    // long.
    u32 to = now() + 16;
    ASSERT_TRUE(runner.update_tracks_partly(now(), to));
    // Events sort by the names' handles, so either may come first.
    ASSERT_EQ(heard.heard.size(), 5u) << "the later timed signal is dropped, the repeat of step_a is heard once";
    // The timed signal stamped with the end of the step comes ahead of the events, while the plain
    // signal follows them.
    EXPECT_EQ(heard.heard[0], "signal soon");
    std::vector<std::string> events(heard.heard.begin() + 1, heard.heard.begin() + 3);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"event step_a 3", "event step_b 7"}));
    EXPECT_EQ(heard.heard[3], "signal raised");
    EXPECT_EQ(heard.heard[4], "end");
    // Entry 0 of `heard` is the timed signal, so events at 1 and 2 match the indexes 0 and 1 of
    // times and lateness.
    const size_t a = heard.heard[1] == "event step_a 3" ? 0 : 1;
    EXPECT_FLOAT_EQ(heard.times[a], 0.1f);
    EXPECT_FLOAT_EQ(heard.lateness[a], 0.02f);
}

TEST_F(runner_update, without_a_signal_receiver_nothing_but_events_and_notifications_is_delivered)
{
    receiver heard;
    runner.init_callback(&heard, nullptr);
    graph_test::start_at(runner, now());
    u32 to = now() + 16;
    ASSERT_TRUE(runner.update_tracks_partly(now(), to));
    // Neither "soon" nor "raised" may appear, and no request was made, so the two events are the
    // whole list.
    std::vector<std::string> events = heard.heard;
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"event step_a 3", "event step_b 7"}));
}

TEST_F(runner_update, movement_composes_over_the_steps_and_an_absolute_one_replaces_it)
{
    const float half = 0.7853982f; // a quarter turn about y per step
    // A quaternion holds the sine and cosine of half the angle, so 0.785 rad here turns by 90
    // degrees.
    root.step_move.rotation = {0, std::sin(half), 0, std::cos(half)};
    root.step_move.position = {1, 0, 0, 0};
    root.step_move.extra = {0.1f, 0, 0, 0};
    graph_test::start_at(runner, now());
    clock.advance(16);
    // Halves the 16 ms, so the same step_move is reported for two steps and has to be composed
    // once.
    root.split_at = now() - 8;
    ASSERT_TRUE(runner.update_tracks());
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    // Starts at 1 so that the check for 0 proves the call wrote it.
    int absolute = 1;
    ASSERT_TRUE(runner.movement(key, ideal, absolute));
    EXPECT_EQ(absolute, 0);
    // Two steps: the second's translation turned by the inverse of the
    // first's quarter turn about y, x onto +z.
    EXPECT_NEAR(key.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(key.position.z, 1.0f, 1e-5f);
    // The extra part is added up without being turned: 0.1 + 0.1.
    EXPECT_NEAR(key.extra.x, 0.2f, 1e-6f);
    EXPECT_NEAR(key.rotation.y, 1.0f, 1e-5f) << "two quarter turns";
    runner.clear_movement();
    EXPECT_FALSE(runner.movement(key, ideal, absolute));

    // Two updates have already run, so the next one reports an absolute key. The old split_at lies
    // before its start and no longer cuts the step.
    root.absolute_from = 1;
    clock.advance(16);
    ASSERT_TRUE(runner.update_tracks());
    ASSERT_TRUE(runner.movement(key, ideal, absolute));
    EXPECT_EQ(absolute, 1);
    EXPECT_NEAR(key.position.x, 1.0f, 1e-6f) << "the absolute key stands as it came";
    EXPECT_NEAR(key.position.z, 0.0f, 1e-6f);
}

TEST_F(runner_update, the_movement_of_a_cycle_share_and_the_cycle_length)
{
    float length = -1;
    EXPECT_TRUE(runner.length(length));
    EXPECT_EQ(length, 0.0f) << "a fresh runner knows no cycle";

    root.whole_cycle.position = {0, 0, 2, 0};
    root.cycle_seconds = 1.5f;
    graph_test::start_at(runner, now());
    clock.advance(16);
    ASSERT_TRUE(runner.update_tracks());
    EXPECT_TRUE(runner.length(length));
    EXPECT_FLOAT_EQ(length, 1.5f);

    uskeleton::motion_key key;
    // Filled with 5 so that a call which leaves the key alone would show.
    key.position = {5, 5, 5, 5};
    EXPECT_TRUE(runner.movement(key, 0.0f));
    EXPECT_EQ(key.position.z, 0.0f) << "no share: the identity";
    // The share is slightly over 1, yet the result equals the cycle movement exactly, 2 and not
    // 2.001: a share this close to a whole cycle is taken as one.
    EXPECT_TRUE(runner.movement(key, 1.0005f));
    EXPECT_EQ(key.position.z, 2.0f) << "one whole cycle: the cycle movement";
}

TEST_F(runner_update, the_queries_reach_the_root_with_the_current_run_or_none)
{
    root.jump_frame = 9;
    float progress = -1, jump = 0, land = 0;
    EXPECT_TRUE(runner.progress(progress)) << "the graph answers for a missing run";
    EXPECT_EQ(progress, 0.0f);
    graph_test::start_at(runner, now());
    // Writes the progress straight into the record, which shows that the query reads the current
    // run and not a stored copy.
    static_cast<graph_doubles::probe_record*>(runner.root_data())->progress = 0.25f;
    EXPECT_TRUE(runner.progress(progress));
    EXPECT_EQ(progress, 0.25f);
    EXPECT_TRUE(runner.jump_land_frames(jump, land));
    EXPECT_EQ(jump, 9.0f);
    // The root's refusal comes back as the runner's own answer.
    root.answers_progress = false;
    EXPECT_FALSE(runner.progress(progress));
}

TEST_F(runner_update, rewind_drops_the_time_not_yet_advanced)
{
    graph_test::start_at(runner, now());
    clock.advance(100);
    runner.rewind();
    const u32 rewound = now();
    clock.advance(16);
    root.steps.clear();
    ASSERT_TRUE(runner.update_tracks());
    ASSERT_FALSE(root.steps.empty());
    // The 100 ms before the rewind are gone: the next update covers the 16 ms after it.
    EXPECT_EQ(root.steps.front().from, rewound);
}

TEST_F(runner_update, the_first_update_without_an_owner_starts_at_the_engine_frame)
{
    clock.advance(40);
    runner.start();
    root.steps.clear();
    clock.advance(16);
    ASSERT_TRUE(runner.update_tracks());
    ASSERT_FALSE(root.steps.empty());
    // start_at would have given the run its time. Here the time is still unset at the commit, so
    // the first step begins one engine frame before now.
    EXPECT_EQ(root.steps.front().from, now() - engine.timing().delta_ms());
}

} // namespace
