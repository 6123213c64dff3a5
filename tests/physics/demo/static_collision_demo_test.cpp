// Static collision in the real engine on the demo level "000": the world's
// scene load builds the level's super-static form from "level.nxcform33x";
// rays from above find the floor and the raised platform, an occlusion ray
// fills its cache, a first-hit ray stops at one piece, the crate prop answers
// rays scaled by its owner; a saved game's load rebuilds the same form from
// the meshes it kept; the bottom plane lies 5 m under the lowest point.

#include <gtest/gtest.h>

#include <string>

#include "core/u_core.h"
#include "physics/demo/physics_demo.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_front.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

uspatial::ray_defs down_from(float x, float z, u32 options, u32 flags = 0)
{
    uspatial::ray_defs ray;
    ray.origin = {x, 10, z};
    ray.dir = {0, -1, 0};
    ray.range = 50;
    ray.options = options;
    ray.query_flags = flags;
    return ray;
}

struct hit_counter {
    void take(uspatial::rq_result&) { ++hits; }
    int hits = 0;
};

cform_nxmesh_static* level_form()
{
    icform* form = physics_world() ? physics_world()->get_super_static() : nullptr;
    return form ? form->is_cform_nxmesh_static() : nullptr;
}

void expect_level_rays(cform_nxmesh_static& level)
{
    const gtl::weak_ptr<uobject> nobody;
    uspatial::rq_result hit;
    ASSERT_TRUE(uspatial::ray_pick(down_from(-15, 15, 0x60000), nullptr, hit, nobody));
    EXPECT_NEAR(hit.distance, 10, 1e-3) << "the floor's top";
    EXPECT_EQ(hit.form.get(), &level);
    EXPECT_EQ(hit.material, level.mesh_data()->meshes[0]->material()) << "the floor's engine material";

    const float(&c)[3] = vfx::demo_platform_centre;
    ASSERT_TRUE(uspatial::ray_pick(down_from(c[0], c[2], 0x60000), nullptr, hit, nobody));
    EXPECT_NEAR(hit.distance, 10 - (c[1] + vfx::demo_platform_half[1]), 1e-3) << "the platform's top";
    EXPECT_EQ(hit.material, level.mesh_data()->meshes.back()->material());

    hit_counter all, first;
    level._ray_query(down_from(c[0], c[2], 0x60000), fastdelegate::MakeDelegate<&hit_counter::take>(&all));
    level._ray_query(down_from(c[0], c[2], 0x60000, uspatial::ray_defs::flag_first_hit),
                     fastdelegate::MakeDelegate<&hit_counter::take>(&first));
    EXPECT_EQ(all.hits, 4) << "the platform and the floor under it, each entered and left";
    EXPECT_EQ(first.hits, 1);

    uspatial::ray_cache cache;
    const uspatial::ray_defs occlusion = down_from(-15, -15, 0x60000, uspatial::ray_defs::flag_first_hit);
    ASSERT_TRUE(uspatial::ray_test(occlusion, &cache, nobody));
    float distance = 0;
    ASSERT_TRUE(uspatial::cached_triangle_hit(occlusion, cache, distance)) << "the cache holds the floor";
    EXPECT_NEAR(distance, 10, 1e-3);
    uspatial::ray_defs from_cache = occlusion;
    from_cache.options = 0;
    EXPECT_TRUE(uspatial::ray_test(from_cache, &cache, nobody)) << "answered by the cache alone";
}

TEST_F(physics_demo, the_level_and_its_prop_answer_rays_and_survive_a_saved_game_load)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    cform_nxmesh_static* level = level_form();
    ASSERT_NE(level, nullptr) << "the scene load made the super-static form";
    ASSERT_TRUE(level->valid());
    ASSERT_EQ(level->piece_count(), 9u) << "with the low shelf";
    expect_level_rays(*level);

    // The plane under the lowest point.
    const uph_shape_base* plane = physics_world()->bottom_plane();
    ASSERT_NE(plane, nullptr);
    physics_world()->lock_simulation();
    const float plane_y = plane->nx_collide_shape()->global_pose().p.y;
    physics_world()->unlock_simulation();
    EXPECT_NEAR(plane_y, level->compute_bounds().min.y - 5, 1e-3);

    // The crate, scaled by 2: its collision box, like its drawn box, stands
    // on the floor and reaches 2 m up.
    uobject* prop = g_entities->e_find(str_shared("demo_prop")).get();
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(prop->cform, nullptr) << "the static prop made its form";
    EXPECT_EQ(prop->cform->kind, icform::kind_static_mesh);
    uspatial::rq_result hit;
    const float(&at)[3] = vfx::demo_prop_position;
    ASSERT_TRUE(uspatial::ray_pick(down_from(at[0], at[2], 0x60000), nullptr, hit, gtl::weak_ptr<uobject>()));
    EXPECT_EQ(hit.form.get(), prop->cform.get());
    EXPECT_NEAR(hit.distance, 10 - vfx::demo_prop_scale, 1e-3);
    // A crate of the row, at its model's size: drawn about the middle of
    // its collision box, whose top a ray from above meets at 1 m.
    uobject* row = g_entities->e_find(str_shared("demo_row_0")).get();
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->center().y, 0.5f, 1e-3) << "the drawn box is the collision box";
    const _vector c = row->center();
    ASSERT_TRUE(uspatial::ray_pick(down_from(c.x, c.z, 0x60000), nullptr, hit, gtl::weak_ptr<uobject>()));
    EXPECT_EQ(hit.form.get(), row->cform.get());
    EXPECT_NEAR(hit.distance, 10 - 1, 1e-3);

    // A saved game's load: the same form, rebuilt from the meshes it kept.
    const cnx_mesh_data* meshes = level->mesh_data().get();
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave statics");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_statics";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload statics");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    EXPECT_EQ(level_form(), level);
    EXPECT_EQ(level->mesh_data().get(), meshes) << "the file was not read again";
    EXPECT_TRUE(level->valid());
    expect_level_rays(*level);

    console()->execute("disconnect");
    EXPECT_FALSE(level->valid());
    support::frames(3);
}

} // namespace
