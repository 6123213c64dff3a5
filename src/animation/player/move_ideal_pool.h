#pragma once
// The point-to-point move ideals of animation-graph blocks: one shared pool
// of uskeleton::move_ideal records, eight to a chunk, guarded by a spin
// lock. The processor that starts and refreshes such a move is
// ideal_move_processor.h.
//
// A block's run-time record (animation/graph/as_runtime_data.h) holds its
// move ideal in its first field from start_p2p until stop_p2p, its stop or
// the step that finds the move's progress at 1.
//
// Threads: any; the pool takes its own lock.

#include "animation/motion/motion.h"
#include "animation/player/ideal_move_processor.h"
#include "core/types.h"

namespace as {
struct runtime_data;
}

// Takes a move ideal from the pool into the record's first field, its flags
// cleared; false (the field null) when the heap refuses. A record that holds
// one already keeps it.
bool create_p2p_move_ideal(as::runtime_data& record);
// Returns the record's move ideal to the pool and clears the field; nothing
// when it holds none.
void destroy_p2p_move_ideal(as::runtime_data& record);
// How many move ideals are out of the pool (tests).
u32 p2p_move_ideals_in_use();
