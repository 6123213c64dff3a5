#pragma once
// visibility_context: a view's software occlusion test, which the gatherer
// asks before it draws a model or an entity it has not tested for a few
// frames. The occluders come with the level's sectors; until then every
// box is visible.
//
// Threads: fetch on the gathering job's thread; visible from any thread of
// that gathering.

#include "core/math/matrix.h"
#include "core/math/vector.h"

class visibility_context {
public:
    // Waits for the view's occlusion buffer.
    void fetch() {}
    // Whether the box, carried by `placement` (rows: axes and origin) and
    // then the view-projection, may be seen.
    bool visible(const _aabb3& box, const _matrix& placement) const
    {
        (void)box;
        (void)placement;
        return true;
    }
};
