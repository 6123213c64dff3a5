#pragma once
// World objects: the base of every object placed in a level.
//
// A world object is counted (gtl::intrusive_base): the level holds it with
// intrusive pointers, and everything else, the entity scheduler above all,
// refers to it through gtl::weak_ptr<uobject>, which sees the object die
// without keeping it alive.
//
// Its scheduler part (scheduler_taskbase) is read and written by the entity
// scheduler (vEdiroz/engine/entity_scheduler.h): the scheduler decides when
// scheduler_update runs and with how many milliseconds. The object model
// fills in the rest of the object (construction, links, visuals).
//
// A virtual cast returns the object as the asked kind, or null when it is
// not one: the engine is built without RTTI.
//
// Threads: an object's update runs on the secondary thread, or on a task-
// pool worker when it allows parallel updates; the scheduler flags change on
// any thread and are therefore atomics, used with relaxed ordering (each flag
// stands alone; the scheduler's locks order everything else).

#include <atomic>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "vEdiroz/objects/object_factory.h"

class cplayer;
class renderable;
class uobject;

// The scheduler's part of a world object: eight bytes, all zero at
// construction.
class scheduler_taskbase {
public:
    // Engine milliseconds of the object's latest update.
    std::atomic<u32> sched_last_update{0};
    // The object is in the scheduler's real-time request or working list.
    std::atomic<bool> sched_rt_request{false};
    // The object has a task in the schedule.
    std::atomic<bool> sched_scheduled{false};
    // Set by register_, cleared by unregister_.
    std::atomic<bool> sched_registered{false};
    // Set by the object: its update may run on a task-pool worker.
    std::atomic<bool> sched_parallel_update{false};

    // The object that contains this part.
    uobject* scheduler_entity();
    // Asks the scheduler for an update in every frame from the next on
    // (run_at_realtime). The text names the asker for the reader of the
    // code; it is not used.
    void scheduler_rtp_enable(const char* reason);
};

static_assert(sizeof(scheduler_taskbase) == 8);

class uobject : public iconstructable, public gtl::intrusive_base, public scheduler_taskbase {
public:
    uobject() = default;
    uobject(const uobject&) = delete;
    uobject& operator=(const uobject&) = delete;
    ~uobject() override = default;

    // The object's update step, for the milliseconds since its previous one
    // (never 0). Runs where the scheduler says: the secondary thread, or a
    // task-pool worker when sched_parallel_update is set.
    virtual void scheduler_update(u32 elapsed) { (void)elapsed; }
    // Whether a parallel update of this object is heavy enough to end its
    // job's group of eight.
    virtual bool scheduler_slow_mtrpc() { return false; }
    // Whether the object rests: a resting object seen by the renderer gets
    // real-time updates only within 55 m of the camera, instead of 275 m.
    virtual bool sleeping() const { return false; }
    // Refreshes the object's bounds after its render state was written.
    virtual void update_bounding_box() {}
    virtual void scheduler_rtp_enable(const char* reason) { scheduler_taskbase::scheduler_rtp_enable(reason); }

    // The object as the player, or null.
    virtual cplayer* dcast_cplayer() { return nullptr; }
    // The object's render part, or null when it draws nothing.
    virtual renderable* dcast_renderable() { return nullptr; }

    // World position; w is 1.
    _vector position = {0, 0, 0, 1};
    // The object this one is attached to: empty or dead for a top-level
    // object. An attached object is updated by its parent.
    gtl::weak_ptr<uobject> parent;
};

inline uobject* scheduler_taskbase::scheduler_entity()
{
    return static_cast<uobject*>(this);
}
