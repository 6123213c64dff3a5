// Physics shells in the real engine, on the running demo level: an object's
// shell (its model's box) falls onto the level's floor, sleeps, and the
// object hears it wake and sleep; its shell form answers a ray; attaching
// makes it kinematic and detaching dynamic again; a body dropped into a
// water zone's trigger hears the enter events on both sides, stays afloat,
// and hears the exit events when pulled out. The engine's own frames step
// the world and deliver the events.

#include <gtest/gtest.h>

#include <vector>

#include "objects/base/uobject.h"
#include "physics/demo/physics_demo.h"
#include "physics/forms/cform.h"
#include "physics/forms/collision_filter.h"
#include "physics/level_doubles.h"
#include "physics/world/hit_info.h"
#include "physics/world/iwaterzone.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_front.h"
#include "physics/world/ray_query.h"
#include "spatial/spatial_db.h"
#include "support/engine_frames.h"

namespace {

// An object that records what its body and the water tell it. Its fields
// are written on the thread that drains the world's queues and read here
// between frames.
class demo_body final : public uobject {
public:
    void on_ph_sleeping_changed(bool awake) override { changes.push_back(awake); }
    bool enter_to_water(const hit_info&) override { return ++entered, true; }
    bool exit_from_water(const hit_info&) override { return ++left, true; }
    cphysics_shell* slow_physics_shell() const override { return shell; }

    std::vector<bool> changes;
    int entered = 0;
    int left = 0;
    cphysics_shell* shell = nullptr;
};

class demo_water final : public uobject, public iwaterzone {
public:
    iwaterzone* dcast_iwaterzone() const override { return const_cast<demo_water*>(this); }
    float surface_level() const override { return 3.0f; }
    bool enter_to_water(const hit_info&) override { return ++entered, true; }
    bool exit_from_water(const hit_info&) override { return ++left, true; }

    int entered = 0;
    int left = 0;
};

class water_shape final : public cnx_shape {
public:
    explicit water_shape(uobject* zone) : m_owner(zone) {}
    const gtl::weak_ptr<uobject>& owner_object() const override { return m_owner; }

private:
    gtl::weak_ptr<uobject> m_owner;
};

gtl::intrusive_ptr<demo_body> body_at(float x, float y, float z)
{
    return physics_demo_bodies::box_body<demo_body>(x, y, z, 1);
}

float height(cnxph_world& world, const cnxph_element& element)
{
    world.lock_simulation();
    const float y = element.actor->global_pose().p.y;
    world.unlock_simulation();
    return y;
}

// The water zone's trigger: a box from the floor up to the surface.
px::rigid_actor* water_trigger(cnxph_world& world, water_shape& owner)
{
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {2, 1.5f, 2};
    box.flags = px::shape_flag::trigger;
    box.material = world.mtrl_preset2mtrl(0);
    box.simulation_filter.word0 = uphysics::clg_trigger;
    box.simulation_filter.word2 = 0xFFFFFFFF;
    NX_ACTOR_DESC desc;
    desc.global_pose.p = {-15, 1.5f, 20};
    if (!desc.shapes.push_back(&box))
        return nullptr;
    px::rigid_actor* actor = world.actor_create(world.main_scene(), &desc, "shell_demo::water", 0, 0);
    px::shape* shape = nullptr;
    world.lock_simulation();
    actor->shapes(&shape, 1);
    owner.wrap(shape);
    world.unlock_simulation();
    return actor;
}

TEST_F(physics_demo, a_shell_falls_sleeps_answers_rays_follows_attachment_and_floats)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    cnxph_world& world = *physics_world();
    // The falls, rests and floats take some seconds of game time.
    const support::fixed_frame_time steps(physics_test::frame_step_ms);

    // Falls onto the floor (its top at 0), sleeps, and the owner hears both.
    gtl::intrusive_ptr<demo_body> body = body_at(-15, 2, 10);
    ASSERT_NE(body->shell, nullptr);
    cphysics_shell& shell = *body->shell;
    cnxph_element& box = *shell.elements[0];
    ASSERT_TRUE(support::frames_until([&] { return body->changes.size() >= 2; }, 20000))
        << "the body never slept";
    EXPECT_EQ(body->changes, (std::vector<bool>{true, false}));
    EXPECT_NEAR(height(world, box), 0.0f, 0.05f);

    // The owner follows its body; with the shell's form it is picked by a
    // ray from above, the box's top 9 m down, before the floor.
    shell.interpolate_transform(body->xform, 0);
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_shell_form(gtl::weak_ptr<uobject>(body.get()));
    ASSERT_TRUE(form && form->valid());
    body->cform = form;
    body->collidable(true);
    body->spatial_register();
    g_spatial_space->commit();
    uspatial::ray_defs ray;
    ray.origin = {-15, 10, 10};
    ray.dir = {0, -1, 0};
    ray.range = 20;
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    uspatial::rq_result hit;
    ASSERT_TRUE(uspatial::ray_pick(ray, nullptr, hit, gtl::weak_ptr<uobject>()));
    EXPECT_EQ(hit.form.get(), form.get());
    EXPECT_NEAR(hit.distance, 9, 0.05f);
    body->spatial_unregister(0);
    body->cform.reset();

    // Attached: kinematic and held; detached: dynamic again.
    _matrix parent = body->xform;
    parent.c = {-15, 1, 10, 1};
    shell.attach(parent);
    support::frames(3);
    EXPECT_TRUE(box.is_fixed());
    EXPECT_NEAR(height(world, box), 1.0f, 1e-3f);
    shell.detach(0);
    EXPECT_TRUE(box.read_flag(cphysics_base::phf_bone_driven));
    ASSERT_TRUE(support::frames_until([&] { return body->changes.size() >= 4; }, 20000))
        << "the detached body never fell asleep again";
    EXPECT_NEAR(height(world, box), 0.0f, 0.05f);

    // Dropped into water: both sides hear it. Without gravity and pushed up
    // while under, it stays in the water or bobs about the surface (3);
    // pulled out far above, both sides hear it leave.
    gtl::intrusive_ptr<demo_water> water(new demo_water);
    gtl::intrusive_ptr<water_shape> zone(new water_shape(water.get()));
    px::rigid_actor* trigger = water_trigger(world, *zone);
    ASSERT_NE(trigger, nullptr);
    gtl::intrusive_ptr<demo_body> swimmer = body_at(-15, 6, 20);
    ASSERT_NE(swimmer->shell, nullptr);
    cnxph_element& floater = *swimmer->shell->elements[0];
    ASSERT_TRUE(support::frames_until([&] { return swimmer->entered == 1; }, 20000)) << "never entered the water";
    EXPECT_EQ(water->entered, 1);
    EXPECT_TRUE(floater.read_flag(cphysics_base::phf_in_water));
    // How deep the first plunge goes depends on the frames' lengths (the
    // push comes once a frame): bounds only, the float itself is measured
    // on fixed steps in the world's own tests.
    for (int i = 0; i < 120; ++i) {
        support::frames(1);
        const float y = height(world, floater);
        ASSERT_GT(y, -0.05f) << "through the floor";
        ASSERT_LT(y, 6.0f) << "left the water far behind";
    }
    EXPECT_EQ(water->entered, swimmer->entered);
    swimmer->shell->element_set_nx_pos(0xFFFF, {-15, 30, 20});
    ASSERT_TRUE(support::frames_until([&] { return swimmer->left == swimmer->entered; }, 20000))
        << "never left the water";
    EXPECT_EQ(water->left, swimmer->left);
    EXPECT_FALSE(floater.read_flag(cphysics_base::phf_in_water));
    EXPECT_TRUE(floater.gravity_enabled());

    form->destroy(false);
    cphysics_shell::destroy(body->shell, 0);
    cphysics_shell::destroy(swimmer->shell, 0);
    world.actor_release(trigger);
    support::frames(2);
}

} // namespace
