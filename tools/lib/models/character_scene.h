#pragma once
// The character-controller test scene as plain shapes: a floor and, in
// lanes along +x (one lane every 4 m in z), a 0.4 m step, a 0.6 m step,
// ramps of 40 and 50 degrees, a wall, a light (30 kg) and a heavy
// (150 kg) box and a triangle-mesh stair. Tests build it in the physics
// world, the benchmark in the physics layer and in Bullet itself, so that
// both walk the same shapes.
//
// Tools code: plain values; single-threaded.

#include <vector>

#include "core/types.h"
#include "physics/px/px_math.h"

namespace vfx {

enum character_lane : u32 { lane_step_04, lane_step_06, lane_ramp_40, lane_ramp_50, lane_wall, lane_light_box,
                            lane_heavy_box, lane_stair, lane_free, lane_count };

// The z of a lane's middle.
inline float lane_z(character_lane lane)
{
    return 4.0f * float(lane);
}

struct scene_box {
    px::vec3 centre;
    px::vec3 half;
    // 0 for a static box.
    float mass = 0;
    character_lane lane = lane_count;
};

// A static triangle mesh whose triangles face up (counter-clockwise seen
// from above).
struct scene_mesh {
    std::vector<px::vec3> vertices;
    std::vector<u32> indices;
};

struct character_scene {
    std::vector<scene_box> boxes;
    std::vector<scene_mesh> meshes;
};

character_scene character_test_scene();

} // namespace vfx
