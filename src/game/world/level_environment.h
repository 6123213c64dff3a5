#pragma once
// The level's environment zones, as the level's services see them. Only the
// sound zones' suppression is here yet: loading them from
// "level.environment", the visual zones and the zones' saved state come
// with the environment's own work.
//
// Threads: filled while the level loads; read by the level's sound workers
// without a lock.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"

namespace level_environment {

class sound {
public:
    static constexpr const char* file_name = "level.environment";

    struct zone {
        _aabb3 box;
        // What is left of a sound's loudness inside the zone, 0 to 1.
        float suppression = 1;
    };

    // The suppression factor at the point: 1 outside every zone, else the
    // factor of the first zone that holds it.
    float pick_sound_supr(const _vec3<float>& point) const
    {
        for (const zone& each : zones)
            if (point.x >= each.box.min.x && point.x <= each.box.max.x && point.y >= each.box.min.y &&
                point.y <= each.box.max.y && point.z >= each.box.min.z && point.z <= each.box.max.z)
                return each.suppression;
        return 1;
    }

    u_vector<zone> zones;
};

} // namespace level_environment
