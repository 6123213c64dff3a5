#pragma once
// The graph a live NPC body's skeleton runs (the motions its jump steps
// advance), for the tests and the demo tools that jump an NPC: the game's
// bodies do not yet give their skeletons a scripted control when their
// models are made, and the demo's simple NPC plays its motions directly.
// The graph takes the direct player's place; false when the body has no
// runner after it (no skeleton, or a definition without a graph).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "animation/skeleton/skeleton.h"
#include "objects/base/base_npc.h"

namespace vfx {

inline bool run_skeleton_graph(base_npc& body)
{
    uskeleton::skeleton* bones = body.model ? body.skeleton() : nullptr;
    if (body.runner() || !bones)
        return body.runner() != nullptr;
    if (!bones->is_scripted())
        bones->create_scripted(nullptr);
    body.control = bones->is_scripted();
    if (body.control)
        body.on_scripted(body.control, bones, &body, &body);
    return body.runner() != nullptr;
}

} // namespace vfx
