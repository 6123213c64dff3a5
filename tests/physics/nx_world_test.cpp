// The working physics world: made and destroyed around the stand-in, its
// scenes loaded and cleaned up, stepped on its simulator thread, its
// queues, sleep guard and deferred releases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "physics/collision_filter.h"
#include "physics/nx_desc.h"
#include "physics/nx_world.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/object_kinds/physics_doubles.h"

namespace {

// The world made and installed the way the game makes it.
struct world_fixture : ::testing::Test {
    // A fatal failure here keeps the test's own body from running, so the tests use the world
    // without a null check. Scenes come later, when a test loads them itself.
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
    }
    // Runs after a failed test too. The scenes are cleaned up while the world that holds them
    // still exists. A test may already have cleaned up by itself, so the cleanup has to bear a
    // second call.
    void TearDown() override
    {
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    // The scene must be loaded first, as main_scene is null before that. The descriptor takes the
    // address of a local shape, so the actor is created before this returns. A dynamic actor gets
    // a wake counter and the body filter word; anything else is filed as static.
    px::rigid_actor* add_box(u32 type, const px::vec3& position, const px::vec3& half)
    {
        NX_BOX_SHAPE_DESC box;
        box.geom.half_extents = half;
        box.material = world->mtrl_preset2mtrl(1);
        box.simulation_filter.word0 = type == NX_ACTOR_DESC::type_dynamic ? uphysics::clg_body : uphysics::clg_static;
        NX_ACTOR_DESC desc;
        desc.type = type;
        desc.global_pose.p = position;
        desc.density = 1;
        desc.wake_up_counter = type == NX_ACTOR_DESC::type_dynamic ? 0.4f : 0;
        EXPECT_TRUE(desc.shapes.push_back(&box));
        return world->actor_create(world->main_scene(), &desc, "nx_world_test", 0, 0);
    }

    cnxph_world* world = nullptr;
};

class test_body final : public cphysics_base {
public:
    void put_to_sleep() override { ++sleeps; }
    int sleeps = 0;
};

// Reports its own death through a counter that belongs to the test. The counter is held by
// reference, so it must outlive the form.
class test_form final : public physics_test::empty_form<icform> {
public:
    explicit test_form(int& deaths) : m_deaths(deaths) {}
    ~test_form() override { ++m_deaths; }

private:
    int& m_deaths;
};

} // namespace

TEST(physics_world_entry, stand_in_is_there_before_create_and_after_destroy)
{
    cphysics_world* stand_in = g_physics_world;
    ASSERT_NE(stand_in, nullptr);
    EXPECT_EQ(physics_world(), nullptr);
    physics_world_destroy();
    EXPECT_EQ(g_physics_world, stand_in);

    physics_world_create();
    EXPECT_NE(g_physics_world, stand_in);
    EXPECT_EQ(static_cast<cphysics_world*>(physics_world()), g_physics_world);
    physics_world_destroy();
    EXPECT_EQ(g_physics_world, stand_in);
    EXPECT_EQ(physics_world(), nullptr);
    EXPECT_FLOAT_EQ(gravity(), 9.81f);
}

TEST(physics_world_entry, create_sets_the_step_variables_and_logs)
{
    support::log_capture log;
    physics_world_create();
    EXPECT_FLOAT_EQ(ph_step_fps, 60);
    EXPECT_EQ(ph_step_maxsubdiv, 2);
    EXPECT_TRUE(log.has("* [PhysX] initialization started"));
    EXPECT_TRUE(log.has("sec: create physx SDK"));
    physics_world_destroy();
}

// Warnings and info lines are logged whatever report_errors says, except a warning that begins
// with "Static actor moved", which is dropped. An error is logged only when report_errors is set,
// and then with a muted prefix.
TEST(physics_world_entry, error_report_logs_warnings_and_mutes_errors)
{
    struct row {
        u32 code;
        const char* message;
        bool report_errors;
        const char* expected;  // null: no line
    };
    const row rows[] = {
        {nx_error::debug_warning, "bad pose", false, "!P: PhysX GENERAL warning: bad pose"},
        {nx_error::perf_warning, "slow", false, "!P: PhysX PERF warning: slow"},
        {nx_error::debug_info, "hello", false, "PhysX info: hello"},
        {nx_error::debug_warning, "Static actor moved here", false, nullptr},
        {nx_error::perf_warning, "Static actor moved", false, nullptr},
        {nx_error::invalid_parameter, "bad value", false, nullptr},
        {nx_error::invalid_parameter, "bad value", true, "!PhysX error (MUTED!!!): bad value"},
    };
    for (const row& r : rows) {
        support::log_capture log;
        nx_error report;
        report.report_errors = r.report_errors;
        report.report_error(r.code, r.message, "file.cpp", 7);
        if (r.expected)
            EXPECT_TRUE(log.has(r.expected)) << r.message;
        else
            EXPECT_TRUE(log.lines().empty()) << r.message;
    }
}

// The switch must stand as a whole word, so -force_physxx does not count, while a quote right
// before it does no harm. A switch with nothing but blanks after it has no token to take and gives
// null.
TEST(physics_world_entry, force_physx_takes_the_next_token_when_there_is_one)
{
    struct row {
        const char* params;
        const char* expected;
    };
    const row rows[] = {
        {" -map 000 -force_physx 1", "1"},
        {" \"-force_physx 2 -map 000", "2"},
        {" -map 000 -force_physx", nullptr},
        {" -map 000 -force_physx   ", nullptr},
        {" -force_physxx 1", nullptr},
        {"", nullptr},
    };
    for (const row& r : rows) {
        char value[4096];
        const char* found = force_physx_argument(r.params, value);
        if (r.expected)
            EXPECT_STREQ(found, r.expected) << r.params;
        else
            EXPECT_EQ(found, nullptr) << r.params;
    }
    // A token longer than the buffer is cut, not refused: of 5000 digits 4095 are kept, and the
    // last of the 4096 bytes holds the terminator.
    const std::string long_token = " -force_physx " + std::string(5000, '7');
    char value[4096];
    ASSERT_NE(force_physx_argument(long_token.c_str(), value), nullptr);
    EXPECT_EQ(std::strlen(value), 4095u);
}

// The console variable and the world's own setting are separate: the variable changes at once,
// while the world takes the value over only when it has no scene. That is why the command is given
// again after the cleanup.
TEST_F(world_fixture, advanced_switch_takes_effect_only_without_a_scene)
{
    uconsole::command* command = console()->command_find("ph_advanced_physX");
    ASSERT_NE(command, nullptr);
    {
        support::log_capture log;
        command->execute("2");
        EXPECT_TRUE(log.has("~ invalid syntax in call to 'ph_advanced_physX'"));
        EXPECT_TRUE(log.has("~ valid arguments:"));
        EXPECT_EQ(world->advanced_physX_enabled(), 0);
    }
    command->execute("1");
    EXPECT_EQ(world->advanced_physX_enabled(), 1);
    physics_world_load_cur_scene();
    command->execute("0");
    EXPECT_EQ(ph_advanced_physX, 0);
    EXPECT_EQ(world->advanced_physX_enabled(), 1);
    physics_world_cleanup(true);
    command->execute("0");
    EXPECT_EQ(world->advanced_physX_enabled(), 0);
}

TEST_F(world_fixture, scenes_and_materials_come_and_go_with_the_level)
{
    EXPECT_EQ(world->main_scene(), nullptr);
    physics_world_load_cur_scene();
    ASSERT_NE(world->main_scene(), nullptr);
    ASSERT_NE(world->second_scene(), nullptr);
    for (u32 preset = 0; preset < 4; ++preset)
        EXPECT_NE(world->mtrl_preset2mtrl(preset), nullptr) << preset;
    EXPECT_FLOAT_EQ(world->mtrl_preset2mtrl(3)->static_friction, 3.4028235e38f);
    EXPECT_EQ(world->mtrl_preset2mtrl(2)->friction_combine, px::combine_mode::max);
    EXPECT_FLOAT_EQ(world->mtrl_preset2mtrl(0)->restitution, 0.1f);

    // A cleanup with false takes the scenes and the preset materials but leaves one material in
    // the SDK, told apart by its static friction of 1000. The next load must reuse that one, which
    // the pointer comparison at the end checks.
    physics_world_cleanup(false);
    EXPECT_EQ(world->main_scene(), nullptr);
    EXPECT_EQ(world->mtrl_preset2mtrl(0), nullptr);
    ASSERT_EQ(world->sdk()->material_count(), 1u);
    px::material* kept = nullptr;
    world->sdk()->materials(&kept, 1);
    EXPECT_FLOAT_EQ(kept->static_friction, 1000);

    physics_world_load_cur_scene();
    px::material* first = nullptr;
    world->sdk()->materials(&first, 1);
    EXPECT_EQ(first, kept);
}

TEST_F(world_fixture, stepper_runs_at_most_its_substeps_and_keeps_the_rest)
{
    physics_world_load_cur_scene();
    // Time that does not fit is carried over. A thirtieth of a second is two steps; a twentieth is
    // three, of which two run and one stays in the accumulator; a call with zero time then runs
    // that one. The extra millionth keeps float rounding from losing a step.
    nx_world_stepper stepper(*world->main_scene(), 1.0f / 60, 2);
    EXPECT_EQ(stepper.simulate(*world, 1.0f / 30 + 1e-6f), 2u);
    EXPECT_EQ(stepper.simulate(*world, 1.0f / 20 + 1e-6f), 2u);
    EXPECT_NEAR(stepper.accumulator, 1.0f / 60, 1e-4f);
    EXPECT_EQ(stepper.simulate(*world, 0), 1u);
}

// The ground's top is at y 0 and the body's underside starts 1.8 m above it, so free fall takes
// sqrt(2 * 1.8 / 9.81), about 0.61 s. The 600 frames are ten seconds, which leaves time to fall
// asleep.
TEST_F(world_fixture, a_body_falls_onto_a_box_and_sleeps)
{
    physics_world_load_cur_scene();
    px::rigid_actor* ground = add_box(NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {2, 0.5f, 2});
    px::rigid_actor* body = add_box(NX_ACTOR_DESC::type_dynamic, {0, 1.8f + 0.25f, 0}, {0.25f, 0.25f, 0.25f});
    ASSERT_NE(body, nullptr);
    const u64 before = world->substep_total();
    float landed = -1;
    for (int frame = 0; frame < 600; ++frame) {
        world->frame_step(1.0f / 60);
        // The steps run on the simulator thread, so a pose is read under the lock.
        world->lock_simulation();
        const float y = body->global_pose().p.y;
        world->unlock_simulation();
        if (landed < 0 && y < 0.3f)
            landed = float(frame + 1) / 60;
    }
    world->lock_simulation();
    EXPECT_NEAR(body->global_pose().p.y, 0.25f, 0.05f);
    EXPECT_TRUE(body->is_rigid_dynamic()->is_sleeping());
    world->unlock_simulation();
    EXPECT_NEAR(landed, 0.6f, 0.1f);
    EXPECT_GT(world->substep_total(), before);
    world->actor_release(body);
    world->actor_release(ground);
}

TEST_F(world_fixture, a_released_actor_leaves_queries_at_once_and_goes_five_timestamps_later)
{
    physics_world_load_cur_scene();
    px::scene& scene = *world->main_scene();
    px::rigid_actor* box = add_box(NX_ACTOR_DESC::type_static, {0, 0, 0}, {1, 1, 1});
    ASSERT_NE(box, nullptr);
    // actor_release takes the pointer by reference and nulls it. The actor is out of the scene's
    // count at once but stays among the pending releases.
    world->actor_release(box);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(scene.actor_count(), 0u);
    EXPECT_EQ(world->pending_releases(scene), 1u);
    // At most one substep, and calls of exactly one step's length, make each simulate advance the
    // scene by one timestamp: four leave the release pending, the fifth lets it go.
    nx_world_stepper stepper(scene, 1.0f / 60, 1);
    for (int step = 0; step < 4; ++step) {
        stepper.simulate(*world, 1.0f / 60);
        EXPECT_EQ(world->pending_releases(scene), 1u) << step;
    }
    stepper.simulate(*world, 1.0f / 60);
    EXPECT_EQ(world->pending_releases(scene), 0u);
}

TEST_F(world_fixture, cleanup_releases_what_is_still_deferred)
{
    physics_world_load_cur_scene();
    px::rigid_actor* box = add_box(NX_ACTOR_DESC::type_static, {0, 0, 0}, {1, 1, 1});
    world->actor_release(box);
    physics_world_cleanup(true);
    EXPECT_EQ(world->main_scene(), nullptr);
}

TEST(physics_event_manager, a_drain_leaves_room_for_a_quarter_more)
{
    struct row {
        u32 taken;
        u32 reserved;
    };
    // The room kept after a drain is the count plus a quarter, if that fits 16 bits: 8 gives 8 + 2
    // = 10, 52428 gives 52428 + 13107 = 65535, and 52429 would give 65536, so nothing is reserved.
    for (const row& r : {row{8, 10}, row{52428, 65535}, row{52429, 0}, row{70000, 0}}) {
        event_manager<u32> queue;
        for (u32 i = 0; i < r.taken; ++i)
            queue.add(reinterpret_cast<cnxph_world*>(&queue), i);
        u32 handled = 0;
        // The count grows only when the value equals the number handled so far, so a lost or
        // reordered entry leaves the total short.
        queue.process([&](cnxph_world&, u32& value) { handled += value == handled; });
        EXPECT_EQ(handled, r.taken) << "nothing beyond 16 bits is lost";
        EXPECT_EQ(queue.reserved(), r.reserved) << r.taken;
    }
}

TEST(physics_event_manager, entries_without_a_world_are_skipped_and_requeued_ones_wait)
{
    event_manager<int> queue;
    cnxph_world* world = reinterpret_cast<cnxph_world*>(&queue);
    queue.add(nullptr, 1);
    queue.add(world, 2);
    int seen = 0;
    queue.process([&](cnxph_world& w, int& value) {
        seen += value;
        // An entry added during the drain waits for the next one; handled in the same pass, this
        // handler would feed itself forever.
        queue.add(&w, value);
    });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(world_fixture, queued_releases_go_at_the_drain_and_survive_a_patch)
{
    int deaths = 0;
    gtl::intrusive_ptr<icform> form(new test_form(deaths));
    // The queue keeps the form alive: the test's own reference goes next, and the death count
    // stays 0 until the flush.
    world->add_release_event(form.get());
    form = nullptr;
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(world->queues_isnt_empty());
    world->patch_queues();
    EXPECT_TRUE(world->queues_isnt_empty());
    physics_world_flush_queues();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(world->queues_isnt_empty());
}

TEST_F(world_fixture, sleep_guard_lists_a_body_once_and_drops_gone_ones)
{
    gtl::intrusive_ptr<test_body> body(new test_body);
    gtl::intrusive_ptr<test_body> inclusion(new test_body);
    inclusion->raise_flag(cphysics_base::phf_own_inclusion_group);
    EXPECT_EQ(cnxph_world::s2s_timeout(*body), 15000u);
    EXPECT_EQ(cnxph_world::s2s_timeout(*inclusion), 7000u);

    world->add_sleep(sleep_event{body.get()}, true);
    world->add_sleep(sleep_event{body.get()}, true);
    EXPECT_TRUE(body->read_flag(cphysics_base::phf_sleep_pending));
    EXPECT_TRUE(body->read_flag(cphysics_base::phf_sleep_disturbed));
    // The update clears the disturbed mark, but hardly any time has passed against the timeout of
    // 15000, so put_to_sleep is not called.
    world->update_s2ss();
    EXPECT_FALSE(body->read_flag(cphysics_base::phf_sleep_disturbed));
    EXPECT_EQ(body->sleeps, 0);

    world->reset_s2ss();
    EXPECT_FALSE(body->read_flag(cphysics_base::phf_sleep_pending));
    world->add_sleep(sleep_event{inclusion.get()}, true);
    // The test lets go of the body while it is still listed; the update that follows has to deal
    // with such an entry.
    inclusion = nullptr;
    world->update_s2ss();
    world->flush_queues();
}
