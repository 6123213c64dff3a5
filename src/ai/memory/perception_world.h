#pragma once
// perception_world: the safe point of the AI's perception. The memory job
// of a brain and its line-of-sight test read other objects, which their own
// updates change on other threads while the frame's object updates run. So
// such jobs are not queued where they are asked for: the asker defers
// them here (any thread), and the game thread, once the frame's object
// updates are done and before anything else changes objects
// (cgame::on_frame, after the entity registry's wait), calls flush(): it
// takes the table of the world's perceivable objects (every NPC body,
// every object visible for the AI and every explosive whose fuse is lit:
// position, centre, eye, velocity, forward axis, friend type, alive, the
// end of its fuse, its attack data and whether it still flies) once, then lets each deferred job take
// what it needs from it and from its owner's world, and then queues every
// job on the task pool. The jobs then run while no object updates, and the next
// frame's updates wait for them (the registry's serial-job shares).
//
//   perception_world::instance().defer(this);     // commit_update_mem
//   perception_world::instance().flush();         // the game thread's safe point
//   perception_world::instance().withdraw(this);  // its owner goes
//
// Threads: defer and withdraw on any thread, flush on the game thread; the
// list of deferred jobs is under a spin lock held through the whole flush,
// so a job withdrawn meanwhile is either not yet taken or already queued
// (its owner then blanks or waits for the pool job). The table is written
// by flush only, under the same lock, and read by at_safe_point calls and,
// through find, by the objects' updates between two flushes (on any
// thread: flush runs at the safe point, when no object updates).

#include <atomic>

#include "ai/memory/perception_view.h"
#include "core/threading/fastdelegate.h"
#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class uobject;

class safe_point_job {
public:
    // On the game thread at the safe point, first for every deferred job:
    // take the world's data (other brains' memories included, since no job
    // has started yet).
    virtual void at_safe_point() = 0;
    // Then for every one: queue the pool job.
    virtual void start_job() = 0;

protected:
    ~safe_point_job() = default;
};

class perception_world {
public:
    static constexpr u32 capacity = 1024;

    static perception_world& instance();

    // Asks for at_safe_point at the next flush; a job deferred twice runs
    // once. False when the list cannot grow (the job is not deferred).
    bool defer(safe_point_job* job);
    // True when the job was still waiting (it will not run).
    bool withdraw(safe_point_job* job);
    bool deferred(const safe_point_job* job);
    // Takes back a job whose pool run is `run` and whose owner counts its
    // deferred, queued and running requests in `in_flight`: from this list,
    // else from the task pool (the entity registry's serial jobs, their
    // share returned), then waits for one that already runs.
    void withdraw_job(safe_point_job* job, const fastdelegate::FastDelegate<void()>& run,
                      std::atomic<u32>& in_flight);
    void flush();
    // The jobs run one after another on the flushing thread instead of the
    // pool (the first tool for hunting a race, and the inline peer of the
    // pool's run). Set on the game thread between flushes.
    bool serial = false;

    // ---- for at_safe_point ----
    // Copies into the view the table's objects whose centre lies within
    // `reach` of the view's own (the owner itself and the objects the view
    // already holds excluded), while there is room.
    void collect(perception_view& view, float reach) const;
    // The object as the game thread sees it now.
    static sighted_object sight_of(const uobject& object);
    // Its index in the view, copied in when missing (and room is left);
    // perception_view::none for a null object or a full view.
    static u32 include(perception_view& view, const uobject* object);

    // The table of the last flush.
    u32 size() const { return m_count; }
    // The object's entry in it, null when it held none.
    const sighted_object* find(const uobject* identity) const;
    const sighted_object& at(u32 index) const { return m_table[index]; }

private:
    void take_table();

    threading::spin_lock m_lock;
    u_vector<safe_point_job*> m_jobs;
    sighted_object m_table[capacity];
    u32 m_count = 0;
};
