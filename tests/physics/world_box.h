#pragma once
// A box actor in the physics world's main scene, made through the world's
// actor creation as game code makes one: a static box of the static group
// or a dynamic, awake body of density 1, with the controllers' material.

#include <gtest/gtest.h>

#include "physics/forms/collision_filter.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"

namespace physics_test {

inline px::rigid_actor* add_box(cnxph_world& world, u32 type, const px::vec3& position, const px::vec3& half,
                                void* user_data = nullptr)
{
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = half;
    box.material = world.mtrl_preset2mtrl(1);
    box.simulation_filter.word0 = type == NX_ACTOR_DESC::type_dynamic ? uphysics::clg_body : uphysics::clg_static;
    NX_ACTOR_DESC desc;
    desc.type = type;
    desc.global_pose.p = position;
    desc.density = 1;
    desc.wake_up_counter = type == NX_ACTOR_DESC::type_dynamic ? 0.4f : 0;
    desc.user_data = user_data;
    EXPECT_TRUE(desc.shapes.push_back(&box));
    return world.actor_create(world.main_scene(), &desc, "physics_test::add_box", 0, 0);
}

} // namespace physics_test
