#pragma once
// ground::pos: a position on the navigation ground graph, as the
// direction checks of a skeleton's owner (iskeleton_owner::check_direction
// and try_check_direction, skeleton_owner.h) fill it and the animation
// graph's movement checks pass it back. The validity field holds the ground-graph cell the
// position lies on, or -1 when the position is invalid; callers invalidate
// a position by setting it so.

#include "core/math/vector.h"
#include "core/types.h"

namespace ground {

struct pos {
    static constexpr s32 invalid_cell = -1;

    _vector point = {0, 0, 0, 0};
    s32 cell = invalid_cell;

    // A position on no cell.
    static constexpr pos invalid() { return {}; }
    bool valid() const { return cell != invalid_cell; }
    void invalidate() { cell = invalid_cell; }
};

} // namespace ground
