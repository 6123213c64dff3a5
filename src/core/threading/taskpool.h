#pragma once
// threading::taskpool: the engine's job queue.
//
// Any thread queues a job (a delegate without arguments); worker threads run
// the jobs, and a thread that has to wait for something runs queued jobs
// instead of sleeping. Three bounded rings live inside the pool:
//
//   urgent      256 jobs, always taken before normal ones (flag `urgent`);
//   normal    4,096 jobs;
//   separate    512 jobs that may block or run long (physics tasks, network
//               input). Workers take them only when the other two rings are
//               empty, so a blocking job never holds up the frame's work.
//
//   using fastdelegate::MakeDelegate;
//   pool.add(MakeDelegate<&scheduler::update_group>(group));    // normal, tail
//   pool.add(MakeDelegate<&committer::commit_chunk>(chunk),
//            taskpool::urgent | taskpool::at_head);             // runs next
//   pool.add(chunk_jobs, chunk_count);                           // one lock for all
//   pool.wait_signal(frame_done);    // runs jobs until frame_done is signalled
//
// Promises: queuing never allocates and never drops a job. A full urgent or
// normal ring makes add() run queued jobs until a slot frees; a full separate
// ring makes add_sep() run the job on the calling thread. Jobs run outside
// every lock, so a job may queue further jobs. Every function may be called
// from any thread, except spawnworkers() and exitworkers(), which belong to
// the thread that owns the pool (the engine's start-up and shut-down).
//
// Workers: one for each processor beyond four that the process may run on
// (its affinity mask, core/u_core.h), at most max_workers. With four or
// fewer processors no worker starts and every job runs on a thread that
// queues or waits.
//
// Costs: queuing into the urgent and normal rings takes one spin lock,
// held for a few slots' copy; taking a job takes none (see ring). When many
// normal jobs wait, a worker takes its share of them
// (at most claim_size) under one hold into a batch of its own and runs them
// from there, looking at the urgent ring before each. Those jobs still count
// as queued: a thread that finds the rings empty runs them (so a job whose
// helping wait needs a job held behind it is never stuck), and blank()
// reaches them. A batch queued with one add() costs one lock and one update
// of the queued count; a job run adds one to the finished count of the
// thread that ran it (a worker's own, or the helping threads' shared one),
// so workers share no counter per job.
//
// Gathering: a thread that works through a group of items whose steps each
// queue a job (the bones of the objects one update job updates) opens a
// taskpool::batch on its stack; add_gathered() on that thread then holds
// the job in the batch, and the batch queues what it holds with one lock
// when it closes (or fills). The pool lists every batch that holds jobs:
// blank() reaches them there, and a helping thread that finds nothing
// queued runs them, so a held job is never stuck behind a wait of the
// thread that gathers it. Held jobs count as queued once they are queued
// (or taken by a helper).
//
//   taskpool::batch gathered(pool);     // in the group's job
//   ... pool.add_gathered(job) ...      // deep inside each item's step
//   // gathered's end queues them all
//
// Threads and locks: pushes write a ring's slots, their sequences and its
// tail under m_lock (urgent, normal) or m_separate_lock (separate): the job,
// then the slot's sequence (release), then the tail (sequentially
// consistent); a push at the head then steps the head back by
// compare-and-swap. Any thread takes jobs without a lock: it moves the head
// on by compare-and-swap (relaxed), holds the slot by moving its sequence
// on (compare-and-swap, acquire) while it copies the job out, and frees it
// with a release store. blank() holds each queued slot the same way, under
// the ring's lock. The tail is read by claims of several jobs, blank(), and
// a worker's last look before it sleeps (sequentially consistent); watchers,
// lone takers and queued() read the head and its slot's sequence (relaxed)
// instead, so the tail's line stays with the queuing thread. A worker's
// batch (claimed) is filled by that worker and taken from by any thread
// under the batch's own lock, taken after m_lock when both are held. m_queued is raised by queuing threads before their
// jobs are in a ring (relaxed: the slot's release store carries it) and
// lowered for jobs that did not fit, and raised by take_held() under
// m_lock; a worker's finished count is written only by that worker
// (release), m_helped_finished by any other thread that runs a job; the
// wake-up counts (m_waiting, m_watching) by any thread without a lock,
// sequentially consistent, m_watching also by each watcher around its
// jobs. A gathering batch's jobs are written under its own lock (taken after
// m_lock), its place in the pool's list of holding batches (m_holding)
// under m_lock, by the thread that opened it.

#include <atomic>

#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"

struct SDL_Thread;

namespace threading {

class taskpool {
    // The pool's locks: spin locks held for a few slots' copy. A waiter that
    // has spun far longer than that finds the holder off its processor (a
    // machine with more threads than processors) and gives its own up, so
    // that the holder runs and lets go, instead of spinning its time away.
    class pool_lock {
    public:
        void lock()
        {
            if (!try_lock())
                lock_contended();
        }
        bool try_lock()
        {
            u32 expected = 0;
            return m_word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
        }
        void unlock() { m_word.store(0, std::memory_order_release); }

    private:
        void lock_contended();
        std::atomic<u32> m_word{0};
    };

public:
    // An empty job (no object, no function) is taken and counted like any
    // other but calls nothing.
    using job = fastdelegate::FastDelegate<void()>;

    // Flags of add().
    static constexpr u32 urgent = 1;   // urgent ring instead of the normal one
    static constexpr u32 at_head = 2;  // runs before the jobs already queued

    static constexpr u32 urgent_size = 256;
    static constexpr u32 normal_size = 4096;
    static constexpr u32 separate_size = 512;
    static constexpr u32 max_workers = 32;
    // Normal jobs a worker takes at once, when enough wait for all threads.
    static constexpr u32 claim_size = 32;

    taskpool();
    // The workers must have been stopped (exitworkers) before.
    ~taskpool();
    taskpool(const taskpool&) = delete;
    taskpool& operator=(const taskpool&) = delete;

    // Queues a job; flags combine `urgent` and `at_head`. Wakes one sleeping
    // worker that no earlier job has woken yet.
    void add(const job& work, u32 flags = 0);
    // Queues `count` jobs as add() of each in turn with the same flags would
    // (at_head ones run in reverse), taking the lock once for as many as fit.
    void add(const job* jobs, u32 count, u32 flags = 0);
    // Queues a job at the tail of the separate ring, or runs it here when
    // that ring is full.
    void add_sep(const job& work);

    // Jobs this thread gathers while it is open (see Gathering above); made
    // and destroyed on one thread, innermost first. Its end queues what it
    // holds at the tail of the normal ring, in the order held.
    class batch {
    public:
        static constexpr u32 capacity = 16;

        explicit batch(taskpool& pool);
        ~batch();
        batch(const batch&) = delete;
        batch& operator=(const batch&) = delete;

        // Queues the jobs held now (helping while the ring is full).
        void queue();

    private:
        friend class taskpool;
        void hold(const job& work);
        void list();
        void unlist();
        u32 blank(const job& work);

        taskpool& m_pool;
        // The batch this thread had open before this one.
        batch* m_outer;
        // Links of the pool's list of holding batches: under the pool's
        // m_lock, changed only by the opening thread.
        batch* m_prev = nullptr;
        batch* m_next = nullptr;
        bool m_listed = false;
        pool_lock m_lock;
        // The held jobs: under m_lock (this batch's).
        u32 m_count = 0;
        job m_jobs[capacity];
    };

    // Holds the job in this thread's open batch of this pool, or queues it
    // as add() does when none is open.
    void add_gathered(const job& work);

    // Each runs at most one job and returns whether it took one.
    bool execute_nrm();  // urgent ring first, else normal
    bool execute_rtp();  // urgent ring only (the renderer's gathering)
    bool execute_sep();  // separate ring only

    // Runs one job: urgent or normal when any is queued, else a separate
    // one, else one a gathering batch holds; with none of those gives up
    // the processor instead. True when it ran a job.
    bool help();

    // Returns once a signal of `signal` was taken, running queued jobs
    // meanwhile. Never sleeps on the semaphore while urgent or normal jobs
    // are queued; each idle pass (no job found) waits 5 microseconds longer
    // than the one before. The first idle pass after a job, while other
    // threads run the pool's jobs, watches the signal for up to
    // signal_watch_ns instead.
    void wait_signal(semaphore& signal);
    void wait_signal_impl(void*) {}

    // Counts read without the lock: a hint for deciding whether to help,
    // exact only when no other thread queues or takes jobs.
    bool queued() const;           // urgent or normal jobs wait
    bool queued_separate() const;  // separate jobs wait
    // No urgent or normal job waits or runs. A running job that queues
    // another and ends never lets the pool look idle in between.
    bool idle() const;

    // Blanks every job still waiting in any ring that equals `work`, so that
    // it never runs; returns how many were blanked. A job already taken may
    // still be running. Owners call this before they die.
    u32 blank(const job& work);

    // Number of workers spawnworkers() starts for a processor count.
    static u32 worker_count(u32 processors);
    // Starts the workers for the processor count found at start-up
    // (platform, core/u_core.h), or for the given count.
    void spawnworkers();
    void spawnworkers(u32 processors);
    // Stops the workers and returns once each one has left. Jobs still
    // queued are left for whoever helps next.
    void exitworkers();

    u32 workers() const { return m_started; }
    // How often a job found its ring full.
    u32 full_count() const { return m_full.load(std::memory_order_relaxed); }

private:
    // A fixed ring of job slots, after Vyukov's bounded queue: positions
    // count up without end (a slot serves every position equal to its
    // index modulo Size) and each slot's sequence says whether it holds the
    // job of a position (see ring's constructor in the source), so a thread
    // that looks for work reads the head's slot, not the tail. Pushes run
    // under the ring's lock; a taker of one job moves the head with a
    // compare-and-swap and takes no lock, so idle threads that see a job
    // do not line up behind each other and the queuing thread. A push at
    // the head steps the head back (also a compare-and-swap, under the
    // lock). Taking several jobs at once and blank() run under the lock,
    // which keeps pushes out, while lone takers go on.
    template <u32 Size>
    struct alignas(64) ring {
        static_assert((Size & (Size - 1)) == 0, "ring sizes are powers of two");

        ring();
        // Under the lock: queues up to `n` jobs and returns how many fitted.
        u32 push(const job* jobs, u32 n, bool at_head);
        // Without the lock: takes the head's job; false when none waits.
        bool take(job& work);
        // Without the lock: takes up to `n` jobs from the head into `out`;
        // returns how many.
        u32 take_some(job* out, u32 n);
        // Under the lock.
        u32 blank(const job& work);
        // Jobs between the head and the tail: a hint (sequentially
        // consistent where the sleeping protocol needs it).
        u32 waiting(std::memory_order order = std::memory_order_relaxed) const
        {
            const s32 jobs = s32(tail.load(order) - head.load(order));
            return jobs > 0 ? u32(jobs) : 0;
        }
        // Whether the job `ahead` places behind the head waits in its slot:
        // a hint that reads the head and that slot, not the tail, whose
        // line the queuing thread writes with every push.
        bool holds_ahead(u32 ahead) const
        {
            const u32 position = head.load(std::memory_order_relaxed) + ahead;
            return slots[position & (Size - 1)].sequence.load(std::memory_order_relaxed) == position + 1;
        }
        bool pending() const { return holds_ahead(0); }

        // A job and its sequence: two to a cache line (a line each made
        // lone jobs queued one at a time slower, not faster).
        struct alignas(32) slot {
            std::atomic<u32> sequence;
            job work;
        };

        bool push_head(const job& work);
        void copy_out(u32 position, job& work);

        // The next position to take: raised by takers, lowered by pushes
        // at the head, always by compare-and-swap.
        std::atomic<u32> head{0};
        // The next position to fill at the tail: stored under the lock.
        alignas(64) std::atomic<u32> tail{0};
        alignas(64) slot slots[Size];
    };

    // The normal jobs one worker took and has not run yet. The worker fills
    // it, only when it is empty, under the pool's lock and its own; any
    // thread takes a job from it, and blank() searches it, under its own
    // lock (after the pool's one: never the other way round).
    struct alignas(64) claimed {
        bool take(job& work);
        u32 blank(const job& work);
        // Read without the lock: a hint for deciding whether to take.
        bool holds() const { return left.load(std::memory_order_relaxed) != 0; }

        pool_lock lock;
        u32 first = 0;
        // Changed under the lock.
        std::atomic<u32> left{0};
        job slots[claim_size];
        // Urgent and normal jobs this worker has run: written by the worker
        // alone (never reset), read by idle(). A line of its own, apart
        // from the batch that other threads take from.
        alignas(64) std::atomic<u32> finished{0};
    };

    // How long an idle worker watches the rings before it sleeps: it
    // adapts to how long the worker's last idle spells lasted (watch_for),
    // between min_watch_ns and max_watch_ns. A watcher gives up its
    // processor after each yield_spins rounds of a processor pause (a
    // thread queuing work may be waiting for it). At most max_watchers
    // watch at once, the others sleeping at once: watchers take no
    // processor from the threads that queue, and the first jobs of a batch
    // wake the sleepers.
    static constexpr u32 min_watch_ns = 1000;
    static constexpr u32 max_watch_ns = 100000;
    static constexpr u32 yield_spins = 64;
    static constexpr u32 max_watchers = 2;
    // Rounds of a processor pause a queuing thread waits for a watcher to
    // come back from its job before it wakes a sleeper (about a microsecond).
    static constexpr u32 wake_delay_spins = 16;
    // How long a helping wait watches its signal while the pool's last jobs
    // run elsewhere (wait_signal): about what a sleep and wake-up cost.
    static constexpr u32 signal_watch_ns = 10000;
    // Rounds a lock's waiter spins before it gives up its processor.
    static constexpr u32 lock_spins = 128;

    static void run(const job& work);
    bool take_main(job& work, bool urgent_only);
    void run_main(const job& work);
    void run_worker_job(claimed& own, const job& work, bool watching);
    bool take_for_worker(claimed& own, job& work);
    bool claim_share(claimed& own, job& work, u32 share);
    bool take_claimed(job& work);
    bool take_held(job& work);
    u32 blank_held(const job& work);
    bool claimed_waiting() const;
    template <class Ring>
    u32 push_counted(Ring& ring, const job* jobs, u32 count, bool at_head);
    void signal_waiting_workers(u32 jobs);
    bool watchers_come_back(u32 jobs) const;
    void worker(void* own);
    bool work_waits() const;
    bool work_seen() const;
    bool run_any();
    bool signal_arrives_soon(semaphore& signal);
    template <class Seen>
    static bool watch(u32 watch_ns, Seen seen);
    // How a worker's watch ended: nothing came, work came, or work came
    // and the worker is still counted as watching.
    enum class idle_end { none, work, work_watching };
    idle_end work_arrives_soon(u32 watch_ns);
    static u32 watch_for(u32 watch_ns, u64 idle_ns);
    void sleep_until_work();
    void run_until_empty(claimed& own, bool watching);

    semaphore m_wake;
    alignas(64) pool_lock m_lock;
    // The batches that hold jobs, newest first, and how many they are (a
    // hint read without the lock): under m_lock, on its line.
    batch* m_holding = nullptr;
    std::atomic<u32> m_holding_count{0};
    ring<urgent_size> m_urgent;
    // Urgent and normal jobs ever queued: one update per batch, under
    // m_lock. The pool is idle when it equals the finished counts' sum.
    alignas(64) std::atomic<u32> m_queued{0};
    ring<normal_size> m_normal;
    // Workers about to wait or waiting on m_wake that no signal has claimed.
    alignas(64) std::atomic<u32> m_waiting{0};
    // Workers watching the rings before they sleep (work_arrives_soon), on
    // a line of its own: watchers change it around their jobs, while the
    // waiting count beside which queuing threads look first changes
    // seldom.
    alignas(64) std::atomic<u32> m_watching{0};
    ring<separate_size> m_separate;
    alignas(64) pool_lock m_separate_lock;
    std::atomic<u32> m_full{0};
    std::atomic<u32> m_exited{0};
    std::atomic<u32> m_exit{0};
    // Workers started by the last spawnworkers() and their threads, joined
    // by exitworkers(); owner thread only.
    u32 m_started = 0;
    SDL_Thread* m_threads[max_workers] = {};
    // Workers planned by the last spawnworkers() plus one helping thread;
    // written by spawnworkers() before the workers start.
    std::atomic<u32> m_sharers{1};
    // The most workers any spawnworkers() planned: idle() sums the finished
    // counts of that many (a worker's count outlives the worker).
    std::atomic<u32> m_counted{0};
    // Urgent and normal jobs run by threads that are not workers (and by
    // workers helping inside a job's wait).
    alignas(64) std::atomic<u32> m_helped_finished{0};
    claimed m_claimed[max_workers];
};

// Counts one owner's jobs from queuing to the end of their run, so that the
// owner can withdraw the queued ones and wait for a running one before it
// dies:
//
//   m_jobs.queued();  pool.add(job);       // the job's last step: m_jobs.finished()
//   ~owner(): m_jobs.withdraw(pool, job);  m_jobs.wait(pool);
//
// A job must not touch its owner after finished().
class job_count {
public:
    void queued() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Release: what the job did is seen by the owner that waits for it.
    void finished() { m_count.fetch_sub(1, std::memory_order_release); }
    // Blanks the owner's jobs equal to `work` still waiting in the pool and
    // counts them finished; returns how many.
    u32 withdraw(taskpool& pool, const taskpool::job& work)
    {
        // Most owners never queued one: the rings are not searched for them.
        if (m_count.load(std::memory_order_acquire) == 0)
            return 0;
        const u32 blanked = pool.blank(work);
        m_count.fetch_sub(blanked, std::memory_order_relaxed);
        return blanked;
    }
    // Helps the pool until every counted job has finished.
    void wait(taskpool& pool)
    {
        while (m_count.load(std::memory_order_acquire) != 0)
            pool.help();
    }

private:
    std::atomic<u32> m_count{0};
};

} // namespace threading
