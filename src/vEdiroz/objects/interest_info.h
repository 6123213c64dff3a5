#pragma once
// interest_info: what the AI look manager reads of an interest object.

#include "core/types.h"

struct interest_info {
    // 0: the interest draws no look.
    u8 importance = 0;
    // The distance at which it draws looks: d x 19.999 / 65,535 + 0.001 m.
    u16 packed_distance = 0;

    float distance() const { return float(packed_distance * 19.999 / 65535.0 + 0.001); }
    bool visible() const { return importance != 0 && distance() > 0.1f; }
};
