#pragma once
// The level's environment zones, as the level's services see them. Only the
// sound zones' suppression and their named ambient layers are here yet:
// loading them from "level.environment", the layers' sounds, the visual
// zones and the zones' saved state come with the environment's own work.
//
// Threads: filled while the level loads; read by the level's sound workers
// without a lock; the layer is changed by level scripts on the game thread.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"

namespace level_environment {

class sound {
public:
    static constexpr const char* file_name = "level.environment";

    struct zone {
        _aabb3 box;
        // What is left of a sound's loudness inside the zone, 0 to 1.
        float suppression = 1;
        str_shared name;
        // The ambient layers by name, and the one the zone plays (-1: none).
        u_vector<str_shared> layers;
        s32 layer = -1;
    };

    // The zone named `zone` switches to its layer named `layer` (none when
    // it has no such layer); a name that names no zone changes nothing.
    // Names compare as interned strings. Nothing sounds yet.
    void change_layer(const str_shared& zone, const str_shared& layer)
    {
        for (zone_t& each : zones) {
            if (each.name != zone)
                continue;
            each.layer = -1;
            for (u32 i = 0; i < each.layers.size(); ++i)
                if (each.layers[i] == layer)
                    each.layer = s32(i);
            return;
        }
    }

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

    using zone_t = zone;
    u_vector<zone> zones;
};

// The running level's sound zones, set by the level while it lives; null
// between levels.
extern sound* g_sound_zones;

} // namespace level_environment
