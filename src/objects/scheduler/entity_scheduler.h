#pragma once
// centityscheduler: which world objects get their update step, and when.
//
// A registered object is not updated every frame. After each update it goes
// back into the schedule with a due time that grows with its distance from
// the camera: about 20 ms next to the viewer, about a second at 500 m and
// beyond (zooming in brings objects nearer), with a random spread so that
// far objects do not all come due in one frame. Objects near the camera that
// the renderer drew last frame, and objects that asked for it, are updated
// every frame ("real time"). Updates that an object allows to run in
// parallel go to the task pool, eight objects per job, at most 768 a frame.
//
// The scheduler also carries the render commits: the object model adds one
// record per drawn object (its transforms and models) during the game half;
// commit() hands them to task-pool jobs, 32 records each, which write them
// into the objects' render states before the frame is drawn.
//
// The frame, as the scheduler sees it:
//   game half (secondary thread)  update(): real-time objects, run-once
//       requests, the due part of the schedule, then the physics' update;
//       process_post_reg (a job) puts the updated tasks back in order.
//   serial half (main thread)     commit(): swaps the visible set and the
//       real-time requests, queues the commit jobs.
//   both halves                   commit_sync() before they go on, so a
//       render state never changes while a frame is drawn or gathered.
//
// Locks: the main lock guards the run-once, run-twice and real-time request
// lists, which any thread may extend. The owner lock serialises register_,
// the scheduled pass and process_post_reg; the thread that holds it may
// register again (an update may register objects). The two render commit
// lists and the visible set being filled each have their own spin lock.
//
// The one scheduler is g_entity_scheduler. The engine shell, below the
// object model, queues and waits for its commits through the interface it
// declares (ushell::ischeduler, vEdiroz/engine/shell_services.h), which the
// scheduler implements and binds.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/shell_services.h"

class uobject;

namespace uscheduler_spu {

// What an object's update_renderable fills: up to three (transform, model)
// pairs. The transforms belong to the object and must stay valid until the
// commit jobs of the frame are done.
struct renderstate {
    static constexpr u32 max_slots = 3;

    _matrix* xforms[max_slots] = {};
    gtl::intrusive_ptr<urender::model> models[max_slots];
    u32 slots = 0;  // used slots, 0 to 3

    // Appends the pair; a fourth is refused with a "!P" line.
    bool add(_matrix* xform, const gtl::intrusive_ptr<urender::model>& model);
};

// One object's render commit of a frame. `next` is the object drawn together
// with this one after it (a drawing child under it).
struct rcommit : renderstate {
    gtl::weak_ptr<uobject> next;
    gtl::weak_ptr<uobject> object;
};

static_assert(sizeof(rcommit) == 72);

// One of the scheduler's two commit lists, used while its lock is held
// (centityscheduler::commit_list_lock). Entries are addressed by index
// because the list may move as it grows.
class rcommit_list {
public:
    explicit rcommit_list(u_vector<rcommit>& records) : m_records(records) {}

    // A new empty entry for the object: its index, or -1 (logged) when the
    // list is full.
    int append(const gtl::weak_ptr<uobject>& object);
    rcommit& operator[](int index) { return m_records[u32(index)]; }
    u32 size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }

private:
    u_vector<rcommit>& m_records;
};

} // namespace uscheduler_spu

class centityscheduler final : public ushell::ischeduler {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    // A scheduled object with its due time; in the parallel update slots the
    // same pair carries the object and its elapsed milliseconds.
    struct task {
        object_ref object;
        u32 due = 0;
        // In the schedule: where the scheduled pass last saw the object
        // stand while no worker could be moving it (written by the thread
        // that holds the owner lock).
        _vector stood = {};

        // The parallel update job of the group of eight slots that starts
        // with this one; then drops its share of g_entities' serial-job count.
        void update_mtrpc();
    };

    // A render commit job: records 32 x index to 32 x index + 31 of list A
    // followed by list B.
    struct committer {
        centityscheduler* owner;
        u32 index;

        void commit_chunk();
        static void commit(uscheduler_spu::rcommit& record);
    };

    static constexpr u32 parallel_slots = 768;
    static constexpr u32 group_size = 8;
    // Full groups queued together, with one taking of the pool's lock.
    static constexpr u32 groups_per_batch = 4;
    static constexpr u32 chunk_size = 32;
    // Both commit lists full.
    static constexpr u32 max_chunks = (2 * 0xFFFF + chunk_size - 1) / chunk_size;

    centityscheduler();
    centityscheduler(const centityscheduler&) = delete;
    centityscheduler& operator=(const centityscheduler&) = delete;

    // ---- requests; any thread ----
    // Puts the object into the schedule, due at the next pass; nothing more
    // when it is scheduled already.
    void register_(const object_ref& object);
    // The object's task stays in the schedule and is dropped when it comes
    // due.
    void unregister_(const object_ref& object);
    // An update at the next pass, even when the object is not registered.
    void run_once(const object_ref& object);
    // An update at the pass after next.
    void run_twice(const object_ref& object);
    // An update at the next pass and in every frame the object asks again.
    void run_at_realtime(const object_ref& object);
    // The renderer drew the object this frame (its visibility jobs).
    void add_visible(const object_ref& object);
    // The object model's render commit of an object for this frame.
    void add_rcommit(uscheduler_spu::rcommit&& record);

    // Holds one of the two commit lists: the primary when its lock is free
    // at once, else the secondary, waiting for it. Any thread.
    class commit_list_lock {
    public:
        explicit commit_list_lock(centityscheduler& owner);
        ~commit_list_lock();
        commit_list_lock(const commit_list_lock&) = delete;
        commit_list_lock& operator=(const commit_list_lock&) = delete;

        uscheduler_spu::rcommit_list& list() { return m_list; }

    private:
        threading::spin_lock& m_lock;
        uscheduler_spu::rcommit_list m_list;
    };

    // ---- the frame ----
    // The frame's pass; game half (secondary thread).
    void update();
    void process_sheduled(u32 now);
    // One object's update: nothing when it is gone, or when `force` is 0
    // and it is not registered. True when the update was handed to a
    // parallel group, which a worker may run from then on.
    bool process_entity(const object_ref& object, u32 now, int real_time, int force);
    // Task-pool job: the tasks of the last scheduled pass back into the
    // schedule, in order.
    void process_post_reg();
    // End of the serial half (main thread): queues the render commits.
    void commit() override;
    // Waits, helping the task pool, until the queued commits are done.
    void commit_sync() override;
    // Drops every render commit record (also the renderer's mesh unload).
    void modified_clear() override;
    // Shut-down, or the end of a level: empties every list. Waits for the
    // scheduler's own jobs first.
    void destroy();

    // ---- statistics of the last frame ----
    struct statistics {
        u32 realtime = 0;
        u32 scheduled = 0;
        u32 parallel = 0;
        u32 schedule_length = 0;  // at the start of the scheduled pass
    };
    const statistics& stats() const { return m_stats; }
    // Latest due first. Read it only while no pass runs.
    const u_vector<task>& schedule() const { return m_schedule; }

private:
    // The owner lock: the id of the holding thread, 0 when free. A guard
    // taken by the holder passes and leaves the lock held.
    class owner_guard {
    public:
        explicit owner_guard(std::atomic<u32>& word);
        ~owner_guard();
        owner_guard(const owner_guard&) = delete;
        owner_guard& operator=(const owner_guard&) = delete;

    private:
        std::atomic<u32>& m_word;
        bool m_taken;
    };

    static void reset_commit_list(u_vector<uscheduler_spu::rcommit>& list, threading::spin_lock& lock);
    void serve_once_lists(bool paused);
    void gather_visible(const _vector& camera, float zoom);
    void consider_visible(uobject& seen, const _vector& camera, float root_zoom);
    void schedule_insert(task&& item);
    u32 keep_requeued();
    void merge_requeued(u32 first);
    static u32 next_due(const _vector& position, u32 now, const _vector& camera, float zoom);
    // False when the update ran at once (every slot taken).
    bool add_parallel(const object_ref& ref, uobject& object, u32 elapsed);
    void pad_and_queue_group();
    void queue_pending_groups();
    void flush_parallel();
    void wait_update_jobs();
    static float zoom_factor();

    threading::spin_lock m_main_lock;
    statistics m_stats;
    u_vector<object_ref> m_run_twice;
    u_vector<object_ref> m_run_once;
    u_vector<object_ref> m_once_work;
    u_vector<object_ref> m_rt_requests;
    u_vector<object_ref> m_rt_work;
    u_vector<task> m_schedule;
    u_vector<task> m_requeue;
    std::atomic<u32> m_owner{0};
    u_vector<uscheduler_spu::rcommit> m_commits_a;
    threading::spin_lock m_commits_a_lock;
    u_vector<uscheduler_spu::rcommit> m_commits_b;
    threading::spin_lock m_commits_b_lock;
    u_vector<object_ref> m_visible;
    u_vector<object_ref> m_visible_fill;
    threading::spin_lock m_visible_lock;
    task m_slots[parallel_slots];
    u16 m_slot_count = 0;
    // Full groups at the end of the used slots not queued yet.
    u16 m_groups_pending = 0;
    // Job i commits chunk i; the jobs' delegates point here.
    committer m_committers[max_chunks];
};

extern centityscheduler g_entity_scheduler;

// The commit jobs of the current frame, and those not yet finished.
extern u32 chunks;
extern std::atomic<u32> chunk_processing;
