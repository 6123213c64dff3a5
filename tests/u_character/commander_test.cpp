// The physics command queue in the working physics world: calls run once a
// frame while their conditions hold and go when they become obsolete (end
// times, targets released, a world step after a one-step call, removed
// blocks); comparers pick force and attraction calls apart; attractions
// weigh distance and time as their block says, bands that are empty
// included; an action that changes its own queue stops the process.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "support/test_clock.h"
#include "u_character/commander.h"
#include "u_character/iaction_force.h"
#include "u_character/mov_control_nx.h"

namespace {

// Records every force the world hands it; its position is its owner's.
class test_shell final : public cphysics_shell {
public:
    // One recorded call of apply_fi, kept in call order so that tests can check which queued force
    // ran first.
    struct applied {
        _vec3<float> force;
        bool impulse;
        u16 bone;
    };
    // Only records, so a shell never moves under a force and its distance to other objects stays
    // the same from frame to frame. The last argument is dropped.
    void apply_fi(const _vec3<float>& f, bool impulse, u16 bone, const _vec3<float>*) override { forces.push_back({f, impulse, bone}); }
    uobject* owner_get() const override { return owner.get(); }
    void place(float x, float y, float z) { owner->xform.c = {x, y, z, 1}; }

    // The shell holds its own reference to the owner, so place() and owner_get() work for as long
    // as the shell exists.
    gtl::intrusive_ptr<uobject> owner = new uobject;
    std::vector<applied> forces;
};

// Stands in for a control with a fixed mass of 2, so a force of 6 must arrive as an acceleration
// of 3.
class test_control final : public mov_control_nx {
public:
    bool active() const override { return live; }
    float ph_mass() const override { return 2; }
    void add_accel(const _vec3<float>& a) override { accels.push_back(a); }

    // Cleared by a test to make the control inactive while the object itself still exists.
    bool live = true;
    std::vector<_vec3<float>> accels;
};

// Names no satellites itself; a test that needs some passes them to attr_force_action directly.
class test_block final : public vs::iaction_attraction {
public:
    u32 get_satellites_count() const override { return 0; }
    gtl::weak_ptr<uobject> get_satellite(u32) const override { return {}; }
};

// An action that queues another call from inside the queue's run.
class meddling_action final : public commander::action {
public:
    explicit meddling_action(commander::commander& queue) : m_queue(queue) {}
    // Never obsolete, so the queue has no reason to drop the call before run is reached.
    bool obsolete() const override { return false; }
    void run(float) override
    {
        // Runs while the queue is inside its own update, which is the change the queue must
        // refuse.
        m_queue.add_call(new commander::constant_condition, new meddling_action(m_queue));
    }

private:
    commander::commander& m_queue;
};

struct commander_fixture : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        // Locals of the test body are already destroyed here, so the queue may still hold calls
        // whose shells are gone. It is emptied while the world still exists.
        queue.clear();
        physics_world_destroy();
    }

    // One engine frame of the queue.
    void frame(float dt = 0.1f) { queue.update(dt, ++frame_number); }

    // Makes a force along x, so the x of a recorded force tells which call it came from. The
    // caller passes the new action straight to add_call and keeps no pointer to it.
    commander::force_action* shell_force(test_shell& shell, float x, u32 duration = commander::timed_action::forever)
    {
        return new commander::force_action(&shell, {x, 0, 0}, false, duration, true);
    }

    cnxph_world* world = nullptr;
    commander::commander queue;
    // Raised before each use, so the first frame() updates with 101. A test that passes the
    // current value again asks for a second update within the same frame.
    u32 frame_number = 100;
};

TEST_F(commander_fixture, a_call_runs_once_a_frame_and_a_forever_force_never_ends)
{
    test_shell shell;
    queue.add_call(new commander::constant_condition, shell_force(shell, 3));
    frame();
    // Repeats the number the last frame() used, so the queue must skip this update.
    queue.update(0.1f, frame_number);
    EXPECT_EQ(shell.forces.size(), 1u) << "a second update in one frame does nothing";
    level_test::manual_clock clock;
    for (int i = 0; i < 20; ++i) {
        // Twenty steps of 200 ms carry the clock 4 seconds on. With the first frame that makes 21
        // runs, and the call is still queued.
        clock.advance(200);
        frame();
    }
    ASSERT_EQ(shell.forces.size(), 21u);
    EXPECT_FLOAT_EQ(shell.forces[0].force.x, 3);
    EXPECT_TRUE(shell.forces[0].impulse);
    EXPECT_EQ(shell.forces[0].bone, 0xFFFF);
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(commander_fixture, timed_forces_end_by_engine_time_and_a_past_one_never_runs)
{
    // Set up before the calls are queued, so their end times are counted on this clock: 150 ms and
    // 0 ms from now.
    level_test::manual_clock clock;
    test_shell shell;
    queue.add_call(new commander::constant_condition, shell_force(shell, 1, 150));
    queue.add_call(new commander::constant_condition, shell_force(shell, 2, 0));
    clock.advance(1);
    frame();
    ASSERT_EQ(shell.forces.size(), 1u) << "the one ending now is past one millisecond later";
    EXPECT_FLOAT_EQ(shell.forces[0].force.x, 1);
    // The clock now stands at 150, exactly the end time of the first force. The end is inclusive:
    // the force still runs here and is dropped at 151.
    clock.advance(149);
    frame();
    EXPECT_EQ(shell.forces.size(), 2u) << "at its end time it still runs";
    clock.advance(1);
    frame();
    EXPECT_EQ(shell.forces.size(), 2u);
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(commander_fixture, forces_on_controls_end_with_the_control_and_reach_it_as_acceleration)
{
    gtl::intrusive_ptr<test_control> control(new test_control);
    queue.add_call(new commander::constant_condition,
                   new commander::force_action(control.get(), {0, 6, 0}, false, commander::timed_action::forever, true));
    frame();
    ASSERT_EQ(control->accels.size(), 1u);
    EXPECT_FLOAT_EQ(control->accels[0].y, 3) << "force / ph_mass";
    control->live = false;
    frame();
    EXPECT_EQ(control->accels.size(), 1u) << "an inactive control takes no force";
    EXPECT_EQ(queue.size(), 0u);

    gtl::intrusive_ptr<test_control> gone(new test_control);
    queue.add_call(new commander::constant_condition,
                   new commander::force_action(gone.get(), {1, 0, 0}, false, commander::timed_action::forever, true));
    // Releases the test's only reference. The queued action must not keep the control alive, or
    // its force would never end.
    gone.reset();
    frame();
    EXPECT_EQ(queue.size(), 0u) << "a control that is gone ends its force";
}

TEST_F(commander_fixture, a_one_step_call_runs_until_the_world_steps)
{
    level_test::manual_clock clock;
    // The scene is loaded first because this test really steps the world, where the others only
    // run the queue.
    physics_world_load_cur_scene();
    test_shell shell;
    queue.add_call(new commander::one_step_condition, shell_force(shell, 1));
    // Two frames without a world step between them: the condition counts world steps, not queue
    // updates, so the call runs both times.
    frame();
    frame();
    EXPECT_EQ(shell.forces.size(), 2u) << "no step yet";
    clock.advance(20);
    world->perform_one_simulation_step();
    // Makes sure the step really took place; without it the checks below would say nothing about
    // the condition.
    ASSERT_GT(world->substep_total(), 0u);
    frame();
    EXPECT_EQ(shell.forces.size(), 2u);
    EXPECT_EQ(queue.size(), 0u);
    // Takes down the scene loaded above before the fixture destroys the world.
    physics_world_cleanup(true);
}

TEST_F(commander_fixture, comparers_remove_their_own_calls_and_keep_the_order_of_the_rest)
{
    gtl::intrusive_ptr<test_control> control(new test_control);
    test_shell shell, other;
    test_block block;
    // Five calls are queued in this order: shell 1, control 9, the attraction, other 2, shell 3.
    // The comparers below pick from the first, middle and last places.
    queue.add_call(new commander::constant_condition, shell_force(shell, 1));
    queue.add_call(new commander::constant_condition,
                   new commander::force_action(control.get(), {9, 0, 0}, false, commander::timed_action::forever, true));
    queue.add_call(new commander::constant_condition, new commander::attr_force_action(&block, {}, {}));
    queue.add_call(new commander::constant_condition, shell_force(other, 2));
    queue.add_call(new commander::constant_condition, shell_force(shell, 3));

    // Compares control references, so the shell forces and the attraction, which do not refer to
    // this control, are left alone.
    EXPECT_EQ(queue.remove_calls(commander::mov_control_comparer(control.get())), 1u);
    EXPECT_EQ(queue.size(), 4u);
    // Running the remaining four shows that the order survived the removal: shell gets 1 before 3.
    // The attraction has no object and no satellites, yet it stays queued and is still found
    // below.
    frame();
    ASSERT_EQ(shell.forces.size(), 2u);
    EXPECT_FLOAT_EQ(shell.forces[0].force.x, 1);
    EXPECT_FLOAT_EQ(shell.forces[1].force.x, 3);
    EXPECT_EQ(queue.remove_calls(commander::shell_comparer(&shell)), 2u);
    EXPECT_EQ(queue.remove_calls(commander::attr_comparer(&block)), 1u);
    EXPECT_EQ(queue.size(), 1u) << "the other shell's force stays";
    // Two empty control references match: a shell's force holds none.
    EXPECT_EQ(queue.remove_calls(commander::mov_control_comparer(nullptr)), 1u);
}

TEST_F(commander_fixture, releasing_a_shell_ends_its_forces_and_every_attraction)
{
    test_shell shell, other;
    test_block block;
    queue.add_call(new commander::constant_condition, shell_force(shell, 1));
    queue.add_call(new commander::constant_condition, shell_force(other, 2));
    // The attraction has an empty satellite list, so nothing ties it to the released shell. It has
    // to go all the same.
    queue.add_call(new commander::constant_condition, new commander::attr_force_action(&block, {}, {}));
    // The control argument is null because only a shell is being released.
    queue.release_ph_action(nullptr, &shell);
    frame();
    EXPECT_TRUE(shell.forces.empty());
    ASSERT_EQ(other.forces.size(), 1u);
    EXPECT_EQ(queue.size(), 1u) << "only the other shell's force is left";

    // A shell destroyed through its world tells the queue too.
    queue.add_call(new commander::constant_condition, new commander::attr_force_action(&block, {}, {}));
    world->commander()->add_call(new commander::constant_condition,
                                 new commander::attr_force_action(&block, {}, {}));
    // Created with new and handed to destroy, so the test must not touch it afterwards. It has no
    // call of its own in the world's queue; the attraction there goes because any shell was
    // destroyed.
    cphysics_shell* doomed = new test_shell;
    cphysics_shell::destroy(doomed, 0);
    world->commander()->update(0.1f, 1);
    EXPECT_EQ(world->commander()->size(), 0u);
}

TEST_F(commander_fixture, attraction_weights_by_distance_and_time_with_empty_bands_as_steps)
{
    test_block b;
    // Inside the band the weight runs in a straight line from min_power to max_power: at distance
    // 2, half way from 1 to 3, it is 5. The powers outside the band differ from those at its ends,
    // so each row shows which branch was taken.
    b.min_distance = 1, b.max_distance = 3;
    b.min_power = 10, b.max_power = 0, b.near_power = 20, b.far_power = 1;
    b.start_time = 2, b.finish_time = 4;
    b.start_modif = 1, b.finish_modif = 3, b.early_modif = 0.5f, b.later_modif = 7;
    struct row {
        // Holds a time in the rows for time_weight.
        float distance;
        float weight;
    };
    // The near end belongs to the outside and the far end to the band: 1 gives near_power 20, not
    // 10, and 3 gives max_power 0, not far_power 1.
    for (const row& r : {row{0.5f, 20}, row{1, 20}, row{2, 5}, row{3, 0}, row{3.5f, 1}})
        EXPECT_FLOAT_EQ(commander::attr_force_action::distance_weight(b, r.distance), r.weight) << r.distance;
    // Time follows the same pattern: 1 is before the start and gives 0.5, 3 is half way and gives
    // 2, 4 is still in the band and gives 3, and 5 is past it and gives 7.
    for (const row& r : {row{1, 0.5f}, row{3, 2}, row{4, 3}, row{5, 7}})
        EXPECT_FLOAT_EQ(commander::attr_force_action::time_weight(b, r.distance), r.weight) << r.distance;

    // A band whose far end is not above its near end would divide by zero:
    // it is a step.
    test_block empty = b;
    empty.max_distance = empty.min_distance;
    // The finish now lies before the start at 2, so this band is reversed rather than just empty.
    // Up to and including 2 the early value holds, and after it the later one.
    empty.finish_time = 1;
    for (const row& r : {row{1, 20}, row{1.01f, 1}}) {
        const float w = commander::attr_force_action::distance_weight(empty, r.distance);
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_FLOAT_EQ(w, r.weight) << r.distance;
    }
    EXPECT_FLOAT_EQ(commander::attr_force_action::time_weight(empty, 2), 0.5f);
    EXPECT_FLOAT_EQ(commander::attr_force_action::time_weight(empty, 2.5f), 7);
}

TEST_F(commander_fixture, an_attraction_pulls_its_satellites_toward_the_object)
{
    test_block b;
    b.min_distance = 1, b.max_distance = 3;
    b.min_power = 10, b.max_power = 0, b.near_power = 20, b.far_power = 1;
    b.start_time = 0, b.finish_time = 1;
    b.start_modif = 1, b.finish_modif = 3, b.early_modif = 1, b.later_modif = 4;
    gtl::intrusive_ptr<uobject> magnet(new uobject);
    // Puts near_crate 2 m away inside the band, and far_crate 5 m away, beyond max_distance.
    magnet->xform.c = {10, 0, 0, 1};
    test_shell near_crate, far_crate;
    near_crate.place(8, 0, 0);
    far_crate.place(10, 0, 5);
    gtl::intrusive_ptr<test_control> walker(new test_control);
    // Each entry fills one of two weak references, a shell or a control, and leaves the other
    // empty.
    u_vector16<commander::attraction_satellite> satellites;
    for (cphysics_shell* shell : {static_cast<cphysics_shell*>(&near_crate), static_cast<cphysics_shell*>(&far_crate)})
        ASSERT_TRUE(satellites.push_back({gtl::weak_ptr<cphysics_shell>(shell), {}}));
    ASSERT_TRUE(satellites.push_back({{}, gtl::weak_ptr<mov_control>(walker.get())}));
    queue.add_call(new commander::constant_condition,
                   new commander::attr_force_action(&b, gtl::weak_ptr<uobject>(magnet.get()), std::move(satellites)));

    // The frame's time is added before the weights are taken. At 0.5 the factor is 2; counted from
    // 0 it would still be early_modif, and near_crate would get 5 instead of 10.
    frame(0.5f);
    ASSERT_EQ(near_crate.forces.size(), 1u);
    // Distance 2: weight 5; half way through the time band: 2.
    EXPECT_FLOAT_EQ(near_crate.forces[0].force.x, 10);
    EXPECT_FLOAT_EQ(near_crate.forces[0].force.z, 0);
    EXPECT_FALSE(near_crate.forces[0].impulse);
    ASSERT_EQ(far_crate.forces.size(), 1u);
    EXPECT_FLOAT_EQ(far_crate.forces[0].force.z, -2) << "beyond max_distance: far_power";
    ASSERT_EQ(walker->accels.size(), 1u);
    // The control sits at the origin, 10 m away: (1 x 2) / 2 kg along x.
    EXPECT_FLOAT_EQ(walker->accels[0].x, 1);

    // The time adds up to 1.5, past finish_time 1, so the factor is 4. The crate has not moved, so
    // its distance weight is still 5, and 5 x 4 gives 20.
    frame(1.0f);
    EXPECT_FLOAT_EQ(near_crate.forces[1].force.x, 20) << "after finish_time: later_modif";
}

TEST_F(commander_fixture, an_action_that_changes_its_own_queue_stops_the_process)
{
    // Queued from outside the run, which is allowed; only the call made later from inside run is
    // refused.
    queue.add_call(new commander::constant_condition, new meddling_action(queue));
    // The statement runs in a child process, and the expected text is matched against that
    // process's stderr. The log callback therefore copies log lines there. The test's own process
    // never runs the frame, and its queue is cleared in TearDown as usual.
    EXPECT_DEATH(
        {
            log_add_callback([](const char* line) { std::fprintf(stderr, "%s\n", line); });
            frame();
        },
        "a queued physics action changed its own queue");
}

} // namespace
