/*
 * Builds the test course as plain data: boxes by centre and half sides, ramps and the stair as
 * indexed triangles, each set about its lane's z. Steps, ramps and stair begin at x = 2, so a walk
 * along +x meets them at the same distance.
 */
#include "models/character_scene.h"

#include <cmath>

namespace vfx {
namespace {

// A ramp from x = 2 rising along +x at `degrees`, 3 m long, 2 m wide.
scene_mesh ramp(float z, float degrees)
{
    const float h = 3 * std::tan(degrees * 3.14159265f / 180);
    // Corners 0, 1, 2 give the normal (-2h, 6, 0), whose positive y makes the slope face up;
    // swapping two indices would turn it down.
    return {{{2, 0, z - 1}, {2, 0, z + 1}, {5, h, z - 1}, {5, h, z + 1}}, {0, 1, 2, 1, 3, 2}};
}

// Four steps of 0.3 m by 0.5 m from x = 2: risers and treads.
scene_mesh stair(float z)
{
    scene_mesh mesh;
    auto quad = [&](px::vec3 a, px::vec3 b, px::vec3 c, px::vec3 d) {
        const u32 base = u32(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c, d});
        // Indices continue from the vertices already stored, so the second quad starts at 4.
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    };
    for (u32 i = 0; i < 4; ++i) {
        const float x = 2 + 0.5f * float(i), y0 = 0.3f * float(i), y1 = y0 + 0.3f;
        quad({x, y0, z - 1}, {x, y0, z + 1}, {x, y1, z - 1}, {x, y1, z + 1});
        quad({x, y1, z - 1}, {x, y1, z + 1}, {x + 0.5f, y1, z - 1}, {x + 0.5f, y1, z + 1});
    }
    return mesh;
}

} // namespace

character_scene character_test_scene()
{
    character_scene scene;
    // The floor's top is at -0.5 + 0.5 = 0, where the other boxes' undersides lie.
    scene.boxes = {
        {{10, -0.5f, 16}, {30, 0.5f, 30}},
        {{4, 0.2f, lane_z(lane_step_04)}, {2, 0.2f, 1}, 0, lane_step_04},
        {{4, 0.3f, lane_z(lane_step_06)}, {2, 0.3f, 1}, 0, lane_step_06},
        {{4, 2, lane_z(lane_wall)}, {0.2f, 2, 1}, 0, lane_wall},
        {{2.5f, 0.25f, lane_z(lane_light_box)}, {0.25f, 0.25f, 0.25f}, 30, lane_light_box},
        {{3, 0.5f, lane_z(lane_heavy_box)}, {0.5f, 0.5f, 0.5f}, 150, lane_heavy_box},
    };
    scene.meshes = {ramp(lane_z(lane_ramp_40), 40), ramp(lane_z(lane_ramp_50), 50), stair(lane_z(lane_stair))};
    return scene;
}

} // namespace vfx
