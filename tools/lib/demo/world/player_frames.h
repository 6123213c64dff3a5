#pragma once
// Frames of the demo tools that drive the level's player: each runs the
// player's update first (its input reaches it in the frame it is given),
// then the engine's frame.
//
// The game thread of a running engine whose level has loaded.

#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"

namespace vfx {

inline void player_step(cplayer& player, void (*frame)())
{
    g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
    frame();
}

// Frames until `done` or `limit` of them: how many it took, or -1.
template <class Done>
int player_frames_until(cplayer& player, void (*frame)(), int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return i;
        player_step(player, frame);
    }
    return done() ? limit : -1;
}

} // namespace vfx
