// Restrictor forms in the working world: a new form is a static, inactive
// trigger; activation, the obstacle switch and the dynamic mode set the
// flags, groups and actor kinds; rays and sphere contacts come from the
// cache; bounds; the two-byte state; trigger reports name the form's owner;
// an obstacle stops a body of a group it is paired with; the scene's
// cleanup takes the actors.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/fs/storage.h"
#include "objects/base/object_doubles.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform_restrictor.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/collision_filter.h"
#include "physics/hit_list.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_query.h"
#include "physics/world_box.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace restrictor_test {

using shape_def = icform_shape::shape_def;

// The position goes into the pose, while center carries the box's half extents: half {1, 2, 3}
// makes a box of 2 by 4 by 6 around its position.
shape_def box_def(const _vec3<float>& at, const _vec3<float>& half)
{
    shape_def def;
    def.kind = shape_def::box;
    def.pose.c = {at.x, at.y, at.z, 1};
    def.center = half;
    return def;
}

// Here center is the position itself, unlike in a box definition, and the pose keeps its defaults.
shape_def sphere_def(const _vec3<float>& at, float radius)
{
    shape_def def;
    def.kind = shape_def::sphere;
    def.center = at;
    def.radius = radius;
    return def;
}

// Shoots straight down, so a hit's distance is y minus the height of the surface: from 10 onto a
// top at 3 it is 7.
uspatial::ray_defs down_from(float x, float y, float z, u32 flags = 0)
{
    uspatial::ray_defs ray;
    ray.origin = {x, y, z};
    ray.dir = {0, -1, 0};
    ray.range = 100;
    ray.query_flags = flags;
    return ray;
}

using physics_test::hit_list;

// Records the trigger reports of the main scene in place of the world.
class trigger_recorder final : public px::simulation_callback {
public:
    void on_contact(const px::contact_pair_header&, const px::contact_pair*, u32) override {}
    void on_trigger(const px::trigger_pair* pairs, u32 count) override
    {
        for (u32 i = 0; i < count; ++i) {
            uph_shape_base* zone = cast_uph_shape_base(*pairs[i].trigger_shape);
            // A shape without a form is recorded as null, so that owners and events stay the same
            // length and owners[i] goes with events[i].
            owners.push_back(zone ? zone->owner_object().get() : nullptr);
            events.push_back(pairs[i].status);
        }
    }
    void on_wake(px::rigid_actor**, u32) override {}
    void on_sleep(px::rigid_actor**, u32) override {}

    std::vector<uobject*> owners;
    std::vector<u32> events;
};

// Gives each test its own world with a loaded scene and an owner standing at y = 2. Shapes are
// defined in the owner's space, so their world heights are 2 higher: one_box() fills 1 to 3. A
// test makes its form through make(), which stores it for TearDown() to destroy.
struct restrictor_fixture : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
        owner = new uobject;
        owner->xform.c = {0, 2, 0, 1};
    }
    // The form is destroyed while the world that holds its actor still exists; the references go
    // next, and only then the scene and the world.
    void TearDown() override
    {
        if (form)
            form->destroy(true);
        form = nullptr;
        owner = nullptr;
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    // The form gets a weak pointer to its owner, while the owner's cform and the fixture's form
    // both hold strong references. The cast relies on create_trigger_form() returning a
    // cform_restrictor, which the first test checks by kind.
    cform_restrictor& make(const icform_shape::shape_list& shapes)
    {
        gtl::intrusive_ptr<icform_shape> made = g_nx_cform_creator->create_trigger_form(gtl::weak_ptr<uobject>(owner.get()), shapes);
        form = made;
        owner->cform = made;
        return static_cast<cform_restrictor&>(*made);
    }
    cform_restrictor& one_box()
    {
        icform_shape::shape_list shapes;
        EXPECT_TRUE(shapes.push_back(box_def({0, 0, 0}, {1, 1, 1})));
        return make(shapes);
    }
    // In the dynamic mode the actor's first shape is the anchor, so the form's shape 0 is the
    // actor's shape 1; in the static mode the two indices agree.
    px::shape* own_shape(const cform_restrictor& f, u32 index)
    {
        px::rigid_actor* actor = f.nx_actor();
        px::shape* shape = nullptr;
        actor->shapes(&shape, 1, index + (actor->is_rigid_dynamic() ? 1 : 0));
        return shape;
    }
    void frames(int count, u32 ms = 16)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(ms);
            world->frame_step(float(ms) / 1000);
        }
    }
    void set_callback(px::simulation_callback* callback)
    {
        // The simulator thread may be calling the old callback; the lock keeps the swap from
        // happening in the middle of that.
        world->lock_simulation();
        world->main_scene()->set_simulation_callback(callback);
        world->unlock_simulation();
    }
    size_t recorded(const trigger_recorder& recorder)
    {
        world->lock_simulation();
        const size_t count = recorder.events.size();
        world->unlock_simulation();
        return count;
    }
    float height(px::rigid_actor* actor)
    {
        world->lock_simulation();
        const float y = actor->global_pose().p.y;
        world->unlock_simulation();
        return y;
    }

    level_test::manual_clock clock;
    cnxph_world* world = nullptr;
    gtl::intrusive_ptr<uobject> owner;
    gtl::intrusive_ptr<icform_shape> form;
    support::log_capture log;
};

// ---- modes ----

TEST_F(restrictor_fixture, a_new_form_is_a_static_inactive_trigger_of_the_boxes_and_spheres)
{
    icform_shape::shape_list shapes;
    ASSERT_TRUE(shapes.push_back(box_def({0, 0, 0}, {1, 2, 3})));
    ASSERT_TRUE(shapes.push_back(sphere_def({0, 5, 0}, 0.5f)));
    shape_def none;
    // Neither a box nor a sphere: the list accepts the definition, but the form makes nothing of
    // it, leaving two shapes from three entries.
    none.kind = 7;
    ASSERT_TRUE(shapes.push_back(none));
    cform_restrictor& f = make(shapes);
    EXPECT_EQ(f.kind, cform_restrictor::form_type);
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.nb_shapes(), 2) << "the unknown kind gets no shape";
    EXPECT_FALSE(f.is_dynamic());
    EXPECT_FALSE(f.is_obstacle());
    EXPECT_FALSE(f.is_active());
    EXPECT_FALSE(f.is_not_empty());
    hit_list hits;
    EXPECT_FALSE(f._ray_query(down_from(0, 10, 0), hits.receiver())) << "inactive: rays find nothing";
    const px::shape* box = own_shape(f, 0);
    EXPECT_EQ(box->flags(), px::shape_flag::trigger);
    // The ten low bits are compared here: the group with bit 0x80 set beside it. Later tests mask
    // with 0x1F to look at the group alone.
    EXPECT_EQ(box->simulation_filter_data().word0 & 0x3FF, cform_restrictor::trigger_group | 0x80);
    EXPECT_EQ(box->query_filter_data().word2, 0xFFFFFFFFu);
    EXPECT_EQ(cast_uph_shape_base(*box), static_cast<uph_shape_base*>(&f));
    EXPECT_EQ(cast_uobj(*box), owner.get());
    EXPECT_NEAR(f.nx_actor()->global_pose().p.y, 2, 1e-6) << "at the owner's pose";
    shape_def read;
    // Definitions read back in the order they were given, so index 1 is the sphere, and a box's
    // center again holds its half extents.
    f.shape(1, read);
    EXPECT_EQ(read.kind, shape_def::sphere);
    EXPECT_FLOAT_EQ(read.radius, 0.5f);
    EXPECT_FLOAT_EQ(read.center.y, 5);
    f.shape(0, read);
    EXPECT_EQ(read.kind, shape_def::box);
    EXPECT_FLOAT_EQ(read.center.z, 3);
}

// Walks through the flag combinations: an active trigger has trigger and scene_query, an active
// obstacle simulation and scene_query, an inactive obstacle none. Being an obstacle survives
// deactivation, so activating again brings the simulation flag back without another
// set_obstacle().
TEST_F(restrictor_fixture, activation_turns_on_queries_and_simulation_only_for_obstacles)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    EXPECT_TRUE(f.is_active());
    EXPECT_EQ(f.cached_shape_count(), 1u);
    EXPECT_EQ(own_shape(f, 0)->flags(), px::shape_flag::trigger | px::shape_flag::scene_query);

    f.set_obstacle(true);
    EXPECT_TRUE(f.is_obstacle());
    EXPECT_EQ(own_shape(f, 0)->flags(), px::shape_flag::simulation | px::shape_flag::scene_query);
    EXPECT_EQ(own_shape(f, 0)->simulation_filter_data().word0 & 0x1F, cform_restrictor::obstacle_group);

    f.activate(false);
    EXPECT_EQ(own_shape(f, 0)->flags(), 0);
    EXPECT_FALSE(f.is_active());
    EXPECT_EQ(f.cached_shape_count(), 0u);
    f.activate(true);
    EXPECT_EQ(own_shape(f, 0)->flags(), px::shape_flag::simulation | px::shape_flag::scene_query);

    f.set_obstacle(false);
    EXPECT_FALSE(f.is_obstacle());
    EXPECT_EQ(own_shape(f, 0)->flags(), px::shape_flag::trigger | px::shape_flag::scene_query);
    EXPECT_EQ(own_shape(f, 0)->simulation_filter_data().word0 & 0x1F, cform_restrictor::trigger_group);
}

TEST_F(restrictor_fixture, an_inactive_trigger_made_an_obstacle_does_not_simulate)
{
    cform_restrictor& f = one_box();
    // The mode is remembered without activation: the trigger flag goes at once, and the simulation
    // flag waits for activate(true).
    f.set_obstacle(true);
    EXPECT_EQ(own_shape(f, 0)->flags(), 0);
    EXPECT_TRUE(f.is_obstacle());
    EXPECT_FALSE(f.is_active());
}

TEST_F(restrictor_fixture, the_dynamic_mode_is_a_kinematic_actor_with_an_anchor_built_once)
{
    icform_shape::shape_list shapes;
    ASSERT_TRUE(shapes.push_back(box_def({0, 0, 0}, {1, 1, 1})));
    ASSERT_TRUE(shapes.push_back(sphere_def({0, 3, 0}, 1)));
    cform_restrictor& f = make(shapes);
    f.activate(true);
    EXPECT_EQ(f.nb_shapes(), 2);
    f.setup_as_dynamic(true);
    px::rigid_actor* actor = f.nx_actor();
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->is_rigid_dynamic(), nullptr);
    EXPECT_TRUE(actor->is_rigid_dynamic()->body_flags() & px::body_flag::kinematic);
    EXPECT_TRUE(f.is_dynamic());
    EXPECT_EQ(f.nb_shapes(), 2);
    EXPECT_EQ(actor->shape_count(), 3u);
    EXPECT_EQ(f.cached_shape_count(), 2u) << "the anchor is never cached";
    EXPECT_EQ(f.nx_collide_shape()->simulation_filter_data().word0 & 0x1F, cform_restrictor::anchor_group);
    EXPECT_EQ(cast_uph_shape_base(*own_shape(f, 1)), static_cast<uph_shape_base*>(&f)) << "still wrapped";
    // Asking for the mode the form already has must not rebuild it: the actor stays the same
    // object, so pointers taken to it before remain good.
    f.setup_as_dynamic(true);
    EXPECT_EQ(f.nx_actor(), actor) << "built once";
    EXPECT_TRUE(f.is_active());

    owner->xform.c = {1, 2, 0, 1};
    // An unforced update of a kinematic actor hands the new pose over as a target, which a
    // simulation step then carries out. No frame is run here, so the test reads the target instead
    // of the pose.
    f.update_form(false);
    px::transform target;
    EXPECT_TRUE(actor->is_rigid_dynamic()->kinematic_target(target));
    EXPECT_FLOAT_EQ(target.p.x, 1);
    owner->xform.c = {3, 2, 0, 1};
    f.update_form(true);
    EXPECT_FLOAT_EQ(actor->global_pose().p.x, 3) << "a forced move sets the pose";

    // Going back drops the anchor, which takes the shape count from 3 to 2, and the static actor
    // stands where the owner is, at x = 3.
    f.setup_as_dynamic(false);
    EXPECT_FALSE(f.is_dynamic());
    EXPECT_EQ(f.nx_actor()->shape_count(), 2u);
    EXPECT_FLOAT_EQ(f.nx_actor()->global_pose().p.x, 3);
}

TEST_F(restrictor_fixture, a_static_form_follows_a_moved_owner_beyond_the_tolerance_only)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    // Half a millimetre is within the tolerance and leaves the actor at 2; the later move to 4 is
    // followed.
    owner->xform.c = {0, 2.0005f, 0, 1};
    f.update_form(false);
    EXPECT_FLOAT_EQ(f.nx_actor()->global_pose().p.y, 2);
    owner->xform.c = {0, 4, 0, 1};
    f.update_form(false);
    EXPECT_FLOAT_EQ(f.nx_actor()->global_pose().p.y, 4);
    hit_list hits;
    ASSERT_TRUE(f._ray_query(down_from(0, 10, 0, uspatial::ray_defs::flag_entry_only), hits.receiver()));
    // The box now tops out at 4 + 1 = 5, so the ray from 10 travels 5; a cache left at the old
    // pose would give 7.
    ASSERT_EQ(hits.hits.size(), 1u);
    EXPECT_NEAR(hits.hits[0].distance, 5, 1e-4) << "the cache follows the actor";
}

// ---- queries ----

TEST_F(restrictor_fixture, rays_report_every_shape_unless_the_first_hit_suffices)
{
    icform_shape::shape_list shapes;
    ASSERT_TRUE(shapes.push_back(box_def({0, 0, 0}, {1, 1, 1})));
    ASSERT_TRUE(shapes.push_back(sphere_def({0, -4, 0}, 1)));
    cform_restrictor& f = make(shapes);
    f.activate(true);
    hit_list all;
    ASSERT_TRUE(f._ray_query(down_from(0, 10, 0, uspatial::ray_defs::flag_entry_only), all.receiver()));
    ASSERT_EQ(all.hits.size(), 2u);
    // With the owner at 2, the box's top is at 3 and the sphere's at 2 - 4 + 1 = -1, which gives
    // distances 7 and 11. The entry-only flag keeps the exits out, so there is one hit for each
    // shape.
    EXPECT_NEAR(all.hits[0].distance, 7, 1e-4);
    EXPECT_NEAR(all.hits[1].distance, 11, 1e-4);
    EXPECT_EQ(all.hits[0].form.get(), static_cast<icform*>(form.get()));
    EXPECT_EQ(all.hits[0].element, 0u) << "a hit the ray front keeps";
    EXPECT_EQ(all.hits[0].material, 0xFFFF);
    hit_list first;
    ASSERT_TRUE(f._ray_query(down_from(0, 10, 0, uspatial::ray_defs::flag_first_hit), first.receiver()));
    EXPECT_EQ(first.hits.size(), 1u);
    hit_list none;
    EXPECT_FALSE(f._ray_query(down_from(5, 10, 0), none.receiver()));
}

TEST_F(restrictor_fixture, sphere_contacts_come_from_the_cached_shapes)
{
    cform_restrictor& f = one_box();
    EXPECT_FALSE(f.contact({{0, 2, 0}, 0.5f})) << "inactive";
    f.activate(true);
    EXPECT_TRUE(f.contact({{0, 2, 0}, 0.5f}));
    // The box's top is at 3: a sphere of radius 0.5 at 3.4 reaches down to 2.9 and touches it,
    // while at 3.6 it ends at 3.1 and misses.
    EXPECT_TRUE(f.contact({{0, 3.4f, 0}, 0.5f}));
    EXPECT_FALSE(f.contact({{0, 3.6f, 0}, 0.5f}));
}

TEST_F(restrictor_fixture, bounds_in_the_owners_space)
{
    icform_shape::shape_list shapes;
    shape_def turned = box_def({1, 0, 0}, {1, 2, 1});
    // A quarter turn about z: the box's x axis points along y and its y axis along -x, so its half
    // extent of 2 lies along x and spans 1 - 2 = -1 to 1 + 2 = 3.
    turned.pose.i = {0, 1, 0, 0};
    turned.pose.j = {-1, 0, 0, 0};
    ASSERT_TRUE(shapes.push_back(turned));
    ASSERT_TRUE(shapes.push_back(sphere_def({0, 5, 0}, 1)));
    cform_restrictor& f = make(shapes);
    const _aabb3 box = f.compute_bounds();
    EXPECT_NEAR(box.min.x, -1, 1e-5) << "the turned box reaches 2 along x";
    EXPECT_NEAR(box.max.x, 3, 1e-5);
    EXPECT_NEAR(box.min.y, -1, 1e-5);
    // Sphere centre 5 plus radius 1. The owner's height of 2 is not added, since the bounds are in
    // its space.
    EXPECT_NEAR(box.max.y, 6, 1e-5);

    // A form without shapes still answers with a small box around the origin, reaching 0.125 from
    // it, instead of an inverted one.
    cform_restrictor empty(gtl::weak_ptr<uobject>{});
    const _aabb3 none = empty.compute_bounds();
    EXPECT_FLOAT_EQ(none.min.x, -0.125f);
    EXPECT_FLOAT_EQ(none.max.z, 0.125f);
}

TEST_F(restrictor_fixture, added_shapes_take_the_forms_mode_and_join_the_cache)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    f.add_sphere({{0, 5, 0}, 1});
    _matrix turned = m4f_identity;
    turned.c = {0, -5, 0, 1};
    f.add_box(turned, {2, 1, 2});
    EXPECT_EQ(f.nb_shapes(), 3);
    EXPECT_EQ(f.cached_shape_count(), 3u);
    EXPECT_EQ(own_shape(f, 1)->flags(), px::shape_flag::trigger);
    EXPECT_EQ(own_shape(f, 1)->simulation_filter_data().word0 & 0x1F, cform_restrictor::trigger_group);
    shape_def read;
    f.shape(2, read);
    EXPECT_EQ(read.kind, shape_def::box);
    EXPECT_FLOAT_EQ(read.center.x, 2);
    EXPECT_FLOAT_EQ(read.pose.c.y, -5);
    EXPECT_TRUE(f.contact({{0, 7.2f, 0}, 0.5f})) << "the added sphere, 5 m over the owner at 2";

    f.set_obstacle(true);
    f.add_sphere({{3, 0, 0}, 1});
    EXPECT_EQ(own_shape(f, 3)->flags(), px::shape_flag::simulation | px::shape_flag::scene_query);
    EXPECT_EQ(own_shape(f, 3)->simulation_filter_data().word0 & 0x1F, cform_restrictor::obstacle_group);
}

TEST_F(restrictor_fixture, an_overlap_query_names_the_objects_its_shapes_touch)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    gtl::intrusive_ptr<uobject> neighbour = new uobject;
    // At 1.5 m to the side, two boxes of half extent 1 share the strip from x = 0.5 to x = 1.
    neighbour->xform.c = {1.5f, 2, 0, 1};
    icform_shape::shape_list shapes;
    ASSERT_TRUE(shapes.push_back(box_def({0, 0, 0}, {1, 1, 1})));
    gtl::intrusive_ptr<icform_shape> other =
        g_nx_cform_creator->create_trigger_form(gtl::weak_ptr<uobject>(neighbour.get()), shapes);
    other->activate(true);
    struct found_list {
        void take(uspatial::oq_result& r) { objects.push_back(r.object.get()); }
        std::vector<uobject*> objects;
    } found;
    f._overlap_query(fastdelegate::MakeDelegate<&found_list::take>(&found));
    EXPECT_NE(std::find(found.objects.begin(), found.objects.end(), neighbour.get()), found.objects.end());
    // TearDown() destroys the fixture's own form and no other, so this one is destroyed here,
    // while the world exists.
    other->destroy(true);
}

TEST_F(restrictor_fixture, clear_releases_the_actor_and_forgets_the_definitions)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    f.clear();
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(f.nb_shapes(), 0);
    EXPECT_FALSE(f.is_active());
    // clear() drops the definitions with the actor, so the mode switch has nothing to build from.
    // The scene cleanup in the last test differs: it takes the actor and keeps the definitions.
    f.setup_as_dynamic(true);
    EXPECT_FALSE(f.valid()) << "nothing to make dynamic";
}

// ---- state ----

TEST_F(restrictor_fixture, the_state_is_two_bytes_that_restore_both_modes)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    f.set_obstacle(true);
    f.setup_as_dynamic(true);
    gtl::intrusive_ptr<vfs::istorage> storage;
    u_archive_ptr in = object_test::round_trip(storage, [&](u_archive& out) { f.save_active(out); });
    gtl::intrusive_ptr<vfs::istorage> empty;
    // An archive with nothing written measures the container's own size; subtracting it leaves the
    // two bytes the form adds.
    object_test::round_trip(empty, [](u_archive&) {});
    EXPECT_EQ(storage->size() - empty->size(), 2u);

    gtl::intrusive_ptr<uobject> other = new uobject;
    icform_shape::shape_list shapes;
    ASSERT_TRUE(shapes.push_back(box_def({0, 0, 0}, {1, 1, 1})));
    gtl::intrusive_ptr<icform_shape> copy = g_nx_cform_creator->create_trigger_form(gtl::weak_ptr<uobject>(other.get()), shapes);
    // The copy starts active, static and a trigger, so both modes checked below must come from
    // load_active().
    copy->activate(true);
    copy->load_active(*in, 0);
    auto& restored = static_cast<cform_restrictor&>(*copy);
    EXPECT_TRUE(restored.is_dynamic());
    EXPECT_TRUE(restored.is_obstacle());
    copy->destroy(true);
}

// ---- simulation ----

TEST_F(restrictor_fixture, a_body_through_a_trigger_is_reported_entering_then_leaving)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    // The recorder hears the simulator thread, which runs on after a frame
    // step returns: it is set, read and taken away under the simulation
    // lock.
    trigger_recorder recorder;
    set_callback(&recorder);
    px::rigid_actor* body = physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, {0, 5, 0}, {0.2f, 0.2f, 0.2f});
    // Ends as soon as both events are in, and after 200 frames, 3.2 s, at the latest, so a missing
    // event fails the count below instead of hanging the test.
    for (int i = 0; i < 200 && recorded(recorder) < 2; ++i)
        frames(1);
    // Must come before the direct reads below, which take no lock, and before recorder goes out of
    // scope.
    set_callback(nullptr);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], px::contact_event::touch_found);
    EXPECT_EQ(recorder.events[1], px::contact_event::touch_lost);
    EXPECT_EQ(recorder.owners[0], owner.get());
    world->actor_release(body);
}

TEST_F(restrictor_fixture, an_obstacle_stops_the_groups_it_is_paired_with)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    f.set_obstacle(true);
    // Group 6 meets obstacles; ordinary bodies (group 1) pass through.
    px::rigid_actor* stopped = physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, {0, 5, 0}, {0.2f, 0.2f, 0.2f});
    px::rigid_actor* passing = physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, {0.5f, 5, 0}, {0.2f, 0.2f, 0.2f});
    world->lock_simulation();
    foreach_s<set_shape_cl_group>(*stopped, 6);
    world->unlock_simulation();
    // 90 frames of 16 ms are 1.44 s: time for one body to settle with its centre 0.2 above the top
    // at 3, and for the other to drop below 0.
    frames(90);
    EXPECT_NEAR(height(stopped), 3.2f, 0.05f) << "resting on the obstacle's top at 3";
    EXPECT_LT(height(passing), 0);
    world->actor_release(stopped);
    world->actor_release(passing);
}

TEST_F(restrictor_fixture, the_scene_cleanup_takes_the_actor_and_keeps_the_definitions)
{
    cform_restrictor& f = one_box();
    f.activate(true);
    physics_world_cleanup(true);
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(f.nb_shapes(), 1) << "the definitions stay";
    physics_world_load_cur_scene();
}

} // namespace restrictor_test
