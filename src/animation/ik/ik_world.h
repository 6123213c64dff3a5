#pragma once
// What the limb IK asks of the world above the animation: the ground rays
// of its ground goals (uskeleton::iground_probe, cast through the physics
// world's ray front, installed by the object model) and whether this
// process is a network client, whose bodies lock no feet (installed by the
// network layer). Without a probe no ground is found; without the client
// test the process is no client.
//
// Threads: the probe is called from the thread that updates the owner, or
// its parallel update's job; each caller keeps its own cache. Both are
// installed before the first frame and only read afterwards.

#include "core/math/vector.h"
#include "core/types.h"

namespace uskeleton {

class iskeleton_owner;

// The last triangle that stopped a ground ray of one caller (the fourth
// float of each corner is ignored); a zeroed cache never hits.
struct ground_ray_cache {
    _vector corners[3] = {};
};

// What a ground ray hit first.
struct ground_hit {
    enum kind_t : u32 { kind_other = 0, kind_static_mesh, kind_dynamic };

    float distance = 0;
    _vec3<float> normal = {0, 0, 0};
    kind_t kind = kind_other;
};

class iground_probe {
public:
    // The nearest hit of a one-sided ray from `origin` along the unit `dir`
    // within `range`, against the static geometry and the dynamic forms,
    // skipping NPC bodies, water zones and `owner` (with everything attached
    // to them); false when nothing is hit.
    virtual bool cast(const _vec3<float>& origin, const _vec3<float>& dir, float range, const iskeleton_owner* owner,
                      ground_ray_cache& cache, ground_hit& hit) = 0;

protected:
    ~iground_probe() = default;
};

extern iground_probe* g_ground_probe;
// True in a network client (its own player index above 0).
extern bool (*g_network_client)();

} // namespace uskeleton
