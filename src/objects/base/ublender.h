#pragma once
// ublender: a timed blend between two states, as the cameras and the
// player's camera target keep it: start and finish in engine
// milliseconds, saved as ages at the saving moment.
//
// Threads: a plain value; its holder's thread.

#include "core/types.h"

class u_archive;

struct ublender {
    // 1 after the finish or for a blend of no span, else the share of the
    // span passed (unsigned differences, divided in float).
    float ratio(u32 now) const;
    // Both times are stored as ages at `now` ("blend_start", "blend_finish").
    void load(u_archive& in, u32 now);
    void save(u_archive& out, u32 now) const;

    u32 start = 0;
    u32 finish = 0;
};
