#pragma once
// as::IK_blender_block ("process/replace with IKs"): the two-input blender
// (as_double_blender.h) with a list of IK locks that hold the ends of
// chosen IK chains where the first input put them. Before the blend the
// evaluator records each locked chain's end in the first input's pose
// (command ik_add_locks); after it, it solves each chain of the blended
// pose toward the recorded end with the second input's weight
// (ik_solve_locks). The commands carry the address of the block's lock
// list, which is read-only while skeletons run.
//
// No lock command is emitted without locks, when an input produced no pose,
// when the first input is additive, or when the second weighs below 1e-7:
// the block then emits exactly what a double blender does. The commands
// carry the count in a byte: the first 255 locks are sent.
//
// Script record after the double blender's: the array "ik_locks_ex" of
// records "lock_%04d": "pos_weight" fp32, "quat_weight" fp32, "chain_idx"
// u16, "chain_name" stringz. With a skeleton the chain index is found again
// from the name (0xFFFF when no chain has it: the evaluator skips it).

#include "animation/graph/blenders/as_double_blender.h"
#include "animation/ik/ik_solver.h"

namespace as {

class IK_blender_block_data : public double_blender_block_data {
public:
    // One lock; the solver reads its first fields as an ik_lock and steps
    // through the list by this record's size.
    struct ik_lock_ex : uskeleton::ik_lock {
        str_shared chain_name;
    };
    static_assert(sizeof(ik_lock_ex) <= 0xFF, "the lock commands carry the record size in a byte");
    // The lock commands carry the count in a byte.
    static constexpr u32 max_sent_locks = 0xFF;

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    // The editor's operations on the lock array: append an empty lock
    // (weights 0, no chain); remove the lock at `index` (later locks move
    // down).
    void on_add_lock(u32, u32);
    void on_remove_lock(u32, u32 index);

    u_vector16<ik_lock_ex> ik_locks_ex;
};

class IK_blender_block : public double_blender_block_t<IK_blender_block_data, IK_blender_block> {
public:
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override;
};

} // namespace as
