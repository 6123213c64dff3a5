// The graph runner's saved state (the time base as an age, the movement,
// the cycle, the ideal move, whether a run exists) and what it hands every
// block call: the owner's animation speed, default parameter values, and
// the owner's key and ground place for point-to-point requests.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "animation/graph/graph_runner.h"
#include "animation/skeleton/cskeleton.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace {

// Records what the blocks are handed: the context's time scale and
// parameters, and the point-to-point request's keys and times.
class context_probe : public graph_doubles::probe {
public:
    // Each call adds to the lists before passing on to the base probe, so the run behaves as it
    // does under the plain probe. A null parameter list is recorded as -1, which keeps it apart
    // from an empty one, recorded as 0.
    bool update(as::runtime_data*& rd, u32 from, u32 to, as::update_context& context, int* ended) override
    {
        scales.push_back(context.time_scale);
        param_counts.push_back(context.params ? int(context.params->size()) : -1);
        // The kinds of successive calls run together in one list: two calls with three values each
        // leave six entries, so a test that compares the whole list must do so after a single
        // step.
        if (context.params)
            for (u32 i = 0; i < context.params->size(); ++i)
                param_kinds.push_back((*context.params)[i].kind());
        return graph_doubles::probe::update(rd, from, to, context, ended);
    }
    // Reports the movement a test put in the public fields, always as valid and not absolute. This
    // is how a test chooses what the runner stores on a step and later writes to its save.
    bool calc_move_info(const as::runtime_data*, const as::calc_context&, int& valid, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& cycle,
                        float& cycle_length) const override
    {
        valid = 1;
        key = step_move;
        ideal = step_ideal;
        absolute = 0;
        cycle = whole_cycle;
        cycle_length = cycle_seconds;
        return true;
    }
    // Keeps the arguments and accepts every request without touching the current key or the limit,
    // so a refusal seen by a test comes from the runner itself.
    bool request2(as::runtime_data*, const as::key_time2& target, as::key_time2& current, u32 time, u32& limit,
                  u32, as::update_context&) override
    {
        aimed = target;
        from = current;
        asked_at = time;
        asked_limit = limit;
        return true;
    }

    std::vector<float> scales;
    std::vector<int> param_counts;
    std::vector<u8> param_kinds;
    uskeleton::motion_key step_move;
    uskeleton::move_ideal step_ideal;
    uskeleton::motion_key whole_cycle;
    float cycle_seconds = 0;
    as::key_time2 aimed;
    as::key_time2 from;
    u32 asked_at = 0;
    u32 asked_limit = 0;
};

// An owner that plays its animation at `pace` and stands at `ground`.
class paced_object final : public uobject {
public:
    float anim_speed_coef() const override { return pace; }
    // The place is written even when the answer is false, so a test can vary the returned flag and
    // the cell separately.
    bool ground_pos(ground::pos& out) const override
    {
        out = ground;
        return standing;
    }

    float pace = 1.0f;
    bool standing = true;
    ground::pos ground;
};

// The runners hold plain pointers to the fixture's graph; they are locals of the test bodies, so
// they are gone before it is. The clock is declared first and so is destroyed last.
class runner_state : public ::testing::Test {
protected:
    runner_state()
    {
        (void)skeleton->params.resize(3);
        // Time passes before any test begins, so the frame has a length that the tests can read
        // back through delta_ms().
        clock.advance(100);
    }

    u32 now() const { return engine.timing().engine_time(); }
    // Moves the engine time on to `time`.
    void clock_at(u32 time)
    {
        // The last step is only what remains, so the clock lands on the asked time exactly: 5000
        // ms on takes 25 steps of at most 200. A time already past runs no step and fails the
        // assertion, which returns from this helper but does not stop the calling test.
        while (now() < time)
            clock.advance(std::min(200u, time - now()));
        ASSERT_EQ(now(), time);
    }
    vfx::bytes saved(graph_runner& runner)
    {
        // Saving is not a passive read: it commits a pending start or stop and fills an unset
        // update time, so the runner may differ afterwards from what it was before.
        return vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { runner.save_active(out); });
    }
    // A fresh runner over the same graph loaded from `bytes`.
    std::unique_ptr<graph_runner> loaded(const vfx::bytes& bytes, bool* failed = nullptr)
    {
        auto out = std::make_unique<graph_runner>(&root, skeleton, nullptr);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(bytes));
        // Set before the stream is checked, so an archive that could not be opened counts as a
        // failed load, and the runner comes back as constructed.
        if (failed)
            *failed = true;
        if (!in)
            return out;
        out->load_active(*in, 0);
        if (failed)
            *failed = in->failed();
        return out;
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton{new uskeleton::skeleton_value};
    // Shared by every runner of a test, the loaded ones included, so its records gather over all
    // of them.
    context_probe root;
};

TEST_F(runner_state, the_time_base_is_saved_as_its_age_and_rebuilt_against_the_clock_that_loads_it)
{
    // Saved now, loaded 5 s later. A runner that never stepped saves the
    // start of the frame it is saved in (the save fills its time first);
    // the unset mark is still read.
    struct row {
        // `last` is the time given to the runner, `stored` the value its save must hold, and
        // `expected` the time read back once the clock has moved on by 5000 ms.
        const char* what;
        u32 last;
        u32 stored;
        u32 expected;
    };
    const u32 saved_at = now();
    // An age is taken from the loading clock: 250 gives saved_at + 5000 - 250, or saved_at + 4750.
    // An update time of 0 has a mark of its own instead of an age, and loads as 0 again; taken as
    // an age, it would wrap round to saved_at + 5002.
    const row rows[] = {
        {"250 ms old", saved_at - 250, 250, saved_at + 4750},
        {"never updated", graph_runner::unset_time, engine.timing().delta_ms(),
         saved_at + 5000 - engine.timing().delta_ms()},
        {"updated at 0", 0, 0xFFFFFFFEu, 0},
    };
    std::vector<vfx::bytes> images;
    for (const row& each : rows) {
        graph_runner runner(&root, skeleton, nullptr);
        runner.set_time(each.last);
        images.push_back(saved(runner));
        // The whole image is compared, so besides the stored time this fixes every other field of
        // an idle runner's head and shows that nothing follows it.
        EXPECT_EQ(images.back(), vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
                      vfx::write_runner_head(out, each.stored, false);
                  }))
            << each.what;
    }
    // Written by hand, because a save replaces the unset time and so cannot produce this value. It
    // becomes the fourth image, one past the rows, which is why the loop below falls back to its
    // own text and expectation.
    images.push_back(
        vfx::archive_bytes(graph_test::in_place, [](u_archive& out) { vfx::write_runner_head(out, 0xFFFFFFFFu, false); }));
    // Moved only after every image is made, so all of them are loaded at the same distance from
    // their save.
    clock_at(saved_at + 5000);
    for (size_t i = 0; i < images.size(); ++i) {
        const char* what = i < std::size(rows) ? rows[i].what : "stored unset";
        const u32 expected = i < std::size(rows) ? rows[i].expected : graph_runner::unset_time;
        EXPECT_EQ(loaded(images[i])->time(), expected) << what;
        EXPECT_FALSE(loaded(images[i])->is_active()) << what << ": without data the control is idle";
    }
}

TEST_F(runner_state, the_movement_cycle_and_ideal_move_load_back_and_a_load_with_data_stays_requested)
{
    const float turn = 0.3826834f; // sin of an eighth turn
    // The last component is worked out to keep the quaternion at unit length: 0.3827 squared is
    // about 0.1464, which leaves about 0.9239.
    root.step_move.rotation = {0, turn, 0, std::sqrt(1 - turn * turn)};
    root.step_move.position = {1, 2, 3, 0};
    root.whole_cycle.position = {0, 0, 4, 0};
    root.cycle_seconds = 1.5f;
    root.step_ideal.time = 0.25f;
    root.step_ideal.flags = 0x01;
    root.step_ideal.target_position = {5, 0, 6, 0};
    graph_runner runner(&root, skeleton, nullptr);
    graph_test::start_at(runner, now());
    // The step is what brings the probe's movement, cycle and ideal move into the runner; the
    // values set above reach the save only through it.
    ASSERT_TRUE(runner.step(now()));
    const vfx::bytes bytes = saved(runner);

    vfx::runner_head head;
    head.stored_time = 0; // saved in the frame it was updated in
    head.movement = {{0, turn, 0, std::sqrt(1 - turn * turn)}, {1, 2, 3}};
    head.cycle = {{0, 0, 0, 1}, {0, 0, 4}};
    head.ideal_target = {5, 0, 6};
    head.ideal_progress = 0.25f;
    head.ideal_flags = 0x01;
    head.movement_valid = true;
    head.cycle_length = 1.5f;
    head.has_data = true;
    EXPECT_EQ(bytes, vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
                  vfx::write_runner_head(out, head);
                  vfx::write_no_p2p(out);
              }))
        << "the runner's fields, then the root's record";

    bool failed = true;
    const auto back = loaded(bytes, &failed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(back->requested()) << "a load with data leaves the control requested";
    ASSERT_NE(back->root_data(), nullptr);
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    // Starts at the opposite of the expected value, so the check below proves that the call wrote
    // it.
    int absolute = 1;
    ASSERT_TRUE(back->movement(key, ideal, absolute));
    EXPECT_EQ(absolute, 0);
    EXPECT_FLOAT_EQ(key.position.z, 3.0f);
    EXPECT_FLOAT_EQ(key.rotation.y, turn);
    EXPECT_FLOAT_EQ(ideal.time, 0.25f);
    EXPECT_EQ(ideal.flags, 0x01u);
    float length = 0;
    ASSERT_TRUE(back->length(length));
    EXPECT_FLOAT_EQ(length, 1.5f);
    // This overload reads the cycle, not the last step. For 1.0 it gives the full 4 on z, where
    // one second out of a 1.5 second cycle would come to about 2.67.
    ASSERT_TRUE(back->movement(key, 1.0f));
    EXPECT_FLOAT_EQ(key.position.z, 4.0f) << "the whole cycle's movement";
    // The clock has not moved since the first save, so the age is again 0 and the second image can
    // match byte for byte.
    EXPECT_EQ(saved(*back), bytes);
}

TEST_F(runner_state, a_pending_stop_saves_no_run_and_a_pending_start_saves_the_fresh_one)
{
    graph_runner stopping(&root, skeleton, nullptr);
    graph_test::start_at(stopping, now());
    // Only asks for the stop. The run is still there until something commits it, and here that is
    // the save on the next line.
    stopping.stop();
    const vfx::bytes without = saved(stopping);
    EXPECT_EQ(stopping.root_data(), nullptr) << "the save's commit ended the run";
    EXPECT_FALSE(loaded(without)->is_active());

    graph_runner starting(&root, skeleton, nullptr);
    starting.start();
    // No step comes between the start and the save, so the run found in the image can only come
    // from the commit inside the save.
    const vfx::bytes with = saved(starting);
    EXPECT_NE(starting.root_data(), nullptr) << "the save's commit started the run";
    const auto back = loaded(with);
    EXPECT_TRUE(back->requested());
    EXPECT_NE(back->root_data(), nullptr);
}

// A movement that is not a number would reach the owner's placement: the
// load drops it with one line and keeps the rest of the record.
TEST_F(runner_state, a_saved_movement_that_is_not_a_number_is_dropped_and_the_run_loads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* what;
        vfx::runner_head head;
    };
    // Each row spoils one value and leaves the others at their defaults, so each check is tried
    // alone. The third is an ordinary number, but a negative length is refused as well.
    std::vector<row> rows(3);
    rows[0].what = "movement";
    rows[0].head.movement.t = {nan, 0, 0};
    rows[1].what = "cycle";
    rows[1].head.cycle.q = {0, 0, 0, nan};
    rows[2].what = "cycle length";
    rows[2].head.cycle_length = -1.0f;
    for (row& each : rows) {
        // The record claims a valid movement and a run, so the refusal below must come from the
        // values and not from these flags.
        each.head.movement_valid = true;
        each.head.has_data = true;
        const vfx::bytes bytes = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
            vfx::write_runner_head(out, each.head);
            vfx::write_no_p2p(out);
        });
        // Made anew for each row, so the count of one is per load.
        support::log_capture log;
        bool failed = true;
        const auto back = loaded(bytes, &failed);
        EXPECT_FALSE(failed) << each.what;
        EXPECT_EQ(log.count("! saved graph movement"), 1) << each.what;
        uskeleton::motion_key key;
        uskeleton::move_ideal ideal;
        int absolute = 0;
        // The movement is refused even in the rows where only the cycle or its length is bad: the
        // group is dropped together.
        EXPECT_FALSE(back->movement(key, ideal, absolute)) << each.what;
        EXPECT_FLOAT_EQ(key.position.x, 0.0f) << each.what;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        float length = -1;
        (void)back->length(length);
        EXPECT_FLOAT_EQ(length, 0.0f) << each.what;
        EXPECT_NE(back->root_data(), nullptr) << each.what << ": the run itself loads";
    }
}

TEST_F(runner_state, a_cut_head_loads_nothing_and_leaves_the_control_idle)
{
    graph_runner runner(&root, skeleton, nullptr);
    graph_test::start_at(runner, now());
    const vfx::bytes bytes = saved(runner);
    // The assertion keeps each cut a real shortening. Whatever was read before the end must not
    // stay behind as a half-loaded run.
    for (const size_t cut : {size_t(8), size_t(40), size_t(120)}) {
        ASSERT_LT(cut, bytes.size());
        support::log_capture log;
        bool failed = false;
        const auto back = loaded(vfx::bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)), &failed);
        EXPECT_TRUE(failed) << cut;
        EXPECT_FALSE(back->is_active()) << cut;
        EXPECT_EQ(back->root_data(), nullptr) << cut;
    }
}

TEST_F(runner_state, blocks_get_default_parameters_unless_the_owner_gives_its_own)
{
    graph_runner runner(&root, skeleton, nullptr);
    graph_test::start_at(runner, now());
    ASSERT_TRUE(runner.step(now()));
    // One step makes one update call; this also guards the indexing below.
    ASSERT_EQ(root.param_counts.size(), 1u);
    EXPECT_EQ(root.param_counts[0], 3) << "one value per parameter of the skeleton";
    EXPECT_EQ(root.param_kinds, std::vector<u8>(3, u8(uskeleton::variant_fp32)));

    scripted_control::params own;
    (void)own.push_back(uskeleton::variant_t<6>::boolean(true));
    // One value of another kind replaces the three defaults. The count of 1 shows that the owner's
    // list is handed on as it is, not filled up to the skeleton's three.
    runner.init_params(&own);
    ASSERT_TRUE(runner.step(now()));
    EXPECT_EQ(root.param_counts.back(), 1) << "the owner's values";
}

TEST_F(runner_state, the_graph_plays_at_the_owners_speed_and_point_to_point_requests_start_where_it_stands)
{
    gtl::intrusive_ptr<paced_object> object(new paced_object);
    object->pace = 0.5f;
    // The same place in two forms: the ground x is 1000 times the position's x, and the ground y
    // is 1000 times its z. The checks below read the key from the first and the cell from the
    // second.
    object->xform.c = {2, 0, -3, 1};
    object->ground.cell = 7;
    object->ground.x = 2000;
    object->ground.y = -3000;
    cskeleton bones;
    // The runner reaches the object through the skeleton: its owner is the skeleton, whose owner
    // is the object. Both links are needed for the speed and for the starting place.
    bones.owner = object.get();
    graph_runner runner(&root, skeleton, nullptr);
    runner.owner = &bones;
    graph_test::start_at(runner, now());
    ASSERT_TRUE(runner.step(now()));
    ASSERT_FALSE(root.scales.empty());
    EXPECT_FLOAT_EQ(root.scales.back(), 0.5f);

    uskeleton::motion_key target;
    target.position = {4, 0, 1, 0};
    ground::pos target_pos;
    target_pos.cell = 9;
    ASSERT_TRUE(runner.request2(target, target_pos));
    EXPECT_FLOAT_EQ(root.aimed.key.position.x, 4.0f);
    EXPECT_EQ(root.aimed.pos.cell, 9);
    EXPECT_FLOAT_EQ(root.from.key.position.x, 2.0f) << "the owner's place";
    EXPECT_FLOAT_EQ(root.from.key.position.z, -3.0f);
    EXPECT_NEAR(root.from.key.rotation.w, 1.0f, 1e-6f);
    EXPECT_EQ(root.from.pos.cell, 7);
    EXPECT_EQ(root.from.words[2], 1u);
    EXPECT_EQ(root.asked_at, runner.time());
    EXPECT_EQ(root.asked_limit, runner.time() + 10000) << "ten seconds past the last update";

    // Cleared to a value the runner's time does not have here, so that a request reaching the
    // graph would show.
    root.asked_at = 0;
    for (const bool standing : {false, true}) {
        object->standing = standing;
        // Each pass breaks one condition only: first the object reports no ground though its cell
        // is valid, then it reports ground with an invalid cell. Either alone must refuse the
        // request.
        object->ground.cell = standing ? ground::pos::invalid_cell : 7;
        EXPECT_FALSE(runner.request2(target, target_pos)) << standing << ": the owner stands on no ground";
    }
    EXPECT_EQ(root.asked_at, 0u) << "the graph was not asked";

    // Losing the owner refuses requests, which need a starting place, but not steps, which fall
    // back to a speed of 1.
    runner.owner = nullptr;
    EXPECT_FALSE(runner.request2(target, target_pos)) << "no owner";
    ASSERT_TRUE(runner.step(now()));
    EXPECT_FLOAT_EQ(root.scales.back(), 1.0f) << "without an owner the graph plays as authored";
}

TEST_F(runner_state, construct_commits_first_and_takes_the_given_graph)
{
    graph_runner runner(nullptr, skeleton, nullptr);
    EXPECT_EQ(runner.construct(&root), &runner);
    EXPECT_EQ(runner.state_block(), &root);
    EXPECT_EQ(runner.as_as(), nullptr) << "the probe is no state";
    // The commit inside construct fills the time even though the runner had no graph and was never
    // started. It takes the start of the current frame, not its end.
    EXPECT_EQ(runner.time(), now() - engine.timing().delta_ms()) << "the last update time was filled";
    runner.start();
    // Giving the same graph again does not discard the start asked for just before: it is
    // committed, and the run is still there afterwards.
    EXPECT_EQ(runner.construct(&root), &runner);
    EXPECT_NE(runner.root_data(), nullptr) << "the pending start was committed";
}

} // namespace
