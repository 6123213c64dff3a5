// The demo ragdoll in the real engine: its skeletal render model gives the
// physics side the skeleton a shell is built on from the demo ragdoll's
// physics model, kinematic at first, falling limp once let go.

#include <gtest/gtest.h>

#include <cmath>

#include "physics/demo/physics_demo.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "models/physics_model_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/engine_frames.h"

namespace {

float distance(const _vec3<float>& a, const _vec3<float>& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

TEST_F(physics_demo, a_shell_built_for_the_demo_ragdoll_falls_limp_once_let_go)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    uobject* body = g_entities->e_find(str_shared("demo_ragdoll")).get();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->model && body->model->control()) << "the skeletal render model and its skeleton";
    shell_create_params params;
    params.owner = body;
    params.physics_name = str_shared(vfx::demo_ragdoll_model);
    // Held kinematic, the body keeps its pose while the wait below runs, so the height taken
    // before release is a steady baseline.
    params.kinematic = 1;
    params.collision_group = 1;
    cphysics_shell* shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
    ASSERT_NE(shell, nullptr);
    // The shell can be returned before its elements exist. Waiting for all 15 also makes indexes 0
    // and 1 valid for the reads below.
    ASSERT_TRUE(support::frames_until([shell] { return shell->elements.size() == 15; }, 20000))
        << "one element per bone of the ragdoll, once its physics model is there";
    cnxph_world& world = *physics_world();
    // Both positions are read inside one between_steps call, so they belong to the same moment;
    // two separate calls could straddle a step and distort the distance checked at the end.
    auto pelvis_and_spine = [&] {
        return physics_test::between_steps(world, [&] {
            std::pair<_vec3<float>, _vec3<float>> at;
            shell->element_get_nx_pos(0, at.first);
            shell->element_get_nx_pos(1, at.second);
            return at;
        });
    };
    // Must be read before the switch to dynamic, or part of the fall would be missed.
    const float start = pelvis_and_spine().first.y;
    shell->kinematic(false);
    // The drop is relative to the start: from 1.0 the pelvis must get below 0.7.
    EXPECT_TRUE(support::frames_until([&] { return pelvis_and_spine().first.y < start - 0.3f; }, 20000))
        << "the ragdoll fell";
    const auto [pelvis, spine] = pelvis_and_spine();
    // Sampled after the fall, when unjointed bodies could have drifted apart.
    EXPECT_LT(distance(pelvis, spine), 0.3f) << "held together by its joint";
    cphysics_shell::destroy(shell, 0);
}
