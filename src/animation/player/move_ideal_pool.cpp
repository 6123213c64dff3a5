/*
 * Lends a block record at most one move ideal from a process-wide pool, counting those lent apart
 * from the pool, so repeated create or destroy calls on one record change nothing twice.
 */
#include "animation/player/move_ideal_pool.h"

#include <atomic>

#include "animation/graph/as_runtime_data.h"
#include "animation/player/animated_control.h"
#include "core/memory/segregated_storage.h"

namespace {

std::atomic<u32> s_move_ideals_in_use{0};

} // namespace

// Made on first use (behind the one-time guard of a function's static) and
// destroyed when the process exits.
segregated_storage<uskeleton::move_ideal, 8, threading::spin_lock>& scripted_control::move_ideal_pool()
{
    static segregated_storage<uskeleton::move_ideal, 8, threading::spin_lock> pool;
    return pool;
}

bool create_p2p_move_ideal(as::runtime_data& record)
{
    if (!record.p2p_move_ideal) {
        record.p2p_move_ideal = scripted_control::move_ideal_pool().create();
        if (!record.p2p_move_ideal)
            return false;
        // Reached only on a fresh take; a record that kept its ideal skips it, which pairs each
        // addition with one subtraction in destroy.
        s_move_ideals_in_use.fetch_add(1, std::memory_order_relaxed);
    }
    // Runs for a kept ideal too; its other fields stay as they were.
    record.p2p_move_ideal->flags = 0;
    return true;
}

void destroy_p2p_move_ideal(as::runtime_data& record)
{
    if (!record.p2p_move_ideal)
        return;
    scripted_control::move_ideal_pool().destroy(record.p2p_move_ideal);
    record.p2p_move_ideal = nullptr;
    s_move_ideals_in_use.fetch_sub(1, std::memory_order_relaxed);
}

u32 p2p_move_ideals_in_use()
{
    return s_move_ideals_in_use.load(std::memory_order_relaxed);
}
