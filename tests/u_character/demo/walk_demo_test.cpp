// Movement controls in the real engine on the demo level "000": the level's
// animated-script entity gets a player movement control, which the running
// physics world builds, and walks as tools/demo_walk walks it: it stands on
// the floor with the floor's ground material, climbs the 0.4 m step and the
// 40-degree ramp, and stops a capsule's radius short of the wall.

#include <gtest/gtest.h>

#include "demo/demo_walk.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_world.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"

namespace {

class walk_demo : public support::demo_engine<&support::write_packed_demo_content> {};

gtl::intrusive_ptr<uobject> demo_puppet()
{
    uobject* found = nullptr;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object && object->name() == str_shared("demo_puppet"))
            found = object;
        return found == nullptr;
    });
    return gtl::intrusive_ptr<uobject>(found);
}

TEST_F(walk_demo, a_character_walks_over_the_step_and_the_ramp_into_the_wall)
{
    ASSERT_TRUE(support::start_demo_level(30));
    gtl::intrusive_ptr<uobject> walker = demo_puppet();
    ASSERT_NE(walker.get(), nullptr);

    const vfx::demo_walk_report report = vfx::demo_walk(*walker, support::frame);
    ASSERT_TRUE(report.built);
    EXPECT_NEAR(report.floor_y, 0, 0.05f);
    const icform* level = physics_world()->get_super_static();
    ASSERT_NE(level, nullptr);
    const cform_nxmesh_static* form = const_cast<icform*>(level)->is_cform_nxmesh_static();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(report.floor_material, form->mesh_data()->meshes[0]->material()) << "the floor's mesh material";
    EXPECT_TRUE(vfx::demo_walk_step_climbed(report)) << report.step_x << ", " << report.step_y;
    EXPECT_TRUE(vfx::demo_walk_ramp_climbed(report)) << report.ramp_x << ", " << report.ramp_y;
    EXPECT_TRUE(vfx::demo_walk_wall_blocked(report)) << report.wall_x << ", " << report.wall_y;
}

} // namespace
