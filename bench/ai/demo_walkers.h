#pragma once
// The walking NPCs of the navigation benchmarks that walk the demo hall:
// a body of the demo's human shape, a brain that walks its goals at 1.4
// m/s, the frame clock they share and the mesh's points in the world.

#include "ai/brain/base_brain_unit.h"
#include "ai/nav/nav_kit.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/engine/engine_timing.h"

namespace bench {

constexpr float walk_speed = 1.4f;

class walker_kind : public base_npc {
public:
    int move_shape_type() const override { return 0; }
    int pathfind_shape_type() const override { return 0; }
};
using walker_body = uobject_t<walker_kind, 0, 25>;

// A brain that walks its goals at walk_speed.
class walker_brain final : public base_brain_unit {
public:
    float target_speed(int mode) const override { return (void)mode, walk_speed; }
};

// Engine time in milliseconds that the benchmark moves on itself.
struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }
    u64 now = 1;
};

inline _vector world_point(const nav::cPosition& p)
{
    return {float(p.x) * 0.001f, 0, float(p.y) * 0.001f, 1};
}

} // namespace bench
