// The working physics world: made and destroyed around the stand-in, its
// scenes loaded and cleaned up, stepped on its simulator thread, its
// queues, sleep guard and deferred releases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "objects/base/uobject.h"
#include "objects/kinds/physics_doubles.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "uRender/front/font.h"
#include "u_character/commander.h"
#include "u_character/mov_control_nx.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"

namespace {

// The world made and installed the way the game makes it.
struct world_fixture : ::testing::Test {
    // A fatal failure here keeps the test body from running, so tests can use `world` without
    // checking it; `TearDown` still runs.
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        // The cleanup must come before the destroy, and it has to cope with a world that never
        // loaded a scene or was already cleaned up by the test.
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    // `type` is one of the `NX_ACTOR_DESC` types. Without `user_data` the actor has no element
    // behind it, which some tests rely on.
    px::rigid_actor* add_box(u32 type, const px::vec3& position, const px::vec3& half, void* user_data = nullptr)
    {
        return physics_test::add_box(*world, type, position, half, user_data);
    }

    // Borrowed from the entry functions: set in `SetUp`, dangling once `TearDown` has destroyed
    // the world.
    cnxph_world* world = nullptr;
};

// An element as a shell would make it: the actor's user data, its first
// shape wrapped by a piece. It counts what the world hands it.
class test_element final : public cnxph_element {
public:
    // The piece is released only if `wrap` ran, because elements that are never tied to an actor
    // leave it null.
    ~test_element() override
    {
        if (piece)
            cnx_geom::release(piece);
    }
    void put_to_sleep() override { ++sleeps; }
    void nx_update(const px::transform& pose, bool with_velocity) override
    {
        ++updates;
        // The bool adds 1 or 0, so this counts the updates that carried a velocity as a subset of
        // `updates`.
        velocity_updates += with_velocity;
        last_pose = pose;
    }
    // Needs an actor that already has a shape, since only the first one is fetched. Call it once
    // per element: the destructor releases just the piece held last.
    void wrap(px::rigid_actor& actor)
    {
        px::shape* first = nullptr;
        actor.shapes(&first, 1);
        piece = cnx_geom::allocate();
        piece->wrap(first);
    }

    cnx_geom* piece = nullptr;
    int sleeps = 0;
    int updates = 0;
    int velocity_updates = 0;
    px::transform last_pose;
};

// A body with no actor behind it, enough to test the sleep list and its flags without a scene.
class test_body final : public cphysics_base {
public:
    void put_to_sleep() override { ++sleeps; }
    int sleeps = 0;
};

// Reports its own destruction through a counter outside itself, because the form can no longer be
// asked once it is gone.
class test_form final : public physics_test::empty_form<icform> {
public:
    explicit test_form(int& deaths) : m_deaths(deaths) {}
    ~test_form() override { ++m_deaths; }

private:
    // The counter must outlive the form, including any time the form spends only in the world's
    // queue.
    int& m_deaths;
};

} // namespace

TEST(physics_world_entry, stand_in_is_there_before_create_and_after_destroy)
{
    // Remembered before the create so that the checks after each destroy can show the same object
    // is back, not merely some non-null one.
    cphysics_world* stand_in = g_physics_world;
    ASSERT_NE(stand_in, nullptr);
    EXPECT_EQ(physics_world(), nullptr);
    physics_world_destroy();
    EXPECT_EQ(g_physics_world, stand_in);

    physics_world_create();
    EXPECT_NE(g_physics_world, stand_in);
    // The cast goes to the base first, so both sides are compared as the same pointer type.
    EXPECT_EQ(static_cast<cphysics_world*>(physics_world()), g_physics_world);
    physics_world_destroy();
    EXPECT_EQ(g_physics_world, stand_in);
    EXPECT_EQ(physics_world(), nullptr);
    EXPECT_FLOAT_EQ(gravity(), 9.81f);
}

TEST(physics_world_entry, create_sets_the_step_variables_and_logs)
{
    // The capture is set up before the create, because the lines checked below are written during
    // that call.
    support::log_capture log;
    physics_world_create();
    EXPECT_FLOAT_EQ(ph_step_fps, 60);
    EXPECT_EQ(ph_step_maxsubdiv, 2);
    EXPECT_TRUE(log.has("* [PhysX] initialization started"));
    EXPECT_TRUE(log.has("sec: create physx SDK"));
    physics_world_destroy();
}

TEST(physics_world_entry, error_report_logs_warnings_and_mutes_errors)
{
    // One report and the line it should give. Warnings and info are logged with the switch off, a
    // message starting with "Static actor moved" is dropped under either warning code, and an
    // error shows only when `report_errors` is on.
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
        // A new capture for each row keeps a line from one report from satisfying or spoiling the
        // check of the next.
        support::log_capture log;
        nx_error report;
        report.report_errors = r.report_errors;
        report.report_error(r.code, r.message, "file.cpp", 7);
        // For a muted report the whole log must stay empty, which also catches a line with
        // unexpected wording.
        if (r.expected)
            EXPECT_TRUE(log.has(r.expected)) << r.message;
        else
            EXPECT_TRUE(log.lines().empty()) << r.message;
    }
}

TEST(physics_world_entry, force_physx_takes_the_next_token_when_there_is_one)
{
    // `expected` is null where no value may be found: the switch ends the line, only blanks follow
    // it, a longer word merely begins with it, or the line is empty. A quote directly before the
    // switch does not hide it.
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
        // The buffer starts uninitialised, so a miss has to be recognised by the null result and
        // not by the buffer's content.
        char value[4096];
        const char* found = force_physx_argument(r.params, value);
        if (r.expected)
            EXPECT_STREQ(found, r.expected) << r.params;
        else
            EXPECT_EQ(found, nullptr) << r.params;
    }
    // The token of 5000 characters does not fit the buffer of 4096: it is cut to 4095 characters
    // plus the terminator instead of being refused.
    const std::string long_token = " -force_physx " + std::string(5000, '7');
    char value[4096];
    ASSERT_NE(force_physx_argument(long_token.c_str(), value), nullptr);
    EXPECT_EQ(std::strlen(value), 4095u);
}

TEST_F(world_fixture, advanced_switch_takes_effect_only_without_a_scene)
{
    uconsole::command* command = console()->command_find("ph_advanced_physX");
    ASSERT_NE(command, nullptr);
    {
        support::log_capture log;
        // The command accepts 0 and 1; a 2 is answered with the syntax lines and leaves the
        // world's setting at 0.
        command->execute("2");
        EXPECT_TRUE(log.has("~ invalid syntax in call to 'ph_advanced_physX'"));
        EXPECT_TRUE(log.has("~ valid arguments:"));
        EXPECT_EQ(world->advanced_physX_enabled(), 0);
    }
    command->execute("1");
    EXPECT_EQ(world->advanced_physX_enabled(), 1);
    // From here on a scene exists, so the world keeps the value it had when the scene was made.
    physics_world_load_cur_scene();
    command->execute("0");
    // The console variable changes at once while the world still answers 1. The two may differ for
    // as long as a scene is loaded.
    EXPECT_EQ(ph_advanced_physX, 0);
    EXPECT_EQ(world->advanced_physX_enabled(), 1);
    physics_world_cleanup(true);
    // The variable already reads 0, so this checks that the world takes the value over again once
    // no scene is left.
    command->execute("0");
    EXPECT_EQ(world->advanced_physX_enabled(), 0);
}

TEST_F(world_fixture, scenes_and_materials_come_and_go_with_the_level)
{
    EXPECT_EQ(world->main_scene(), nullptr);
    physics_world_load_cur_scene();
    ASSERT_NE(world->main_scene(), nullptr);
    ASSERT_NE(world->second_scene(), nullptr);
    // All four presets must have a material as soon as the scenes are loaded.
    for (u32 preset = 0; preset < 4; ++preset)
        EXPECT_NE(world->mtrl_preset2mtrl(preset), nullptr) << preset;
    // This is the largest finite float, so preset 3 has practically unlimited static friction.
    EXPECT_FLOAT_EQ(world->mtrl_preset2mtrl(3)->static_friction, 3.4028235e38f);
    EXPECT_EQ(world->mtrl_preset2mtrl(2)->friction_combine, px::combine_mode::max);
    EXPECT_FLOAT_EQ(world->mtrl_preset2mtrl(0)->restitution, 0.1f);

    physics_world_cleanup(false);
    EXPECT_EQ(world->main_scene(), nullptr);
    EXPECT_EQ(world->mtrl_preset2mtrl(0), nullptr);
    // The preset materials go with the level, but one material with a static friction of 1000
    // stays in the SDK.
    ASSERT_EQ(world->sdk()->material_count(), 1u);
    px::material* kept = nullptr;
    world->sdk()->materials(&kept, 1);
    EXPECT_FLOAT_EQ(kept->static_friction, 1000);

    physics_world_load_cur_scene();
    px::material* first = nullptr;
    world->sdk()->materials(&first, 1);
    // The same pointer must come back in first place: the second load reuses the kept material and
    // does not make another.
    EXPECT_EQ(first, kept);
}

TEST_F(world_fixture, stepper_runs_at_most_its_substeps_and_keeps_the_rest)
{
    physics_world_load_cur_scene();
    // Substeps of 1/60 s, at most two per call; time that is not simulated stays in `accumulator`.
    nx_world_stepper stepper(*world->main_scene(), 1.0f / 60, 2);
    // The extra microsecond keeps float rounding from leaving the time just short of two whole
    // substeps.
    EXPECT_EQ(stepper.simulate(*world, 1.0f / 30 + 1e-6f), 2u);
    // 1/20 s is three substeps. Two run and the third stays behind, so the call with no new time
    // below still runs one.
    EXPECT_EQ(stepper.simulate(*world, 1.0f / 20 + 1e-6f), 2u);
    EXPECT_NEAR(stepper.accumulator, 1.0f / 60, 1e-4f);
    EXPECT_EQ(stepper.simulate(*world, 0), 1u);
}

TEST_F(world_fixture, a_body_falls_onto_a_box_and_sleeps)
{
    physics_world_load_cur_scene();
    px::rigid_actor* ground = add_box(NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {2, 0.5f, 2});
    // The box is 0.5 m high and its centre starts at 2.05 m, which leaves 1.8 m between its
    // underside and the ground's top at 0.
    px::rigid_actor* body = add_box(NX_ACTOR_DESC::type_dynamic, {0, 1.8f + 0.25f, 0}, {0.25f, 0.25f, 0.25f});
    ASSERT_NE(body, nullptr);
    const u64 before = world->substep_total();
    float landed = -1;
    // 600 frames are 10 s of simulation, far more than the fall takes, so the body also has time
    // to settle and fall asleep.
    for (int frame = 0; frame < 600; ++frame) {
        world->frame_step(1.0f / 60);
        // The simulation runs on its own thread, so the pose may be read only between lock and
        // unlock.
        world->lock_simulation();
        const float y = body->global_pose().p.y;
        world->unlock_simulation();
        // Only the first frame below 0.3 m is kept; the negative start value means the body has
        // not landed yet.
        if (landed < 0 && y < 0.3f)
            landed = float(frame + 1) / 60;
    }
    world->lock_simulation();
    // At rest the centre lies half the box's height above the ground, hence 0.25.
    EXPECT_NEAR(body->global_pose().p.y, 0.25f, 0.05f);
    EXPECT_TRUE(body->is_rigid_dynamic()->is_sleeping());
    world->unlock_simulation();
    // Falling from 2.05 m to 0.3 m is a drop of 1.75 m, and sqrt(2 * 1.75 / 9.81) gives about 0.6
    // s.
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
    // The release takes the pointer by reference and nulls it, so the caller cannot go on using
    // the actor while its memory waits in the deferred list.
    world->actor_release(box);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(scene.actor_count(), 0u);
    EXPECT_EQ(world->pending_releases(scene), 1u);
    // The stepper is driven directly with one substep per call, so each `simulate` moves the scene
    // on by one timestamp and the release can be counted exactly.
    nx_world_stepper stepper(scene, 1.0f / 60, 1);
    for (int step = 0; step < 4; ++step) {
        stepper.simulate(*world, 1.0f / 60);
        EXPECT_EQ(world->pending_releases(scene), 1u) << step;
    }
    // Four steps have left the release pending; the fifth is the one that lets it go.
    stepper.simulate(*world, 1.0f / 60);
    EXPECT_EQ(world->pending_releases(scene), 0u);
}

TEST_F(world_fixture, cleanup_releases_what_is_still_deferred)
{
    physics_world_load_cur_scene();
    px::rigid_actor* box = add_box(NX_ACTOR_DESC::type_static, {0, 0, 0}, {1, 1, 1});
    world->actor_release(box);
    // No step runs after the release, so the deferred entry is still waiting when the scene is
    // taken down and the cleanup has to deal with it.
    physics_world_cleanup(true);
    EXPECT_EQ(world->main_scene(), nullptr);
}

TEST(physics_event_manager, a_drain_leaves_room_for_a_quarter_more)
{
    // The reserve is the drained count plus a quarter, as long as that fits in 16 bits: 8 gives 10
    // and 52428 gives 65535. 52429 would give 65536, so nothing is reserved, and the same goes for
    // 70000.
    struct row {
        u32 taken;
        u32 reserved;
    };
    for (const row& r : {row{8, 10}, row{52428, 65535}, row{52429, 0}, row{70000, 0}}) {
        event_manager<u32> queue;
        // The queue's own address serves as a world pointer that is merely not null; the handler
        // never touches the world behind it.
        for (u32 i = 0; i < r.taken; ++i)
            queue.add(reinterpret_cast<cnxph_world*>(&queue), i);
        u32 handled = 0;
        // A value counts only if it equals the number handled so far, so a lost entry or a wrong
        // order would leave the total short.
        queue.process([&](cnxph_world&, u32& value) { handled += value == handled; });
        EXPECT_EQ(handled, r.taken) << "nothing beyond 16 bits is lost";
        EXPECT_EQ(queue.reserved(), r.reserved) << r.taken;
    }
}

TEST(physics_event_manager, entries_without_a_world_are_skipped_and_requeued_ones_wait)
{
    event_manager<int> queue;
    cnxph_world* world = reinterpret_cast<cnxph_world*>(&queue);
    // This entry has no world. Had it been handled, `seen` would be 3 instead of 2.
    queue.add(nullptr, 1);
    queue.add(world, 2);
    int seen = 0;
    queue.process([&](cnxph_world& w, int& value) {
        seen += value;
        // Adding from inside the handler is allowed. The new entry must wait for the next drain,
        // otherwise this one would never end.
        queue.add(&w, value);
    });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(world_fixture, queued_releases_go_at_the_drain_and_survive_a_patch)
{
    int deaths = 0;
    gtl::intrusive_ptr<icform> form(new test_form(deaths));
    world->add_release_event(form.get());
    // The test gives up its own reference, so from here the queue alone keeps the form alive.
    form = nullptr;
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(world->queues_isnt_empty());
    // A patch must not lose a queued release, or the form would never be destroyed.
    world->patch_queues();
    EXPECT_TRUE(world->queues_isnt_empty());
    // The drain drops the last reference, which runs the destructor and raises the counter to 1.
    physics_world_flush_queues();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(world->queues_isnt_empty());
}

TEST_F(world_fixture, sleep_guard_lists_a_body_once_and_drops_gone_ones)
{
    gtl::intrusive_ptr<test_body> body(new test_body);
    gtl::intrusive_ptr<test_body> inclusion(new test_body);
    // A body with this flag gets the shorter timeout of 7000 ms instead of 15000.
    inclusion->raise_flag(cphysics_base::phf_own_inclusion_group);
    EXPECT_EQ(cnxph_world::s2s_timeout(*body), 15000u);
    EXPECT_EQ(cnxph_world::s2s_timeout(*inclusion), 7000u);

    // The same body is added twice on purpose: the second report must disturb the existing entry,
    // not make a new one.
    world->add_sleep(sleep_event{body.get()}, true);
    world->add_sleep(sleep_event{body.get()}, true);
    EXPECT_TRUE(body->read_flag(cphysics_base::phf_sleep_pending));
    EXPECT_TRUE(body->read_flag(cphysics_base::phf_sleep_disturbed));
    // The update consumes the disturbed mark, and since the timeout has not passed the body is not
    // put to sleep.
    world->update_s2ss();
    EXPECT_FALSE(body->read_flag(cphysics_base::phf_sleep_disturbed));
    EXPECT_EQ(body->sleeps, 0);

    world->reset_s2ss();
    EXPECT_FALSE(body->read_flag(cphysics_base::phf_sleep_pending));
    world->add_sleep(sleep_event{inclusion.get()}, true);
    // The test lets go of the body while it is still listed. The update and the flush below have
    // no expectation of their own; they must simply get past the entry.
    inclusion = nullptr;
    world->update_s2ss();
    world->flush_queues();
}

TEST_F(world_fixture, the_first_scene_takes_the_contact_room_and_the_second_almost_none)
{
    physics_world_load_cur_scene();
    // The simulated main scene gets the real contact budget, while the second and the raycast
    // scene are held to a maximum of 2 blocks each.
    const px::scene_desc& main = world->main_scene()->desc();
    EXPECT_EQ(main.contact_blocks, 256u);
    EXPECT_EQ(main.max_contact_blocks, 1024u);
    EXPECT_EQ(main.contact_report_bytes, 8192u);
    const px::scene_desc& second = world->second_scene()->desc();
    EXPECT_EQ(second.contact_blocks, 0u);
    EXPECT_EQ(second.max_contact_blocks, 2u);
    EXPECT_EQ(second.contact_report_bytes, 2u);
    const px::scene_desc& raycast = world->raycast_scene()->scene()->desc();
    EXPECT_EQ(raycast.max_contact_blocks, 2u) << "the raycast scene is never simulated";
    // Main, second and raycast scene. The cleanup has to take all three down, even when it is
    // called with false.
    EXPECT_EQ(world->sdk()->scene_count(), 3u);
    physics_world_cleanup(false);
    EXPECT_EQ(world->sdk()->scene_count(), 0u);
}

TEST(physics_world_entry, the_layers_refusals_reach_the_error_report)
{
    // Notes each report in call order. The callback is const, so the lists it fills have to be
    // mutable.
    struct journal final : public px::error_callback {
        void report_error(u32 code, const char* message, const char*, int) const override
        {
            codes.push_back(code);
            messages.push_back(message);
        }
        mutable std::vector<u32> codes;
        mutable std::vector<std::string> messages;
    } errors;
    // The SDK keeps using the callback, so `errors` is declared first and therefore destroyed
    // after it.
    px::physics sdk(&errors);
    // All four points have y = 0, so they enclose no volume and cannot form a convex hull.
    const px::vec3 flat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_EQ(sdk.create_convex_mesh(flat, 4), nullptr);
    // The mesh has four vertices, so the index 7 points past them.
    const u32 past[3] = {0, 1, 7};
    EXPECT_EQ(sdk.create_triangle_mesh(flat, 4, past, 1), nullptr);
    EXPECT_EQ(sdk.create_d6_joint(nullptr, {}, nullptr, {}), nullptr);
    px::rigid_dynamic* body = sdk.create_rigid_dynamic({});
    // A plane has no place on a dynamic body; the body itself stays valid and is released
    // normally.
    EXPECT_EQ(body->create_shape(px::plane_geometry{}, nullptr), nullptr);
    body->release();
    // Four refused calls give exactly four reports, in order, which is why entry 1 below belongs
    // to the triangle mesh.
    ASSERT_EQ(errors.codes.size(), 4u);
    for (u32 code : errors.codes)
        EXPECT_EQ(code, px::error_code::invalid_parameter);
    EXPECT_EQ(errors.messages[1], "a triangle mesh index past its vertices");

    // The world's report keeps them quiet while its switch is off.
    support::log_capture log;
    px::physics quiet(&error_report);
    EXPECT_EQ(quiet.create_convex_mesh(flat, 4), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(world_fixture, joint_interpolations_run_once_a_frame_until_their_window_ends)
{
    // Returns true twice and false the third time. True keeps the entry for the next drain and
    // false ends it, so the fourth drain must not call it again.
    struct interpolating final : public cphysics_shell {
        bool _interpolate_joints(u32 start, u32 end) override
        {
            // Start and end must arrive just as they were queued, on each call.
            EXPECT_EQ(start, 100u);
            EXPECT_EQ(end, 400u);
            return ++calls < 3;
        }
        int calls = 0;
    };
    interpolating* shell = new interpolating;
    world->add_interp_event(shell, 100, 400);
    for (int drain = 1; drain <= 4; ++drain) {
        world->flush_queues();
        EXPECT_EQ(shell->calls, std::min(drain, 3)) << drain;
    }
    EXPECT_FALSE(world->queues_isnt_empty());

    // A patch drops a pending interpolation; a shell gone meanwhile is
    // skipped.
    world->add_interp_event(shell, 100, 400);
    world->patch_queues();
    EXPECT_FALSE(world->queues_isnt_empty());
    world->add_interp_event(shell, 100, 400);
    // The destroy gets its own copy of the pointer. The queued entry still refers to the shell,
    // and `shell` must not be used from here on.
    cphysics_shell* doomed = shell;
    cphysics_shell::destroy(doomed, 0);
    world->flush_queues();
    EXPECT_FALSE(world->queues_isnt_empty());
}

TEST_F(world_fixture, elements_get_the_simulated_poses_and_velocities_once_a_step)
{
    // Game time moves only when the test advances this clock, so the rhythm of the velocity
    // updates does not depend on the machine's speed.
    level_test::manual_clock clock;
    physics_world_load_cur_scene();
    gtl::intrusive_ptr<test_element> element(new test_element);
    // User data is an untyped pointer, so the element is cast to `cnxph_element*` first; the
    // address stored must be that of the base the world casts it back to.
    px::rigid_actor* body = add_box(NX_ACTOR_DESC::type_dynamic, {0, 5, 0}, {0.25f, 0.25f, 0.25f},
                                    static_cast<cnxph_element*>(element.get()));
    ASSERT_NE(body, nullptr);
    element->wrap(*body);
    // The first frame only starts a simulation; each later one pulls what
    // the last moved (one substep each). Frames of 10 ms of game time: a
    // velocity every other frame.
    for (int frame = 0; frame < 9; ++frame) {
        clock.advance(10);
        // The extra 0.1 ms lets each frame reach a whole substep. Over these frames it adds up to
        // about 1 ms, too little for a second one.
        world->frame_step(1.0f / 60 + 1e-4f);
    }
    // Nine frames give eight updates because the first has no result to collect; half of the eight
    // carry a velocity.
    EXPECT_EQ(element->updates, 8);
    EXPECT_EQ(element->velocity_updates, 4);
    world->lock_simulation();
    EXPECT_LT(element->last_pose.p.y, 5.0f);
    world->unlock_simulation();

    // Released between two frames: its last move is not handed on.
    world->frame_step(1.0f / 60 + 1e-4f);
    world->actor_release(body);
    // The count is taken after the release, so an update in the following frame can only come from
    // the move that should have been dropped.
    const int updates = element->updates;
    world->frame_step(1.0f / 60 + 1e-4f);
    EXPECT_EQ(element->updates, updates);
}

TEST_F(world_fixture, the_guard_puts_a_woken_body_to_sleep_after_15_s_of_game_time)
{
    level_test::manual_clock clock;
    physics_world_load_cur_scene();
    gtl::intrusive_ptr<test_element> element(new test_element);
    px::rigid_actor* ground = add_box(NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {2, 0.5f, 2});
    // With a half height of 0.25 the box starts exactly on the ground, so no fall disturbs the
    // timing.
    px::rigid_actor* body = add_box(NX_ACTOR_DESC::type_dynamic, {0, 0.25f, 0}, {0.25f, 0.25f, 0.25f},
                                    static_cast<cnxph_element*>(element.get()));
    element->wrap(*body);
    px::rigid_dynamic& dynamic = *body->is_rigid_dynamic();
    // Each frame simulates at least one substep; the simulation a frame
    // starts has reported by the end of the next frame.
    auto frame = [&](u32 ms) {
        clock.advance(ms);
        // A 16 ms frame is shorter than a substep, so it is stretched to just over 1/60 s; a 200
        // ms frame passes its own length.
        world->frame_step(std::max(float(ms) / 1000, 1.0f / 60 + 1e-4f));
    };
    // Asleep, then woken: the wake report lists it.
    world->lock_simulation();
    // The body must first be asleep in the simulation, as only a change from asleep to awake
    // produces a wake report.
    dynamic.put_to_sleep();
    world->unlock_simulation();
    // Two frames: one starts the simulation that sees the change, the next collects its report.
    frame(16), frame(16);
    world->lock_simulation();
    dynamic.wake_up();
    world->unlock_simulation();
    frame(16), frame(16);
    ASSERT_TRUE(element->read_flag(cphysics_base::phf_sleep_pending));

    // Paused time does not count.
    engine.timing().set_paused(true);
    for (int i = 0; i < 100; ++i)
        frame(200);
    engine.timing().set_paused(false);
    EXPECT_EQ(element->sleeps, 0);

    // 73 * 200 ms is 14.6 s, still under the timeout; the three frames after that bring it to 15.2
    // s.
    for (int i = 0; i < 73; ++i)
        frame(200);
    EXPECT_EQ(element->sleeps, 0) << "14.6 s awake";
    for (int i = 0; i < 3; ++i)
        frame(200);
    // Exactly one call: once the body has been put to sleep its entry is gone, and so is the
    // pending flag.
    EXPECT_EQ(element->sleeps, 1) << "15.2 s awake";
    EXPECT_FALSE(element->read_flag(cphysics_base::phf_sleep_pending));
    world->actor_release(body);
    world->actor_release(ground);
}

TEST_F(world_fixture, kinematic_bodies_and_actors_without_an_element_are_not_guarded)
{
    physics_world_load_cur_scene();
    gtl::intrusive_ptr<test_element> element(new test_element);
    px::rigid_actor* body = add_box(NX_ACTOR_DESC::type_dynamic, {0, 3, 0}, {0.25f, 0.25f, 0.25f},
                                    static_cast<cnxph_element*>(element.get()));
    element->wrap(*body);
    // No user data, so a wake report for this actor leads to no element.
    px::rigid_actor* plain = add_box(NX_ACTOR_DESC::type_dynamic, {3, 3, 0}, {0.25f, 0.25f, 0.25f});
    world->lock_simulation();
    body->is_rigid_dynamic()->set_body_flags(px::body_flag::kinematic);
    body->is_rigid_dynamic()->put_to_sleep();
    plain->is_rigid_dynamic()->put_to_sleep();
    world->unlock_simulation();
    // These frames let the sleep be simulated and reported before the wake, so the two do not
    // merge into no change at all.
    for (int i = 0; i < 3; ++i)
        world->frame_step(1.0f / 60);
    world->lock_simulation();
    body->is_rigid_dynamic()->wake_up();
    plain->is_rigid_dynamic()->wake_up();
    world->unlock_simulation();
    for (int i = 0; i < 3; ++i)
        world->frame_step(1.0f / 60);
    // Only the kinematic body has a flag to look at. For the plain actor the test is that its
    // reports pass without an element to reach.
    EXPECT_FALSE(element->read_flag(cphysics_base::phf_sleep_pending));
    world->actor_release(body);
    world->actor_release(plain);
}

namespace {

// Stands in for a character control: it has a settable mass and keeps the last acceleration with a
// count, so a test can tell "not applied" from "applied again with the same value".
class test_control final : public mov_control_nx {
public:
    uobject* owner() const override { return owner_object.get(); }
    // Queued forces run only on live controls.
    bool active() const override { return true; }
    float ph_mass() const override { return mass; }
    void add_accel(const _vec3<float>& a) override
    {
        accel = a;
        ++accels;
    }
    gtl::intrusive_ptr<uobject> owner_object = new uobject;
    float mass = 2;
    _vec3<float> accel{0, 0, 0};
    int accels = 0;
};

// Records the last force handed to it instead of passing it to any actor.
class test_force_shell final : public cphysics_shell {
public:
    bool element_get_u_xform(u16 bone, _matrix& out) const override
    {
        // Bone 3 is the only one this shell knows; for any other the false return drives the
        // invalid bone path.
        if (bone != 3)
            return false;
        out = element;
        return true;
    }
    void apply_fi(const _vec3<float>& f, bool is_impulse, u16 at, const _vec3<float>*) override
    {
        force = f, impulse = is_impulse, bone = at;
        ++applied;
    }
    uobject* owner_get() const override { return owner.get(); }
    gtl::intrusive_ptr<uobject> owner = new uobject;
    _matrix element{};
    _vec3<float> force{0, 0, 0};
    bool impulse = false;
    u16 bone = 0;
    int applied = 0;
};

} // namespace

TEST_F(world_fixture, a_force_turns_into_a_controls_acceleration_by_its_mass)
{
    test_control control;
    // Owner axes scaled by 3: the local force turns with them, unscaled.
    control.owner_object->xform.i = {0, 0, -3, 0};
    control.owner_object->xform.j = {0, 3, 0, 0};
    control.owner_object->xform.k = {3, 0, 0, 0};
    // The first owner axis normalises to (0, 0, -1), so the local force (4, 0, 0) becomes (0, 0,
    // -4). Divided by the mass of 2 that is an acceleration of -2 along z.
    world->apply_force(&control, nullptr, 0xFFFF, {4, 0, 0}, true, false);
    EXPECT_EQ(control.accels, 1);
    EXPECT_NEAR(control.accel.x, 0, 1e-6f);
    EXPECT_NEAR(control.accel.z, -2, 1e-6f);

    struct row {
        float mass;
    };
    // A mass of zero cannot be divided by and a negative one would turn the force around. Both are
    // refused with a single log line, and the count stays at 1.
    for (const row& r : {row{0}, row{-5}}) {
        support::log_capture log;
        control.mass = r.mass;
        world->apply_force(&control, nullptr, 0xFFFF, {4, 0, 0}, false, false);
        EXPECT_EQ(control.accels, 1) << "nothing applied with mass " << r.mass;
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.has("!G: force on")) << r.mass;
    }

    // The mass is made valid again, so that the pause is the only reason left for the force not to
    // be applied.
    control.mass = 2;
    engine.timing().set_paused(true);
    world->apply_force(&control, nullptr, 0xFFFF, {4, 0, 0}, false, true);
    engine.timing().set_paused(false);
    EXPECT_EQ(control.accels, 1) << "nothing while paused";
}

TEST_F(world_fixture, the_commanders_force_actions_reach_the_control_at_each_drain)
{
    test_control control;
    world->commander()->add_call(new commander::one_step_condition,
                                 new commander::force_action(&control, {0, 6, 0}, false, 0xFFFFFFFF, false));
    // The first drain runs the action; the second shows that a one-step call does not run again.
    world->flush_queues();
    world->flush_queues();
    EXPECT_EQ(control.accels, 1) << "one step";
    // The force of 6 divided by the control's mass of 2.
    EXPECT_FLOAT_EQ(control.accel.y, 3);
}

TEST_F(world_fixture, a_force_on_a_shell_bone_uses_the_element_axes_as_they_are)
{
    test_force_shell shell;
    shell.element.i = {0, 2, 0, 0};
    shell.element.j = {2, 0, 0, 0};
    shell.element.k = {0, 0, 2, 0};
    // The bone's first axis is (0, 2, 0) and is not normalised, so a force of 1 along x arrives as
    // 2 along y.
    world->apply_force(nullptr, &shell, 3, {1, 0, 0}, true, true);
    EXPECT_EQ(shell.applied, 1);
    EXPECT_FLOAT_EQ(shell.force.y, 2);
    EXPECT_TRUE(shell.impulse);
    EXPECT_EQ(shell.bone, 3u);

    // 0xFFFF names no bone, so the owner's axes are used. Its length of 5 is divided out and the
    // force keeps its size of 1.
    shell.owner->xform.i = {0, 5, 0, 0};
    world->apply_force(nullptr, &shell, 0xFFFF, {1, 0, 0}, true, false);
    EXPECT_FLOAT_EQ(shell.force.y, 1) << "the owner's axes are normalised";

    support::log_capture log;
    // The shell does not know bone 9, so the force is dropped with a log line and `applied` stays
    // at 2.
    world->apply_force(nullptr, &shell, 9, {1, 0, 0}, true, false);
    EXPECT_EQ(shell.applied, 2);
    EXPECT_TRUE(log.has("!P: Invalid bone id passed to force action! Object: ["));
}

namespace {

// Keeps every queued line with the colour it was queued in.
class journal_font final : public urender::font {
public:
    void set_color(u32 value) override { color = value; }
    u32 get_color() const override { return color; }
    void reset_size() override {}
    float get_size(bool) const override { return 10; }
    void set_h_alignment(urender::h_alignment) override {}
    void out_set(float, float) override {}
    bool out_prev(const char*, ...) override { return true; }
    bool out_next(const char* format, ...) override
    {
        // Lines longer than 255 characters are cut here; the statistics lines compared below are
        // much shorter.
        char text[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        lines.push_back({text, color});
        return true;
    }
    void render(rendermode, int) override {}

    // A start value the statistics do not use themselves, so the test can see whether the colour
    // was put back.
    u32 color = 0xFF123456;
    std::vector<std::pair<std::string, u32>> lines;
};

} // namespace

TEST_F(world_fixture, statistics_count_the_awake_bodies_against_a_budget_of_99)
{
    physics_world_load_cur_scene();
    std::vector<px::rigid_actor*> bodies;
    // The boxes are 0.5 m wide and 1 m apart, so they do not touch, and no frame is stepped, so
    // they all stay awake.
    for (int i = 0; i < 99; ++i)
        bodies.push_back(add_box(NX_ACTOR_DESC::type_dynamic, {float(i), 10, 0}, {0.25f, 0.25f, 0.25f}));
    journal_font font;
    // The result tells whether the budget is exceeded: 99 of 99 is still within it and is drawn in
    // green.
    EXPECT_FALSE(world->statistic_coarse(font));
    ASSERT_EQ(font.lines.size(), 1u);
    EXPECT_EQ(font.lines[0].first, "phys active: total:    99/99 (100.0%)");
    EXPECT_EQ(font.lines[0].second, 0xFF00FF00u);
    EXPECT_EQ(font.color, 0xFF123456u) << "the colour comes back";

    bodies.push_back(add_box(NX_ACTOR_DESC::type_dynamic, {0, 20, 0}, {0.25f, 0.25f, 0.25f}));
    // The static box raises the number of actors but not that of active bodies, so the total below
    // is 100 and not 101.
    bodies.push_back(add_box(NX_ACTOR_DESC::type_static, {0, -1, 0}, {1, 0.25f, 1}));
    font.lines.clear();
    EXPECT_TRUE(world->statistic_coarse(font));
    // 100 / 99 is 1.0101, shown as 101.0%, and the line turns red.
    EXPECT_EQ(font.lines[0].first, "phys active: total:   100/99 (101.0%)");
    EXPECT_EQ(font.lines[0].second, 0xFFFF1F1Fu);

    font.lines.clear();
    world->statistic(font);
    ASSERT_EQ(font.lines.size(), 12u);
    EXPECT_EQ(font.lines[0].first, "----- PhysX -----");
    // The left number is the current count, here 100 dynamic actors and one static; the right one
    // is the highest seen so far.
    EXPECT_EQ(font.lines[1].first, "Actors:                       101 ::  101");
    EXPECT_EQ(font.lines[2].first, "DynamicActors:                100 ::  100");
    // Unlike the coarse line, the full statistics leave the font in their own colour.
    EXPECT_EQ(font.color, 0xFFEFEFEFu);
    // Iterates by reference because the release nulls the pointer it is given.
    for (px::rigid_actor*& body : bodies)
        world->actor_release(body);
    font.lines.clear();
    world->statistic(font);
    EXPECT_EQ(font.lines[1].first, "Actors:                         0 ::  101") << "the maximum stays";
}

namespace {

// A control that moves 1 m along x in each simulation and notes what the
// frame hands it.
class moving_control final : public mov_control_nx {
public:
    _vec3<float> pos() const override { return at; }
    _vec3<float> pos_held() const override { return at; }
    void on_after_simulation(_vec3<float>& current, const _vec3<float>& recorded) override
    {
        ++updates;
        seen_current = current;
        seen_recorded = recorded;
    }
    void _ffs_update() override { ++field_updates; }

    _vec3<float> at{0, 0, 0};
    _vec3<float> seen_current{0, 0, 0};
    _vec3<float> seen_recorded{0, 0, 0};
    // Atomic because the update may be spread over several workers.
    std::atomic<int> updates{0};
    int field_updates = 0;
};

} // namespace

TEST(physics_mc_updater, each_control_is_updated_once_with_the_position_recorded_before)
{
    struct row {
        u32 controls;
        u32 workers;
    };
    // The rows cover no recorded control at all, a single one, more controls than workers, and as
    // many workers as controls once the late one has joined the seven.
    for (const row& r : {row{0, 1}, row{1, 1}, row{5, 1}, row{70, 3}, row{7, 8}}) {
        // `owned` keeps the controls alive at fixed addresses, while `controls` is the plain
        // pointer list the updater works on.
        std::vector<std::unique_ptr<moving_control>> owned;
        std::vector<nx_character*> controls;
        for (u32 i = 0; i < r.controls; ++i) {
            owned.push_back(std::make_unique<moving_control>());
            owned.back()->at = {float(i), 0, 0};
            controls.push_back(owned.back().get());
        }
        mc_updater updater;
        // The record must be taken before the controls move; it is what the update hands back as
        // the earlier position.
        updater.record(controls);
        for (auto& control : owned)
            control->at.x += 1;
        // A control that came after the record starts from where it is.
        moving_control late;
        late.at = {50, 0, 0};
        controls.push_back(&late);
        updater.update(controls, r.workers);
        // Control 3, for example, was recorded at x = 3 and now stands at 4; the second update
        // must then report 4 and 5.
        for (u32 i = 0; i < r.controls; ++i) {
            EXPECT_EQ(owned[i]->updates.load(), 1) << r.controls << " " << i;
            EXPECT_EQ(owned[i]->field_updates, 1);
            EXPECT_FLOAT_EQ(owned[i]->seen_recorded.x, float(i));
            EXPECT_FLOAT_EQ(owned[i]->seen_current.x, float(i) + 1);
        }
        EXPECT_EQ(late.updates.load(), 1);
        // With no earlier record, its own position of 50 is handed over as the recorded one.
        EXPECT_FLOAT_EQ(late.seen_recorded.x, 50);
        // The update recorded where each control ended: the next one starts
        // from there without a record between.
        for (auto& control : owned)
            control->at.x += 1;
        late.at.x += 1;
        updater.update(controls, r.workers);
        for (u32 i = 0; i < r.controls; ++i) {
            EXPECT_EQ(owned[i]->updates.load(), 2) << r.controls << " " << i;
            EXPECT_FLOAT_EQ(owned[i]->seen_recorded.x, float(i) + 1);
            EXPECT_FLOAT_EQ(owned[i]->seen_current.x, float(i) + 2);
        }
        // The first update recorded the late control too, so its second one runs from 50 to 51
        // like that of the others.
        EXPECT_FLOAT_EQ(late.seen_recorded.x, 50);
        EXPECT_FLOAT_EQ(late.seen_current.x, 51);
    }
}
