// The physics layer on its own: bodies fall and rest, reports come in pairs
// of found and lost, triggers only detect, queries find what is there, and
// joints hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "physics/px/px.h"

namespace {

using namespace px;

class recorder : public simulation_callback {
public:
    void on_contact(const contact_pair_header& header, const contact_pair* pairs, u32 count) override
    {
        for (u32 i = 0; i < count; ++i) {
            (pairs[i].events & contact_event::touch_found ? found : lost)++;
            points += pairs[i].point_count;
            last_header = header;
        }
    }
    void on_trigger(const trigger_pair* pairs, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            (pairs[i].status == contact_event::touch_found ? trigger_found : trigger_lost)++;
    }
    void on_wake(rigid_actor**, u32 count) override { woken += count; }
    void on_sleep(rigid_actor**, u32 count) override { slept += count; }

    int found = 0, lost = 0, points = 0, trigger_found = 0, trigger_lost = 0, woken = 0, slept = 0;
    contact_pair_header last_header;
};

// Keeps every pair, solves rigid pairs, reports their touches.
u16 report_all(u32 a0, filter_data, u32 a1, filter_data, u16& flags, const void*, u32)
{
    // One trigger shape is enough to make a trigger pair. It gets no solve_contact, so the other
    // body passes through, and it asks only for entry and exit.
    if ((a0 | a1) & filter_attribute::trigger)
        flags = pair_flag::notify_touch_found | pair_flag::notify_touch_lost;
    else
        flags = pair_flag::solve_contact | pair_flag::notify_touch_found | pair_flag::notify_touch_lost |
                pair_flag::notify_contact_points | pair_flag::detect_discrete_contact;
    return filter_flag::keep;
}

class px_layer : public ::testing::Test {
protected:
    // The ground's centre is half a metre down and its half height is 0.5, so its top lies at y 0
    // and a box resting flat has its centre at its own half size. The scene reports to a member of
    // the fixture, so it is released in the destructor body, while that member still exists.
    px_layer()
    {
        scene_desc desc;
        desc.shader = report_all;
        desc.callback = &events;
        world = sdk.create_scene(desc);
        mtl = sdk.create_material(0.5f, 0.5f, 0);
        ground = sdk.create_rigid_static({{}, {0, -0.5f, 0}});
        ground->create_shape(box_geometry{{20, 0.5f, 20}}, mtl);
        world->add_actor(*ground);
    }
    // The scene goes before the actors in it. A test that releases an actor of the owned list
    // itself must take it out of the list first, or it would be released twice.
    ~px_layer() override
    {
        world->release();
        ground->release();
        for (rigid_actor* a : owned)
            a->release();
    }

    // The shape is made before the mass is set, because the inertia for the 1 kg is worked out
    // from the shapes. The fixture releases the body at the end, even when the test has removed it
    // from the scene.
    rigid_dynamic* drop_box(const vec3& at, float half = 0.5f)
    {
        rigid_dynamic* body = sdk.create_rigid_dynamic({{}, at});
        body->create_shape(box_geometry{{half, half, half}}, mtl);
        set_mass_and_update_inertia(*body, 1);
        world->add_actor(*body);
        owned.push_back(body);
        return body;
    }

    // fetch_results(true) waits for the step to finish, so poses and counts are final when this
    // returns. The write lock spans both calls, so no reader sees a half done step. 60 steps are
    // one second.
    void step(int count)
    {
        for (int i = 0; i < count; ++i) {
            world->lock_write();
            world->simulate(1 / 60.0f);
            world->fetch_results(true);
            world->unlock_write();
        }
    }

    physics sdk;
    recorder events;
    scene* world = nullptr;
    material* mtl = nullptr;
    rigid_static* ground = nullptr;
    std::vector<rigid_actor*> owned;
};

TEST_F(px_layer, a_dropped_box_rests_on_the_ground_and_reports_one_touch)
{
    rigid_dynamic* box = drop_box({0, 2, 0});
    step(180);
    EXPECT_NEAR(box->global_pose().p.y, 0.5f, 0.05f);
    EXPECT_EQ(events.found, 1);
    EXPECT_EQ(events.lost, 0);
    EXPECT_GT(events.points, 0);
}

TEST_F(px_layer, a_box_lifted_off_the_ground_loses_its_touch)
{
    rigid_dynamic* box = drop_box({0, 0.6f, 0});
    step(30);
    ASSERT_EQ(events.found, 1);
    box->set_global_pose({{}, {0, 5, 0}});
    step(2);
    EXPECT_EQ(events.lost, 1);
}

// More touching pairs than the scene keeps made in advance: the pairs past
// them are allocated one by one, rest, report and go like the rest.
TEST_F(px_layer, more_touching_pairs_than_the_pool_holds_rest_and_report_in_pairs)
{
    // The boxes are 0.5 m wide and stand 1.5 m apart, so each touches the ground and no neighbour:
    // 15 * 20 = 300 boxes make exactly 300 pairs. The grid runs to 14.25 m in x and 10.5 m in z,
    // inside the ground's 20.
    constexpr int rows = 15, columns = 20;
    std::vector<rigid_dynamic*> boxes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            boxes.push_back(drop_box({-14.25f + 1.5f * float(c), 0.3f, -10.5f + 1.5f * float(r)}, 0.25f));
    step(60);
    EXPECT_EQ(events.found, rows * columns);
    for (rigid_dynamic* box : boxes)
        ASSERT_NEAR(box->global_pose().p.y, 0.25f, 0.05f);
    for (rigid_dynamic* box : boxes)
        box->set_global_pose({{}, box->global_pose().p + vec3{0, 5, 0}});
    step(2);
    EXPECT_EQ(events.lost, rows * columns);
}

TEST_F(px_layer, a_trigger_lets_a_box_through_and_reports_entry_and_exit)
{
    rigid_static* zone = sdk.create_rigid_static({{}, {0, 3, 0}});
    // The zone fills the heights 2.5 to 3.5. The box starts above it at 6 and ends on the ground
    // below it, so one entry and one exit are due, and its final height shows that the zone did
    // not hold it up.
    zone->create_shape(box_geometry{{1, 0.5f, 1}}, mtl, shape_flag::trigger);
    world->add_actor(*zone);
    owned.push_back(zone);
    rigid_dynamic* box = drop_box({0, 6, 0}, 0.25f);
    step(120);
    EXPECT_LT(box->global_pose().p.y, 0.5f);
    EXPECT_EQ(events.trigger_found, 1);
    EXPECT_EQ(events.trigger_lost, 1);
}

// A kinematic body swept through static shapes: a static trigger reports
// its entry and exit (a character walking into a zone), a static solid
// shape never pairs with it.
TEST_F(px_layer, a_kinematic_body_enters_a_static_trigger_but_never_pairs_with_a_static_solid)
{
    struct row {
        u8 zone_flags;
        int found, lost;
    };
    for (const row& r : {row{shape_flag::trigger, 1, 1}, row{shape_flag::simulation, 0, 0}}) {
        // Assigned in place: the scene holds the address of this object, so this clears the counts
        // and keeps the reports coming here.
        events = recorder();
        rigid_static* zone = sdk.create_rigid_static({{}, {0, 1, 0}});
        zone->create_shape(box_geometry{{1, 1, 1}}, mtl, r.zone_flags);
        world->add_actor(*zone);
        owned.push_back(zone);
        rigid_dynamic* walker = sdk.create_rigid_dynamic({{}, {-4, 1, 0}});
        // The capsule lies along x and reaches 0.3 + 0.6 = 0.9 m each way. Its lowest point is at
        // 0.7, so it does not meet the ground and adds no contact of its own.
        walker->create_shape(capsule_geometry{0.3f, 0.6f}, mtl);
        walker->set_body_flags(body_flag::kinematic);
        world->add_actor(*walker);
        owned.push_back(walker);
        for (int i = 1; i <= 120; ++i) {
            // The walk goes from x -4 to 4, about 6.7 cm a step. The zone spans -1 to 1, so the
            // capsule overlaps it while its centre is between -1.9 and 1.9, and it starts and ends
            // well outside.
            walker->set_kinematic_target({{}, {-4 + 8 * i / 120.0f, 1, 0}});
            step(1);
        }
        EXPECT_EQ(events.trigger_found, r.found) << int(r.zone_flags);
        EXPECT_EQ(events.trigger_lost, r.lost) << int(r.zone_flags);
        EXPECT_EQ(events.found, 0) << int(r.zone_flags);
        world->remove_actor(*zone);
        world->remove_actor(*walker);
    }
}

// A small fast body with swept contacts thrown at a thin wall in long steps
// (a grenade on a slow machine, 3 m a step), of one shape or of two (a
// compound): a solid wall stops it, a trigger lets it through.
TEST_F(px_layer, a_fast_swept_body_stops_at_a_thin_solid_wall_in_long_steps_and_passes_a_trigger)
{
    struct row {
        u8 wall_flags;
        bool two_shapes, passes;
    };
    for (const row& r : {row{shape_flag::simulation, false, false}, row{shape_flag::simulation, true, false},
                         row{shape_flag::trigger, false, true}}) {
        rigid_static* wall = sdk.create_rigid_static({{}, {2, 1.5f, 0}});
        // The wall is 2 cm thick with its middle at x 2. At 30 m/s a step of 0.1 s covers 3 m, so
        // a body tested at its end position alone would go from 0 to 3 and never overlap the wall.
        wall->create_shape(box_geometry{{0.01f, 2, 2}}, mtl, r.wall_flags);
        world->add_actor(*wall);
        owned.push_back(wall);
        rigid_dynamic* grenade = drop_box({0, 1.5f, 0}, 0.05f);
        if (r.two_shapes)
            grenade->create_shape(box_geometry{{0.05f, 0.05f, 0.05f}}, mtl, shape_flag::simulation,
                                  {{}, {0, 0.1f, 0}});
        grenade->set_body_flags(body_flag::swept_contacts);
        grenade->set_linear_velocity({30, 0, 0});
        for (int i = 0; i < 3; ++i) {
            world->lock_write();
            world->simulate(0.1f);
            world->fetch_results(true);
            world->unlock_write();
        }
        EXPECT_EQ(grenade->global_pose().p.x > 2, r.passes)
            << int(r.wall_flags) << (r.two_shapes ? ", two shapes" : "") << ": at x " << grenade->global_pose().p.x;
        world->remove_actor(*wall);
        world->remove_actor(*grenade);
    }
}

// A closed triangle mesh of a box from `low` to `high`, its faces outwards.
triangle_mesh* mesh_box(physics& sdk, const vec3& low, const vec3& high)
{
    // Bit 0 of the corner number picks x, bit 1 y and bit 2 z, so corner 6 is low in x and high in
    // y and z. The face list below relies on this numbering.
    std::vector<vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
    // Two triangles a side, counter-clockwise seen from outside. The first, 0 2 1, has one edge
    // along y and one along x on the low z side: y cross x points to -z, away from the box. A
    // triple in the other order would face inwards.
    const u32 faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return sdk.create_triangle_mesh(corners.data(), 8, faces, 12);
}

// A hand grenade: a small box thrown fast with swept contacts, at a short
// step and at a long one (a loaded machine), its centre of mass in the box
// or well off it (0.3 m). Onto a floor of two large triangles over a 1 m
// slab it lands and rests on the floor's top, however it leads with its
// box, whatever the height it falls from (where in a step it lands) and
// however it turns; flying past a thin wall's top edge with the box hanging
// below (the centre of mass passing over the wall), the box meets the wall
// and may swing over it, never through it.
TEST_F(px_layer, a_swept_box_thrown_onto_large_triangles_rests_on_them_wherever_its_centre_of_mass_lies)
{
    // The fixture's ground would hide a fall through the mesh, so it leaves the scene; the fixture
    // still releases it at the end.
    world->remove_actor(*ground);
    triangle_mesh* slab = mesh_box(sdk, {-20, -1, -20}, {20, 0, 20});
    ASSERT_NE(slab, nullptr);
    rigid_static* floor = sdk.create_rigid_static({});
    triangle_mesh_geometry slab_shape;
    slab_shape.mesh = slab;
    floor->create_shape(slab_shape, mtl);
    world->add_actor(*floor);
    // The wall's top is at 0.6 + 0.5 = 1.1, the height the crossing check below compares with. It
    // stands at z 8 to 12, clear of the throws that start at z 0.
    rigid_static* wall = sdk.create_rigid_static({{}, {10, 0.6f, 10}});
    wall->create_shape(box_geometry{{0.01f, 0.5f, 2}}, mtl);
    world->add_actor(*wall);

    // The first vector is the body's origin and the offset is where the box sits from it. The mass
    // is centred on the origin, so the offset is also how far the box lies from the centre of
    // mass.
    struct row {
        const char* what;
        vec3 at, offset, velocity, spin;
        bool at_wall;
    };
    const vec3 thrown = vec3{0.939f, -0.343f, 0} * 15, landing = {14.06f, -7.35f, 0};
    const row rows[] = {
        {"centred, landing", {-15, 1.5f, 0}, {}, landing, {}, false},
        {"centred, landing turning", {-15, 1.5f, 0}, {}, landing, {0, 0, -6}, false},
        {"thrown down, box below", {-15, 1.5f, 0}, {0, -0.3f, 0}, thrown, {}, false},
        {"thrown down, box leading", {-15, 1.5f, 0}, {0.3f, 0, 0}, thrown, {}, false},
        {"dropped straight, box below", {0, 1.5f, 0}, {0, -0.3f, 0}, {0, -15, 0}, {}, false},
        {"thrown down, spinning", {-15, 1.5f, 0}, {0, 0, 0.3f}, thrown, {9, 4, 12}, false},
        {"over a wall's top, box below", {8, 1.25f, 10}, {0, -0.3f, 0}, {15, 0, 0}, {}, true},
    };
    for (const float frame : {1 / 60.0f, 0.2f})
        for (const row& r : rows)
            for (int phase = 0; phase < 5; ++phase) {
                SCOPED_TRACE(testing::Message()
                             << r.what << ", steps of " << frame << " s, " << phase * 4 << " cm higher");
                rigid_dynamic* grenade = sdk.create_rigid_dynamic({{}, r.at + vec3{0, 0.04f * float(phase), 0}});
                grenade->set_body_flags(body_flag::swept_contacts);
                grenade->create_shape(box_geometry{{0.1f, 0.1f, 0.1f}}, mtl, shape_flag::simulation, {{}, r.offset});
                // Given a point, the mass is centred there, at the body's origin, instead of at
                // the middle of the box; the row's offset would otherwise have no effect on the
                // balance.
                const vec3 origin;
                set_mass_and_update_inertia(*grenade, 0.4f, &origin);
                world->add_actor(*grenade);
                grenade->set_linear_velocity(r.velocity);
                grenade->set_angular_velocity(r.spin);
                float lowest = 1e9f;
                bounds3 was = grenade->world_bounds(1);
                for (float t = 0; t < 4; t += frame) {
                    world->lock_write();
                    world->simulate(frame);
                    world->fetch_results(true);
                    world->unlock_write();
                    const bounds3 is = grenade->world_bounds(1);
                    lowest = std::min(lowest, (is.min.y + is.max.y) * 0.5f);
                    // Where the box's middle crosses the wall's plane it
                    // goes over the wall (it may swing over it), never
                    // through it.
                    const vec3 from = (was.min + was.max) * 0.5f, to = (is.min + is.max) * 0.5f;
                    // The height at the wall's plane is interpolated between the two middles: from
                    // (9, 1.5) to (11, 1.3) it is 1.5 - 0.2 * 1 / 2 = 1.4, above the top at 1.1.
                    // The condition puts from.x below 10 and to.x at or past it, so the divisor is
                    // never zero.
                    if (r.at_wall && from.x < 10 && to.x >= 10) {
                        EXPECT_GT(from.y + (to.y - from.y) * (10 - from.x) / (to.x - from.x), 1.1f)
                            << "went through the wall at " << t << " s";
                    }
                    was = is;
                }
                const bounds3 rests = grenade->world_bounds(1);
                EXPECT_GT(lowest, 0) << "its middle went under the floor";
                // At long steps a box off its centre of mass jitters a few
                // centimetres into the floor it rests on.
                const float on_floor = frame < 0.1f ? 0.03f : 0.1f;
                EXPECT_NEAR(rests.min.y, 0, on_floor) << "does not rest on the floor";
                world->remove_actor(*grenade);
                grenade->release();
            }
    world->remove_actor(*floor);
    world->remove_actor(*wall);
    floor->release();
    wall->release();
    slab->release();
}

TEST_F(px_layer, a_body_made_asleep_stays_until_woken_and_reports_waking)
{
    rigid_dynamic* box = drop_box({0, 3, 0});
    // An awake box would drop more than a metre in these 30 steps; asleep it keeps its height to a
    // tenth of a millimetre. Neither making the body nor putting it to sleep may count as waking,
    // so the single wake report belongs to wake_up.
    box->put_to_sleep();
    step(30);
    EXPECT_NEAR(box->global_pose().p.y, 3, 1e-4f);
    EXPECT_TRUE(box->is_sleeping());
    box->wake_up();
    step(30);
    EXPECT_LT(box->global_pose().p.y, 3);
    EXPECT_EQ(events.woken, 1);
}

TEST_F(px_layer, a_held_force_acts_on_every_step_of_its_frame_and_a_frame_without_a_step_drops_it)
{
    rigid_dynamic* box = drop_box({0, 5, 0});
    box->set_actor_flags(actor_flag::disable_gravity);
    const float dt = 1 / 60.0f;
    // frame: the force applied, then `steps` steps under the frame's hold.
    auto frame = [&](int steps) {
        box->add_force({6, 0, 0});
        world->lock_write();
        // Held, the force acts on each step until drop_held_forces, which discards it even if no
        // step ran. 6 N on 1 kg for 1/60 s add 0.1 m/s: three steps give 0.3, two empty frames
        // nothing, one more step 0.4. Had the empty frames piled up, that last step would have
        // added 0.3.
        world->hold_forces();
        for (int i = 0; i < steps; ++i) {
            world->simulate(dt);
            world->fetch_results(true);
        }
        world->drop_held_forces();
        world->unlock_write();
    };
    frame(3);
    EXPECT_NEAR(box->linear_velocity().x, 3 * 6 * dt, 1e-4f) << "1 kg pushed by 6 N for three steps";
    frame(0);
    frame(0);
    EXPECT_NEAR(box->linear_velocity().x, 3 * 6 * dt, 1e-4f) << "frames without a step push nothing";
    frame(1);
    EXPECT_NEAR(box->linear_velocity().x, 4 * 6 * dt, 1e-4f) << "nor pile their pushes onto a later step";
}

TEST_F(px_layer, active_transforms_list_only_the_moving_bodies)
{
    rigid_dynamic* falling = drop_box({0, 3, 0});
    rigid_dynamic* resting = drop_box({3, 3, 0});
    resting->put_to_sleep();
    step(1);
    u32 count = 0;
    const active_transform* moved = world->active_transforms(count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(moved[0].actor, falling);
    EXPECT_EQ(moved[0].pose, falling->global_pose());
}

TEST_F(px_layer, a_massless_dynamic_body_keeps_mass_one_and_stays_dynamic)
{
    rigid_dynamic* body = drop_box({0, 3, 0});
    body->set_mass(0);
    EXPECT_EQ(body->mass(), 1.0f);
    step(10);
    EXPECT_LT(body->global_pose().p.y, 3);
}

TEST_F(px_layer, mass_helpers_follow_density_and_centre)
{
    rigid_dynamic* body = sdk.create_rigid_dynamic({});
    shape* s = body->create_shape(box_geometry{{1, 1, 1}}, mtl);
    // The pose is set before the mass is worked out, as the centre follows the shape. A cube of
    // side 2 has volume 8, so density 2 gives 16 kg, and its moment is 16 * (4 + 4) / 12, the same
    // as 16 * 2 / 3.
    s->set_local_pose({{}, {2, 0, 0}});
    update_mass_and_inertia(*body, 2);
    EXPECT_FLOAT_EQ(body->mass(), 16);
    EXPECT_NEAR(body->cmass_local_pose().p.x, 2, 1e-5f);
    EXPECT_NEAR(body->mass_space_inertia().x, 16 * 2.0f / 3.0f, 1e-3f);
    owned.push_back(body);
}

// A hull's mass is its own volume about its own centre, its scale (with
// the scale's rotation) applied, and every shape of a body counts.
TEST_F(px_layer, mass_helpers_take_a_hulls_own_volume_and_every_shape)
{
    // This tetrahedron has volume 1 / 6 and its centre at the mean of its corners, 1 / 4 on each
    // axis. Its bounding box would give volume 1 and centre 0.5, so the row tells the hull from
    // its box.
    const vec3 tetra[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<vec3> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    convex_mesh* tetra_mesh = sdk.create_convex_mesh(tetra, 4);
    convex_mesh* cube_mesh = sdk.create_convex_mesh(cube.data(), 8);
    ASSERT_TRUE(tetra_mesh && cube_mesh);
    const float s = 0.70710678f;
    struct row {
        const char* what;
        convex_mesh_geometry geometry;
        float mass;
        vec3 centre;
        // Smallest first; zeros mean that the row does not check it. Stretched twice, the unit
        // cube is a 2 by 1 by 1 box of mass 2, with moments 2 * (1 + 1) / 12 about the long axis
        // and 2 * (4 + 1) / 12 about the other two.
        vec3 sorted_inertia;
    } rows[] = {
        {"a corner tetrahedron", {{}, tetra_mesh}, 1.0f / 6, {0.25f, 0.25f, 0.25f}, {}},
        {"a cube stretched twice along an axis turned 45 degrees about y",
         {{{2, 1, 1}, {0, s, 0, s}}, cube_mesh},
         2,
         {0, 0, 0},
         {2.0f / 12 * 2, 2.0f / 12 * 5, 2.0f / 12 * 5}},
        // The mesh keeps its answer for the last scale only: another scale
        // is worked out again, and so is the first one after it.
        {"the same cube at its own scale", {{}, cube_mesh}, 1, {0, 0, 0}, {1.0f / 6, 1.0f / 6, 1.0f / 6}},
        {"the same cube stretched again", {{{2, 1, 1}, {0, s, 0, s}}, cube_mesh}, 2, {0, 0, 0},
         {2.0f / 12 * 2, 2.0f / 12 * 5, 2.0f / 12 * 5}},
    };
    for (const row& r : rows) {
        rigid_dynamic* body = sdk.create_rigid_dynamic({});
        owned.push_back(body);
        ASSERT_NE(body->create_shape(r.geometry, mtl), nullptr) << r.what;
        update_mass_and_inertia(*body, 1);
        EXPECT_NEAR(body->mass(), r.mass, 1e-3f) << r.what;
        const vec3 c = body->cmass_local_pose().p;
        EXPECT_NEAR(c.x, r.centre.x, 1e-4f) << r.what;
        EXPECT_NEAR(c.y, r.centre.y, 1e-4f) << r.what;
        EXPECT_NEAR(c.z, r.centre.z, 1e-4f) << r.what;
        if (r.sorted_inertia.x > 0) {
            const vec3 i = body->mass_space_inertia();
            std::vector<float> moments = {i.x, i.y, i.z};
            std::sort(moments.begin(), moments.end());
            EXPECT_NEAR(moments[0], r.sorted_inertia.x, 1e-3f) << r.what;
            EXPECT_NEAR(moments[1], r.sorted_inertia.y, 1e-3f) << r.what;
            EXPECT_NEAR(moments[2], r.sorted_inertia.z, 1e-3f) << r.what;
        }
    }

    rigid_dynamic* many = sdk.create_rigid_dynamic({});
    owned.push_back(many);
    // Cubes of volume 1 at x 0 to 69: the mass is 70 and the centre their mean, 69 / 2 = 34.5. A
    // shape left out of the sum would lower the mass.
    for (int i = 0; i < 70; ++i)
        many->create_shape(box_geometry{{0.5f, 0.5f, 0.5f}}, mtl, shape_flag::simulation, {{}, {float(i), 0, 0}});
    update_mass_and_inertia(*many, 1);
    EXPECT_NEAR(many->mass(), 70, 1e-3f) << "seventy unit boxes";
    EXPECT_NEAR(many->cmass_local_pose().p.x, 34.5f, 1e-3f);

    // The bodies' shapes use the meshes: the bodies go first.
    for (rigid_actor* a : owned)
        a->release();
    // Emptied so that the fixture does not release the same bodies again.
    owned.clear();
    tetra_mesh->release();
    cube_mesh->release();
}

TEST_F(px_layer, a_kinematic_body_reaches_its_target_and_pushes_what_is_in_its_way)
{
    rigid_dynamic* pusher = sdk.create_rigid_dynamic({{}, {-3, 0.5f, 0}});
    pusher->create_shape(box_geometry{{0.5f, 0.5f, 0.5f}}, mtl);
    pusher->set_body_flags(body_flag::kinematic);
    world->add_actor(*pusher);
    owned.push_back(pusher);
    rigid_dynamic* box = drop_box({0, 0.5f, 0});
    for (int i = 1; i <= 120; ++i) {
        // The pusher goes from x -3 to 1, about 3.3 cm a step. Its front meets the box when its
        // centre is at -1 and ends at 1.5, so the box's centre belongs near 2; the check asks only
        // for more than 1.2.
        pusher->set_kinematic_target({{}, {-3 + 4 * i / 120.0f, 0.5f, 0}});
        step(1);
    }
    EXPECT_NEAR(pusher->global_pose().p.x, 1, 1e-4f);
    EXPECT_GT(box->global_pose().p.x, 1.2f);
}

TEST_F(px_layer, the_writer_reads_inside_its_lock_and_readers_nest)
{
    // A thread that holds the write lock may read as well, and one thread may take the read lock
    // twice; none of these calls may block.
    world->lock_write();
    world->lock_read();
    world->unlock_read();
    world->unlock_write();
    world->lock_read();
    world->lock_read();
    bool writer_done = false;
    std::thread writer([&] {
        world->lock_write();
        writer_done = true;
        world->unlock_write();
    });
    // One of the two read locks is still held, so the writer cannot have got in and the flag is
    // still false. The last unlock lets it through, and the join makes its write to the flag
    // visible before the final check.
    world->unlock_read();
    EXPECT_FALSE(writer_done);
    world->unlock_read();
    writer.join();
    EXPECT_TRUE(writer_done);
}

TEST_F(px_layer, scene_raycast_and_overlap_find_the_shapes_that_pass_the_filter)
{
    rigid_dynamic* box = drop_box({0, 3, 0});
    shape* s = nullptr;
    box->shapes(&s, 1);
    s->set_query_filter_data({0x2, 0, 0, 0});
    shape* floor = nullptr;
    ground->shapes(&floor, 1);
    floor->set_query_filter_data({0x1, 0, 0, 0});
    ray_hit hit;
    u16 both = px::query_flag::statics | px::query_flag::dynamics;
    // The ray starts at 10 and the box's top is at 3.5, hence 6.5. With the filter set to 0x1 the
    // same ray passes the box, whose bit is 0x2, and reports the ground beneath.
    ASSERT_TRUE(world->raycast({0, 10, 0}, {0, -1, 0}, 20, hit, hit_flag::distance, {}, both));
    EXPECT_EQ(hit.hit_shape, s);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
    ASSERT_TRUE(world->raycast({0, 10, 0}, {0, -1, 0}, 20, hit, hit_flag::distance, {0x1, 0, 0, 0}, both));
    EXPECT_EQ(hit.actor, ground);
    shape* found[4];
    u32 count = 0;
    EXPECT_TRUE(world->overlap(sphere_geometry{1}, {{}, {0, 3.5f, 0}}, {}, both, nullptr, found, 4, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(found[0], s);
}

TEST(px_geometry, stateless_overlaps_and_world_boxes)
{
    const transform at_origin{};
    // The box's side is at x 1. A centre at 1.9 is 0.9 away, less than the radius of 1; at 2.1 it
    // is 1.1 away.
    EXPECT_TRUE(overlap(sphere_geometry{1}, {{}, {1.9f, 0, 0}}, box_geometry{{1, 1, 1}}, at_origin));
    EXPECT_FALSE(overlap(sphere_geometry{1}, {{}, {2.1f, 0, 0}}, box_geometry{{1, 1, 1}}, at_origin));
    EXPECT_TRUE(overlap(capsule_geometry{0.5f, 2}, {{}, {3, 0, 0}}, sphere_geometry{1}, at_origin));
    // Turned 45 degrees about z, the box reaches cos 45 + sin 45 = 1.414 in x from its centre at
    // 10 and keeps its 1 in z.
    const transform turned{axis_angle({0, 0, 1}, 0.7853982f), {10, 0, 0}};
    bounds3 b = geometry_world_bounds(box_geometry{{1, 1, 1}}, turned, 1.0f);
    EXPECT_NEAR(b.max.x, 10 + 1.4142135f, 1e-5f);
    EXPECT_NEAR(b.max.z, 1, 1e-5f);
    b = geometry_world_bounds(capsule_geometry{0.5f, 2}, {}, 1.0f);
    EXPECT_NEAR(b.max.x, 2.5f, 1e-6f);
    EXPECT_NEAR(b.max.y, 0.5f, 1e-6f);
}

// A shape's own-frame box is its world box at the identity, bit for bit
// (buoyancy places its samples on it).
TEST(px_geometry, local_bounds_are_the_world_bounds_at_the_identity)
{
    // The boxes include one without thickness and sizes from 3e-7 to 1e6, where a different order
    // of the arithmetic could show in the last bits.
    const geometry_holder shapes[] = {
        box_geometry{{0.25f, 0.5f, 1.5f}}, box_geometry{{0, 0.1f, 3e-7f}}, box_geometry{{1e6f, 7.3f, 0.001f}},
        sphere_geometry{0.4f},             capsule_geometry{0.35f, 0.55f},
    };
    for (const float inflation : {1.0f, 1.01f, 1.5f})
        for (const geometry_holder& shape : shapes) {
            const bounds3 local = geometry_local_bounds(shape, inflation);
            const bounds3 world = geometry_world_bounds(shape, transform{}, inflation);
            EXPECT_EQ(std::memcmp(&local, &world, sizeof(bounds3)), 0)
                << int(shape.type()) << " at " << inflation << ": " << local.max.x << " vs " << world.max.x;
        }
}

// The eight corners worked out at once are pose.apply's, bit for bit and in
// the declared order (buoyancy's samples, and so its forces, sit on them).
TEST(px_geometry, box_corners_at_a_pose_are_the_pose_applied_to_each_corner)
{
    const transform poses[] = {
        {},
        {axis_angle({0, 0, 1}, 0.7853982f), {10, -2, 0.5f}},
        {normalized(quat{0.3f, -0.1f, 0.7f, 1}), {-3.25f, 9.7f, 1e4f}},
        {normalized(quat{-0.9f, 0.2f, 0.05f, -0.4f}), {1e-7f, 0, -0}},
    };
    const bounds3 boxes[] = {
        {{-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}},
        {{-1.5f, 0.1f, -3e-7f}, {0.5f, 2.75f, 7}},
    };
    for (const transform& pose : poses)
        for (const bounds3& box : boxes) {
            const vec3 &lo = box.min, &hi = box.max;
            // The declared order: the four low corners go round by (x, z) as low low, low high,
            // high high, high low, then the four high ones in the same way.
            const vec3 expected[8] = {
                pose.apply({lo.x, lo.y, lo.z}), pose.apply({lo.x, lo.y, hi.z}), pose.apply({hi.x, lo.y, hi.z}),
                pose.apply({hi.x, lo.y, lo.z}), pose.apply({lo.x, hi.y, lo.z}), pose.apply({lo.x, hi.y, hi.z}),
                pose.apply({hi.x, hi.y, hi.z}), pose.apply({hi.x, hi.y, lo.z}),
            };
            vec3 corners[8];
            box_corners_at(pose, box, corners);
            for (u32 c = 0; c < 8; ++c)
                EXPECT_EQ(std::memcmp(&corners[c], &expected[c], sizeof(vec3)), 0)
                    << "corner " << c << ": " << corners[c].x << " " << corners[c].y << " " << corners[c].z << " vs "
                    << expected[c].x << " " << expected[c].y << " " << expected[c].z;
        }
}
// A mesh scaled 2 along an x axis turned 90 degrees about y: the square
// of +-1 reaches z = +-2 and x = +-1 (the unturned scale would stretch x).
TEST(px_geometry, a_triangle_mesh_scaled_along_turned_axes_collides_where_the_scale_puts_it)
{
    physics sdk;
    const vec3 corners[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    const u32 faces[] = {0, 2, 1, 0, 3, 2};
    triangle_mesh* mesh = sdk.create_triangle_mesh(corners, 4, faces, 2);
    ASSERT_NE(mesh, nullptr);
    triangle_mesh_geometry geometry{{{2, 1, 1}, axis_angle({0, 1, 0}, 1.5707963f)}, 0, mesh};
    struct probe {
        vec3 at;
        bool touches;
    };
    // The sphere of radius 0.2 sits 0.1 above the sheet. At z 1.8 it is within the stretched reach
    // of 2; x 1.8 lies 0.8 past the edge at 1, and z 2.3 lies 0.3 past the edge at 2, both more
    // than the radius.
    for (const probe& p : {probe{{0, 0.1f, 1.8f}, true}, probe{{1.8f, 0.1f, 0}, false}, probe{{0.8f, 0.1f, 0}, true},
                           probe{{0, 0.1f, 2.3f}, false}}) {
        SCOPED_TRACE(testing::Message() << p.at.x << ", " << p.at.z);
        EXPECT_EQ(overlap(sphere_geometry{0.2f}, {{}, p.at}, geometry, {}), p.touches);
    }
    geometry.scale.rotation = {};
    EXPECT_TRUE(overlap(sphere_geometry{0.2f}, {{}, {1.8f, 0.1f, 0}}, geometry, {})) << "unturned: x is stretched";
    mesh->release();
}

TEST_F(px_layer, a_distance_joint_holds_a_body_within_its_range)
{
    rigid_dynamic* bob = drop_box({0, 8, 0}, 0.2f);
    joint* rope = sdk.create_distance_joint(bob, {}, nullptr, {{}, {0, 10, 0}});
    // The null body ties the other end to the world, at height 10. The bob starts at 8, right at
    // the largest distance of 2, so it hangs from the start. Without the joint, two seconds of
    // fall would put it on the ground.
    rope->set_distance(0, 2, distance_flag::max_enabled);
    step(120);
    EXPECT_NEAR(bob->global_pose().p.y, 8, 0.1f);
    rope->release();
}

TEST_F(px_layer, releasing_a_jointed_actor_disables_its_joints)
{
    rigid_dynamic* a = drop_box({0, 8, 0});
    rigid_dynamic* b = drop_box({2, 8, 0});
    joint* weld = sdk.create_fixed_joint(a, {{}, {1, 0, 0}}, b, {{}, {-1, 0, 0}});
    ASSERT_TRUE(weld->enabled());
    // This body was made first, so it is the first on the list. The test releases it itself, and
    // it must be off the list before the destructor runs.
    owned.erase(owned.begin());
    a->release();
    EXPECT_FALSE(weld->enabled());
    EXPECT_EQ(weld->actor(0), nullptr);
    step(2);
    weld->release();
}

TEST_F(px_layer, a_joint_holds_again_when_its_actor_comes_back_to_the_scene)
{
    rigid_dynamic* bob = drop_box({0, 8, 0}, 0.2f);
    joint* rope = sdk.create_distance_joint(bob, {}, nullptr, {{}, {0, 10, 0}});
    rope->set_distance(0, 2, distance_flag::max_enabled);
    // Coming back to the scene must bring the joint into force again without any call on the joint
    // itself. Otherwise the bob would fall to the ground within the two seconds.
    world->remove_actor(*bob);
    world->add_actor(*bob);
    step(120);
    EXPECT_NEAR(bob->global_pose().p.y, 8, 0.1f);
    rope->release();
}

TEST_F(px_layer, a_d6_joint_with_locked_linear_axes_keeps_its_anchor)
{
    rigid_dynamic* arm = drop_box({1, 8, 0}, 0.2f);
    joint* hinge = sdk.create_d6_joint(arm, {{}, {-1, 0, 0}}, nullptr, {{}, {0, 8, 0}});
    // The other axes stay locked, so freeing swing2 leaves the arm one way to move: a turn about z
    // around its anchor at (0, 8, 0). Gravity swings it down from level, which the height below
    // 7.5 shows.
    hinge->set_motion(d6_axis::swing2, d6_motion::free);
    step(120);
    vec3 anchor = arm->global_pose().apply({-1, 0, 0});
    EXPECT_NEAR(length(anchor - vec3{0, 8, 0}), 0, 0.05f);
    EXPECT_LT(arm->global_pose().p.y, 7.5f);
    hinge->release();
}

// The twist limit's spring gives under a steady torque where the hard
// limit holds: the body turns well past the limit's angle, to about where
// the spring balances the torque.
TEST_F(px_layer, a_soft_twist_limit_gives_under_a_torque_and_a_hard_one_holds)
{
    auto twist_after_torque = [this](const limit_softness& softness) {
        rigid_dynamic* body = drop_box({0, 8, 0}, 0.2f);
        body->set_actor_flags(body->actor_flags() | actor_flag::disable_gravity);
        d6_limits limits;
        limits.motion[u32(d6_axis::x)] = d6_motion::free;
        limits.motion[u32(d6_axis::twist)] = d6_motion::limited;
        limits.twist[0] = -0.1f, limits.twist[1] = 0.1f;
        limits.twist_softness = softness;
        joint* hinge = sdk.create_d6_joint(body, {}, nullptr, {{}, {0, 8, 0}}, limits);
        for (int i = 0; i < 120; ++i) {
            world->lock_write();
            body->add_torque({2, 0, 0});
            world->simulate(1 / 60.0f);
            world->fetch_results(true);
            world->unlock_write();
        }
        const quat q = body->global_pose().q;
        hinge->release();
        // For a turn about x alone q.x is the sine and q.w the cosine of half the angle, so this
        // gives the signed twist in radians.
        return 2 * std::atan2(q.x, q.w);
    };
    const float hard = twist_after_torque({});
    const float soft = twist_after_torque({0, 0.5f, 5, 0.5f, 0});
    EXPECT_NEAR(hard, 0.1f, 0.05f);
    EXPECT_GT(soft, hard + 0.2f) << "hard " << hard << ", soft " << soft;
}

// A joint's solver iterations are its bodies' larger position count, the
// scene's while one body has none; the joint still holds with them.
TEST_F(px_layer, a_joint_takes_the_larger_iteration_count_of_its_bodies)
{
    rigid_dynamic* a = drop_box({0, 8, 0}, 0.2f);
    rigid_dynamic* b = drop_box({1, 8, 0}, 0.2f);
    joint* weld = sdk.create_fixed_joint(a, {{}, {0.5f, 0, 0}}, b, {{}, {-0.5f, 0, 0}});
    // Zero means that the joint has no count of its own and takes the scene's. With 4 on one body
    // only it stays so; with 4 and 8 it takes 8.
    EXPECT_EQ(weld->solver_iterations(), 0u);
    a->set_solver_iteration_counts(4, 1);
    EXPECT_EQ(a->position_iterations(), 4u);
    EXPECT_EQ(a->velocity_iterations(), 1u);
    EXPECT_EQ(weld->solver_iterations(), 0u) << "the second body still takes the scene's";
    b->set_solver_iteration_counts(8, 1);
    EXPECT_EQ(weld->solver_iterations(), 8u);
    joint* rope = sdk.create_distance_joint(a, {}, nullptr, {{}, {0, 10, 0}});
    EXPECT_EQ(rope->solver_iterations(), 4u) << "the world side counts for nothing";
    rope->set_distance(0, 2, distance_flag::max_enabled);
    step(120);
    EXPECT_LT(length(a->global_pose().p - vec3{0, 10, 0}), 2.05f);
    EXPECT_NEAR(length(b->global_pose().p - a->global_pose().p), 1, 0.05f);
    rope->release();
    weld->release();
}

} // namespace
