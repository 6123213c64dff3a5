#include "core/threading/taskpool.h"

#include <chrono>

#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "core/u_core.h"

namespace threading {

// ---- rings ------------------------------------------------------------------

// A slot's sequence tells, for the position p it serves, what it holds:
// p empty (ready for the job of p), p + 1 the job of p, p + 2 the job of
// p held by the one thread that copies it out or blanks it, p + Size
// taken (ready for the job of the position one lap on).
template <u32 Size>
taskpool::ring<Size>::ring()
{
    for (u32 i = 0; i < Size; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

// The tail is stored sequentially consistent after the slots so that a
// worker that has just announced itself as waiting either sees the new
// jobs or is seen by the queuing thread (see sleep_until_work). A slot
// whose last taker has not let go yet counts as full.
template <u32 Size>
u32 taskpool::ring<Size>::push(const job* jobs, u32 n, bool at_head)
{
    if (at_head) {
        u32 pushed = 0;
        while (pushed < n && push_head(jobs[pushed]))
            ++pushed;
        return pushed;
    }
    u32 position = tail.load(std::memory_order_relaxed);
    u32 pushed = 0;
    for (; pushed < n; ++pushed, ++position) {
        slot& s = slots[position & (Size - 1)];
        if (s.sequence.load(std::memory_order_acquire) != position)
            break;
        s.work = jobs[pushed];
        s.sequence.store(position + 1, std::memory_order_release);
    }
    if (pushed != 0)
        tail.store(position);
    return pushed;
}

// The job is in its slot, marked as the job of head - 1, before the head
// steps back onto it: a taker that meets the new head finds it whole.
// When takers moved the head on meanwhile, the slot is given back and the
// step tried again at the new head. Sequentially consistent, as the tail's
// store.
template <u32 Size>
bool taskpool::ring<Size>::push_head(const job& work)
{
    u32 first = head.load(std::memory_order_relaxed);
    for (;;) {
        slot& s = slots[(first - 1) & (Size - 1)];
        if (s.sequence.load(std::memory_order_acquire) != first - 1 + Size)
            return false;
        s.work = work;
        s.sequence.store(first, std::memory_order_release);
        const u32 seen = first;
        if (head.compare_exchange_strong(first, seen - 1))
            return true;
        s.sequence.store(seen - 1 + Size, std::memory_order_relaxed);
    }
}

// The head's step makes the job this thread's.
template <u32 Size>
bool taskpool::ring<Size>::take(job& work)
{
    u32 position = head.load(std::memory_order_relaxed);
    for (;;) {
        const u32 sequence = slots[position & (Size - 1)].sequence.load(std::memory_order_acquire);
        const s32 ahead = s32(sequence - (position + 1));
        if (ahead < 0)
            return false;
        if (ahead == 0) {
            if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else {
            spin_pause();
            position = head.load(std::memory_order_relaxed);
        }
    }
    copy_out(position, work);
    return true;
}

// Every position below the tail holds its whole job (the tail is stored
// after the slots), so once the head has stepped past a run of them they
// are this thread's alone.
template <u32 Size>
u32 taskpool::ring<Size>::take_some(job* out, u32 n)
{
    u32 first = head.load(std::memory_order_relaxed);
    u32 taken;
    do {
        const s32 waiting = s32(tail.load(std::memory_order_acquire) - first);
        taken = waiting <= 0 ? 0 : n < u32(waiting) ? n : u32(waiting);
        if (taken == 0)
            return 0;
    } while (!head.compare_exchange_weak(first, first + taken, std::memory_order_relaxed));
    for (u32 i = 0; i < taken; ++i)
        copy_out(first + i, out[i]);
    return taken;
}

// The job of a position the head has stepped past. Holding the slot keeps
// a blank() that started before the step from writing it while it is
// copied (a job blanked first is taken empty, and counted blanked).
template <u32 Size>
void taskpool::ring<Size>::copy_out(u32 position, job& work)
{
    slot& s = slots[position & (Size - 1)];
    for (u32 full = position + 1;
         !s.sequence.compare_exchange_weak(full, position + 2, std::memory_order_acquire); full = position + 1)
        spin_pause();
    work = s.work;
    s.sequence.store(position + Size, std::memory_order_release);
}

// Under the lock. Each job is held while it is looked at, so a taker that
// stepped past it meanwhile waits until it is back.
template <u32 Size>
u32 taskpool::ring<Size>::blank(const job& work)
{
    u32 blanked = 0;
    const u32 end = tail.load(std::memory_order_relaxed);
    for (u32 position = head.load(std::memory_order_relaxed); s32(end - position) > 0; ++position) {
        slot& s = slots[position & (Size - 1)];
        u32 full = position + 1;
        if (!s.sequence.compare_exchange_strong(full, position + 2, std::memory_order_acquire))
            continue;
        if (s.work == work) {
            s.work = job();
            ++blanked;
        }
        s.sequence.store(position + 1, std::memory_order_release);
    }
    return blanked;
}

bool taskpool::claimed::take(job& work)
{
    scoped_lock<pool_lock> hold(lock);
    const u32 waiting = left.load(std::memory_order_relaxed);
    if (waiting == 0)
        return false;
    work = slots[first++];
    left.store(waiting - 1, std::memory_order_relaxed);
    return true;
}

u32 taskpool::claimed::blank(const job& work)
{
    scoped_lock<pool_lock> hold(lock);
    u32 blanked = 0;
    const u32 end = first + left.load(std::memory_order_relaxed);
    for (u32 i = first; i < end; ++i) {
        if (slots[i] == work) {
            slots[i] = job();
            ++blanked;
        }
    }
    return blanked;
}

void taskpool::pool_lock::lock_contended()
{
    do {
        for (u32 spins = 1; m_word.load(std::memory_order_relaxed) != 0; ++spins) {
            if (spins % lock_spins == 0)
                yield(0);
            else
                spin_pause();
        }
    } while (!try_lock());
}

// ---- taking and running jobs ------------------------------------------------

taskpool::taskpool() = default;

taskpool::~taskpool()
{
    uassert_msg(m_started == 0, "taskpool destroyed while its workers run");
}

void taskpool::run(const job& work)
{
    if (!work.empty())
        work();
}

bool taskpool::take_main(job& work, bool urgent_only)
{
    return m_urgent.take(work) || (!urgent_only && m_normal.take(work));
}

// A worker's share of the normal ring: an even split of what waits over
// the workers and one helping thread, at most claim_size. A share of one
// is taken without the lock.
bool taskpool::take_for_worker(claimed& own, job& work)
{
    if (m_urgent.pending() && m_urgent.take(work))
        return true;
    if (own.holds() && own.take(work))
        return true;
    const u32 sharers = m_sharers.load(std::memory_order_relaxed);
    if (m_normal.holds_ahead(2 * sharers - 1)) {
        const u32 share = m_normal.waiting() / sharers;
        if (share >= 2 && claim_share(own, work, share < claim_size ? share : claim_size))
            return true;
    }
    return m_normal.take(work) || take_claimed(work);
}

// The first job of the share is this one's, the rest go into the worker's
// batch. The batch's lock is held while the jobs move, so that blank(),
// which looks at the ring before the batches, finds each in one of them.
bool taskpool::claim_share(claimed& own, job& work, u32 share)
{
    scoped_lock<pool_lock> hold(own.lock);
    const u32 taken = m_normal.take_some(own.slots, share);
    if (taken == 0)
        return false;
    work = own.slots[0];
    own.first = 1;
    own.left.store(taken - 1, std::memory_order_relaxed);
    return true;
}

// The jobs other workers took and have not started, for a thread that
// found the rings empty.
bool taskpool::take_claimed(job& work)
{
    const u32 workers_planned = m_sharers.load(std::memory_order_relaxed) - 1;
    for (u32 i = 0; i < workers_planned; ++i)
        if (m_claimed[i].holds() && m_claimed[i].take(work))
            return true;
    return false;
}

bool taskpool::claimed_waiting() const
{
    const u32 workers_planned = m_sharers.load(std::memory_order_relaxed) - 1;
    for (u32 i = 0; i < workers_planned; ++i)
        if (m_claimed[i].holds())
            return true;
    return false;
}

// A job counts as finished only once it has run, after every job it queued
// has been counted queued. Release: idle() that sees the count sees what
// the job did and queued.
void taskpool::run_main(const job& work)
{
    run(work);
    m_helped_finished.fetch_add(1, std::memory_order_release);
}

// The worker alone writes its count: a plain store, no locked operation.
// A watching worker is off the watching count while the job runs: a job
// queued meanwhile wakes a sleeper rather than waiting for this one.
void taskpool::run_worker_job(claimed& own, const job& work, bool watching)
{
    if (watching)
        m_watching.fetch_sub(1);
    run(work);
    own.finished.store(own.finished.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    if (watching)
        m_watching.fetch_add(1);
}

bool taskpool::execute_nrm()
{
    job work;
    bool took = take_main(work, false) || take_claimed(work);
    if (took)
        run_main(work);
    return took;
}

bool taskpool::execute_rtp()
{
    job work;
    bool took = take_main(work, true);
    if (took)
        run_main(work);
    return took;
}

bool taskpool::execute_sep()
{
    job work;
    const bool took = m_separate.take(work);
    if (took)
        run(work);
    return took;
}

bool taskpool::queued() const { return m_urgent.pending() || m_normal.pending() || claimed_waiting(); }
bool taskpool::queued_separate() const { return m_separate.pending(); }
// The finished counts are read before the queued one: every job counted
// finished was counted queued before it ran (and so was each job it
// queued), so the two are equal only when no counted job is left.
bool taskpool::idle() const
{
    u32 finished = m_helped_finished.load(std::memory_order_acquire);
    const u32 counted = m_counted.load(std::memory_order_acquire);
    for (u32 i = 0; i < counted; ++i)
        finished += m_claimed[i].finished.load(std::memory_order_acquire);
    return m_queued.load(std::memory_order_acquire) == finished;
}

bool taskpool::help()
{
    if (run_any())
        return true;
    yield(0);
    return false;
}

bool taskpool::run_any()
{
    if (queued())
        return execute_nrm();
    if (queued_separate())
        return execute_sep();
    job work;
    if (take_held(work)) {
        run_main(work);
        return true;
    }
    return false;
}

// ---- queuing ----------------------------------------------------------------

// Each signal claims one waiting worker, taking it off the count, so a
// burst of jobs posts the semaphore once per sleeping worker rather than
// once per job for a worker that is already waking. A worker watching the
// rings takes one job's place: it sees the jobs (the push's store comes
// before this load, and a watcher that stops looks again after it has
// announced itself waiting), so single jobs queued while one watches cost
// no wake-up.
void taskpool::signal_waiting_workers(u32 jobs)
{
    u32 waiting = m_waiting.load();
    if (waiting == 0 || watchers_come_back(jobs))
        return;
    const u32 watching = m_watching.load();
    jobs = jobs > watching ? jobs - watching : 0;
    while (waiting != 0 && jobs != 0) {
        const u32 woken = jobs < waiting ? jobs : waiting;
        if (m_waiting.compare_exchange_weak(waiting, waiting - woken)) {
            m_wake.signal(woken);
            return;
        }
    }
}

// Counted before they are in the ring, so before any thread can take them
// (and count them finished); the ones that did not fit are taken off again.
template <class Ring>
u32 taskpool::push_counted(Ring& ring, const job* jobs, u32 count, bool at_head)
{
    m_queued.fetch_add(count, std::memory_order_relaxed);
    const u32 pushed = ring.push(jobs, count, at_head);
    if (pushed != count)
        m_queued.fetch_sub(count - pushed, std::memory_order_relaxed);
    return pushed;
}

void taskpool::add(const job& work, u32 flags) { add(&work, 1, flags); }

// Watchers leave the count while each of their jobs runs; most jobs queued
// one at a time end within a few hundred nanoseconds, and a wake-up costs
// the queuing thread microseconds and the woken worker a sleep more once
// it finds the job gone. So when the watchers are about to take the few
// jobs, a short spin waits for one to come back before a sleeper is woken:
// a job queued behind a long one still wakes one, a little later.
bool taskpool::watchers_come_back(u32 jobs) const
{
    if (jobs > max_watchers)
        return false;
    for (u32 spins = 0; jobs > m_watching.load(); ++spins) {
        if (spins == wake_delay_spins)
            return false;
        spin_pause();
    }
    return true;
}

void taskpool::add(const job* jobs, u32 count, u32 flags)
{
    const bool head = (flags & at_head) != 0;
    while (count != 0) {
        u32 pushed;
        {
            scoped_lock<pool_lock> lock(m_lock);
            pushed = (flags & urgent) ? push_counted(m_urgent, jobs, count, head)
                                      : push_counted(m_normal, jobs, count, head);
        }
        if (pushed != 0) {
            signal_waiting_workers(pushed);
            jobs += pushed;
            count -= pushed;
            continue;
        }
        m_full.fetch_add(1, std::memory_order_relaxed);
        help();
    }
}

void taskpool::add_sep(const job& work)
{
    bool pushed;
    {
        scoped_lock<pool_lock> lock(m_separate_lock);
        pushed = m_separate.push(&work, 1, false) == 1;
    }
    if (!pushed) {
        m_full.fetch_add(1, std::memory_order_relaxed);
        run(work);
        return;
    }
    signal_waiting_workers(1);
}

u32 taskpool::blank(const job& work)
{
    u32 blanked;
    {
        scoped_lock<pool_lock> lock(m_lock);
        blanked = m_urgent.blank(work) + m_normal.blank(work) + blank_held(work);
        const u32 workers_planned = m_sharers.load(std::memory_order_relaxed) - 1;
        for (u32 i = 0; i < workers_planned; ++i)
            blanked += m_claimed[i].blank(work);
    }
    scoped_lock<pool_lock> lock(m_separate_lock);
    return blanked + m_separate.blank(work);
}

// ---- gathering batches --------------------------------------------------------

namespace {

// The innermost batch this thread has open, of any pool.
thread_local taskpool::batch* t_open_batch = nullptr;

} // namespace

taskpool::batch::batch(taskpool& pool) : m_pool(pool), m_outer(t_open_batch)
{
    t_open_batch = this;
}

// Closed before it queues: a job this thread helps with meanwhile gathers
// into the outer batch, not into one that is ending.
taskpool::batch::~batch()
{
    t_open_batch = m_outer;
    queue();
}

// Listed before its first job is held, so that blank() never misses one.
void taskpool::batch::hold(const job& work)
{
    if (!m_listed)
        list();
    u32 held;
    {
        scoped_lock<pool_lock> own(m_lock);
        m_jobs[m_count++] = work;
        held = m_count;
    }
    if (held == capacity)
        queue();
}

void taskpool::batch::list()
{
    scoped_lock<pool_lock> lock(m_pool.m_lock);
    m_prev = nullptr;
    m_next = m_pool.m_holding;
    if (m_next)
        m_next->m_prev = this;
    m_pool.m_holding = this;
    m_pool.m_holding_count.store(m_pool.m_holding_count.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_relaxed);
    m_listed = true;
}

// Under the pool's m_lock.
void taskpool::batch::unlist()
{
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_pool.m_holding = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
    m_pool.m_holding_count.store(m_pool.m_holding_count.load(std::memory_order_relaxed) - 1,
                                 std::memory_order_relaxed);
    m_listed = false;
}

// The jobs move from the batch into the ring under both locks, so that
// blank() finds each in one of the two. A full ring is helped as add()
// helps it.
void taskpool::batch::queue()
{
    while (m_listed) {
        u32 pushed;
        {
            scoped_lock<pool_lock> lock(m_pool.m_lock);
            scoped_lock<pool_lock> own(m_lock);
            pushed = m_pool.push_counted(m_pool.m_normal, m_jobs, m_count, false);
            if (pushed != 0) {
                m_count -= pushed;
                for (u32 i = 0; i < m_count; ++i)
                    m_jobs[i] = m_jobs[pushed + i];
            }
            if (m_count == 0)
                unlist();
        }
        if (pushed != 0)
            m_pool.signal_waiting_workers(pushed);
        else if (m_listed) {
            m_pool.m_full.fetch_add(1, std::memory_order_relaxed);
            m_pool.help();
        }
    }
}

u32 taskpool::batch::blank(const job& work)
{
    scoped_lock<pool_lock> own(m_lock);
    u32 kept = 0;
    for (u32 i = 0; i < m_count; ++i)
        if (!(m_jobs[i] == work))
            m_jobs[kept++] = m_jobs[i];
    const u32 blanked = m_count - kept;
    m_count = kept;
    return blanked;
}

void taskpool::add_gathered(const job& work)
{
    batch* open = t_open_batch;
    if (open && &open->m_pool == this)
        open->hold(work);
    else
        add(work);
}

// A held job a helper takes is counted queued as it is taken, and then
// runs as a queued one does. The last held is taken: the rest keep their
// order.
bool taskpool::take_held(job& work)
{
    if (m_holding_count.load(std::memory_order_relaxed) == 0)
        return false;
    scoped_lock<pool_lock> lock(m_lock);
    for (batch* holding = m_holding; holding; holding = holding->m_next) {
        scoped_lock<pool_lock> own(holding->m_lock);
        if (holding->m_count != 0) {
            work = holding->m_jobs[--holding->m_count];
            m_queued.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

// Under m_lock.
u32 taskpool::blank_held(const job& work)
{
    u32 blanked = 0;
    for (batch* holding = m_holding; holding; holding = holding->m_next)
        blanked += holding->blank(work);
    return blanked;
}

// ---- waiting ----------------------------------------------------------------

// Only idle passes lengthen the wait: a pass that ran a job (also a separate
// one) starts again from a bare try, so a thread draining separate jobs
// without workers does not wait longer and longer between them.
//
// The first idle pass after a job, while other threads still run the
// pool's jobs (the last ones of a batch, which often signal), watches the
// signal for a few microseconds instead of giving up the processor and
// sleeping: a signal posted to a sleeping thread costs the poster a system
// call and the sleeper a wake-up, each longer than such a watch.
void taskpool::wait_signal(semaphore& signal)
{
    u32 limit = 0;
    while (!signal.trywait(limit)) {
        if (run_any()) {
            limit = 0;
            continue;
        }
        if (limit == 0 && !idle() && signal_arrives_soon(signal))
            return;
        yield(0);
        limit = queued() ? 0 : limit + 1;
    }
}

// Gives up watching once jobs are queued (this thread helps with them).
bool taskpool::signal_arrives_soon(semaphore& signal)
{
    bool taken = false;
    watch(signal_watch_ns, [&] { return (taken = signal.trywait(0)) || queued(); });
    return taken;
}

// ---- workers ----------------------------------------------------------------

// A worker announces itself before it looks at the rings one last time; a
// job queued meanwhile is either seen here or finds the worker counted and
// signals it, so no job waits for a sleeping worker. A worker that finds
// work takes itself off the count again; when a signal has claimed it (or
// another waiting worker: they are alike) first, it takes that signal.
void taskpool::sleep_until_work()
{
    m_waiting.fetch_add(1);
    if (work_waits()) {
        u32 waiting = m_waiting.load();
        while (waiting != 0) {
            if (m_waiting.compare_exchange_weak(waiting, waiting - 1))
                return;
        }
    }
    m_wake.wait();
}

bool taskpool::work_waits() const
{
    const auto now = std::memory_order_seq_cst;
    return m_urgent.waiting(now) || m_normal.waiting(now) || m_separate.waiting(now) || claimed_waiting();
}

// What a watcher looks at: the head slots, not the tails, so the queuing
// thread's tail stays in its own cache between pushes.
bool taskpool::work_seen() const { return queued() || queued_separate(); }

// Spins until `seen` holds or `watch_ns` have passed, giving up the
// processor after each yield_spins rounds; true when seen. The clock is
// read every few rounds (a read costs about one pause).
template <class Seen>
bool taskpool::watch(u32 watch_ns, Seen seen)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(watch_ns);
    for (u32 i = 1; !seen(); ++i) {
        if (i % yield_spins == 0)
            yield(0);
        else
            spin_pause();
        if (i % 8 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
    }
    return true;
}

// A worker that has just emptied the rings watches them a little longer
// before it sleeps: a thread queuing a batch of jobs then finds it awake,
// and posts no signal and costs no wake-up for each job. Only a few watch
// at once, the others look once and sleep, and a watcher gives up its
// processor now and then: on a loaded machine the thread that would queue
// the next jobs may be waiting for it. A watcher that sees work returns
// still counted (work_watching); run_until_empty takes it off the count.
taskpool::idle_end taskpool::work_arrives_soon(u32 watch_ns)
{
    u32 watching = m_watching.load(std::memory_order_relaxed);
    do {
        if (watching >= max_watchers)
            return work_seen() ? idle_end::work : idle_end::none;
    } while (!m_watching.compare_exchange_weak(watching, watching + 1));
    if (watch(watch_ns, [this] { return work_seen(); }))
        return idle_end::work_watching;
    // Sequentially consistent, before the waiting count rises: a queuing
    // thread that still counted this watcher is seen by the look that
    // sleep_until_work takes after it.
    m_watching.fetch_sub(1);
    return idle_end::none;
}

// A watch pays when work comes within it: a wake-up costs the queuing
// thread and the woken worker some microseconds each, a watch that sees
// nothing its whole length. So a worker whose idle spell (watching and
// sleeping) ended within the longest watch watches at least twice that
// spell from then on, and one whose spell outlasted it watches half as
// long as before. Between the phases of a frame, work comes again within
// microseconds and workers stay awake; between frames, or while one thread
// runs long jobs alone, they soon sleep at once and leave their processors
// to others. A spell far shorter than the watch shortens nothing: the
// next gap of the same frame may be the longer one.
u32 taskpool::watch_for(u32 watch_ns, u64 idle_ns)
{
    u64 watch = watch_ns / 2;
    if (idle_ns <= max_watch_ns)
        watch = 2 * idle_ns > watch_ns ? 2 * idle_ns : watch_ns;
    return watch < min_watch_ns ? min_watch_ns : watch > max_watch_ns ? max_watch_ns : u32(watch);
}

// Each job is counted finished before the next one is taken: a job may
// block until the pool looks idle (a frame's wait helps the pool meanwhile),
// so the jobs run before it must not stay counted behind it.
//
// A worker that came from watching stays counted as watching while it
// takes lone jobs (run_worker_job leaves the count while each runs); a
// batch of its own or a separate job (which may block) ends that for the
// rest of the run. Each time it leaves the count it looks at the rings
// again before it sleeps (work_arrives_soon, sleep_until_work), so a
// queuing thread that counted it as watching is never left unseen.
void taskpool::run_until_empty(claimed& own, bool watching)
{
    for (;;) {
        job work;
        while (take_for_worker(own, work)) {
            if (watching && own.holds()) {
                m_watching.fetch_sub(1);
                watching = false;
            }
            run_worker_job(own, work, watching);
        }
        if (watching && queued_separate()) {
            m_watching.fetch_sub(1);
            watching = false;
        }
        if (!execute_sep() && !queued())
            break;
    }
    if (watching)
        m_watching.fetch_sub(1);
}

// Nothing may touch the pool after the exited count rises: exitworkers()
// returns on it and the pool may then be destroyed.
void taskpool::worker(void* own)
{
    u32 watch_ns = max_watch_ns;
    do {
        const auto idle_from = std::chrono::steady_clock::now();
        const idle_end end = work_arrives_soon(watch_ns);
        if (end == idle_end::none)
            sleep_until_work();
        const auto idle = std::chrono::steady_clock::now() - idle_from;
        watch_ns = watch_for(watch_ns, u64(std::chrono::duration_cast<std::chrono::nanoseconds>(idle).count()));
        run_until_empty(*static_cast<claimed*>(own), end == idle_end::work_watching);
    } while (m_exit.load() == 0);
    m_exited.fetch_add(1);
}

u32 taskpool::worker_count(u32 processors)
{
    u32 beyond_four = processors > 4 ? processors - 4 : 0;
    return beyond_four < max_workers ? beyond_four : max_workers;
}

void taskpool::spawnworkers() { spawnworkers(platform.processor_count()); }

void taskpool::spawnworkers(u32 processors)
{
    uassert_msg(m_started == 0, "taskpool workers started twice");
    m_exit.store(0);
    m_exited.store(0);
    u32 count = worker_count(processors);
    rlog("* thread pool spawning %d workers", int(count));
    // Written before any worker starts, read by the workers and blank().
    m_sharers.store(count + 1, std::memory_order_relaxed);
    if (count > m_counted.load(std::memory_order_relaxed))
        m_counted.store(count, std::memory_order_release);
    auto body = fastdelegate::MakeDelegate<&taskpool::worker>(this);
    for (u32 i = 0; i < count; ++i) {
        m_threads[i] = spawn_joinable(0, body, "taskpool-worker", 0, &m_claimed[i]);
        if (m_threads[i] == nullptr) {
            rlog("! taskpool: cannot start worker %u", i);
            break;
        }
        ++m_started;
    }
}

// Each empty job wakes one sleeping worker; a worker that was about to sleep
// when the flag rose is woken by the next round.
void taskpool::exitworkers()
{
    m_exited.store(0);
    m_exit.store(1);
    while (m_exited.load() != m_started) {
        for (u32 i = 0; i < m_started; ++i)
            add(job());
        yield(1);
    }
    for (u32 i = 0; i < m_started; ++i)
        join(m_threads[i]);
    m_started = 0;
}

} // namespace threading
