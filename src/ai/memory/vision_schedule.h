#pragma once
// The schedule of the NPCs' vision passes: across all NPCs at most one
// frustum pass and two ray passes start per engine frame from the queue
// path (the player's own vision is served outside the quota); NPCs due
// while the frame's quota is spent wait in two rings of 1,024, first in,
// first out. Each NPC's passes alternate (frustum, ray, frustum...), each
// scheduling the other kind 1 to 400 ms (jitter) beyond its wait.
//
//   visual.try_update();          // the brain, every frame
//   visual.check_next_times();    // after every game-side update
//
// Threads: try_update runs on the threads that update brains, many at
// once; queue_lock() (a spin lock) guards both rings, the frame markers,
// the pass counters and every manager's due times and intervals (the due
// times are also read before it, atomically, to skip it when nothing is
// due). A
// manager's entry holds its NPC (weak) and the manager; the manager takes
// itself out of both rings under the lock in destroy, so an entry's
// manager is always alive while it is in a ring.

#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class uobject;
class visual_memory_manager;

// Whether a queued manager is due for the pass of its ring.
struct still_wants_frustum {
    bool operator()(const visual_memory_manager& memory, u32 now) const;
};
struct still_wants_raycast {
    bool operator()(const visual_memory_manager& memory, u32 now) const;
};

class visual_queue {
public:
    static constexpr u32 capacity = 1024;
    static constexpr u32 wrap = capacity - 1;
    struct entry {
        gtl::weak_ptr<uobject> npc;
        visual_memory_manager* memory = nullptr;
    };

    // Appends the manager unless it is queued already or the ring is full
    // (then the NPC retries on its next brain update).
    void enqueue(visual_memory_manager& memory);
    // Every entry of the manager out, the others in their order.
    void remove(const visual_memory_manager& memory);
    // The manager to serve: entries are popped until one is due (empty or
    // dead ones dropped); the last live one examined stands when none is.
    // reason: "EMPTYQ" (the caller), "INDIR" (another), "DIRECT" (the
    // caller).
    template <class Wants>
    visual_memory_manager* get(visual_memory_manager* caller, const char*& reason, u32 now);
    u32 count() const { return m_count; }
    void clear();

private:
    entry m_ring[capacity];
    u32 m_head = 0, m_tail = 0, m_count = 0;
};

namespace vision_schedule {

threading::spin_lock& queue_lock();
visual_queue& frustum_queue();
visual_queue& raycast_queue();
// The passes started from the queue path in `frame` (0 for another frame).
struct pass_counts {
    u32 frame = 0xFFFFFFFF;
    u32 frustum = 0, ray = 0;
};
pass_counts passes();
// The console's "auto_aim_head": the head's weight in the auto-aim point.
float auto_aim_head();
// The frame markers and counters back to none, both rings emptied (tests
// and a level's start).
void reset();

} // namespace vision_schedule
