#pragma once
// as::motion_info: the second interface of the blocks that play one motion
// of the skeleton, reached through block_data::dcast_motion_info. The
// pose-matching transition (as_transition_dg.h) reads through it which
// motion a block plays, how it plays it and where its root goes; the
// locomotion state's tables which motion each source plays. Every
// operation answers without run-time data too (then from the block's own
// settings).
//
// Threads: as every block.

#include "animation/graph/as_block.h"

namespace as {

class motion_info {
public:
    // The motion id in the model's motion table; 0xFFFF for none.
    virtual uskeleton::motion_id e_animation() const = 0;
    // Plays the motion `id` from now on, then finishes as a load does
    // (block_data::update_after_load with `flag`).
    virtual void e_animation(const ls_context& context, uskeleton::motion_id id, int flag) = 0;
    // The speed the script forces on the motion, only reported (-1: none).
    virtual float e_force_speed() const = 0;
    // The root movement between two times of the motion in seconds (`to`
    // -1: to the end of the motion); false when the motion gives none.
    virtual bool e_movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& out, float from,
                            float to) const = 0;
    // Up to four points of the root path from `from` on, in the object's
    // local frame; the number of points (0: none).
    virtual u32 e_movement_points(const runtime_data* rd, update_context& context, _vector* out,
                                  float from) const = 0;
    virtual bool looped(const runtime_data* rd, update_context& context, int& out) const = 0;
    virtual bool inverted(const runtime_data* rd, update_context& context, int& out) const = 0;
    // The block that plays the motion.
    virtual const block_data* motion_block() const = 0;

protected:
    ~motion_info() = default;
};

} // namespace as
