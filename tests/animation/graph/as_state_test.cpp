// The state machine: requests reached by a path of transitions (one step per
// satisfied condition, an aligned shorter chain firing early), the three
// callbacks in their order, requests already fulfilled, unknown and
// unreachable, forced transitions, start-up names, transit requests into a
// nested state, a fast transition firing over a running one, the path
// search's costs and edge cases, and the saved record with its damaged
// forms.
//
// The blocks are beacons (support/anim_standins.h): each update they fire
// the events the test names, and the transitions' conditions wait for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_transition.h"
#include "vEdiroz/engine/cengine.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "support/log_capture.h"

namespace {

using anim_standins::beacon_events;
using graph_test::in_place;
using graph_test::load_root;

using recorder = graph_doubles::callback_recorder;

// Settings of a transition that waits for `event` and, when `request` is given, answers to that
// name. An empty event leaves the condition without events; an empty request makes a plain step
// that only serves paths to other targets. The default speed of 1001 per second completes a
// transition within the 40 ms step after the one that starts it.
vfx::transition_settings gate(const std::string& event, const std::string& request = "", s32 weight = 1,
                              float speed = 1001.0f)
{
    vfx::transition_settings out;
    out.condition.request = request;
    if (!event.empty())
        out.condition.events = {event};
    out.weight = weight;
    out.speed = speed;
    return out;
}

// Replaces the whole list rather than adding to it. The list is shared by all beacons and keeps
// its names until the next call, so a step without events has to clear it.
void fire(std::initializer_list<const char*> names)
{
    beacon_events().clear();
    for (const char* name : names)
        (void)beacon_events().push_back(str_shared(name));
}

// Beacons A, B, C, D, E; "run" is reached from A by t1 (A to B, "go1"), t2
// (B to C, "go2") and t3 (C to D, "go3"), or by the equally dear shorter
// chain t4 (A to C, "short", weight 2) and t3; "home" leads from D back to
// A; "lost" leads into A from E, which nothing reaches.
struct chain_script {
    // The beacons take the graph's places 0 to 4 and the transition blocks follow, t1 at 5. The
    // chains to "run" cost 1 + 1 + 1 and 2 + 1, a tie at 3 that several tests rely on.
    chain_script()
    {
        for (s16& block : blocks)
            block = state.graph.add(vfx::anim_block("test/beacon"));
        state.parent_link = u32(blocks[0]);
        t1 = vfx::add_transition(state, gate("go1"), blocks[0], blocks[1]);
        t2 = vfx::add_transition(state, gate("go2"), blocks[1], blocks[2]);
        t3 = vfx::add_transition(state, gate("go3", "run"), blocks[2], blocks[3]);
        t4 = vfx::add_transition(state, gate("short", "", 2), blocks[0], blocks[2]);
        t5 = vfx::add_transition(state, gate("go_home", "home"), blocks[3], blocks[0]);
        t6 = vfx::add_transition(state, gate("", "lost"), blocks[4], blocks[0]);
    }
    vfx::bytes bytes()
    {
        // The lists are derived only here, so a test may add or drop transitions in `state` first
        // and still get a script that agrees with itself.
        vfx::derive_transition_lists(state);
        return vfx::anim_script(state);
    }

    vfx::anim_state state;
    s16 blocks[5];
    s16 t1, t2, t3, t4, t5, t6;
};

// Runs one loaded state in a runner and looks at its record between steps. The tests drive it by
// hand: a request, then steps of 40 ms with chosen events, then a look at the current block, the
// level left on the path and the callbacks made so far.
class as_state_run : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph_test::ensure_registry();
        // The event list outlives a test, so it is emptied before and after each one; a name left
        // over could fire a transition in the next.
        fire({});
    }
    void TearDown() override { fire({}); }

    void load(const vfx::bytes& script)
    {
        // Replacing `root` destroys the state loaded before, so a test that loads more than once
        // resets the runner first, as that still refers to the old state.
        root = load_root(script);
        ASSERT_NE(root, nullptr);
        runner = std::make_unique<graph_runner>(root.get(), nullptr, nullptr);
        // Saves keep moments as ages before the engine time, which stands
        // still here: the runner's time stays below it.
        now = engine.timing().engine_time() - 10000;
        graph_test::start_at(*runner, now);
        ASSERT_NE(runner->root_data(), nullptr);
    }
    // Looked up at each call and not kept, since the records move when the arena is packed between
    // steps.
    as::state_runtime_data& record() { return as::state::own(runner->root_data()); }
    // The index of the current block among the root's children.
    u32 current() { return root->block_idx(record().process); }
    // All three callbacks write into `calls`, so the order in which they come can be read from one
    // list. The result tells whether the name was taken, not whether a path to it was found.
    bool request(const char* name, bool end_for_looped = false)
    {
        return runner->request(str_shared(name), 0.0f, calls.on_begin0(), calls.on_begin1(), calls.on_end(),
                               end_for_looped, false);
    }
    // One step of 40 ms with the events given.
    void step(std::initializer_list<const char*> names)
    {
        // The events are set before the time moves, so the beacons fire them within this very
        // step.
        fire(names);
        now += 40;
        (void)runner->step(now);
    }
    // The path node of the transition block `block`.
    const as::state_runtime_data::path_node& node_of(s16 block)
    {
        // Path nodes lie in the order of the state's transition list, so a transition's position
        // there finds its node; the block's index in the graph does not.
        const u32 at = transition_position(block);
        EXPECT_LT(at, record().request.path.size());
        return record().request.path[at];
    }
    u32 transition_position(s16 block)
    {
        const as::block_data* item = root->block_by_idx(u32(block));
        for (u32 i = 0; i < root->transitions().size(); ++i)
            if (root->transitions()[i] == item)
                return i;
        return as::block_data::no_index;
    }
    // While a transition runs it is itself the current process, so current() then gives the
    // transition's index and neither its source's nor its target's.
    bool transition_runs(s16 block) { return record().process == root->block_by_idx(u32(block)); }

    // Callbacks outlive the runner, which may call them as it stops.
    recorder calls;
    chain_script chain;
    // Declared before the runner and so destroyed after it: the runner stops its run through this
    // state's blocks.
    std::unique_ptr<as::state> root;
    std::unique_ptr<graph_runner> runner;
    u32 now = 0;
};

TEST_F(as_state_run, a_three_step_path_fires_one_transition_per_satisfied_condition)
{
    load(chain.bytes());
    ASSERT_EQ(current(), u32(chain.blocks[0]));
    ASSERT_TRUE(request("run"));
    // The level counts the steps still to go. t3, the named one, is at 1, t2 at 2 and t1 at 3, and
    // the request starts at the level of its first step.
    EXPECT_EQ(record().request.level, 3) << "the long chain is as cheap as the short one, and aligned with it";
    EXPECT_EQ(node_of(chain.t1).level, 3);
    EXPECT_EQ(node_of(chain.t4).level, 3);
    // t4 leaves A as t1 does, so it is put at the same level 3, though only two transitions long;
    // the hop of 2 makes up for the step it saves.
    EXPECT_EQ(node_of(chain.t4).level_hop, 2);
    EXPECT_EQ(node_of(chain.t3).level, 1);

    step({});
    EXPECT_EQ(current(), u32(chain.blocks[0])) << "no condition holds";
    // Both conditions hold, but t2 leaves B and t3 leaves C. Being on the path is not enough: a
    // transition fires from the block that is current.
    step({"go2", "go3"});
    EXPECT_EQ(current(), u32(chain.blocks[0])) << "later steps wait for the block they leave";
    step({"go1"});
    EXPECT_TRUE(transition_runs(chain.t1));
    // The level drops when the transition starts, not when it completes, so from here on t2 is the
    // step looked for.
    EXPECT_EQ(record().request.level, 2);
    step({});
    EXPECT_EQ(current(), u32(chain.blocks[1])) << "the transition completes at once and leaves its target";
    step({"go2"});
    EXPECT_TRUE(transition_runs(chain.t2));
    step({});
    EXPECT_EQ(current(), u32(chain.blocks[2]));
    EXPECT_TRUE(calls.calls.empty());
    step({"go3"});
    EXPECT_TRUE(transition_runs(chain.t3));
    EXPECT_EQ(record().request.level, 0);
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0"})) << "when the last transition starts";
    step({});
    EXPECT_EQ(current(), u32(chain.blocks[3]));
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1"})) << "when it has finished";
    EXPECT_EQ(record().request.request, str_shared()) << "the request is complete";
    // The request was cleared a step ago, yet its end callback is still armed and waits for the
    // target block to finish.
    step({"end"});
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1", "end"})) << "when the target ends";
}

// A transition whose condition holds at once starts at the request, not
// at the end of the step that follows it: that step is cut to nothing and
// fires it there; at 2 per second it then completes 501 ms later.
TEST_F(as_state_run, a_transition_due_at_once_starts_at_the_request)
{
    // Two ways of being due at once: a requested transition whose condition names no event, and a
    // forced one without a request. Both must cut the step in the same manner.
    for (const bool forced : {false, true}) {
        vfx::anim_state script;
        const s16 a = script.graph.add(vfx::anim_block("test/beacon"));
        const s16 b = script.graph.add(vfx::anim_block("test/beacon"));
        script.parent_link = u32(a);
        vfx::transition_settings settings = gate("", forced ? "" : "go", 1, 2.0f);
        settings.force = forced;
        const s16 t = vfx::add_transition(script, settings, a, b);
        vfx::derive_transition_lists(script);
        load(vfx::anim_script(script));
        const u32 at = now;
        // The forced transition is armed by the start itself, so a request would only blur what
        // this round shows.
        if (!forced) {
            ASSERT_TRUE(request("go"));
        }
        (void)runner->step(at + 1000);
        // The step was asked for 1000 ms but returns at the first change, having moved the time by
        // nothing. The second call below asks for the same moment again and carries on from there.
        EXPECT_TRUE(transition_runs(t)) << forced;
        EXPECT_EQ(runner->time(), at) << forced << ": the step ends where the transition starts";
        (void)runner->step(at + 1000);
        EXPECT_EQ(current(), u32(b)) << forced;
        // At 2 per second the blend needs 500 ms, and the step ends one millisecond later.
        EXPECT_EQ(runner->time(), at + 501) << forced << ": the step ends where the transition completes";
        // The runner goes before the next load replaces the state it runs. Stopping it may call
        // callbacks, so the list is cleared after that and not before.
        runner.reset();
        calls.calls.clear();
    }
}

TEST_F(as_state_run, an_aligned_shorter_chain_fires_early_and_skips_its_levels)
{
    load(chain.bytes());
    ASSERT_TRUE(request("run"));
    // Starting at level 3, a hop of 2 leaves 1, which is t3's level: "go3" is awaited next, and t1
    // and t2 are passed over.
    step({"short"});
    EXPECT_TRUE(transition_runs(chain.t4));
    EXPECT_EQ(record().request.level, 1) << "its hop of two levels";
    // t4 is still running when this step begins. t3 leaves t4's target C, and at 1001 per second
    // it is fast enough to fire at once, so the step both finishes t4 and starts t3.
    step({"go3"});
    EXPECT_TRUE(transition_runs(chain.t3)) << "the running transition finished first, then the last step fired";
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0"}));
    step({});
    EXPECT_EQ(current(), u32(chain.blocks[3]));
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1"}));
}

// While a slow first step (1 per second) still runs, the last one fires
// from its target only when it is faster than 50 per second; the running
// one is finished first.
TEST_F(as_state_run, only_a_fast_transition_fires_while_the_one_before_it_runs)
{
    // 50 itself is the boundary and counts as slow: the speed has to be above it. The first
    // transition needs a whole second, so it is far from done when the second step of 40 ms comes.
    for (const float speed : {1001.0f, 50.0f}) {
        vfx::anim_state script;
        const s16 a = script.graph.add(vfx::anim_block("test/beacon"));
        const s16 c = script.graph.add(vfx::anim_block("test/beacon"));
        const s16 d = script.graph.add(vfx::anim_block("test/beacon"));
        script.parent_link = u32(a);
        const s16 slow = vfx::add_transition(script, gate("first", "", 1, 1.0f), a, c);
        const s16 last = vfx::add_transition(script, gate("last", "run", 1, speed), c, d);
        vfx::derive_transition_lists(script);
        load(vfx::anim_script(script));
        ASSERT_TRUE(request("run"));
        step({"first"});
        ASSERT_TRUE(transition_runs(slow)) << speed;
        step({"last"});
        EXPECT_EQ(transition_runs(last), speed > 50) << speed;
        EXPECT_EQ(transition_runs(slow), speed <= 50) << speed << ": a slow one waits for its source to finish";
        runner.reset();
        calls.calls.clear();
    }
}

TEST_F(as_state_run, a_request_already_fulfilled_completes_in_the_next_update)
{
    load(chain.bytes());
    // A beacon's start writes 7 into its record. Overwriting the value lets the test tell a
    // restart of the same block from a block that was left alone.
    static_cast<anim_standins::leaf_record*>(record().process_data)->value = 0;
    ASSERT_TRUE(request("home")) << "its transition leads into the current block";
    // A marker in place of a count of steps: nothing has to be travelled, and the next update
    // restarts the block and makes both begin callbacks at once.
    EXPECT_EQ(record().request.level, as::state_runtime_data::request_data::already_there);
    EXPECT_EQ(record().request.path.size(), 1u);
    step({});
    EXPECT_EQ(current(), u32(chain.blocks[0]));
    EXPECT_EQ(static_cast<anim_standins::leaf_record*>(record().process_data)->value, 7u) << "restarted";
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1"}));
}

TEST_F(as_state_run, requests_nobody_takes_fail_and_unreachable_ones_change_nothing)
{
    load(chain.bytes());
    // No transition carries this name, so the request is refused before any search and the record
    // stays as it was.
    EXPECT_FALSE(request("nobody"));
    EXPECT_EQ(record().request.level, 0);
    ASSERT_TRUE(request("run"));
    step({"go1"});
    step({});
    ASSERT_EQ(current(), u32(chain.blocks[1]));
    // B is current and t2 and t3 are still to come. The level is kept to show that the failed
    // search below does not disturb them.
    const u16 level = record().request.level;
    // True means only that some transition answers to the name. The search then finds no way to E,
    // and the path already under way is kept instead of being replaced by nothing.
    EXPECT_TRUE(request("lost")) << "its transition exists but nothing leads to E";
    EXPECT_EQ(record().request.level, level);
    EXPECT_EQ(record().request.request, str_shared("run")) << "the pending request stays";
    // The question is answered by name alone too, so it agrees with what the request returned,
    // whether or not the target can be reached.
    EXPECT_TRUE(root->can_request(nullptr, str_shared("lost"), 0));
    EXPECT_FALSE(root->can_request(nullptr, str_shared("nobody"), 0));
}

TEST_F(as_state_run, a_request_naming_the_running_transition_rides_it)
{
    load(chain.bytes());
    ASSERT_TRUE(request("run"));
    step({"short"});
    step({"go3"});
    ASSERT_TRUE(transition_runs(chain.t3));
    // The first request had its begin-0 when t3 started. It is dropped from the list so that
    // whatever the second request brings stands alone.
    calls.calls.clear();
    ASSERT_TRUE(request("run"));
    // t3 already leads where "run" asks, so no path is laid; the new request only waits for the
    // running transition to finish.
    EXPECT_EQ(record().request.level, 0);
    EXPECT_TRUE(record().request.path.empty());
    step({});
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin1"})) << "begin-0 is never called for it";
}

// Hears the graph's signals into the same list as the request callbacks.
class signal_heard final : public uskeleton::animated_callback, public uskeleton::scripted_callback {
public:
    explicit signal_heard(std::vector<std::string>& into) : heard(into) {}
    void on_event(const uskeleton::time_tag&, float, float) override {}
    void on_signal(const str_shared& name) override { heard.push_back("signal " + std::string(name.c_str())); }

    std::vector<std::string>& heard;
};

// A request's begin notifications come with the step's other notifications,
// after its signals: begin-0 after the start signal of the transition that
// fires, begin-1 after its stop signal when it has finished.
TEST_F(as_state_run, a_requests_begin_notifications_follow_the_signals_of_their_step)
{
    vfx::anim_state script;
    const s16 a = script.graph.add(vfx::anim_block("test/beacon"));
    const s16 b = script.graph.add(vfx::anim_block("test/beacon"));
    script.parent_link = u32(a);
    // The start and stop signals belong to the transition and go out in different steps, so each
    // begin notification has a signal of its own to follow.
    vfx::transition_settings settings = gate("go", "run");
    settings.on_start = "go_on";
    settings.on_stop = "go_off";
    (void)vfx::add_transition(script, settings, a, b);
    vfx::derive_transition_lists(script);
    load(vfx::anim_script(script));
    signal_heard receiver(calls.calls);
    runner->init_callback(&receiver, &receiver);
    ASSERT_TRUE(request("run"));
    EXPECT_TRUE(calls.calls.empty()) << "nothing before a step";
    step({"go"});
    EXPECT_EQ(calls.calls, std::vector<std::string>({"signal go_on", "begin0"}));
    step({});
    EXPECT_EQ(calls.calls, std::vector<std::string>({"signal go_on", "begin0", "signal go_off", "begin1"}));
    // The receiver is a local of this test while the runner belongs to the fixture and outlives
    // it, so it is taken out before it is destroyed.
    runner->init_callback(nullptr, nullptr);
}

TEST_F(as_state_run, stopping_with_a_path_pending_calls_begin0_and_queues_the_armed_end)
{
    load(chain.bytes());
    ASSERT_TRUE(request("run"));
    step({"go1"});
    // t2 and t3 have not run and begin-0 is still owed. The stop pays it although the last
    // transition never started; begin-1 is not made up for, and the end is queued and so not in
    // the list yet.
    graph_test::stop_now(*runner);
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0"}));
}

TEST_F(as_state_run, forced_transitions_fire_on_their_own_while_no_request_is_pending)
{
    vfx::transition_settings forced = gate("auto");
    forced.force = true;
    // Adds a seventh transition, from A to E, and reuses the member `t6` for its index; the one
    // from E to A made by the constructor stays in the script.
    chain.t6 = vfx::add_transition(chain.state, forced, chain.blocks[0], chain.blocks[4]);
    load(chain.bytes());
    // Level 1 without any request: the forced transition is one step away from the start, and only
    // its event is awaited.
    EXPECT_EQ(record().request.level, 1) << "armed at the start";
    step({"auto"});
    step({});
    EXPECT_EQ(current(), u32(chain.blocks[4]));
    // Nobody asked for this move, so there is nobody to notify.
    EXPECT_TRUE(calls.calls.empty());
}

TEST_F(as_state_run, a_start_up_name_starts_the_named_target_directly)
{
    load(chain.bytes());
    // The fixture's own run is ended first; the starts below use a record pointer, a context and
    // an arena of their own, so the arena's total at the end covers just them.
    graph_test::stop_now(*runner);
    as::runtime_data* rd = nullptr;
    as::arena_state arena;
    as::update_context fresh(arena);
    root->start(rd, 0, fresh, str_shared("run"));
    ASSERT_NE(rd, nullptr);
    // The named transition t3 is not played: the state begins in its target D, as if the whole
    // path had been travelled.
    EXPECT_EQ(root->block_idx(as::state::own(rd).process), u32(chain.blocks[3]));
    EXPECT_EQ(as::state::own(rd).request.level, 0) << "no forced transitions are armed";
    root->stop(rd, 0, fresh, 0);
    as::runtime_data* again = nullptr;
    root->start(again, 0, fresh, str_shared("home"));
    EXPECT_EQ(root->block_idx(as::state::own(again).process), u32(chain.blocks[0])) << "home leads into the start";
    root->stop(again, 0, fresh, 0);
    // Both runs gave back everything they had allocated, the child's record along with the state's
    // own.
    EXPECT_EQ(arena.runtime_total, 0u);
}

// A nested state S takes "inner" itself; the root reaches it by t (A to S).
TEST_F(as_state_run, a_transit_request_is_handed_to_the_child_that_takes_it)
{
    // The root has no transition called "inner" and its single one is unnamed, so the request can
    // be met only by entering S and letting S take it from there.
    vfx::anim_state inner;
    const s16 i0 = inner.graph.add(vfx::anim_block("test/beacon"));
    const s16 i1 = inner.graph.add(vfx::anim_block("test/beacon"));
    inner.parent_link = u32(i0);
    (void)vfx::add_transition(inner, gate("go_in", "inner"), i0, i1);
    vfx::derive_transition_lists(inner);
    vfx::anim_state outer;
    const s16 a = outer.graph.add(vfx::anim_block("test/beacon"));
    const s16 s = outer.graph.add(vfx::anim_state_block(inner));
    outer.parent_link = u32(a);
    (void)vfx::add_transition(outer, gate("go_s"), a, s);
    vfx::derive_transition_lists(outer);
    load(vfx::anim_script(outer));

    ASSERT_TRUE(request("inner"));
    // The flag tells a request whose path ends at a child that takes the name from one whose
    // target is in this state.
    EXPECT_EQ(record().request.transit, 1u);
    step({"go_s"});
    // The root's own request is finished as soon as the last transition towards S starts. From
    // then on the name and its callbacks are the child's.
    EXPECT_EQ(record().request.request, str_shared()) << "handed on when the path's last transition started";
    step({});
    ASSERT_EQ(current(), u32(s));
    const as::state& nested = *static_cast<as::state*>(root->block_by_idx(u32(s)));
    // Records move at each packing: looked up afresh.
    auto child = [&]() -> const as::state_runtime_data& { return as::state::own(record().process_data); };
    EXPECT_EQ(child().request.request, str_shared("inner"));
    step({"go_in"});
    step({});
    EXPECT_EQ(nested.block_idx(child().process), u32(i1));
    // The callbacks travelled with the request: they answer to the nested transition from i0 to
    // i1, not to the root's step into S.
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1"}));
}

// Costs add without wrapping: two steps of 100 stay dearer than one of 120.
TEST_F(as_state_run, path_costs_saturate_rather_than_wrap)
{
    const struct {
        s32 step_weight;
        u16 level;
    } cases[] = {{100, 1}, {10, 2}};
    // Costs are signed bytes. 100 + 100 would wrap to -56 and beat the direct 120; held at 127 it
    // loses, and the path has one step. With 10 + 10 = 20 the two steps win.
    for (const auto& c : cases) {
        vfx::anim_state script;
        const s16 a = script.graph.add(vfx::anim_block("test/beacon"));
        const s16 m = script.graph.add(vfx::anim_block("test/beacon"));
        const s16 d = script.graph.add(vfx::anim_block("test/beacon"));
        script.parent_link = u32(a);
        const s16 direct = vfx::add_transition(script, gate("x", "to_d", 120), a, d);
        const s16 last = vfx::add_transition(script, gate("x", "to_d", c.step_weight), m, d);
        const s16 first = vfx::add_transition(script, gate("x", "", c.step_weight), a, m);
        vfx::derive_transition_lists(script);
        load(vfx::anim_script(script));
        ASSERT_TRUE(request("to_d"));
        EXPECT_EQ(record().request.level, c.level) << c.step_weight;
        EXPECT_EQ(node_of(direct).level != 0, c.level == 1) << c.step_weight;
        EXPECT_EQ(node_of(last).level != 0, c.level == 2) << c.step_weight;
        // The first step has its level in both rounds. When the direct transition wins, the
        // request starts at level 1 and never comes to a node at 2.
        EXPECT_EQ(node_of(first).level, 2) << c.step_weight;
        runner.reset();
    }
}

// The position of the transition block `block` in the script's list.
u32 trans_position(const vfx::anim_state& script, s16 block)
{
    for (u32 i = 0; i < script.trans.size(); ++i)
        if (script.trans[i] == u32(block))
            return i;
    return u32(0xFFFFFFFF);
}

// The search's edge cases, each a small graph searched from block A for
// "n": the transitions' expected path levels (0 not on the path, 0xFFFF
// never usable; a level above the path's is never fired) and the level of
// the path's first step.
TEST_F(as_state_run, the_path_search_keeps_to_its_edge_cases)
{
    constexpr u16 unusable = as::state_runtime_data::request_data::already_there;
    struct edge {
        int from, to;
        const char* request;
        s32 weight;
    };
    struct search_case {
        const char* what;
        std::vector<edge> edges;
        // Extra "trans_graph" entries: (block, edge) as an editor lists a
        // transition into a chooser under the chooser's sources.
        std::vector<std::pair<int, int>> into;
        bool empty_graph;
        as::state::search_result result;
        u16 level;
        std::vector<u16> levels;
    };
    // Blocks: 0 A (current), 1 M, 2 D, 3 X, 4 a chooser of M and X.
    using sr = as::state::search_result;
    // In the second case the direct way costs 10 and the chain 1 + 20 = 21, so the path has one
    // step, although the chain's first transition keeps its level 2. In the third the chain costs
    // 1 + 2 = 3 and wins. In the chooser case the transition into block 4 is listed under X as
    // well, which is how the search gets from X back to A.
    const search_case cases[] = {
        {"a named transition from here that is the cheapest seed is taken at once",
         {{0, 2, "n", 3}, {1, 2, "n", 5}, {0, 1, "", 1}}, {}, false, sr::found, 1, {1, 0, 0}},
        {"a dearer direct transition stays when no cheaper chain exists",
         {{0, 2, "n", 10}, {1, 2, "n", 1}, {0, 1, "", 20}}, {}, false, sr::found, 1, {1, 0, 2}},
        {"a cheaper chain one level deeper beats the dearer direct one",
         {{0, 2, "n", 10}, {1, 2, "n", 1}, {0, 1, "", 2}}, {}, false, sr::found, 2, {0, 1, 2}},
        {"a transition into the current block is never on the path",
         {{2, 0, "n", 1}, {1, 3, "n", 1}, {0, 1, "", 1}}, {}, false, sr::found, 2, {unusable, 1, 2}},
        {"a chain through a chooser goes on from any of its sources",
         {{3, 2, "n", 1}, {0, 4, "", 1}}, {{3, 1}}, false, sr::found, 2, {1, 2}},
        {"without a transition graph only level-1 paths are found",
         {{1, 2, "n", 1}, {0, 1, "", 1}}, {}, true, sr::unreached, 0, {}},
    };
    for (const search_case& c : cases) {
        vfx::anim_state script;
        s16 blocks[5];
        for (int b = 0; b < 4; ++b)
            blocks[b] = script.graph.add(vfx::anim_block("test/beacon"));
        vfx::chooser_settings two;
        blocks[4] = script.graph.add(vfx::chooser_block(two));
        // The chooser stands for M and X by having them as its two inputs. It has a place of its
        // own in the graph, so a transition can lead to it and not to either of them.
        script.graph.link(blocks[4], 0, blocks[1], 0);
        script.graph.link(blocks[4], 1, blocks[3], 0);
        script.parent_link = u32(blocks[0]);
        std::vector<s16> made;
        for (const edge& e : c.edges)
            made.push_back(vfx::add_transition(script, gate("x", e.request, e.weight), blocks[e.from], blocks[e.to]));
        vfx::derive_transition_lists(script);
        auto position = [&](s16 block) { return trans_position(script, block); };
        // The entries are positions in the script's transition list, so they go in after the lists
        // have been derived.
        for (const auto& [block, e] : c.into)
            script.trans_graph[u32(blocks[block])].push_back(position(made[u32(e)]));
        // Without these lists the search cannot step back from a source, so only a named
        // transition leaving the current block itself could be found.
        if (c.empty_graph)
            script.trans_graph.clear();
        const std::unique_ptr<as::state> graph = load_root(vfx::anim_script(script));
        ASSERT_NE(graph, nullptr) << c.what;
        as::state_runtime_data::path_type path;
        u16 level = 0;
        // Called on the state directly: the search depends on the graph, the block to start from
        // and the name, and needs no run.
        EXPECT_EQ(graph->find_named_path(graph->block_by_idx(u32(blocks[0])), str_shared("n"), path, level), c.result)
            << c.what;
        EXPECT_EQ(level, c.level) << c.what;
        // The expected levels follow the order of the case's edges, while the path follows the
        // script's list, hence the lookup. A case without levels checks only the result and the
        // first level.
        for (u32 i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(path[position(made[i])].level, c.levels[i]) << c.what << ", edge " << i;
        // A copy of the state searches alike (it takes its transitions'
        // facts from its own copies).
        const as::state copy(*graph);
        as::state_runtime_data::path_type copied;
        u16 copied_level = 0;
        EXPECT_EQ(copy.find_named_path(copy.block_by_idx(u32(blocks[0])), str_shared("n"), copied, copied_level),
                  c.result)
            << c.what << ", copied";
        EXPECT_EQ(copied_level, c.level) << c.what << ", copied";
        for (u32 i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(copied[position(made[i])].level, c.levels[i]) << c.what << ", copied, edge " << i;
    }
}

// The search's choices pinned whole: per transition its level, the levels
// firing it advances, its chain cost and whether it starts from the current
// block, and the level of the path's first step. Blocks 0 to `beacons` - 1
// are beacons; then a chooser of beacons 1 and 3 and a redirector standing
// for beacon 2. The searches start from `start` and look for "n".
struct pinned_node {
    // `level` may hold the marker for a transition that can never be used. `weight` is a signed
    // byte held between -128 and 127, and the tables show 127 where no chain was costed. Of the
    // tables below only the first has hops other than 0, as it is the one where chains of
    // different length are lined up.
    u16 level;
    u8 hop;
    s8 weight;
    bool reached;
    bool operator==(const pinned_node&) const = default;
};

struct pinned_edge {
    int from, to;
    const char* request;
    s32 weight;
};

// There must be at least four beacons, since the chooser takes blocks 1 and 3 and the redirector
// block 2. They get the numbers `beacons` and `beacons` + 1, so with nine beacons an edge names
// them as 9 and 10.
struct pinned_graph {
    int beacons;
    int start;
    std::vector<pinned_edge> edges;
    // Extra "trans_graph" entries (block, edge), as an editor lists a
    // transition into a chooser or a redirector under the blocks it stands
    // for.
    std::vector<std::pair<int, int>> into;
};

struct pinned_search {
    // The defaults double as the answer for a script that would not load: no expected case has
    // this result or an empty list of nodes, so such a failure cannot pass as a match.
    as::state::search_result result = as::state::search_result::no_seed;
    u16 level = 0;
    std::vector<pinned_node> nodes;  // by edge
};

// Builds the graph, loads it and searches it once, then turns the nodes from the list's order into
// the order of the edges. Pointers are reduced to a yes or no, so that an expected table can be
// written down as plain values.
pinned_search search_pinned(const pinned_graph& g)
{
    vfx::anim_state script;
    std::vector<s16> blocks;
    for (int b = 0; b < g.beacons; ++b)
        blocks.push_back(script.graph.add(vfx::anim_block("test/beacon")));
    const s16 chooser = script.graph.add(vfx::chooser_block(vfx::chooser_settings{}));
    script.graph.link(chooser, 0, blocks[1], 0);
    script.graph.link(chooser, 1, blocks[3], 0);
    blocks.push_back(chooser);
    const s16 redirector = script.graph.add(vfx::anim_block("state/redir"));
    script.graph.link(redirector, 0, blocks[2], 0);
    blocks.push_back(redirector);
    // The start block of the script is always block 0. `start` matters only to the search, which
    // is told where to begin, so no run has to be brought there.
    script.parent_link = u32(blocks[0]);
    std::vector<s16> made;
    for (const pinned_edge& e : g.edges)
        made.push_back(
            vfx::add_transition(script, gate("x", e.request, e.weight), blocks[u32(e.from)], blocks[u32(e.to)]));
    vfx::derive_transition_lists(script);
    auto position = [&](s16 block) { return trans_position(script, block); };
    for (const auto& [block, e] : g.into)
        script.trans_graph[u32(blocks[u32(block)])].push_back(position(made[u32(e)]));
    pinned_search out;
    const std::unique_ptr<as::state> graph = load_root(vfx::anim_script(script));
    if (!graph)
        return out;
    const as::block_data* current = graph->block_by_idx(u32(blocks[u32(g.start)]));
    as::state_runtime_data::path_type path;
    out.result = graph->find_named_path(current, str_shared("n"), path, out.level);
    for (s16 block : made) {
        const u32 at = position(block);
        // A transition the path has no node for gets an empty one, which keeps the result as long
        // as the list of edges.
        if (at >= path.size()) {
            out.nodes.push_back({0, 0, 0, false});
            continue;
        }
        const as::state::path_node& node = path[at];
        // For a search from the chooser or the redirector this compares with that block itself,
        // not with the beacon which the transition leaves.
        out.nodes.push_back({node.level, node.level_hop, node.weight, node.reached_from == current});
    }
    return out;
}

// In the first ladder every way from 0 to 8 costs 8. The chain 0-2-4-6-8 has four steps but is
// lined up with chains of five: its first step is at level 5 and hops 2, to 3. In the second
// ladder a long step costs no more than a short one, so the four long steps win at a cost of 4 and
// the rest stay at level 0.
TEST_F(as_state_run, the_path_search_chooses_the_same_chains_as_ever)
{
    constexpr u16 unusable = as::state_runtime_data::request_data::already_there;
    using sr = as::state::search_result;
    // Further traces: with several named costs, 1 + 1 + 0 = 2 by way of blocks 3 and 2 beats the
    // direct 9. From the chooser, 3-6-5 costs 1 and beats 1-4-5 at 2, and the transition into
    // block 1 is unusable because the chooser stands for it.
    struct search_case {
        const char* what;
        pinned_graph graph;
        sr result;
        u16 level;
        // One per edge, in the order of the graph's edges. The case that ends unreached still
        // expects levels 1 to 3 in its nodes: what the search visited stays there, and only the
        // result and the level 0 say that no path exists.
        std::vector<pinned_node> nodes;
    };
    // Chooser 9 (of 1 and 3) and redirector 10 (for 2) where beacons = 9.
    const search_case cases[] = {
        {"a ladder of steps of one and two blocks of equal cost per block: every cheapest chain, aligned",
            {9, 0,
                {{0, 1, "", 1}, {0, 2, "", 2}, {1, 2, "", 1}, {1, 3, "", 2}, {2, 3, "", 1}, {2, 4, "", 2},
                    {3, 4, "", 1}, {3, 5, "", 2}, {4, 5, "", 1}, {4, 6, "", 2}, {5, 6, "", 1}, {5, 7, "", 2},
                    {6, 7, "", 1}, {6, 8, "n", 2}, {7, 8, "n", 1}, {8, 0, "", 1}},
                {}},
            sr::found, 5,
            {{5, 1, 8, true}, {5, 2, 8, true}, {4, 1, 7, false}, {4, 1, 7, false}, {0, 0, 6, false}, {3, 1, 6, false},
                {3, 1, 5, false}, {3, 1, 5, false}, {0, 0, 4, false}, {2, 1, 4, false}, {2, 1, 3, false},
                {2, 1, 3, false}, {0, 0, 2, false}, {1, 1, 2, false}, {1, 1, 1, false}, {unusable, 0, 127, false}}},
        {"a ladder whose long steps cost as much as short ones: the fewest steps",
            {9, 0,
                {{0, 1, "", 1}, {0, 2, "", 1}, {1, 2, "", 1}, {1, 3, "", 1}, {2, 3, "", 1}, {2, 4, "", 1},
                    {3, 4, "", 1}, {3, 5, "", 1}, {4, 5, "", 1}, {4, 6, "", 1}, {5, 6, "", 1}, {5, 7, "", 1},
                    {6, 7, "", 1}, {6, 8, "n", 1}, {7, 8, "n", 1}, {8, 0, "", 1}},
                {}},
            sr::found, 4,
            {{0, 0, 127, false}, {4, 0, 4, true}, {0, 0, 4, false}, {0, 0, 4, false}, {0, 0, 4, false},
                {3, 0, 3, false}, {0, 0, 3, false}, {0, 0, 3, false}, {0, 0, 3, false}, {2, 0, 2, false},
                {0, 0, 2, false}, {0, 0, 2, false}, {0, 0, 2, false}, {1, 0, 1, false}, {0, 0, 1, false},
                {unusable, 0, 127, false}}},
        {"branches of equal cost are both kept",
            {9, 0, {{0, 1, "", 1}, {0, 3, "", 1}, {1, 4, "", 1}, {3, 4, "", 1}, {4, 5, "n", 1}, {0, 5, "", 4}}, {}},
            sr::found, 3,
            {{3, 0, 3, true}, {3, 0, 3, true}, {2, 0, 2, false}, {2, 0, 2, false}, {1, 0, 1, false},
                {0, 0, 127, false}}},
        {"negative costs add up, saturating at -128",
            {9, 0, {{0, 1, "", -100}, {1, 2, "", -100}, {2, 3, "n", -100}, {0, 3, "n", 120}, {1, 3, "n", 100}}, {}},
            sr::found, 2,
            {{2, 0, 0, true}, {0, 0, -128, false}, {0, 0, -100, false}, {0, 0, 120, true}, {1, 0, 100, false}}},
        {"named transitions of several costs: the cheapest chain beats the direct one",
            {9, 0,
                {{0, 4, "n", 9}, {1, 4, "n", 1}, {0, 1, "", 3}, {2, 4, "n", 0}, {0, 2, "", 5}, {3, 2, "", 1},
                    {0, 3, "", 1}},
                {}},
            sr::found, 3,
            {{0, 0, 9, true}, {0, 0, 1, false}, {0, 0, 4, true}, {1, 0, 0, false}, {0, 0, 5, true}, {2, 0, 1, false},
                {3, 0, 2, true}}},
        {"a chain through the chooser goes on from both its sources",
            {9, 0, {{0, 9, "", 2}, {1, 5, "n", 1}, {3, 5, "n", 3}, {0, 5, "n", 10}}, {{1, 0}, {3, 0}}}, sr::found, 2,
            {{2, 0, 3, true}, {1, 0, 1, false}, {1, 0, 3, false}, {0, 0, 10, true}}},
        {"a chain through the redirector goes on from the block it stands for",
            {9, 0, {{0, 10, "", 1}, {2, 5, "n", 1}, {0, 5, "n", 4}}, {{2, 0}}}, sr::found, 2,
            {{2, 0, 2, true}, {1, 0, 1, false}, {0, 0, 4, true}}},
        {"from the chooser: chains start from either source, never into one",
            {9, 9, {{1, 4, "", 1}, {3, 4, "", 2}, {4, 5, "n", 1}, {0, 1, "n", 1}, {3, 6, "", 1}, {6, 5, "n", 0}}, {}},
            sr::found, 2,
            {{0, 0, 2, true}, {0, 0, 3, true}, {0, 0, 1, false}, {unusable, 0, 127, false}, {2, 0, 1, true},
                {1, 0, 0, false}}},
        {"from the redirector: chains start from the block it stands for",
            {9, 10, {{2, 4, "", 1}, {4, 5, "n", 1}, {0, 2, "", 1}, {0, 4, "", 1}}, {}}, sr::found, 2,
            {{2, 0, 2, true}, {1, 0, 1, false}, {unusable, 0, 127, false}, {0, 0, 2, false}}},
        {"no chain leaves the current block", {9, 0, {{1, 2, "n", 1}, {3, 1, "", 1}, {1, 3, "", 1}}, {}}, sr::unreached,
            0, {{1, 0, 1, false}, {2, 0, 2, false}, {3, 0, 3, false}}},
        {"a cycle is walked once",
            {9, 0, {{0, 1, "", 1}, {1, 0, "", 1}, {1, 2, "", 1}, {2, 1, "", 1}, {2, 3, "n", 1}, {3, 0, "n", 5}}, {}},
            sr::found, 3,
            {{3, 0, 3, true}, {unusable, 0, 127, false}, {2, 0, 2, false}, {0, 0, 3, false}, {1, 0, 1, false},
                {unusable, 0, 127, false}}},
    };
    for (const search_case& c : cases) {
        const pinned_search got = search_pinned(c.graph);
        EXPECT_EQ(got.result, c.result) << c.what;
        EXPECT_EQ(got.level, c.level) << c.what;
        EXPECT_EQ(got.nodes.size(), c.nodes.size()) << c.what;
        // Comparing node by node needs lists of equal length; the mismatch has already been
        // reported above, and the other cases still run.
        if (got.nodes.size() != c.nodes.size())
            continue;
        for (u32 i = 0; i < c.nodes.size(); ++i)
            EXPECT_EQ(got.nodes[i], c.nodes[i])
                << c.what << ", edge " << i << ": level " << got.nodes[i].level << " hop " << int(got.nodes[i].hop)
                << " weight " << int(got.nodes[i].weight) << " reached " << got.nodes[i].reached;
    }
}

// ---- saved state -------------------------------------------------------------------

vfx::bytes saved_of(graph_runner& runner)
{
    // The saved bytes serve as a snapshot of a whole run: two runs count as equal when these are,
    // without comparing records field by field.
    return vfx::archive_bytes(in_place, [&](u_archive& out) { runner.save_active(out); });
}

// Plain callbacks are not saved: the request is made without them.
TEST_F(as_state_run, a_path_saved_mid_transition_loads_and_goes_on_alike)
{
    load(chain.bytes());
    ASSERT_TRUE(runner->request(str_shared("run"), 0.0f, {}, {}, {}, false, false));
    step({"go1"});
    ASSERT_TRUE(transition_runs(chain.t1));
    // Taken while t1 is the current process and t2 and t3 are pending, so both a running
    // transition and an unfinished path have to survive.
    const vfx::bytes saved = saved_of(*runner);

    // A second runner over the same state: the graph is shared, while each runner has its own
    // records, so the two runs do not touch each other.
    graph_runner fresh(root.get(), nullptr, nullptr);
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    fresh.load_active(*in, 0);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(fresh.root_data(), nullptr);
    // Saving again at once shows that nothing was lost or changed in loading, before any step
    // could hide it.
    EXPECT_EQ(saved_of(fresh), saved);
    auto loaded = [&]() -> const as::state_runtime_data& { return as::state::own(fresh.root_data()); };
    // Two steps are left because t1 had already started; the path comes back with a node for each
    // transition, not just for those still to be used.
    EXPECT_EQ(loaded().request.level, 2);
    EXPECT_EQ(loaded().request.path.size(), root->transitions().size());

    // Both go on alike.
    int round = 0;
    // The empty rounds let t1, t2 and t3 complete, the named ones start the next step, and the
    // last one ends the target.
    for (auto events : {std::initializer_list<const char*>{}, {"go2"}, {}, {"go3"}, {}, {"end"}}) {
        // One call serves both runners, as the beacons of either read the same list; calling it
        // for each would add nothing.
        fire(events);
        now += 40;
        (void)runner->step(now);
        (void)fresh.step(now);
        // Compared after every round, so a difference is reported at the step where it first
        // appears.
        EXPECT_EQ(saved_of(fresh), saved_of(*runner)) << "step " << round;
        ++round;
    }
    EXPECT_EQ(root->block_idx(loaded().process), u32(chain.blocks[3]));
}

TEST_F(as_state_run, damaged_saved_paths_and_targets_fail_the_archive)
{
    load(chain.bytes());
    ASSERT_TRUE(request("run"));
    step({"go1"});
    // A good save of a run with six transitions, standing in t1 at index 5. It is never altered;
    // it becomes wrong by being loaded into states it does not fit.
    const vfx::bytes saved = saved_of(*runner);

    support::log_capture log;
    // Fewer transitions: the saved path does not fit the list.
    chain_script shorter;
    // Dropped before bytes() derives the lists, so the script itself is consistent and loads, with
    // five transitions where the save has six path nodes.
    shorter.state.edges.pop_back();
    auto other = load_root(shorter.bytes());
    ASSERT_NE(other, nullptr);
    // Fewer blocks: the saved current block is no child.
    vfx::anim_state tiny;
    // A single beacon and no transitions: index 5 is out of range here. The path would not fit
    // either, but the log shows just the one line about the block, as loading ends at the first
    // mismatch.
    tiny.parent_link = u32(tiny.graph.add(vfx::anim_block("test/beacon")));
    auto smaller = load_root(vfx::anim_script(tiny));
    ASSERT_NE(smaller, nullptr);
    const struct {
        as::state* target;
        const char* line;
    } cases[] = {{other.get(), "! archive: animation state: a saved path of 6 nodes for 5 transitions"},
                 {smaller.get(), "! archive: animation state: its saved current block 5 is none of its 1 blocks"}};
    for (const auto& each : cases) {
        log.clear();
        // A new runner for each target, never started, so whatever its arena holds afterwards can
        // come only from the load that failed.
        graph_runner victim(each.target, nullptr, nullptr);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
        victim.load_active(*in, 0);
        EXPECT_TRUE(in->failed()) << each.line;
        // A failed load leaves no half-read run behind: there is no root record, and the arena's
        // total shows that what had been allocated on the way was given back.
        EXPECT_EQ(victim.root_data(), nullptr) << each.line;
        EXPECT_EQ(victim.arena().runtime_total, 0u) << each.line;
        EXPECT_EQ(log.count(each.line), 1) << "once, naming the block and the state: "
                                           << ::testing::PrintToString(log.copy());
        // Counts the error lines as a whole, so a second complaint following from the first would
        // be noticed too.
        EXPECT_EQ(log.count("!"), 1) << each.line;
    }
}

} // namespace
