// The locomotion state's tables and the detached state's requests.
//
// The tables come from a locomotion set of demo-body motions (one of them
// missing from the skeleton) and two parameter blenders, asked through the
// graph runner; each blend must point at the items made for its own motions
// whatever the order the motions sort in. The detached state runs a request
// of its own while its parent goes on searching for the same name.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/loco.h"
#include "animation/graph/motions/as_static_motion.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace locomotion_test {

using anim_standins::beacon_events;

// Small scripts are written with the vfx classes, loaded into a tree of as::state blocks and
// driven by a graph_runner over that tree. The indices the writer returns while a script is built
// also find the loaded blocks, which is how a test names the block it means. The locomotion tests
// ask the runner for its tables without stepping it; the detached tests start it and step it with
// at most one event at a time. Those events pass through the list beacon_events returns, which
// outlives a fixture and so is cleared before and after each test. The registry must be filled
// before a script loads.
constexpr u32 no_index = as::block_data::no_index;

// A locomotion set "walkers": idle, stride and a motion the skeleton lacks;
// blender "speed" (keys 0, 1, 2) over idle, blender "turn" and the missing
// motion; blender "turn" (keys 0, 1) over stride and an unlinked pin. The
// blend entry is "speed", or the block `entry` names.
struct walk_set {
    explicit walk_set(int entry = -1)
    {
        vfx::anim_state set;
        // Blocks are numbered in the order they are added: idle 0, stride 1, missing 2, speed 3,
        // turn 4.
        idle = set.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04}));
        stride = set.graph.add(vfx::static_motion_block({"stride", 0, -1, 0, 0, 1.0f, 0x10}));
        missing = set.graph.add(vfx::static_motion_block({"nosuch"}));
        vfx::blender_settings speed_settings;
        speed_settings.param = "move_speed";
        speed_settings.keys = {0.0f, 1.0f, 2.0f};
        speed = set.graph.add(vfx::blender_block(speed_settings));
        vfx::blender_settings turn_settings;
        turn_settings.param = "move_speed";
        turn = set.graph.add(vfx::blender_block(turn_settings));
        set.graph.link(speed, 0, idle, 0);
        set.graph.link(speed, 1, turn, 0);
        set.graph.link(speed, 2, missing, 0);
        // Only pin 0 of "turn" is linked. Pin 1 stays open on purpose and gives the null item and
        // the null blend that the first test expects.
        set.graph.link(turn, 0, stride, 0);
        // The start block is "speed" whatever `entry` says, so a motion or a bad index as the
        // entry changes only the locomotion link.
        set.parent_link = u32(speed);
        set.loco_link = u32(entry < 0 ? speed : entry);
        set.loco_group_id = "walkers";
        // The set is wrapped in a root state because ask() takes the root's start block as the
        // locomotion state.
        vfx::anim_state root;
        root.parent_link = u32(root.graph.add(vfx::anim_state_block(set, "state/locomotion state")));
        script = vfx::anim_script(root);
    }

    s16 idle, stride, missing, speed, turn;
    vfx::bytes script;
};

class as_locomotion_state : public ::testing::Test {
protected:
    as_locomotion_state()
    {
        graph_test::ensure_registry();
        // The blenders name their parameter "move_speed"; giving that name to the skeleton's first
        // parameter is what makes the expected param_id 0.
        pose.skeleton->params[0].name = str_shared("move_speed");
    }
    // Loads the set and asks the runner for the tables under `name`.
    bool ask(const walk_set& set, const char* name)
    {
        root = graph_test::load_root(set.script, as::ls_context{pose.skeleton, nullptr});
        EXPECT_NE(root, nullptr);
        if (!root)
            return false;
        // The cast holds because walk_set writes its start block as "state/locomotion state";
        // another script here would need another cast.
        loco = static_cast<as::locomotion_state*>(root->start_block());
        runner = std::make_unique<graph_runner>(root.get(), pose.skeleton, nullptr);
        return runner->loco_params(str_shared(name), items, blends, index);
    }
    const as::block_data& block(s16 at) const { return *loco->block_by_idx(u32(at)); }
    float length_of(s16 at)
    {
        float out = -1;
        EXPECT_TRUE(block(at).length_nodata(as::calc_context{pose.skeleton.get()}, out));
        return out;
    }

    pose_test::posed_skeleton pose;
    std::unique_ptr<as::state> root;
    as::locomotion_state* loco = nullptr;
    // Declared after root, so it is destroyed first: the runner is built on a raw pointer into the
    // tree that root owns.
    std::unique_ptr<graph_runner> runner;
    as::loco_items items;
    as::loco_blends blends;
    // A value no table would give, so that a refused request can be seen to leave the index alone.
    u32 index = 12345;
};

TEST_F(as_locomotion_state, blends_point_at_the_items_of_their_own_motions_and_at_each_other)
{
    uskeleton::motion& stride = *pose.skeleton->motions->motions[7].first;
    // The frames are set before ask(), which has the items made. The items give them as fractions
    // of the whole motion: with a last frame of 30, these would be 0.1 and 0.2.
    stride.jump_frame = 3;
    stride.land_frame = 6;
    const walk_set set;
    ASSERT_TRUE(ask(set, "walkers"));

    ASSERT_EQ(items.size(), 2u) << "the motion the skeleton lacks makes no item";
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_EQ(index, 0u) << "the entry is the first blender";
    const uskeleton::loco::blend& speed = blends[0];
    const uskeleton::loco::blend& turn = blends[1];
    EXPECT_EQ(speed.param_id, 0u);
    EXPECT_EQ(std::vector<float>(speed.keys.begin(), speed.keys.end()), (std::vector<float>{0, 1, 2}));
    ASSERT_EQ(speed.items.size(), 3u);
    ASSERT_NE(speed.items[0], nullptr);
    EXPECT_EQ(speed.items[1], nullptr) << "a blender source has no item";
    EXPECT_EQ(speed.items[2], nullptr) << "the missing motion's item is null, not a neighbour's";
    // The missing motion still counts as a motion, so it takes a null place among the items and
    // none here. The single entry stands for "turn".
    ASSERT_EQ(speed.blends.size(), 1u) << "one entry per source that is no motion";
    EXPECT_EQ(speed.blends[0], &turn);
    ASSERT_EQ(turn.items.size(), 2u);
    ASSERT_NE(turn.items[0], nullptr);
    EXPECT_EQ(turn.items[1], nullptr);
    // The open pin has no motion behind it, so it does take an entry in this list.
    ASSERT_EQ(turn.blends.size(), 1u);
    EXPECT_EQ(turn.blends[0], nullptr) << "an unlinked pin is no blend of the set";

    // Each item describes its own motion: idle stands, the stride moves.
    const uskeleton::loco::item& idle_item = *speed.items[0];
    const uskeleton::loco::item& stride_item = *turn.items[0];
    EXPECT_NE(&idle_item, &stride_item);
    EXPECT_FLOAT_EQ(idle_item.length, length_of(set.idle));
    EXPECT_FLOAT_EQ(stride_item.length, length_of(set.stride));
    EXPECT_EQ(idle_item.movement.position.z, 0.0f);
    EXPECT_EQ(idle_item.movement.rotation.w, 1.0f);
    graph_doubles::graph_context env;
    env.context.skeleton_data = pose.skeleton.get();
    uskeleton::motion_key whole;
    ASSERT_TRUE(block(set.stride).movement_nodata(env.context, whole, 1.0f));
    // Guards the two comparisons that follow: if the stride did not move, an item left at zero
    // would pass them as well.
    EXPECT_GT(std::fabs(whole.position.x) + std::fabs(whole.position.z), 1e-4f);
    EXPECT_EQ(stride_item.movement.position.x, whole.position.x);
    EXPECT_EQ(stride_item.movement.position.z, whole.position.z);
    const float intervals = float(stride.last_frame());
    EXPECT_FLOAT_EQ(stride_item.jump, 3.0f / intervals);
    EXPECT_FLOAT_EQ(stride_item.land, 6.0f / intervals);
    ASSERT_EQ(stride_item.points.size(), 4u) << "four zero points when the block gives none";
    EXPECT_EQ(stride_item.points[3].z, 0.0f);
    EXPECT_EQ(stride_item.user, 0u);
}

TEST_F(as_locomotion_state, other_names_and_a_motion_entry_answer_as_the_rules_say)
{
    const walk_set set;
    EXPECT_FALSE(ask(set, "runners")) << "another group: the children answer, and none does";
    EXPECT_EQ(items.size(), 0u);
    EXPECT_EQ(blends.size(), 0u);
    EXPECT_EQ(index, 12345u);

    const walk_set motion_entry(0);  // idle, the set's first block
    ASSERT_TRUE(ask(motion_entry, "walkers"));
    EXPECT_EQ(index, no_index) << "a motion as the entry is no blend";
    // The entry decides only the index; both blenders are still described.
    EXPECT_EQ(blends.size(), 2u);
}

TEST_F(as_locomotion_state, its_record_saves_again_and_copies_link_their_own_entry)
{
    support::log_capture log;
    const walk_set set;
    // Used here for its loading: the name fits no group, so the answer is false, yet root and loco
    // are set for the steps that follow.
    ASSERT_FALSE(ask(set, "nobody"));
    const as::ls_context context{pose.skeleton, nullptr};
    const vfx::bytes saved = graph_test::save_root(*root, graph_test::in_place, context);
    auto again = graph_test::load_root(saved, context);
    ASSERT_NE(again, nullptr);
    // Bytes are compared after a second load and save, so a field lost or changed on the way would
    // show.
    EXPECT_EQ(graph_test::save_root(*again, graph_test::in_place, context), saved);

    const as::locomotion_state copy(*loco);
    // The copy's entry must lie among its own blocks. A pointer merely copied from the original
    // would still lead into the original's blocks and dangle once that is destroyed.
    EXPECT_EQ(copy.loco_block(), copy.block_by_idx(u32(set.speed)));
    EXPECT_NE(copy.loco_block(), loco->loco_block());
    EXPECT_EQ(copy.loco_group_id(), str_shared("walkers"));
    // Checked before the next set loads, since that load is meant to log such a line.
    EXPECT_FALSE(log.has("!"));

    // The set has five blocks, 0 to 4, so index 40 names none.
    const walk_set past(40);
    ASSERT_FALSE(ask(past, "walkers")) << "without an entry the set answers as a plain state";
    EXPECT_TRUE(log.has("! animation script")) << "the entry past the blocks is dropped";
    EXPECT_EQ(loco->loco_block(), nullptr);
}

// ---- the detached state ----

vfx::transition_settings on_event(const std::string& event, const std::string& request = "")
{
    vfx::transition_settings out;
    out.condition.request = request;
    out.condition.events = {event};
    out.speed = 1001.0f;
    return out;
}

// The root's start block is a detached state (d0 to d1 by "inner"); the
// root leads from it to a plain state S that also carries "inner" (s0 to
// s1), so the root can route a transit request into S.
struct detached_script {
    detached_script()
    {
        const s16 d0 = detached.graph.add(vfx::anim_block("test/beacon"));
        d1 = detached.graph.add(vfx::anim_block("test/beacon"));
        detached.parent_link = u32(d0);
        (void)vfx::add_transition(detached, on_event("go_d", "inner"), d0, d1);
        // The lists are derived from the transitions, so this comes after add_transition, and
        // before the state is made into a block of the root.
        vfx::derive_transition_lists(detached);
        vfx::anim_state plain;
        // This beacon gets index 0 and the next one index 1, which the transition below names by
        // its bare number.
        const s16 s0 = plain.graph.add(vfx::anim_block("test/beacon"));
        (void)plain.graph.add(vfx::anim_block("test/beacon"));
        plain.parent_link = u32(s0);
        (void)vfx::add_transition(plain, on_event("go_s_inner", "inner"), s0, 1);
        vfx::derive_transition_lists(plain);
        d = root.graph.add(vfx::anim_state_block(detached, "state/detached state"));
        s = root.graph.add(vfx::anim_state_block(plain));
        // Starting in the detached state means that its record exists as soon as the runner has
        // started.
        root.parent_link = u32(d);
        (void)vfx::add_transition(root, on_event("go_s"), d, s);
        vfx::derive_transition_lists(root);
    }
    vfx::anim_state detached;
    vfx::anim_state root;
    s16 d1, d, s;
};

class as_detached_state : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph_test::ensure_registry();
        beacon_events().clear();
        root = graph_test::load_root(vfx::anim_script(script.root));
        ASSERT_NE(root, nullptr);
        runner = std::make_unique<graph_runner>(root.get(), nullptr, nullptr);
        now = 1000;
        graph_test::start_at(*runner, now);
        ASSERT_NE(runner->root_data(), nullptr);
    }
    void TearDown() override { beacon_events().clear(); }
    // Both records are looked up anew at each call, since a step may lay them out afresh; a
    // reference should not be kept across step().
    as::state_runtime_data& outer() { return as::state::own(runner->root_data()); }
    // Holds only while the root is running a state. In these tests that is the detached one, as
    // "go_s" is never sent.
    as::state_runtime_data& inner() { return as::state::own(outer().process_data); }
    const as::state& detached() const { return *static_cast<const as::state*>(root->block_by_idx(u32(script.d))); }
    void step(const char* event)
    {
        // Clearing first keeps an event to a single step; a null event gives a step in which
        // nothing is signalled.
        beacon_events().clear();
        if (event)
            (void)beacon_events().push_back(str_shared(event));
        // The clock moves on 40 ms a step, so the times passed to the runner always grow.
        now += 40;
        (void)runner->step(now);
    }

    // Callbacks outlive the runner, which may call them as it stops.
    graph_doubles::callback_recorder calls;
    detached_script script;
    std::unique_ptr<as::state> root;
    std::unique_ptr<graph_runner> runner;
    u32 now = 0;
};

TEST_F(as_detached_state, a_request_runs_inside_and_the_parent_still_routes_it)
{
    ASSERT_EQ(outer().process, root->block_by_idx(u32(script.d)));
    EXPECT_TRUE(runner->request(str_shared("inner"), 0.0f, calls.on_begin0(), calls.on_begin1(), calls.on_end(),
                                false, false));
    EXPECT_EQ(inner().request.request, str_shared("inner")) << "the detached state keeps a path of its own";
    EXPECT_EQ(outer().request.request, str_shared("inner")) << "the parent routes the same name into S";
    EXPECT_EQ(outer().request.transit, 1u);

    // The event fires the inner transition, and the step without one lets it finish, so that d1 is
    // current when checked.
    step("go_d");
    step(nullptr);
    EXPECT_EQ(detached().block_idx(inner().process), u32(script.d1)) << "the detached path ran";
    // The parent's own path waits for "go_s", so nothing has begun there and the recorder stays
    // empty.
    EXPECT_TRUE(calls.calls.empty()) << "without the second flag the callbacks stay with the parent";
}

TEST_F(as_detached_state, the_second_flag_hands_over_the_callbacks_and_transit_searches_skip_it)
{
    const as::block_data& d = *root->block_by_idx(u32(script.d));
    // The last argument tells the two kinds of search apart: with 1 the detached state answers for
    // its own request names, with 0 it refuses even a name it has.
    EXPECT_TRUE(d.can_request(nullptr, str_shared("inner"), 1));
    EXPECT_FALSE(d.can_request(nullptr, str_shared("inner"), 0)) << "a transit search never enters it";
    EXPECT_FALSE(d.can_request(nullptr, str_shared("elsewhere"), 1));

    ASSERT_TRUE(runner->request(str_shared("inner"), 0.0f, calls.on_begin0(), calls.on_begin1(), calls.on_end(),
                                false, true));
    EXPECT_EQ(inner().request.request, str_shared("inner"));
    step("go_d");
    step(nullptr);
    // These are the same two steps as in the test before, and only the last flag of the request
    // differs, so the calls come from the detached path. Its end has not been reported yet.
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1"}));
}

} // namespace locomotion_test
