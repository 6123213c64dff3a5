#pragma once
// vs::iaction_set_aux_value: what the set-aux-value script action gives the
// object whose render aux values it animates (uobject::vs_aux_value): per
// channel x, y, z a target value and a blend time, or a colour curve for
// all three, whether the curve loops, and which channels it drives.

#include "core/types.h"

class coloranim;

namespace vs {

class iaction_set_aux_value {
public:
    virtual ~iaction_set_aux_value() = default;

    // May be null: the channels blend to `values`.
    const coloranim* curve = nullptr;
    // The first three components of "color".
    float values[3] = {0, 0, 0};
    // Milliseconds ("blend_time").
    u32 blend_times[3] = {0, 0, 0};
    bool looped = false;
    // "enabled_x", "enabled_y", "enabled_z".
    bool enabled[3] = {false, false, false};
};

} // namespace vs
