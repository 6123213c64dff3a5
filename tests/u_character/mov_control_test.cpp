// Movement controls: creation and static parameters (the faults of bad
// records built soundly), and in the working world with the character test
// scene: built on the physics side, the player walking, jumping, falling
// off a ledge and landing, boxes that need room to stand up, non-player
// characters following their targets without collision, pushing a light
// crate, saved active data, and moves that are not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "physics/controllers/cct_scene.h"
#include "physics/forms/cform.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/forms/cnx_terrain.h"
#include "physics/shells/nx_simple_joint.h"
#include "formats/static_data_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/motion/npc_physics.h"
#include "physics/controllers/controller.h"
#include "physics/world/hit_info.h"
#include "support/journal_sounds.h"
#include "support/log_capture.h"
#include "game/world/materials/game_material_desc.h"
#include "u_character/mov_control_nx.h"
#include "u_character/surface_processor.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/game/game_material.h"

namespace {

using namespace cct_test;

// Tests movement controls in two settings. The plain tests create controls and read static
// parameters from written records with no world at all. The scene tests use a fixture in which
// make sets up an owner and its control, the next world step builds the capsule, and walk then
// alternates one move with one step. Their checks compare the control's foot position,
// environment, mode and landing data with distances worked out from speed and frame count. The
// controls point at parameters held by the fixture, and its teardown has to drain the world's
// queues before the scene goes.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// At this step a speed of v covers v / 60 metres a frame: 3 m/s for 30 frames is 1.5 m. The
// expected distances below are worked out this way.
constexpr float dt = 1.0f / 60;

// Reads a raw record through the engine's archive, with version 1. It does not check the archive
// for failure, so damaged records pass through here too and the caller judges what was kept of
// them.
mov_control::static_params load_params(const vfx::bytes& data)
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    mov_control::static_params params;
    params.load(*in, 1);
    return params;
}

TEST(mov_control, create_refuses_types_above_5_and_drives_every_type_but_the_player)
{
    // The range covers the last type accepted, 5, and the first one refused, 6. An empty owner is
    // enough to create a control.
    for (u32 type = 0; type <= 6; ++type) {
        gtl::intrusive_ptr<mov_control> control(mov_control::create(type, {}));
        if (type > 5) {
            EXPECT_EQ(control.get(), nullptr);
            continue;
        }
        ASSERT_NE(control.get(), nullptr);
        EXPECT_EQ(control->type(), type);
        // Mode 0 is the player's physical movement. The other types begin in mode 1, the mode the
        // player also takes on a ladder or while attached.
        EXPECT_EQ(control->moving_mode(), type == 0 ? 0u : 1u);
        EXPECT_FALSE(control->active());
        // 4 is only the answer given before a capsule exists. Once the world has built one, a
        // player reports group 6.
        EXPECT_EQ(control->collision_group(), 4u) << "no controller yet";
        EXPECT_EQ(control->is_nx_character(), static_cast<mov_control_nx*>(control.get()));
    }
}

TEST(mov_control, static_params_load_in_archive_order_with_their_force_fields)
{
    vfx::mov_control_fields fields;
    fields.force_fields = {{.bone_name = "head", .is_bone = false, .radius = 0.2f, .offset = {1, 2, 3}},
                           {.bone_name = "spine", .use_mc_vel = true}};
    const mov_control::static_params params = load_params(vfx::mov_control_static_record(fields));
    // Index 0 is the standing box and index 1 the crouching one. The sizes are half extents: 0.9
    // gives a standing height of 1.8 m, 0.6 a crouching height of 1.2 m.
    EXPECT_FLOAT_EQ(params.box_size[1].y, 0.6f);
    EXPECT_FLOAT_EQ(params.box_center[0].y, 0.9f);
    EXPECT_FLOAT_EQ(params.crash_vel_min, 8);
    EXPECT_FLOAT_EQ(params.crash_vel_max, 16);
    EXPECT_FLOAT_EQ(params.mass, 80);
    EXPECT_FLOAT_EQ(params.air_control, 0.3f);
    ASSERT_EQ(params.force_fields.size(), 2u);
    EXPECT_STREQ(params.force_fields[0].bone_name.c_str(), "head");
    EXPECT_EQ(params.force_fields[0].flags, 0);
    EXPECT_FLOAT_EQ(params.force_fields[0].offset.z, 3);
    // The two switches are packed into one word: "spine" keeps the default is_bone (1) and sets
    // use_mc_vel (2), which makes 3. "head" clears the first and never sets the second, so it has
    // 0.
    EXPECT_EQ(params.force_fields[1].flags, 3) << "is_bone bit 0, use_mc_vel bit 1";

    // What is saved loads back the same.
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The block ends the writing archive before its storage is read back.
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        params.save(*out);
    }
    const mov_control::static_params again =
        load_params(vfx::bytes(storage->begin(), storage->begin() + storage->size()));
    ASSERT_EQ(again.force_fields.size(), 2u);
    EXPECT_FLOAT_EQ(again.force_fields[0].radius, 0.2f);
    EXPECT_FLOAT_EQ(again.box_size[0].x, 0.35f);
}

TEST(mov_control, bad_static_params_are_refused_with_a_line)
{
    // Each row names the log line wanted and what must be left in the parameters, because a
    // refused value must not take the good ones down with it.
    struct row {
        const char* what;
        vfx::mov_control_fields fields;
        const char* line;
        float box0_y;
        u32 fields_kept;
    };
    vfx::mov_control_fields nan_box;
    // One bad component is enough to refuse the vector: the standing box's y is then 0, not NaN.
    // In the other two rows only the list is damaged, so the box keeps its 0.9.
    nan_box.box_size[0][1] = nan;
    vfx::mov_control_fields short_list;
    short_list.force_fields = {{}};
    // One record is written and five are claimed. The list is dropped whole, so even the one good
    // record is not kept.
    short_list.claimed_count = 5;
    vfx::mov_control_fields huge_list;
    huge_list.claimed_count = 70000;
    const row rows[] = {
        {"a box that is not finite", nan_box, "\"ph_box0_size\" is not finite", 0, 0},
        {"a list claiming more than the data", short_list, "claims 5 records", 0.9f, 0},
        {"a list beyond 65,535 and the data", huge_list, "force-field list", 0.9f, 0},
    };
    for (const row& r : rows) {
        // The capture is made anew for each row and before the load, so a line logged for one row
        // cannot satisfy the next.
        support::log_capture log;
        const mov_control::static_params params = load_params(vfx::mov_control_static_record(r.fields));
        EXPECT_TRUE(log.has(r.line)) << r.what;
        EXPECT_FLOAT_EQ(params.box_size[0].y, r.box0_y) << r.what;
        EXPECT_EQ(params.force_fields.size(), r.fields_kept) << r.what;
    }
}

TEST(mov_control, capsules_of_boxes_and_landing_powers)
{
    mov_control::box flat;
    // The radius is the larger horizontal half extent, here 0.4 of 0.4 and 0.3. The height is the
    // straight part between the two caps, 2 * 0.2 - 2 * 0.4 = -0.4, which is raised to the minimum
    // of 0.01.
    mov_control::initialize_box({0, 0.2f, 0}, {0.4f, 0.2f, 0.3f}, flat);
    float radius = 0, height = 0;
    mov_control_nx::capsule_of(flat, radius, height);
    EXPECT_FLOAT_EQ(radius, 0.4f);
    EXPECT_FLOAT_EQ(height, 0.01f) << "never zero or negative";

    // The power is (speed - min) / (max - min), so 15.36 gives 7.36 / 8 = 0.92. At 100 the
    // quotient is 11.5 and is capped at 10. At 8.0005 it is about 0.00006, more than the tolerance
    // allows, so such small powers have to be cut to zero.
    struct landing {
        float speed;
        float power;
    };
    for (const landing& l : {landing{15.36f, 0.92f}, landing{8.0005f, 0}, landing{8.4f, 0.05f}, landing{100, 10},
                             landing{16, 1}})
        EXPECT_NEAR(mov_control_nx::collision_hit_power(l.speed, 8, 16), l.power, 1e-5f) << l.speed;
    // With min equal to max the quotient has no value, and a speed above both bounds gets the cap
    // of 10.
    EXPECT_FLOAT_EQ(mov_control_nx::collision_hit_power(9, 8, 8), 10) << "equal bounds divide by nothing";
}

// ---- in the working world ----

// An entity registry of the test's own, the one g_entities names while it
// lives.
struct installed_registry {
    // Registers the member's address only, so it does not matter that the body runs in a helper
    // object. Two of these must not overlap: the end of either one leaves g_entities null.
    installed_registry() { g_entities = &registry; }
    // The destructor's body runs before the member is destroyed, so g_entities is cleared while
    // the registry still exists.
    ~installed_registry() { g_entities = nullptr; }
    entities_server registry;
};

// The scene fixture with the standard human parameters, the controls made so far and their owners.
// It also keeps the last landing seen by walk.
struct mov_control_scene : scene_fixture {
    void SetUp() override
    {
        scene_fixture::SetUp();
        human = load_params(vfx::mov_control_static_record({}));
    }
    void TearDown() override
    {
        // Destroying a control only asks for its release. The world still refers to it until the
        // queues below have been worked through.
        for (auto& control : controls)
            control->destroy();
        // The releases go at the next creation commit; the world lets the
        // controls go once their bodies are gone.
        world->update_queues();
        world->controller_manager()->commitControllersCreationUnsafe();
        world->update_queues();
        // The fixture's references go after the drain and before the base teardown, so no control
        // made here outlives the world that built it.
        controls.clear();
        scene_fixture::TearDown();
    }

    // A control of `type` for a new owner standing at `at`, built by the
    // world.
    mov_control_nx& make(u32 type, const px::vec3& at)
    {
        gtl::intrusive_ptr<uobject> owner(new uobject);
        owner->xform.c = {at.x, at.y, at.z, 1};
        // The control gets only a weak pointer to its owner, so the fixture keeps the owner alive
        // for the whole test.
        owners_kept.push_back(owner);
        // The type must be 0 to 5. Above that, create returns null and the lines below would go
        // through a null pointer.
        gtl::intrusive_ptr<mov_control_nx> control(
            static_cast<mov_control_nx*>(mov_control::create(type, gtl::weak_ptr<uobject>(owner.get()))));
        // The order matters: the control points at the fixture's parameters, on_load_static_data
        // takes its boxes from them, and setup then hands the control to the world. It is active
        // from setup on, but has a capsule only after the next step.
        control->params = &human;
        control->on_load_static_data();
        control->setup();
        EXPECT_TRUE(control->active());
        frame();
        EXPECT_TRUE(control->is_initialized());
        controls.push_back(control);
        // The vector holds pointers to the controls, so this reference stays good when later calls
        // make the vector grow.
        return *control;
    }

    void frame() { world->frame_step(dt); }

    // The player's physical moves, one a frame.
    void walk(mov_control_nx& c, const _vec3<float>& v, int frames, float jump = 0)
    {
        // The jump speed goes in with the first move only, so a call with many frames makes one
        // jump and not one in each frame.
        for (int i = 0; i < frames; ++i) {
            bool landed_now = false;
            float speed = 0;
            hit_info hit;
            c.move_by_vel(v, i == 0 ? jump : 0, dt, false, landed_now, speed, hit);
            // A landing is reported only by the move in which it happens, so it is kept here for
            // the test to read after the walk. The flag is never cleared: it tells of any landing
            // since the test began.
            if (landed_now) {
                landed = true;
                landing_speed = speed;
                landing_hit = hit;
            }
            frame();
        }
    }

    // Every control from make points at this record, so changing it in a test changes the
    // parameters of all of them.
    mov_control::static_params human;
    std::vector<gtl::intrusive_ptr<uobject>> owners_kept;
    std::vector<gtl::intrusive_ptr<mov_control_nx>> controls;
    bool landed = false;
    float landing_speed = 0;
    hit_info landing_hit;
};

TEST_F(mov_control_scene, the_world_builds_the_capsule_on_the_physics_side)
{
    mov_control_nx& player = make(0, {-10, 0, 0});
    EXPECT_NEAR(player.pos().y, 0, 0.05f);
    EXPECT_FLOAT_EQ(player.capsule_r(), 0.35f);
    // capsule_h is the straight part alone: the box's 1.8 m less two radii of 0.35, which is 1.1
    // m.
    EXPECT_NEAR(player.capsule_h(), 1.8f - 0.7f, 1e-5f);
    EXPECT_EQ(player.collision_group(), 6u);
    EXPECT_FLOAT_EQ(player.my_controller()->get_actor()->mass(), 80);
    // Contacts hand over shapes, so cast_mc must find the control from the shape alone.
    EXPECT_EQ(cast_mc(*player.nx_collide_shape()), &player) << "the shape leads back to the control";
    EXPECT_TRUE(player.mcs_collidable() == false) << "the player filters other controllers";
    player.collision_group(9);
    EXPECT_EQ(player.collision_group(), 9u);

    // Destroyed before the world built it: nothing is built.
    gtl::intrusive_ptr<mov_control> early(mov_control::create(1, {}));
    // This control is set up by hand because make would run a step and build it. It is destroyed
    // while its creation is still waiting, and the step that follows must not carry the creation
    // out.
    early->params = &human;
    early->on_load_static_data();
    early->setup();
    early->destroy();
    frame();
    EXPECT_FALSE(early->is_initialized());
    // This control is not in the fixture's list, so its release is worked off here.
    world->update_queues();
}

TEST_F(mov_control_scene, a_drain_carries_out_the_release_of_a_destroyed_control)
{
    mov_control_nx& npc = make(1, {-10, 0, 0});
    // A weak pointer shows when the control is really gone without keeping it alive.
    const gtl::weak_ptr<mov_control_nx> watched(&npc);
    npc.destroy();
    // Taking it out of the list also keeps the teardown from destroying it a second time.
    controls.pop_back(); // the world's release queue holds the last reference
    ASSERT_NE(watched.get(), nullptr);
    EXPECT_TRUE(world->queues_isnt_empty()) << "the release waits for the controller's body";
    // A drain as the scene's load and cleanup run it: the creation commit
    // gives the body back, the queues let the control go.
    for (int round = 0; round < 8 && world->queues_isnt_empty(); ++round) {
        // The commit has to come first in each round, since the release waits for the body it
        // gives back. The limit of eight rounds turns a release that never finishes into a failed
        // check instead of a hang.
        world->controller_manager()->commitControllersCreationUnsafe();
        world->update_queues();
    }
    EXPECT_FALSE(world->queues_isnt_empty());
    EXPECT_EQ(watched.get(), nullptr) << "the drain stopped before the release";
}

TEST_F(mov_control_scene, the_player_walks_jumps_and_falls_off_a_ledge_after_half_a_second)
{
    // The sizes are half extents, so the ledge's top is at 2.5 + 2.5 = 5 m and its edge at x = -12
    // + 2 = -10.
    add_box(NX_ACTOR_DESC::type_static, {-12, 2.5f, 40}, {2, 2.5f, 2});
    mov_control_nx& player = make(0, {-12, 5, 40});
    walk(player, {0, 0, 0}, 10);
    EXPECT_NEAR(player.pos().y, 5, 0.05f);
    EXPECT_EQ(player.env(), mov_control::env_ground);

    // One frame is enough to see the jump, as the environment changes in the move that carries the
    // jump speed.
    walk(player, {0, 0, 0}, 1, 5);
    EXPECT_EQ(player.env(), mov_control::env_jump);
    walk(player, {0, 0, 0}, 60);
    EXPECT_EQ(player.env(), mov_control::env_ground);
    EXPECT_NEAR(player.pos().y, 5, 0.05f) << "back on the ledge";

    // Off the edge at 3 m/s: still ground for max(0.5 s, 10 steps).
    walk(player, {3, 0, 0}, 30);
    // 30 frames at 3 m/s are 1.5 m, so the player is at x = -10.5, half a metre before the edge.
    EXPECT_NEAR(player.pos().y, 5, 0.05f) << "still on the ledge";
    int ground_frames = 0;
    // Walks a frame at a time to catch the very frame in which the environment changes. The limit
    // of 120 ends the loop if it never does.
    while (player.env() == mov_control::env_ground && ground_frames < 120) {
        walk(player, {3, 0, 0}, 1);
        ++ground_frames;
    }
    EXPECT_EQ(player.env(), mov_control::env_fall);
    EXPECT_GE(player.air(), 0.5f) << "falling only after half a second without ground";
    // Ten steps last only 0.17 s here, so half a second is the longer wait. The change may come up
    // to two steps later, since time is counted in whole frames.
    EXPECT_LT(player.air(), 0.5f + 2 * dt);
    walk(player, {0, 0, 0}, 120);
    EXPECT_EQ(player.env(), mov_control::env_ground);
    EXPECT_TRUE(landed);
    EXPECT_GT(landing_speed, 1.0f);
    EXPECT_GT(landing_speed, 6.0f) << "a fall of 5 m, half a second of it at 2 g";
    // A landing hit under 0.1 is reported as 0. With the bounds 8 and 16 that covers every landing
    // slower than 8.8 m/s.
    const float power = mov_control_nx::collision_hit_power(landing_speed, 8, 16);
    EXPECT_FLOAT_EQ(landing_hit.power, power >= 0.1f ? power : 0);
    EXPECT_NEAR(player.pos().y, 0, 0.05f);
}

// The foot is on the ground: a capsule resting on a ledge reports its foot
// at the ledge's top, whether it was built there, dropped onto it, or
// teleported onto it, and standing moves leave a foot placed there where
// it is (a teleport and a load's rebuild stand it where it was saved).
TEST_F(mov_control_scene, a_resting_capsules_foot_is_on_the_ground_however_it_got_there)
{
    add_box(NX_ACTOR_DESC::type_static, {-12, 2.5f, 40}, {2, 2.5f, 2});
    // Side by side on the ledge, a metre apart.
    const struct {
        const char* what;
        float x, built_at;
        bool teleported;
    } cases[] = {
        {"built on the ledge", -13, 5, false},
        {"dropped onto it from 1 m", -12, 6, false},
        {"teleported onto it", -11, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The capsules made earlier stay on the ledge. At 1 m apart with radii of 0.35 they leave
        // a gap of 0.3 m, so they do not touch. The teleported one begins on the floor, away from
        // the ledge.
        mov_control_nx& player = make(0, {c.teleported ? -20.0f : c.x, c.built_at, c.teleported ? 0.0f : 40.0f});
        if (c.teleported) {
            walk(player, {0, 0, 0}, 10);
            // The height given is that of the foot, not of the capsule's centre, and it must read
            // back as given before any step has run.
            player.pos({c.x, 5, 40}, 0);
            EXPECT_NEAR(player.pos().y, 5, 1e-4f) << "placed";
        }
        // 1.5 s is ample for the fall of 1 m to end and the capsule to settle. The tolerance below
        // is 1 mm, so a foot resting a skin's width above the ground would fail.
        walk(player, {0, 0, 0}, 90);
        EXPECT_EQ(player.env(), mov_control::env_ground);
        EXPECT_NEAR(player.pos().y, 5, 1e-3f) << "resting";
    }
}

TEST_F(mov_control_scene, standing_up_needs_room_and_light_bodies_do_not_take_it)
{
    struct row {
        const char* what;
        u32 type;
        float mass;
        bool stands;
    };
    const row rows[] = {
        {"a static ceiling", NX_ACTOR_DESC::type_static, 0, false},
        {"a crate of 150 kg", NX_ACTOR_DESC::type_dynamic, 150, false},
        {"a crate of 50 kg", NX_ACTOR_DESC::type_dynamic, 50, true},
    };
    // Each row gets its own place, since the players and ceilings of earlier rows are still in the
    // world.
    float x = 30;
    for (const row& r : rows) {
        mov_control_nx& player = make(0, {x, 0, 40});
        ASSERT_TRUE(player.activate_box(mov_control::box_crouch, 0)) << "crouching always succeeds";
        // get_position is the capsule's centre while pos is the foot. Crouched, the centre is half
        // of 1.2 m above the floor.
        EXPECT_NEAR(player.my_controller()->get_position().y, 0.6f, 0.05f) << "the feet stay";
        // The underside is at 1.5 - 0.2 = 1.3 m: above the crouched player's 1.2 m, but inside the
        // 1.8 m needed to stand.
        px::rigid_actor* above = add_box(r.type, {x, 1.5f, 40}, {0.5f, 0.2f, 0.5f}, r.mass);
        if (r.type == NX_ACTOR_DESC::type_dynamic) {
            // A sleeping crate hangs where it was put instead of dropping onto the player. The
            // actor is changed under the simulation lock, as a step could be using it.
            world->lock_simulation();
            above->is_rigid_dynamic()->put_to_sleep();
            world->unlock_simulation();
        }
        // The question and the attempt must agree. When activate_box refuses, the crouching box
        // (1) stays in use.
        EXPECT_EQ(player.can_standup(), r.stands) << r.what;
        EXPECT_EQ(player.activate_box(mov_control::box_stand, 0), r.stands) << r.what;
        EXPECT_EQ(player.cur_box(), r.stands ? 0u : 1u) << r.what;
        x += 3;
    }
}

TEST_F(mov_control_scene, non_players_follow_their_targets_without_collision)
{
    mov_control_nx& human_npc = make(1, {2, 0, lane_z(vfx::lane_wall)});
    EXPECT_EQ(human_npc.moving_mode(), 1u);
    bool reached = false;
    float distance = 0;
    hit_info hit;
    for (int i = 1; i <= 30; ++i) {
        // Each target is 0.1 m beyond the last, so after 30 frames the character has gone from x =
        // 2 to x = 5.
        human_npc.move_to_pos({2 + 0.1f * float(i), 0, lane_z(vfx::lane_wall)}, dt, reached, distance, hit);
        frame();
    }
    EXPECT_NEAR(human_npc.pos().x, 5, 1e-3f) << "through the wall at x = 3.8";
    EXPECT_TRUE(reached);
    EXPECT_LT(distance, 1e-3f);
    EXPECT_EQ(human_npc.env(), mov_control::env_ground);
    // 0.1 m in 1/60 s is 6 m/s: the velocity is measured from the way covered, as no speed was
    // ever given.
    EXPECT_NEAR(human_npc.vel().x, 6, 0.1f);

    // Already there: no move, still reached.
    reached = false;
    human_npc.move_to_pos({5, 0, lane_z(vfx::lane_wall)}, dt, reached, distance, hit);
    EXPECT_TRUE(reached);

    // The player's move collides: stopped by the wall, it reports how far
    // it is still from the target.
    mov_control_nx& player = make(0, {2, 0, lane_z(vfx::lane_wall)});
    for (int i = 0; i < 30; ++i) {
        player.move_to_pos({6, 0, lane_z(vfx::lane_wall)}, dt, reached, distance, hit);
        frame();
    }
    EXPECT_FALSE(reached);
    // Any stop short of x = 4 leaves more than 2 m to the target at 6, and the wall is met at 3.8.
    EXPECT_GT(distance, 2.0f);
    EXPECT_NEAR(distance, 6 - player.pos().x, 0.05f);
}

TEST_F(mov_control_scene, the_player_takes_the_ground_material_of_a_terrain)
{
    // A 10 m square of terrain 0.3 m up, its mesh of material 7, far from
    // the lanes.
    const std::vector<px::vec3> corners = {{195, 0.3f, -5}, {205, 0.3f, -5}, {205, 0.3f, 5}, {195, 0.3f, 5}};
    // The triangles are wound to face upwards: for the first one the edges (10, 0, 10) and (10, 0,
    // 0) have the cross product (0, 100, 0).
    const std::vector<u32> indices = {0, 2, 1, 0, 3, 2};
    gtl::intrusive_ptr<nx_trimesh> mesh(new nx_trimesh);
    mesh->mesh = world->sdk()->create_triangle_mesh(corners.data(), 4, indices.data(), 2);
    ASSERT_NE(mesh->mesh, nullptr);
    mesh->props = 7;
    gtl::intrusive_ptr<uobject> ground(new uobject);
    icform* level = world->get_super_static();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->is_cform_nxmesh_static(), nullptr);
    // The terrain is added to the level's own static form, which therefore has to exist before
    // this line.
    cnx_terrain terrain(level->is_cform_nxmesh_static());
    u32 unused = 0;
    ASSERT_NE(terrain.create(mesh, gtl::weak_ptr<uobject>(ground.get()), 0, unused), nullptr);
    EXPECT_EQ(terrain.material(), 7);

    // The player starts 5 cm above the square and walks 20 frames at 1 m/s, a third of a metre, so
    // it stays well within the square's edges.
    mov_control_nx& player = make(0, {200, 0.35f, 0});
    walk(player, {1, 0, 0}, 20);
    EXPECT_EQ(player.env(), mov_control::env_ground);
    EXPECT_EQ(player.ground_material(), 7);
}

// Two materials, "ice" without friction and "grip" with it.
class icy_materials final : public game_material::library {
public:
    icy_materials()
    {
        m_records[0].name = str_shared("ice");
        m_records[0].ph_friction = 0;
        // Its friction is left at the record's default. Only "ice" is set to 0.
        m_records[1].name = str_shared("grip");
        for (u16 id = 0; id < 2; ++id)
            m_records[id].id = id;
    }
    // An id outside the two records has no material, so callers get null instead of a read past
    // the array.
    const game_material::material* record(u16 id) const override { return id < 2 ? &m_records[id] : nullptr; }
    u16 find(const str_shared& name) const override
    {
        for (u16 id = 0; id < 2; ++id)
            if (m_records[id].name == name)
                return id;
        return no_material;
    }

private:
    game_material::material m_records[2];
};

TEST_F(mov_control_scene, ground_of_a_material_without_friction_is_slippery)
{
    icy_materials library;
    // The library is installed before the terrain is made, because the names are looked up in it
    // when the engine material is mapped.
    game_material::install(&library);
    for (const char* surface : {"grip", "ice"}) {
        // A 10 m square of terrain 0.3 m up whose engine material is of the
        // game material named, far from the lanes.
        const float x = std::strcmp(surface, "ice") == 0 ? 230.0f : 260.0f;
        const std::vector<px::vec3> corners = {{x - 5, 0.3f, -5}, {x + 5, 0.3f, -5}, {x + 5, 0.3f, 5}, {x - 5, 0.3f, 5}};
        const std::vector<u32> indices = {0, 2, 1, 0, 3, 2};
        gtl::intrusive_ptr<nx_trimesh> mesh(new nx_trimesh);
        mesh->mesh = world->sdk()->create_triangle_mesh(corners.data(), 4, indices.data(), 2);
        ASSERT_NE(mesh->mesh, nullptr);
        // The mesh carries an engine material id, not the game material's. The player has to get
        // from one to the other to learn the friction.
        mesh->props = engine.materials().map(str_shared("ground"), str_shared(""), str_shared(surface), 0);
        gtl::intrusive_ptr<uobject> ground(new uobject);
        cnx_terrain terrain(world->get_super_static()->is_cform_nxmesh_static());
        u32 unused = 0;
        ASSERT_NE(terrain.create(mesh, gtl::weak_ptr<uobject>(ground.get()), 0, unused), nullptr);

        mov_control_nx& player = make(0, {x, 0.35f, 0});
        walk(player, {0.5f, 0, 0}, 20);
        EXPECT_EQ(player.ground_game_material(), library.find(str_shared(surface))) << surface;
        ASSERT_NE(player.surface(), nullptr);
        // Checked both ways: "ice" must slide and "grip" must not, so a surface that always slides
        // fails as well.
        EXPECT_EQ(player.surface()->sliding_state != sliding_none, std::strcmp(surface, "ice") == 0) << surface;
    }
    // The library is a local object, so the global pointer to it is cleared before it goes.
    game_material::install(nullptr);
}

TEST_F(mov_control_scene, the_obstacle_of_a_zone_marked_slippery_is_slippery_ground)
{
    struct row {
        const char* what;
        // The low 16 bits are the same in both rows, so bit 17 alone makes the difference.
        u32 ground_word;
        bool slides;
    };
    const row rows[] = {
        {"a zone without the mark", 0xFFFF, false},
        {"a zone marked slippery (bit 17)", 0xFFFF | (1u << 17), true},
    };
    float x = 290;
    for (const row& r : rows) {
        // A 10 m slab 0.3 m thick of the zone's obstacle box, far from the
        // lanes.
        gtl::intrusive_ptr<uobject_zone> zone(new uobject_zone);
        // The slab is centred on the zone, so with a half height of 0.15 it reaches from the floor
        // to 0.3 m.
        zone->xform.c = {x, 0.15f, 0, 1};
        zone->ground_word = r.ground_word;
        icform_shape::shape_list shapes;
        icform_shape::shape_def slab;
        slab.kind = icform_shape::shape_def::box;
        slab.pose.c = {0, 0, 0, 1};
        // For this box the field holds the half extents: 5, 0.15 and 5 make a slab 10 m wide and
        // 0.3 m thick. Its place comes from the pose.
        slab.center = {5, 0.15f, 5};
        ASSERT_TRUE(shapes.push_back(slab));
        gtl::intrusive_ptr<icform_shape> form =
            g_nx_cform_creator->create_trigger_form(gtl::weak_ptr<uobject>(zone.get()), shapes);
        ASSERT_NE(form.get(), nullptr);
        zone->cform = form;
        // The form has to be active and also an obstacle: a trigger by itself would not hold the
        // player up.
        form->activate(true);
        form->set_obstacle(true);

        mov_control_nx& player = make(0, {x, 0.35f, 0});
        walk(player, {0.5f, 0, 0}, 20);
        EXPECT_EQ(player.env(), mov_control::env_ground) << r.what;
        EXPECT_NEAR(player.pos().y, 0.3f, 0.05f) << r.what << ": standing on the slab";
        ASSERT_NE(player.surface(), nullptr);
        EXPECT_EQ(player.surface()->sliding_state != sliding_none, r.slides) << r.what;
        // The form is taken out of the world before the zone that owns it goes at the end of the
        // round.
        form->destroy(true);
        zone->cform = nullptr;
        x += 30;
    }
}

TEST_F(mov_control_scene, a_non_players_ground_material_is_what_the_games_rays_see_below_it)
{
    // The level's static form of one mesh, as a level load builds it: a
    // 10 m square 0.3 m up of material 7, seen by rays, near the view. A
    // bare physics plate that belongs to no object's form floats between
    // the character's centre and the square, where the probe passes.
    const float x = -15, z = -10;
    const std::vector<px::vec3> corners = {{x - 5, 0.3f, z - 5}, {x + 5, 0.3f, z - 5}, {x + 5, 0.3f, z + 5},
                                           {x - 5, 0.3f, z + 5}};
    const std::vector<u32> indices = {0, 2, 1, 0, 3, 2};
    gtl::intrusive_ptr<nx_trimesh> mesh(new nx_trimesh);
    mesh->mesh = world->sdk()->create_triangle_mesh(corners.data(), 4, indices.data(), 2);
    ASSERT_NE(mesh->mesh, nullptr);
    // The material and the flags share one word. The ray bit must be set for the game's rays to
    // see the mesh, and the material still has to read back as plain 7.
    mesh->props = 7 | nx_trimesh::raycast_bit;
    gtl::intrusive_ptr<cnx_mesh_data> meshes(new cnx_mesh_data(str_shared("level")));
    ASSERT_TRUE(meshes->add_mesh(mesh.get()));
    cform_nxmesh_static* level = world->get_super_static()->is_cform_nxmesh_static();
    level->create(meshes, true, 0, false);
    ASSERT_TRUE(level->valid());
    // The plate lies between 0.65 and 0.75 m. The character's foot is at 0.3 and its centre at
    // about 1.2, so a ray from the centre down meets the plate before the square.
    add_box(NX_ACTOR_DESC::type_static, {x, 0.7f, z}, {0.5f, 0.05f, 0.5f});

    mov_control_nx& npc = make(1, {x, 0.3f, z});
    u16 material = 0;
    _vec3<float> point = {0, 0, 0}, normal = {0, 0, 0};
    ASSERT_TRUE(npc.step_data(material, point, normal)) << "within 25 m of the view";
    EXPECT_EQ(material, 7) << "the level's square, not the bare plate";
    EXPECT_NEAR(point.y, 0.3f, 0.01f);
    EXPECT_NEAR(normal.y, 1, 1e-4f);

    // A body on that control sounds its steps: the model's step collection
    // 3 on material 7 gives each step kind its own sound.
    struct step_materials final : game_material::library {
        // Only the pair of collection 3 and material 7 is answered, so a sound in the journal
        // proves that both reached the library correctly.
        const game_material::step_desc* step(u16 collection, u16 on) const override
        {
            return collection == 3 && on == 7 ? &desc : nullptr;
        }
        game_material::step_desc desc;
    } library;
    support::journal_sounds sounds;
    // Each sound is named after its step kind, so the names in the journal show which kinds were
    // played and in what order.
    for (u32 kind = 0; kind < game_material::step_type_count; ++kind)
        sounds.create(library.desc.effects[kind].sound, str_shared(game_material::step_type_tokens[kind].name));
    game_material::install(&library);
    struct stepping_body final : base_npc {
        mov_control* slow_mov_control() const override { return control; }
        mov_control* control = nullptr;
    };
    gtl::intrusive_ptr<stepping_body> body(new stepping_body);
    body->model = new object_test::test_model("body", std::make_unique<object_test::test_skeleton>(
                                                          std::initializer_list<const char*>{"root"}));
    // 3 is the collection the library answers to. Without such an entry in the model a step has
    // nothing to look up.
    ASSERT_TRUE(body->skeleton()->model->step_collections.global.push_back({0, 3}));
    using namespace game_material;
    // Landing appears twice on purpose: a repeated kind must sound again and not be swallowed.
    const u32 kinds[] = {step_jump, step_landing, step_landing, step_walk, step_sprint};
    for (const u32 kind : kinds)
        body->play_step_sound(kind);
    // step_type_count is one past the last kind and must be ignored. It is tried without a control
    // here and with one below, and neither call may add a sound.
    body->play_step_sound(game_material::step_type_count);
    EXPECT_TRUE(sounds.journal.empty()) << "no control, no ground";
    body->control = &npc;
    for (const u32 kind : kinds)
        body->play_step_sound(kind);
    body->play_step_sound(game_material::step_type_count);
    EXPECT_EQ(sounds.names(), (std::vector<std::string>{"jump", "landing", "landing", "walk", "sprint"}));
    ASSERT_FALSE(sounds.journal.empty());
    EXPECT_NEAR(sounds.journal[0].params.position.y, 0.3f, 0.01f) << "at the foot's contact";
    body->skeleton()->model->step_collections.global.clear();
    body->play_step_sound(step_walk);
    EXPECT_EQ(sounds.journal.size(), 5u) << "a model without a step collection is silent";
    game_material::install(nullptr);
}

TEST_F(mov_control_scene, a_ladder_drives_the_player_until_it_is_left)
{
    const float z = lane_z(vfx::lane_free);
    mov_control_nx& player = make(0, {0, 0, z});
    walk(player, {0, 0, 0}, 5);
    gtl::intrusive_ptr<uobject> rungs(new uobject);
    player.attach_to_ladder(rungs.get());
    EXPECT_EQ(player.env(), mov_control::env_ladder);
    EXPECT_EQ(player.moving_mode(), 1u);
    // On the ladder the controller moves freely, without collision, and the checks after leaving
    // it make sure that collision comes back.
    EXPECT_EQ(player.my_controller()->get_mode(), mode_free);
    const float start = player.pos().y;
    walk(player, {0, 1, 0}, 30);
    // 30 frames at 1 m/s are half a metre. With gravity acting, the player would end lower.
    EXPECT_NEAR(player.pos().y - start, 0.5f, 0.02f) << "climbing at 1 m/s, no gravity";
    EXPECT_EQ(player.env(), mov_control::env_ladder);
    EXPECT_EQ(player.peak_fall(), 0);

    player.detach_from_ladder(rungs.get());
    EXPECT_EQ(player.ladder_ref().get(), nullptr);
    // Leaving resets the environment and both modes at once, before any step has run. The fall
    // from half a metre comes only with the walk below.
    EXPECT_EQ(player.env(), mov_control::env_ground);
    EXPECT_EQ(player.moving_mode(), 0u);
    EXPECT_EQ(player.my_controller()->get_mode(), mode_collide);
    walk(player, {0, 0, 0}, 90);
    EXPECT_NEAR(player.pos().y, start, 0.05f) << "back on the floor";
}

TEST_F(mov_control_scene, attached_capsules_follow_their_owner_and_are_freed_when_detached)
{
    const float z = lane_z(vfx::lane_free);
    mov_control_nx& player = make(0, {4, 0, z});
    uobject* owner = static_cast<uobject*>(player.owner());
    ASSERT_NE(owner, nullptr);
    // The owner is moved 2 m away from the capsule first, so the check shows that attaching brings
    // the capsule to the owner.
    owner->xform.c = {6, 0, z, 1};
    player.on_attach(nullptr);
    EXPECT_TRUE(player.is_attached());
    EXPECT_NEAR(player.pos().x, 6, 1e-4f) << "placed at the owner";
    EXPECT_EQ(player.moving_mode(), 1u);

    // Detached beside a thin post that reaches 0.03 m into the capsule.
    add_box(NX_ACTOR_DESC::type_static, {6.35f, 1, z}, {0.03f, 1, 0.03f});
    // Asserted first, because being nudged free means nothing unless the capsule is stuck to begin
    // with.
    ASSERT_TRUE(player._check_overlap(player.cur_box(), 0, 0, 1.0f));
    // The way out is sought with random offsets, so a fixed seed makes the run repeatable.
    urandom::primary.seed = 1;
    player.on_detach(nullptr);
    EXPECT_FALSE(player.is_attached());
    EXPECT_EQ(player.moving_mode(), 0u);
    EXPECT_FALSE(player._check_overlap(player.cur_box(), 0, 0, 1.0f)) << "nudged free";
    // The capsule may be moved by at most 0.25 m along each horizontal axis, and its height must
    // not change.
    EXPECT_LE(std::fabs(player.pos().x - 6), 0.25f);
    EXPECT_LE(std::fabs(player.pos().z - z), 0.25f);
    EXPECT_NEAR(player.pos().y, 0, 1e-3f);

    // Detaching again does nothing.
    const _vec3<float> at = player.pos();
    // The capsule is no longer attached, so no new offset is tried and x must be exactly the same.
    player.on_detach(nullptr);
    EXPECT_EQ(player.pos().x, at.x);
}

// A platform object with static boxes whose shapes are its pieces, away
// from the lanes.
struct platform_rig {
    platform_rig(mov_control_scene& scene, const px::vec3& at) : scene(scene)
    {
        object->xform.c = {at.x, at.y, at.z, 1};
    }
    // The pieces come from cnx_geom's own allocator and have to be given back through release. The
    // loop goes by reference because release takes the stored pointer itself.
    ~platform_rig()
    {
        for (cnx_geom*& piece : pieces)
            cnx_geom::release(piece);
    }
    // Adds one box to the platform, given by centre and half extents in world space. Its actor is
    // static and stays where it is: when a test moves the platform, only the object's transform
    // changes.
    void add(const px::vec3& centre, const px::vec3& half)
    {
        px::rigid_actor* actor = scene.add_box(NX_ACTOR_DESC::type_static, centre, half);
        px::shape* shape = nullptr;
        ASSERT_EQ(actor->shapes(&shape, 1), 1u);
        cnx_geom* piece = cnx_geom::allocate();
        // The piece links the shape to the platform object. ride passes the object alone, so this
        // link is what makes the box one of its shapes.
        piece->ref_object(gtl::weak_ptr<uobject>(object.get()));
        piece->wrap(shape);
        pieces.push_back(piece);
    }
    void ride(mov_control_nx& control)
    {
        const gtl::weak_ptr<uobject> list[] = {gtl::weak_ptr<uobject>(object.get())};
        control.attach_to_platform(list, 1);
    }
    // Turns the platform about the vertical by `angle` radians.
    void turn(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        // The rows for a turn about y. At 90 degrees i becomes (0, 0, -1), so what lay along +x
        // now lies along -z.
        object->xform.i = {c, 0, -s, 0};
        object->xform.k = {s, 0, c, 0};
    }

    mov_control_scene& scene;
    gtl::intrusive_ptr<uobject> object = new uobject;
    std::vector<cnx_geom*> pieces;
};

TEST_F(mov_control_scene, a_character_rides_a_rising_lift)
{
    platform_rig lift(*this, {300, 0, 0});
    // The top is at 0.4 + 0.1 = 0.5 m, the height at which the player is made.
    lift.add({300, 0.4f, 0}, {3, 0.1f, 3});
    mov_control_nx& player = make(0, {300, 0.5f, 0});
    walk(player, {0, 0, 0}, 10);
    // Measured after settling, so the rise is compared with where the player really stood and not
    // with the lift's nominal top.
    const float rest = player.pos().y;
    ASSERT_NEAR(rest, 0.5f, 0.03f) << "on the lift, within the skin";
    lift.ride(player);
    EXPECT_EQ(player.platform_shape_count(), 1u);
    EXPECT_EQ(player.my_controller()->get_mode(), mode_no_step_retry);
    for (int i = 0; i < 10; ++i) {
        // The platform moves before the player does, so each move sees the new transform and takes
        // up the whole 0.1 m in the same frame.
        lift.object->xform.c.y += 0.1f;
        walk(player, {0, 0, 0}, 1);
    }
    EXPECT_NEAR(player.pos().y, rest + 1, 0.02f) << "carried 0.1 m a step";
    EXPECT_NEAR(player.pos().x, 300, 1e-3f);
    EXPECT_EQ(player.env(), mov_control::env_ground);

    // Attaching again adds the copies once more.
    lift.ride(player);
    EXPECT_EQ(player.platform_shape_count(), 2u);
    // One detach removes the shapes of both attachments and brings back the normal collision mode.
    player.detach_from_platform(lift.object.get());
    EXPECT_EQ(player.platform_shape_count(), 0u);
    EXPECT_EQ(player.platform_ref().get(), nullptr);
    EXPECT_EQ(player.my_controller()->get_mode(), mode_collide);
}

TEST_F(mov_control_scene, a_turning_platform_carries_the_point_under_the_feet)
{
    platform_rig turntable(*this, {320, 0, 0});
    turntable.add({320, 0.4f, 0}, {4, 0.1f, 4});
    mov_control_nx& player = make(0, {322, 0.5f, 0});
    walk(player, {0, 0, 0}, 10);
    const float rest = player.pos().y;
    turntable.ride(player);
    turntable.turn(float(M_PI) / 2);
    // The whole quarter turn is taken up in a single step, with no speed of the player's own.
    walk(player, {0, 0, 0}, 1);
    // The i row turned from +x to -z: the point 2 m along +x is now 2 m
    // along -z, a chord of 2 * sqrt(2) m away.
    EXPECT_NEAR(player.pos().x, 320, 0.02f);
    EXPECT_NEAR(player.pos().z, -2, 0.02f);
    EXPECT_NEAR(player.pos().y, rest, 0.02f);
}

TEST_F(mov_control_scene, a_wall_on_the_platform_stops_the_walk_short_and_slides_it)
{
    platform_rig car(*this, {340, 0, 0});
    car.add({340, 0.4f, 0}, {4, 0.1f, 4});
    car.add({342.5f, 1.5f, 0}, {0.1f, 1, 4});
    mov_control_nx& player = make(0, {340, 0.5f, 0});
    walk(player, {0, 0, 0}, 10);
    const float rest = player.pos().y;
    car.ride(player);
    // Unhindered, the feet would go 3 m along x, to 343, and 1 m along z. The wall takes the
    // first, and more than half of the second has to remain.
    walk(player, {3, 0, 1}, 60);
    // The wall's face at x = 342.4; the capsule's radius 0.35 and the
    // margin 0.1 keep the feet at 341.95.
    EXPECT_NEAR(player.pos().x, 341.95f, 0.03f);
    EXPECT_GT(player.pos().z, 0.5f) << "slides along the wall";
    EXPECT_NEAR(player.pos().y, rest, 0.02f) << "the vertical pass never slides";
    player.detach_from_platform(car.object.get());
}

// A character's body as the NPC body drives it, moving physically.
// A body carried by the simulation alone: no AI places it after a step.
class riding_npc final : public base_npc {
public:
    // The player's type makes the body move physically, so it is carried by collision and not just
    // put at a target.
    u32 physics_type() const override { return mov_control::type_player; }
    // Goes straight to centity's version and passes over the one in base_npc, so the simulated
    // position is kept.
    bool on_after_simulation(_vec3<float>& position, const _vec3<float>& recorded,
                             const _vec3<float>& measured) override
    {
        return centity::on_after_simulation(position, recorded, measured);
    }
};

TEST_F(mov_control_scene, a_body_riding_a_lift_is_saved_and_loaded_back_riding_it)
{
    // The save names the platform by its id, so a registry has to be in place for both the save
    // and the load.
    installed_registry installed;
    entities_server& registry = installed.registry;
    platform_rig lift(*this, {360, 0, 0});
    lift.add({360, 0.4f, 0}, {3, 0.1f, 3});
    // The lift needs a skeleton with a root bone, since a body is hung on a bone of its platform.
    lift.object->model = new object_test::test_model(
        "lift", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"}));
    ASSERT_TRUE(registry.e_register(lift.object.get(), 700));
    npc_physics::static_params body_params;
    // Fills only the movement part of the body's parameters from the human record. The rest keep
    // their defaults.
    static_cast<mov_control::static_params&>(body_params) = human;
    // The bodies point at body_params, which is declared before them and so outlives them.
    auto make_body = [&](gtl::intrusive_ptr<riding_npc>& npc) -> npc_physics& {
        npc = new riding_npc;
        npc->health = 100;
        npc->xform.c = {360, 0.5f, 0, 1};
        npc_physics& body = *npc->physics_body();
        body.params = &body_params;
        body.on_load_static_data();
        return body;
    };
    auto rise = [&](npc_physics& body, int frames) {
        for (int i = 0; i < frames; ++i) {
            // As in the plain lift test, the lift rises before the body moves: five frames make
            // 0.5 m.
            lift.object->xform.c.y += 0.1f;
            bool landed = false;
            float speed = 0;
            hit_info hit;
            body.move({0, 0, 0}, 0, dt, false, landed, speed, hit);
            frame();
        }
    };

    gtl::intrusive_ptr<riding_npc> first;
    npc_physics& riding = make_body(first);
    riding.controller()->setup();
    frame();
    riding.attach_to_platform(gtl::weak_ptr<uobject>(lift.object.get()));
    ASSERT_EQ(riding.controller()->platform_ref().get(), lift.object.get());
    const float start = riding.controller()->is_nx_character()->pos().y;
    rise(riding, 5);
    EXPECT_NEAR(riding.controller()->is_nx_character()->pos().y, start + 0.5f, 0.02f);

    gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(saved, 0);
        riding.save_active(*out);
    }
    // The first body leaves the lift and gives up its capsule, so that it does not stand in the
    // way of the second.
    riding.detach_from_platform();
    riding.destroy_mov_control();

    gtl::intrusive_ptr<riding_npc> second;
    npc_physics& loaded = make_body(second);
    second->xform.c = lift.object->xform.c;
    second->xform.c.y += 0.1f;
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved->begin(), s32(saved->size()))));
    loaded.load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    // Asked before setup: the platform is found by the load itself and does not need a capsule.
    ASSERT_EQ(loaded.controller()->platform_ref().get(), lift.object.get()) << "riding the lift found by its id";
    loaded.controller()->setup();
    frame();
    ASSERT_TRUE(loaded.controller()->is_initialized());
    const float again = loaded.controller()->is_nx_character()->pos().y;
    rise(loaded, 5);
    EXPECT_NEAR(loaded.controller()->is_nx_character()->pos().y, again + 0.5f, 0.02f) << "and carried by it";
    // These controls were made by their bodies and are not in the fixture's list, so they are let
    // go here and given one more step.
    loaded.detach_from_platform();
    loaded.destroy_mov_control();
    frame();
}

TEST_F(mov_control_scene, the_player_pushes_a_crate_of_50_kg)
{
    px::rigid_actor* crate = add_box(NX_ACTOR_DESC::type_dynamic, {-6, 0.3f, 44}, {0.3f, 0.3f, 0.3f}, 50);
    mov_control_nx& player = make(0, {-8, 0, 44});
    walk(player, {3, 0, 0}, 90);
    world->lock_simulation();
    // The crate's centre starts at -6 and has to pass -5.8, so a push of 0.2 m is the least that
    // counts. Its pose is read under the lock, as a step may still be running.
    const float crate_x = crate->global_pose().p.x;
    world->unlock_simulation();
    EXPECT_GT(crate_x, -5.8f);
}

TEST_F(mov_control_scene, saved_active_data_loads_back_equal)
{
    mov_control_nx& player = make(0, {-10, 0, 30});
    ASSERT_TRUE(player.activate_box(mov_control::box_crouch, 0));
    // One frame with a jump speed leaves the player in the air and crouched, so the state saved
    // differs from that of a new control.
    walk(player, {0, 0, 0}, 1, 5);
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        player.save_active(*out);
    }
    const vfx::bytes saved(storage->begin(), storage->begin() + storage->size());
    // Compared byte by byte with a record from the writer: environment 3 is the jump, the one
    // before it 0 the ground, and box 1 the crouch.
    EXPECT_EQ(saved, vfx::mov_control_active_record({.env = 3, .old_env = 0, .cur_box = 1}))
        << "no ladder: 0xFFFF";

    gtl::intrusive_ptr<mov_control> loaded(mov_control::create(0, {}));
    loaded->params = &human;
    loaded->on_load_static_data();
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    // Loaded before setup, so the capsule is built with the saved box and not with the standing
    // one.
    loaded->load_active(*in, 1);
    loaded->setup();
    frame();
    EXPECT_EQ(loaded->env(), 3u);
    EXPECT_EQ(loaded->cur_box(), 1u);
    EXPECT_EQ(loaded->moving_mode(), 0u);
    // Put in the list so that the teardown destroys it like the controls from make.
    controls.push_back(gtl::intrusive_ptr<mov_control_nx>(static_cast<mov_control_nx*>(loaded.get())));
}

TEST_F(mov_control_scene, a_move_that_is_not_finite_is_no_move)
{
    mov_control_nx& player = make(0, {-10, 0, 20});
    const _vec3<float> before = player.pos();
    bool landed_now = false;
    float speed = 0;
    hit_info hit;
    // NaN is tried in each argument by itself. The second and third calls have a sound velocity of
    // 1 m/s, so x staying put shows that the whole move is dropped, not only its bad part.
    player.move_by_vel({nan, 0, 0}, 0, dt, false, landed_now, speed, hit);
    player.move_by_vel({1, 0, 0}, nan, dt, false, landed_now, speed, hit);
    player.move_by_vel({1, 0, 0}, 0, nan, false, landed_now, speed, hit);
    player.add_accel({nan, 0, 0});
    frame();
    frame();
    EXPECT_FLOAT_EQ(player.pos().x, before.x);
    EXPECT_TRUE(std::isfinite(player.my_controller()->get_position().y));
}

TEST_F(mov_control_scene, the_world_updates_a_player_and_16_non_players_in_parallel)
{
    mov_control_nx& player = make(0, {-15, 0, 0});
    std::vector<mov_control_nx*> others;
    // The types run through 1 to 5 in turn, on a grid of four by four with 2 m between neighbours.
    for (u32 i = 0; i < 16; ++i)
        others.push_back(&make(1 + i % 5, {-18 - float(i % 4) * 2, 0, float(i / 4) * 2}));
    bool reached = false;
    float distance = 0;
    hit_info hit;
    for (int f = 1; f <= 20; ++f) {
        for (u32 i = 0; i < others.size(); ++i) {
            const _vec3<float> at = others[i]->pos();
            // Each target is 0.05 m from where the control now stands, which is 3 m/s at 60 steps
            // a second, the same speed as the player's.
            others[i]->move_to_pos({at.x, at.y, at.z + 0.05f}, dt, reached, distance, hit);
        }
        walk(player, {0, 0, 3}, 1);
    }
    for (mov_control_nx* other : others)
        EXPECT_NEAR(other->vel().z, 3, 0.05f) << "measured by the world's update";
    EXPECT_NEAR(player.vel().z, 3, 0.1f);
    // 20 frames at 3 m/s are 1 m; a little is left for the start.
    EXPECT_GT(player.pos().z, 0.9f);
}

// The player's moves ask its filter about every other control: one in a
// group the player's sweeps take (a human, group 6) stands in its way; a
// small one is left out by its interaction.
TEST_F(mov_control_scene, the_player_is_stopped_by_a_human_in_its_way_and_walks_through_a_small_one)
{
    struct row {
        const char* what;
        u32 type;
        bool stops;
    };
    const row rows[] = {
        {"a human", mov_control::type_human, true},
        {"a small control", mov_control::type_small, false},
    };
    const float z = lane_z(vfx::lane_free);
    float x = -16;
    for (const row& r : rows) {
        // The other control is made first and stands 2 m ahead, within the 3 m the player will try
        // to walk.
        make(r.type, {x + 2, 0, z});
        mov_control_nx& player = make(mov_control::type_player, {x, 0, z});
        walk(player, {3, 0, 0}, 60);
        // Stopped a skin width short of the other capsule (radii 0.35).
        EXPECT_NEAR(player.pos().x, r.stops ? x + 2 - 0.7f - 0.025f : x + 3, 0.01f) << r.what;
        // The next pair is 8 m further on, out of reach of the controls already there.
        x += 8;
    }
}

// A load makes every control anew where its owner stands, as the world sets
// it up before anything moves: the player's first move, at the origin,
// meets no body whose owner stands far away.
TEST_F(mov_control_scene, a_control_set_up_far_away_is_not_met_by_the_players_first_move_there)
{
    // Notes each object that reports having blocked this one or been blocked by it, so an empty
    // list means that no meeting took place.
    struct blocked_owner final : uobject {
        void on_movement_blocked(const object_ref& other) override { blocked_by.push_back(other.get()); }
        std::vector<uobject*> blocked_by;
    };
    // The report of a meeting is a deferred action, which needs a registry to be kept in until it
    // is run.
    installed_registry installed;
    mov_control_nx& player = make(mov_control::type_player, {0, 0, 0});
    gtl::intrusive_ptr<blocked_owner> far(new blocked_owner);
    far->xform.c = {30, 0, 30, 1};
    owners_kept.push_back(far);
    // Not made with make, which would run a step: the point is the state between the setup and the
    // first step.
    gtl::intrusive_ptr<mov_control_nx> npc(static_cast<mov_control_nx*>(
        mov_control::create(mov_control::type_human, gtl::weak_ptr<uobject>(far.get()))));
    npc->params = &human;
    npc->on_load_static_data();
    npc->setup();
    controls.push_back(npc);
    // The load's drain of the world's queues sets the control up; the
    // player's move comes before the next frame.
    world->update_queues();
    ASSERT_TRUE(npc->is_initialized());
    // The actor's own pose is read, since sweeps meet the body and not the foot point the control
    // reports.
    const px::vec3 body = npc->my_controller()->get_actor()->global_pose().p;
    EXPECT_NEAR(body.x, 30, 0.01f) << "the body stands where its owner does";
    EXPECT_NEAR(body.z, 30, 0.01f);
    walk(player, {1, 0, 0}, 1);
    // Runs the deferred reports. Without this the list would be empty even if the two had met.
    installed.registry.perform_deff_actions_physics(0);
    EXPECT_TRUE(far->blocked_by.empty()) << "the far body was met at the origin";
}

// An owner that refuses the simulated point and names its own (an NPC
// whose AI placed it): the control stands where the owner said, not where
// the simulation left it.
TEST_F(mov_control_scene, a_control_stands_on_the_foot_point_its_owner_gives_after_the_step)
{
    struct placing_owner final : uobject {
        bool on_after_simulation(_vec3<float>& current, const _vec3<float>&, const _vec3<float>&) override
        {
            // The point is handed back through the first argument, and false tells the control not
            // to keep the simulated one.
            current = placed;
            return false;
        }
        _vec3<float> placed{7, 0, 3};
    };
    gtl::intrusive_ptr<placing_owner> owner(new placing_owner);
    owners_kept.push_back(owner);
    gtl::intrusive_ptr<mov_control_nx> npc(static_cast<mov_control_nx*>(
        mov_control::create(mov_control::type_human, gtl::weak_ptr<uobject>(owner.get()))));
    npc->params = &human;
    npc->on_load_static_data();
    npc->setup();
    controls.push_back(npc);
    // The first step builds the capsule. The second one is a full step of the finished control,
    // after which the owner's point must hold.
    frame();
    ASSERT_TRUE(npc->is_initialized());
    frame();
    EXPECT_NEAR(npc->pos().x, 7, 1e-3f);
    EXPECT_NEAR(npc->pos().z, 3, 1e-3f);
    const px::vec3 body = npc->my_controller()->get_actor()->global_pose().p;
    EXPECT_NEAR(body.x, 7, 0.01f) << "the capsule stands on the owner's point";
    EXPECT_NEAR(body.z, 3, 0.01f);
}

TEST_F(mov_control_scene, the_multiplayer_zone_keeps_players_apart)
{
    // The near test with the defaults adds 0.48 m to the two radii.
    EXPECT_FLOAT_EQ(ph_cct_mp_zone_near + ph_cct_mp_zone_adder, 0.48f);
    mov_control_nx& mover = make(0, {20, 0, -10});
    // 0.8 m back and 0.4 m aside is 0.89 m away, inside the 0.35 + 0.35 + 0.48 = 1.18 m at which
    // the zone takes hold.
    mov_control_nx& behind_left = make(0, {19.2f, 0, -9.6f});
    const px::vec3 step{0.1f, 0, 0};

    // One player behind: the move slides along its capsule.
    px::vec3 d = step;
    u32 flags = 0;
    mover.check_for_other_actors(d, flags);
    EXPECT_EQ(flags, collision_sides | collision_down);
    EXPECT_GT(std::fabs(d.z), 1e-4f) << "bent along the other capsule";
    // The slide may turn the step but not lengthen it beyond its 0.1 m.
    EXPECT_LE(std::hypot(d.x, d.z), 0.1f + 1e-5f);

    // A second one: the horizontal move stops.
    make(0, {19.2f, 0, -10.4f});
    // The second player stands at the same distance on the other side, so sliding along one
    // capsule would lead into the other's zone.
    d = step;
    flags = 0;
    mover.check_for_other_actors(d, flags);
    EXPECT_FLOAT_EQ(d.x, 0);
    EXPECT_FLOAT_EQ(d.z, 0);

    // Far away, or not a player: nothing.
    d = step;
    flags = 0;
    behind_left.check_for_other_actors(d, flags);
    // The nearest player is 6 m away. The control made next is only 0.8 m away, inside the zone's
    // reach, but is not a player and must not count.
    mov_control_nx& lone = make(0, {26, 0, -10});
    make(1, {25.2f, 0, -10});
    d = step;
    flags = 0;
    lone.check_for_other_actors(d, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_FLOAT_EQ(d.x, 0.1f);
}

} // namespace

namespace {

// A kinematic body's owner, answering its shell.
class pushing_body final : public uobject {
public:
    // Null until a shell has been made and stored in the field.
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
};

// An object that has a movement controller and no shell.
class controlled final : public uobject {
public:
    mov_control* slow_mov_control() const override { return control; }
    mov_control* control = nullptr;
};

// A crate's owner at (-12, 0, 0) with a kinematic shell of group 1 made from
// its model's box (the shell null when refused).
gtl::intrusive_ptr<pushing_body> kinematic_crate()
{
    gtl::intrusive_ptr<pushing_body> owner(new pushing_body);
    owner->model = new object_test::test_model("crate");
    // The shell is made from this box, a crate of 1 m that stands on its owner's origin.
    owner->model->bounding_box = {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, 0.5f, 0}};
    owner->xform.c = {-12, 0, 0, 1};
    shell_create_params params;
    params.owner = owner.get();
    params.collision_group = 1;
    params.kinematic = 1;
    // The owner only stores the pointer. Whoever calls this has to destroy the shell when done.
    owner->shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
    return owner;
}

TEST_F(mov_control_scene, a_shell_links_to_a_controller_by_a_distance_joint_until_unlinked)
{
    mov_control_nx& player = make(0, {-10, 0, 0});
    gtl::intrusive_ptr<controlled> target(new controlled);
    target->control = &player;
    const gtl::intrusive_ptr<pushing_body> owner = kinematic_crate();
    ASSERT_NE(owner->shell, nullptr);
    cphysics_shell& shell = *owner->shell;

    shell.link_to_obj(0xFFFF, target.get(), 0xFFFF, 1.5f);
    ASSERT_EQ(shell.links.size(), 1u);
    EXPECT_EQ(shell.links[0].kind, shell_link::kind_controller);
    EXPECT_EQ(shell.links[0].target, static_cast<mov_control*>(&player));
    float range[2];
    static_cast<cnxph_distance_joint*>(shell.links[0].joint)->px_joint()->distance_range(range);
    // The distance asked for is 1.5 m, and the joint allows 0.025 m either way.
    EXPECT_FLOAT_EQ(range[0], 1.475f);
    EXPECT_FLOAT_EQ(range[1], 1.525f);
    shell.unlink_from_obj(0xFFFF, owner.get(), 0xFFFF);
    EXPECT_EQ(shell.links.size(), 1u) << "its own owner is not the link's target";
    shell.unlink_from_obj(0xFFFF, target.get(), 0xFFFF);
    EXPECT_TRUE(shell.links.empty());
    cphysics_shell::destroy(owner->shell, 0);
}

TEST_F(mov_control_scene, a_kinematic_body_runs_into_a_controller_from_5_m_s_on)
{
    // The view is moved to where the bodies are and put back at the end, so nothing later works
    // with the changed camera.
    const _vector camera = engine.camera().position;
    engine.camera().position = {-10, 0, 0, 1};
    mov_control_nx& player = make(0, {-10, 0, 0});
    const gtl::intrusive_ptr<pushing_body> owner = kinematic_crate();
    ASSERT_NE(owner->shell, nullptr);
    cnxph_element& element = *owner->shell->elements[0];
    px::shape* shape = nullptr;
    element.actor->shapes(&shape, 1);
    struct row {
        float speed;
        u32 records;
    } rows[] = {{3, 0}, {30, 1}};
    // One speed on either side of the 5 m/s limit: 3 leaves no record, 30 leaves one.
    for (const row& r : rows) {
        world->clear_contacts();
        {
            // The lock is held for the change of velocity only and is released before the hit is
            // reported.
            px::scene_write_lock hold(world->main_scene());
            element.dynamic()->set_linear_velocity({r.speed, 0, 0});
        }
        // The hit is reported directly and no step is run, so the count holds nothing but this
        // call's record.
        world->hit_mc(shape, &player);
        EXPECT_EQ(world->contact_count(), r.records) << r.speed;
    }
    // The last record came from the crate's shape, so it is cleared before the shell goes.
    world->clear_contacts();
    cphysics_shell::destroy(owner->shell, 0);
    engine.camera().position = camera;
}

} // namespace
