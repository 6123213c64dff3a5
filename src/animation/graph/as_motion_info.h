#pragma once
// as::motion_info: the second face of the blocks that play one motion of
// the skeleton (reached by block_data::dcast_motion_info), for the blocks
// that must know which motion a source plays (the locomotion state's
// tables). Callable without run-time data, from any thread that may read
// the graph.

#include "animation/skeleton_value.h"

namespace as {

struct block_data;

class motion_info {
public:
    // The motion's id in the skeleton's motion table; 0xFFFF for none.
    virtual uskeleton::motion_id e_animation() const = 0;
    // The block that plays the motion.
    virtual const block_data* motion_block() const = 0;

protected:
    ~motion_info() = default;
};

} // namespace as
