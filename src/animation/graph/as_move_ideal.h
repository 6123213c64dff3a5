#pragma once
// as::move_ideal: the settings of a graph block that carries its body to a
// destination (a point-to-point move by its motion's root movement): the
// graph parameters that name the position target, the rotation target and
// the attachment-point offset (no_param for none; their values are the
// ideal-move processor's, animation/player/ideal_move_processor.h), the offset the
// destination is taken at, and the switches. A block offers them through
// `dcast_move_ideal`; a pose-matching transition into such a block weighs
// where the block's movement would end against that destination
// (as_transition_dg.h). The cover motion is the block kind that carries
// them; until it plays as itself (as_kinds.h) no loaded block offers them.
//
// Threads: read-only settings of a block.

#include "animation/graph/as_block.h"
#include "core/math/quat_math.h"

namespace as {

class move_ideal {
public:
    static constexpr u8 move_to = 0x01;
    static constexpr u8 precise_dest = 0x02;
    static constexpr u8 freeze_posrot_targets = 0x04;

    // Whether a target parameter is named at all.
    bool aims() const { return pos_target != block_data::no_param || rot_target != block_data::no_param; }

    _quat dest_offset_q = quat_identity;
    _vector dest_offset_t = {0, 0, 0, 0};
    u16 pos_target = block_data::no_param;
    u16 rot_target = block_data::no_param;
    u16 attp_offset = block_data::no_param;
    u8 switches = 0;
};

} // namespace as
