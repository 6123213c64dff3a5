#pragma once
// The slab test of a ray against an axis-aligned box: where the line
// o + t d enters and leaves the box, axis by axis. Pure, any thread.

#include <cfloat>

// `entry` is the largest of the per-axis near distances, `exit` the
// smallest far one; true when the ray meets the box ahead (exit at least 0
// and at least entry). An axis the ray runs parallel to misses unless the
// origin lies within the box's extent on it. Plain compares: a lane that
// is not a number leaves the bounds as they are.
inline bool ray_slab(const float o[3], const float d[3], const float lo[3], const float hi[3], float& entry,
                     float& exit)
{
    entry = -FLT_MAX, exit = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0) {
            if (o[a] < lo[a] || o[a] > hi[a])
                return false;
            continue;
        }
        float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        if (t0 > t1) {
            const float swap = t0;
            t0 = t1, t1 = swap;
        }
        entry = t0 > entry ? t0 : entry;
        exit = t1 < exit ? t1 : exit;
    }
    return exit >= 0 && entry <= exit;
}
