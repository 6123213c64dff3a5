/*
 * Loads, saves and edits a list of IK locks, and brackets the two-input blend with a pair of
 * commands that use it. Loading rebuilds the list after the base record and ties each lock to a
 * chain of the current skeleton. The pose step then only reads the list: it queues the inputs'
 * poses, the lock recording, the blend and the solve, in that order.
 */
#include "animation/graph/blenders/as_ik_blender.h"

#include "animation/graph/as_cmds.h"
#include "core/archive/u_archive.h"

namespace as {

namespace {

// Linear search: with duplicate names the first chain wins.
u16 chain_index_of(const uskeleton::skeleton_value& skeleton, const str_shared& name)
{
    for (u32 i = 0; i < skeleton.ik_chains.size(); ++i)
        if (skeleton.ik_chains[i].name == name)
            return u16(i);
    return 0xFFFF;
}

} // namespace

void IK_blender_block_data::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    double_blender_block_data::load_dynamic(owner, in, context);
    // Cleared before the array is looked up, so a reload without one leaves no old locks behind.
    ik_locks_ex.clear();
    auto records = in.r_array(0, "ik_locks_ex", "lock_%04d");
    if (!records)
        return;
    // Records are added as they are read: a count beyond the data sizes
    // nothing.
    for (auto* record = records->next(); *record; record = records->next()) {
        ik_lock_ex lock;
        u_archive& row = **record;
        lock.position_weight = row.r_fp32(0, "pos_weight");
        lock.rotation_weight = row.r_fp32(0, "quat_weight");
        lock.chain = row.r_u16(0, "chain_idx");
        lock.chain_name = row.r_str(0, "chain_name");
        if (row.failed())
            return;
        // The name overrides the stored index, even when it matches no chain; without a skeleton
        // the stored index stays.
        if (context.skeleton_data)
            lock.chain = chain_index_of(*context.skeleton_data, lock.chain_name);
        if (!ik_locks_ex.push_back(lock)) {
            in.fail("animation IK blender: more than %u locks", ik_locks_ex.size());
            return;
        }
    }
}

void IK_blender_block_data::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    double_blender_block_data::save_dynamic(owner, out, context);
    auto records = out.w_array(0, "ik_locks_ex", "lock_%04d", ik_locks_ex.size());
    for (const ik_lock_ex& lock : ik_locks_ex) {
        u_archive& row = **records->next();
        row.w_fp32(0, "pos_weight", "fp32", lock.position_weight);
        row.w_fp32(0, "quat_weight", "fp32", lock.rotation_weight);
        row.w_u16(0, "chain_idx", "u16", lock.chain);
        row.w_str(0, "chain_name", "stringz", lock.chain_name);
    }
}

void IK_blender_block_data::on_add_lock(u32, u32)
{
    ik_lock_ex lock;
    lock.position_weight = 0;
    lock.rotation_weight = 0;
    lock.chain = 0xFFFF;
    (void)ik_locks_ex.push_back(lock);
}

void IK_blender_block_data::on_remove_lock(u32, u32 index)
{
    // An index past the end is ignored.
    if (index < ik_locks_ex.size())
        ik_locks_ex.erase(index);
}

bool IK_blender_block::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                                 calc_result& result) const
{
    if (!rd || !result.cmds)
        return false;
    const two_input::inputs_pose made = two_input::calculate_inputs(*this, rd, mask, context, result);
    if (!made.r1 && !made.r2)
        return false;
    const record_type& own = record(rd);
    // Clamped before the cast to u8: 300 locks would otherwise wrap to 44.
    const u32 count = ik_locks_ex.size() < max_sent_locks ? ik_locks_ex.size() : max_sent_locks;
    const command locks = command::of_locks(ik_locks_ex.data(), u8(count), u8(sizeof(ik_lock_ex)),
                                            own.second_weight);
    // The push comes last in the chain, so it runs only when every condition holds, and `locked`
    // also records that it succeeded. It must precede the blend, while the first input's pose is
    // still separate.
    const bool locked = made.r1 && made.r2 && made.d == 0 && own.second_weight >= 1e-7f && count > 0 &&
                        result.cmds->push(ecommand::ik_add_locks, locks);
    if (!two_input::blend(*this, rd, made, mask, *result.cmds))
        return false;
    // Sent only if the recording command was queued; a failed push here still leaves the blended
    // pose, so the result stays true.
    if (locked)
        (void)result.cmds->push(ecommand::ik_solve_locks, locks);
    return true;
}

} // namespace as
