#pragma once
// Run-time records: what one skeleton's control keeps for each block of the
// graph it runs (as_block.h). Every kind's record derives from
// as::runtime_data, whose first field is the block's point-to-point move
// ideal (taken from the shared pool, move_ideal_pool.h).
//
// A record is allocated 16-byte aligned (memory tag "runtime_data_t") with
// its size rounded up to 16; the control counts the rounded sizes of all
// live records (arena_state::runtime_total). Records made since the last
// packing live on the heap and mark the arena unpacked; at the next step the
// control allocates one arena of the total and every block's pre_update
// moves its own record there (put_runtime_data) before it recurses, so the
// records end up back to back in visiting order. A record deleted while in
// the arena is abandoned there until the next packing.
//
//   runtime_data::create<my_record>(rd, context);             // start
//   runtime_data::put_runtime_data<my_record>(rd, context);   // pre_update
//   runtime_data::delete_runtime_data<my_record>(rd, context); // stop
//
// Threads: a control's records are touched only by the thread that runs its
// step.

#include <cassert>
#include <new>
#include <utility>

#include "animation/graph/as_context.h"
#include "animation/motion/motion.h"
#include "core/memory/u_memory.h"
#include "core/types.h"

namespace as {

struct runtime_data {
    static constexpr u32 alignment = 16;
    static constexpr const char* tag = "runtime_data_t";

    static constexpr u32 rounded_size(u32 size) { return (size + alignment - 1) & ~(alignment - 1); }

    // Makes a T (from `args`) in rd; nothing, rd null, when the heap
    // refuses. The arena becomes unpacked.
    template <class T, class... Args>
    static T* create(runtime_data*& rd, update_context& context, Args&&... args);
    // Destroys the record, clears rd and frees the memory unless it lies in
    // the current arena. Nothing for a null rd.
    template <class T>
    static void delete_runtime_data(runtime_data*& rd, update_context& context);
    // Moves the record to the cursor of a packing step's new arena; nothing
    // when rd is null, the step does not pack or the record is there
    // already.
    template <class T>
    static void put_runtime_data(runtime_data*& rd, pre_update_context& context);

    static bool in_current_arena(const void* record, const update_context& context)
    {
        const u8* at = static_cast<const u8*>(record);
        return context.arena_begin && at >= context.arena_begin && at < context.arena_begin + context.arena_used;
    }

    uskeleton::move_ideal* p2p_move_ideal = nullptr;
};

template <class T, class... Args>
T* runtime_data::create(runtime_data*& rd, update_context& context, Args&&... args)
{
    static_assert(alignof(T) <= alignment, "records are 16-byte aligned");
    constexpr u32 size = rounded_size(sizeof(T));
    void* memory_block = memory().main_realloc(nullptr, size, alignment, tag, true);
    if (!memory_block) {
        rd = nullptr;
        return nullptr;
    }
    T* record = new (memory_block) T(std::forward<Args>(args)...);
    context.arena_packed = 0;
    context.runtime_total += size;
    rd = record;
    return record;
}

template <class T>
void runtime_data::delete_runtime_data(runtime_data*& rd, update_context& context)
{
    if (!rd)
        return;
    T* record = static_cast<T*>(rd);
    rd = nullptr;
    context.arena_packed = 0;
    context.runtime_total -= rounded_size(sizeof(T));
    const bool in_arena = in_current_arena(record, context);
    record->~T();
    if (!in_arena)
        memory().main_realloc(record, 0, alignment, tag);
}

template <class T>
void runtime_data::put_runtime_data(runtime_data*& rd, pre_update_context& context)
{
    if (!rd || !context.new_arena_begin)
        return;
    u8* at = reinterpret_cast<u8*>(rd);
    if (at >= context.new_arena_begin && at < context.new_arena_end) {
        __builtin_prefetch(at);
        return;
    }
    constexpr u32 size = rounded_size(sizeof(T));
    T* old = static_cast<T*>(rd);
    u8* place = context.new_arena_cursor;
    void* target = place;
    // The totals say every live record fits; should they not, the record
    // moves to the heap and the next step packs again, rather than staying
    // in an arena about to be freed.
    const bool fits = place && u32(context.new_arena_end - place) >= size;
    assert(fits && "the run-time total counts every live record");
    if (!fits) {
        target = memory().main_realloc(nullptr, size, alignment, tag, true);
        if (!target)
            return;  // keeps its place; only a record in the old arena is lost with it
        context.arena_packed = 0;
    }
    T* moved = new (target) T(std::move(*old));
    const bool old_in_arena = in_current_arena(old, context);
    old->~T();
    if (!old_in_arena)
        memory().main_realloc(old, 0, alignment, tag);
    rd = moved;
    if (fits)
        context.new_arena_cursor = place + size;
}

} // namespace as
