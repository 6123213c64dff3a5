// Contact processing in the working world: the processing half over
// recorded contacts (merging per target and material, the 400 ms memory,
// unfiltered objects, gone targets, the static callback), the validation
// of the unsafe half against real bodies (speed, energy, distance from the
// camera), and bodies falling onto each other in the simulation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fs/compression.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "physics/level_doubles.h"
#include "physics/shells/nx_element.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

// The world's simulation callback, which the scene hands its reports.
extern px::simulation_callback& simulation_clb;

namespace {

// An object that records the hits delivered to it.
class touched : public uobject {
public:
    // Stores a copy, so a test can read the hit after the delivering call has returned.
    bool hit(hit_info& h) override
    {
        hits.push_back(h);
        return true;
    }
    // Answers from a plain flag that a test may flip at any moment. While it is true, the object
    // gets each contact point as its own hit and leaves nothing in the contact memory.
    bool slow_on_contact_filter(const object_ref&) override { return unfiltered; }
    // When true, contacts of this object's body are accepted even far from the camera; the
    // validation test turns it on for one side only, and that is enough.
    bool should_send_contacts() const override { return sends; }
    cphysics_shell* slow_physics_shell() const override { return shell; }

    std::vector<hit_info> hits;
    bool unfiltered = false;
    bool sends = false;
    // Not owned here: body() also puts the shell in the fixture's list, and TearDown destroys it
    // from there. It stays null for the objects that only take part in made-up records.
    cphysics_shell* shell = nullptr;
};

// Holds position and normal by value, because the callback receives them by reference and the
// checks run after it has returned.
struct static_call {
    float speed;
    u16 material0;
    u16 material1;
    _vector position;
    _vector normal;
};
// record_static is a free function with no fixture to write into, so its calls land here in the
// order they arrive. The list outlives a single test, which is why SetUp clears it.
std::vector<static_call> s_calls;

void record_static(float speed, u16 m0, u16 m1, const _vector& position, const _vector& normal)
{
    s_calls.push_back({speed, m0, m1, position, normal});
}

// Gives each test its own registry and world. A test drives the processing half with record(),
// push_contact() and process(), or the simulation with body() and frames(); the two ways meet in
// the hits that the touched objects collect.
struct contacts_fixture : ::testing::Test {
    void SetUp() override
    {
        s_calls.clear();
        registry = new entities_server;
        g_entities = registry;
        // The validation measures distances from the camera, so it is put at the origin: a body at
        // x = 40 is then 40 m away. The engine outlives the test, hence the saved position that
        // TearDown puts back.
        saved_camera = engine.camera().position;
        engine.camera().position = {0, 0, 0, 1};
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
        world->set_static_callback(record_static);
    }
    void TearDown() override
    {
        // The order matters: the shells go while their world still exists, then the queues are
        // flushed, and only then are the scene and the world taken down. The registry is deleted
        // after the world, and the global is cleared first so that it never points at freed
        // memory.
        for (cphysics_shell*& shell : shells)
            cphysics_shell::destroy(shell, 0);
        world->flush_queues();
        physics_world_cleanup(true);
        physics_world_destroy();
        g_entities = nullptr;
        delete registry;
        engine.camera().position = saved_camera;
    }

    gtl::intrusive_ptr<touched> object()
    {
        // Registration is part of the setup, not a formality: a target that is no longer
        // registered when its contacts are processed gets no hit and makes no static call. The ids
        // count up from 400, so two objects of one test never share one.
        gtl::intrusive_ptr<touched> made(new touched);
        EXPECT_TRUE(registry->e_register(made.get(), next_id++));
        return made;
    }
    // A body of the object: its model's box of `size` m, the lowest point
    // at `at`.
    cphysics_shell* body(touched& owner, const _vec3<float>& at, float size = 1, int kinematic = 0)
    {
        owner.model = physics_test::model("box");
        // Half the size goes to either side on x and z, but y runs from 0 to the full size, so
        // `at` is the middle of the bottom face. Size 1 at (0, 2.5, 0) fills y from 2.5 to 3.5 and
        // x from -0.5 to 0.5.
        const float h = size * 0.5f;
        owner.model->bounding_box = {{-h, 0, -h, 0}, {h, size, h, 0}};
        owner.xform.c = {at.x, at.y, at.z, 1};
        shell_create_params params;
        params.owner = &owner;
        params.collision_group = 1;
        params.kinematic = kinematic;
        owner.shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
        // A failed creation stays out of the list, so TearDown meets only real shells; the caller
        // gets the null and has to check it.
        if (owner.shell)
            shells.push_back(owner.shell);
        return owner.shell;
    }
    // A mover of 1 kg at (0, 5, 0) and a wall body 3 m along x; their shapes.
    bool mover_and_wall(touched& mover, touched& wall, cnx_geom*& moving_geom, cnx_geom*& wall_geom)
    {
        cphysics_shell* moving = body(mover, {0, 5, 0});
        if (!moving || !body(wall, {3, 5, 0}))
            return false;
        // The validation weighs energy as well as speed, so the mass is fixed: at 1 kg, 6 m/s
        // carries 0.5 * 36 = 18 J and 7 m/s carries 24.5 J. A different mass would move the speed
        // at which the tests see a contact accepted.
        moving->mass(1.0f);
        moving_geom = moving->elements[0]->root_geom();
        wall_geom = wall.shell->elements[0]->root_geom();
        return moving_geom && wall_geom;
    }
    // `target` is the object to be told and `initiator` the one that touched it. `material1`
    // belongs to the target's side, and the static callback gets it as its first material.
    static contact_desc record(uobject* target, uobject* initiator, u16 material1, const _vec3<float>& point,
                               float speed = 1, u16 material0 = 3)
    {
        contact_desc made;
        made.hit.initiator = initiator;
        made.hit.point = point;
        made.hit.second_direction = compression::compress::normal({0, 1, 0});
        made.hit.type = hit_info::type_collision;
        made.speed = speed;
        made.material0 = material0;
        made.material1 = material1;
        made.target = target;
        return made;
    }
    // The processing half, then the hits handed to the objects.
    void process()
    {
        // Delivery takes two steps: the world turns records into hits, and the registry's deferred
        // actions hand them to the objects. frame_step() does the first step itself, so tests that
        // run frames call only the second.
        world->process_contacts();
        registry->perform_deff_actions_physics(0);
    }
    void frames(int count)
    {
        // Clock and simulation move by the same 16 ms. The contact memory ages by the clock alone,
        // so advancing only the world would leave old contacts remembered for ever; 25 frames make
        // 400 ms.
        for (int i = 0; i < count; ++i) {
            clock.advance(16);
            world->frame_step(0.016f);
        }
    }

    level_test::manual_clock clock;
    _vector saved_camera = {0, 0, 0, 1};
    entities_server* registry = nullptr;
    cnxph_world* world = nullptr;
    std::vector<cphysics_shell*> shells;
    u16 next_id = 400;
};

// ---- the processing half ----

TEST_F(contacts_fixture, points_of_one_target_and_material_merge_into_one_hit_at_their_mean)
{
    gtl::intrusive_ptr<touched> target = object(), other = object();
    for (int i = 0; i < 10; ++i)
        world->push_contact(record(target.get(), other.get(), 7, {float(i), 2, 0}, 1.5f));
    process();
    ASSERT_EQ(target->hits.size(), 1u);
    // The x values 0 to 9 add up to 45, and 45 / 10 = 4.5.
    EXPECT_FLOAT_EQ(target->hits[0].point.x, 4.5f);
    EXPECT_FLOAT_EQ(target->hits[0].point.y, 2.0f);
    ASSERT_EQ(s_calls.size(), 1u);
    // Unlike the position, the speed is no mean: 10 * 1.5 = 15.
    EXPECT_FLOAT_EQ(s_calls[0].speed, 15.0f) << "the speeds are summed";
    EXPECT_EQ(s_calls[0].material0, 7) << "the touched side's material first";
    EXPECT_EQ(s_calls[0].material1, 3);
    // Only near 1, because the normal was packed by compress::normal in record() and unpacked
    // again on the way.
    EXPECT_NEAR(s_calls[0].normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(world->contact_count(), 0u);
}

// The materials 9, 2, 9, 5, 2 shrink to 2, 5, 9 for the first object. The second object's 9 has
// the same material and the same null initiator, yet makes a fourth call, because merging stops at
// the target.
TEST_F(contacts_fixture, materials_give_one_hit_each_in_ascending_order_and_targets_their_own)
{
    gtl::intrusive_ptr<touched> a = object(), b = object();
    const u16 materials[] = {9, 2, 9, 5, 2};
    for (u16 m : materials)
        world->push_contact(record(a.get(), nullptr, m, {0, 0, 0}));
    world->push_contact(record(b.get(), nullptr, 9, {1, 0, 0}));
    process();
    EXPECT_EQ(a->hits.size(), 3u);
    EXPECT_EQ(b->hits.size(), 1u);
    ASSERT_EQ(s_calls.size(), 4u);
    EXPECT_EQ(s_calls[0].material0, 2);
    EXPECT_EQ(s_calls[1].material0, 5);
    EXPECT_EQ(s_calls[2].material0, 9);
    EXPECT_EQ(s_calls[3].material0, 9);
}

TEST_F(contacts_fixture, a_repeat_within_400_ms_is_suppressed_and_heard_again_after_401)
{
    gtl::intrusive_ptr<touched> target = object(), other = object();
    world->push_contact(record(target.get(), other.get(), 7, {0, 0, 0}));
    process();
    clock.advance(200);
    // Now 399 ms have passed since the first contact, one short of the limit.
    clock.advance(199);
    world->push_contact(record(target.get(), other.get(), 7, {0, 0, 0}));
    process();
    EXPECT_EQ(target->hits.size(), 1u);
    EXPECT_EQ(s_calls.size(), 1u);
    // Another initiator or material is no repeat.
    world->push_contact(record(target.get(), nullptr, 7, {0, 0, 0}));
    world->push_contact(record(target.get(), other.get(), 8, {0, 0, 0}));
    process();
    // One hit from the start plus two new ones: a contact is remembered by target, initiator and
    // material together, so changing either of the last two makes it a new one.
    EXPECT_EQ(target->hits.size(), 3u);
    // This makes 401 ms since the contact that was heard, but only 2 ms since the suppressed one.
    // That it is heard now shows that a suppressed repeat does not renew the memory.
    clock.advance(2);
    world->push_contact(record(target.get(), other.get(), 7, {0, 0, 0}));
    process();
    EXPECT_EQ(target->hits.size(), 4u);
    EXPECT_EQ(s_calls.size(), 4u);
}

// Hundreds of remembered contacts, some of them expired while later ones
// are kept: each is still found, and only the expired ones are heard again.
TEST_F(contacts_fixture, a_memory_of_many_contacts_forgets_exactly_the_expired_ones)
{
    gtl::intrusive_ptr<touched> a = object(), b = object();
    // Each material is pushed twice with the roles swapped. The two are separate entries, so 300
    // materials fill the memory with 600.
    const auto push = [&](u16 first, u16 last) {
        for (u16 m = first; m < last; ++m) {
            world->push_contact(record(a.get(), b.get(), m, {0, 0, 0}));
            world->push_contact(record(b.get(), a.get(), m, {0, 0, 0}));
        }
        process();
    };
    push(0, 300);
    EXPECT_EQ(world->contact_memory_count(), 600u);
    clock.advance(200);
    push(300, 400);
    push(0, 400);
    EXPECT_EQ(a->hits.size(), 400u) << "every repeat within 400 ms is suppressed";
    clock.advance(200);
    clock.advance(1);
    // At 401 ms the materials 0 to 299 are 401 ms old and expired, while 300 to 399 are 201 ms old
    // and still held. Each object therefore hears 300 more, 400 + 300 = 700, and the memory is
    // back at 2 * 400 entries.
    push(0, 400);
    EXPECT_EQ(world->contact_memory_count(), 800u);
    EXPECT_EQ(a->hits.size(), 700u) << "the first 300 expired, the last 100 are remembered";
    EXPECT_EQ(b->hits.size(), 700u);
}

TEST_F(contacts_fixture, an_unfiltered_object_hears_every_point_unmerged_and_unsuppressed)
{
    gtl::intrusive_ptr<touched> target = object();
    target->unfiltered = true;
    // The clock stands still between the rounds and target, initiator and material are the same
    // throughout. Merging would leave one hit per round and the memory would silence the second
    // round; 2 * 3 = 6 shows that neither applies.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i)
            world->push_contact(record(target.get(), nullptr, 7, {float(i), 0, 0}));
        process();
    }
    EXPECT_EQ(target->hits.size(), 6u);
    EXPECT_EQ(s_calls.size(), 6u);
    EXPECT_EQ(world->contact_memory_count(), 0u);
}

TEST_F(contacts_fixture, gone_targets_related_initiators_missing_materials_and_no_callback)
{
    gtl::intrusive_ptr<touched> gone = object(), child = object(), parent = object();
    world->push_contact(record(gone.get(), nullptr, 7, {0, 0, 0}));
    // Unregistered between the push and the processing, the moment at which a record can outlive
    // its target's registration.
    ASSERT_TRUE(registry->e_unregister(gone.get(), 0));
    gone.reset();
    process();
    EXPECT_TRUE(s_calls.empty()) << "a target gone before processing gives nothing";

    // A parent's body touching its child is no hit; the impact still sounds.
    child->parent = parent.get();
    world->push_contact(record(child.get(), parent.get(), 7, {0, 0, 0}));
    process();
    EXPECT_TRUE(child->hits.empty());
    EXPECT_EQ(s_calls.size(), 1u);

    // Without a material on either side there is a hit but no sound.
    world->push_contact(record(parent.get(), nullptr, 0xFFFF, {0, 0, 0}));
    process();
    EXPECT_EQ(parent->hits.size(), 1u);
    EXPECT_EQ(s_calls.size(), 1u);

    world->set_static_callback(nullptr);
    // Material 4 has not been used with this target before, so the missing hit cannot come from
    // the memory. The record is still consumed, as the count of 0 shows.
    world->push_contact(record(parent.get(), nullptr, 4, {0, 0, 0}));
    process();
    EXPECT_EQ(parent->hits.size(), 1u) << "without the level's callback contacts are dropped";
    EXPECT_EQ(world->contact_count(), 0u);
}

TEST_F(contacts_fixture, clear_contacts_forgets_records_and_memory)
{
    gtl::intrusive_ptr<touched> target = object();
    world->push_contact(record(target.get(), nullptr, 7, {0, 0, 0}));
    process();
    // Left unprocessed on purpose, so that clear_contacts() finds both a waiting record and a
    // remembered contact.
    world->push_contact(record(target.get(), nullptr, 7, {0, 0, 0}));
    EXPECT_EQ(world->contact_memory_count(), 1u);
    world->clear_contacts();
    EXPECT_EQ(world->contact_count(), 0u);
    EXPECT_EQ(world->contact_memory_count(), 0u);
    world->push_contact(record(target.get(), nullptr, 7, {0, 0, 0}));
    process();
    // The first and the third contact. The second was cleared before it was processed, and the
    // third would have been a repeat at the same clock time.
    EXPECT_EQ(target->hits.size(), 2u) << "a cleared memory suppresses nothing";
}

// ---- the validation ----

TEST_F(contacts_fixture, the_validation_takes_speed_energy_and_distance_from_the_camera)
{
    gtl::intrusive_ptr<touched> mover = object(), wall = object();
    cnx_geom* s0 = nullptr;
    cnx_geom* s1 = nullptr;
    ASSERT_TRUE(mover_and_wall(*mover, *wall, s0, s1));
    struct row {
        float speed;
        bool accepted;
    } rows[] = {{0.5f, false}, {6.0f, false}, {7.0f, true}};
    for (const row& r : rows) {
        // Starts at a value no speed can have, so an accepted row passes only if the call wrote
        // the speed.
        float speed = -1;
        EXPECT_EQ(world->valid_incoming_contact_unsafe(s0, s1, {r.speed, 0, 0}, speed), r.accepted ? 1 : 0)
            << r.speed;
        if (r.accepted) {
            EXPECT_FLOAT_EQ(speed, r.speed);
        }
    }
    float speed = 0;
    // 9 m/s is above the accepted 7, so only the shared owner can be the reason for the refusal.
    EXPECT_EQ(world->valid_incoming_contact_unsafe(s0, s0, {9, 0, 0}, speed), 0) << "one owner";

    // The simulation measures from where the camera stood when it started:
    // a frame takes the moved camera. The bodies are read under the
    // simulation lock, as on the simulator thread.
    engine.camera().position = {30, 5, 0, 1};
    EXPECT_EQ(world->valid_incoming_contact_unsafe(s0, s1, {7, 0, 0}, speed), 1) << "not started from there yet";
    frames(1);
    world->lock_simulation();
    EXPECT_EQ(world->valid_incoming_contact_unsafe(s0, s1, {7, 0, 0}, speed), 0) << "30 m from the camera";
    mover->sends = true;
    EXPECT_EQ(world->valid_incoming_contact_unsafe(s0, s1, {7, 0, 0}, speed), 1) << "its owner sends contacts";
    world->unlock_simulation();
}

TEST_F(contacts_fixture, a_body_dropped_onto_another_gives_one_hit_on_each_and_no_second_within_400_ms)
{
    gtl::intrusive_ptr<touched> floor = object(), crate = object();
    // Kinematic, so it stays in place when it is struck; its top face lies at y = 0, which leaves
    // the crate 2.5 m to fall.
    ASSERT_NE(body(*floor, {0, -1, 0}, 1, 1), nullptr);
    cphysics_shell* falling = body(*crate, {0, 2.5f, 0});
    ASSERT_NE(falling, nullptr);
    // Stops at the first hit, so the counts below are taken right after the landing. The limit of
    // 120 frames, 1.92 s, keeps a crate that never reports from looping for ever.
    for (int i = 0; i < 120 && crate->hits.empty(); ++i) {
        frames(1);
        registry->perform_deff_actions_physics(0);
    }
    ASSERT_EQ(crate->hits.size(), 1u) << "the crate never reported its landing";
    EXPECT_EQ(crate->hits[0].initiator.get(), floor.get());
    EXPECT_EQ(crate->hits[0].type, hit_info::type_collision);
    EXPECT_EQ(crate->hits[0].explosion_radius, 0);
    EXPECT_EQ(crate->hits[0].fraction, 65535);
    const _vec3<float> up = compression::decompress::normal(crate->hits[0].direction);
    EXPECT_GT(up.y, 0.9f) << "the floor moves up into the falling crate";
    EXPECT_EQ(floor->hits.size(), 1u);
    EXPECT_EQ(floor->hits[0].initiator.get(), crate.get());
    // 20 frames are 320 ms, still inside the 400 ms, so a bounce or renewed touch in that time
    // must stay unheard.
    frames(20);
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(crate->hits.size(), 1u);
    EXPECT_EQ(floor->hits.size(), 1u);
}

TEST_F(contacts_fixture, a_slow_slide_and_a_far_body_record_nothing)
{
    gtl::intrusive_ptr<touched> floor = object(), crate = object(), far_floor = object(), far_crate = object();
    ASSERT_NE(body(*floor, {0, -1, 0}, 1, 1), nullptr);
    ASSERT_NE(body(*crate, {0, 0.005f, 0}), nullptr);
    ASSERT_NE(body(*far_floor, {40, -1, 0}, 1, 1), nullptr);
    // The same drop that gives a hit near the origin in the test above; only the distance differs.
    ASSERT_NE(body(*far_crate, {40, 2.5f, 0}), nullptr);
    frames(60);
    registry->perform_deff_actions_physics(0);
    EXPECT_TRUE(crate->hits.empty()) << "settling from 5 mm is too slow to count";
    EXPECT_TRUE(far_crate->hits.empty()) << "40 m from the camera";
    EXPECT_TRUE(far_floor->hits.empty());
}

TEST_F(contacts_fixture, only_a_report_of_the_first_touch_is_an_impact)
{
    gtl::intrusive_ptr<touched> mover = object(), wall = object();
    cnx_geom* g0 = nullptr;
    cnx_geom* g1 = nullptr;
    ASSERT_TRUE(mover_and_wall(*mover, *wall, g0, g1));
    px::rigid_actor* a0 = g0->nx_actor();
    px::rigid_actor* a1 = g1->nx_actor();
    ASSERT_TRUE(a0 && a1 && a0->is_rigid_dynamic());
    // The faces are 2 m apart, at x = 0.5 and 2.5, and three frames at 8 m/s cover 0.384 m. The
    // bodies never really touch, so the reports made below are the only source of hits.
    a0->is_rigid_dynamic()->set_linear_velocity({8, 0, 0});
    frames(3); // the step's velocity is what a report is measured by
    // The next step is running: read its velocity under the world's lock.
    world->lock_simulation();
    const float step_speed = a0->is_rigid_dynamic()->step_linear_velocity().x;
    world->unlock_simulation();
    // A precondition of the rows: at 1 kg, 6 m/s is refused, and a mover that slow would give no
    // hit whatever the event said.
    ASSERT_GT(step_speed, 7);

    // On the wall's near face at half its height, with the normal pointing against the mover.
    const px::contact_point point{{2.5f, 5.5f, 0}, {-1, 0, 0}};
    struct row {
        u16 events;
        size_t hits_after;
        const char* what;
    } rows[] = {{px::contact_event::touch_lost, 0, "the end of a touch"},
                {px::contact_event::touch_found | px::contact_event::touch_lost, 1, "a touch found and lost at once"}};
    // The rows share one world and the clock does not move, so their order counts: the first
    // leaves no hit and nothing remembered that could suppress the second.
    for (const row& r : rows) {
        px::contact_pair pair;
        pair.shapes[0] = g0->nx_collide_shape();
        pair.shapes[1] = g1->nx_collide_shape();
        pair.events = r.events;
        pair.points = &point;
        pair.point_count = 1;
        px::contact_pair_header header;
        header.actors[0] = a0;
        header.actors[1] = a1;
        // The callback reads the bodies' step velocities, so it is called under the simulation
        // lock, and the lock is released before the contacts are processed.
        world->lock_simulation();
        simulation_clb.on_contact(header, &pair, 1);
        world->unlock_simulation();
        process();
        EXPECT_EQ(wall->hits.size(), r.hits_after) << r.what;
    }
}

} // namespace
