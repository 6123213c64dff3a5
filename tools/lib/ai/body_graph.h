#pragma once
// The graph a live NPC body's skeleton runs (the motions its jump steps
// advance), for the tests and the demo tools that jump an NPC: the game's
// bodies do not yet give their skeletons a scripted control when their
// models are made, and the demo's simple NPC plays its motions directly.
// The graph takes the direct player's place; false when the body has no
// runner after it (no skeleton, or a definition without a graph). The
// graph's signals go to `signals` when given (a watcher that hands them on
// to the body), else to the body.
// end_skeleton_graph gives the body back the direct player its level made
// it with, so that a save taken afterwards holds the players a loaded
// level's body has.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "animation/player/animated.h"
#include "animation/skeleton/skeleton.h"
#include "objects/base/base_npc.h"

namespace vfx {

inline bool run_skeleton_graph(base_npc& body, uskeleton::scripted_callback* signals = nullptr)
{
    uskeleton::skeleton* bones = body.model ? body.skeleton() : nullptr;
    if (body.runner() || !bones)
        return body.runner() != nullptr;
    if (!bones->is_scripted())
        bones->create_scripted(nullptr);
    body.control = bones->is_scripted();
    if (body.control)
        body.on_scripted(body.control, bones, &body, signals ? signals : &body);
    return body.runner() != nullptr;
}

inline void end_skeleton_graph(base_npc& body)
{
    uskeleton::skeleton* bones = body.model ? body.skeleton() : nullptr;
    if (!bones || !bones->is_scripted())
        return;
    // Unbinding stops the runner and lets go of the graph's parameters; a
    // body without a graph keeps its skeleton's parameters all the same.
    body.on_scripted(nullptr, bones, nullptr, nullptr);
    body.control = nullptr;
    bones->create_animated(&body);
    zero_param_values(body.graph_values(), bones);
}

} // namespace vfx
