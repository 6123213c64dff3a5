#pragma once
// ground::pos: a position on the navigation mesh, shared by the navigation
// graph's queries (ai/ground/ground_graph.h), the brains, the bodies and
// the direction checks of a skeleton's owner (iskeleton_owner's
// check_direction and try_check_direction, skeleton_owner.h). x is world x
// and y world z, both in millimetres (metres times 1000, truncated toward
// zero); cell is the mesh cell the position lies on, -1 when the position
// is invalid. The height is not kept: it comes from the mesh.
//
// Saved as three s32 fields "x", "y", "cell" (load_ground_pos,
// save_ground_pos); a missing or mistyped field reads as the default (0, or
// -1 for the cell).

#include "core/types.h"

class u_archive;

namespace ground {

struct pos {
    static constexpr s32 invalid_cell = -1;

    s32 x = 0;
    s32 y = 0;
    s32 cell = invalid_cell;

    // A position on no cell.
    static constexpr pos invalid() { return {}; }
    bool valid() const { return cell != invalid_cell; }
    void invalidate() { cell = invalid_cell; }
    bool operator==(const pos&) const = default;
};

} // namespace ground

void load_ground_pos(u_archive& in, ground::pos& out);
void save_ground_pos(u_archive& out, const ground::pos& value);
