#pragma once
// A light of the renderer's light server. Only the sun is known yet: the
// scene constants read its direction.
//
// Threads: main thread.

#include "core/math/vector.h"

namespace urender {

class rlight {
public:
    // Where the light shines to, in world space (need not be unit length).
    _vector direction = {0, -1, 0, 0};
};

// The sun of the light server; null while none exists (the scene constants
// then keep the sun direction they recorded last).
rlight* sun_light();
void set_sun_light(rlight* light);

} // namespace urender
