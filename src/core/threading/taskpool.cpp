#include "core/threading/taskpool.h"

#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "core/u_core.h"

namespace threading {

// ---- rings ------------------------------------------------------------------

// A push stores the count sequentially consistent so that a worker that has
// just announced itself as waiting either sees the new jobs or is seen by
// the queuing thread (see sleep_until_work); a pop needs no such order.
template <u32 Size>
u32 taskpool::ring<Size>::push(const job* jobs, u32 n, bool at_head)
{
    const u32 pending_jobs = count.load(std::memory_order_relaxed);
    const u32 fitting = n < Size - pending_jobs ? n : Size - pending_jobs;
    for (u32 i = 0; i < fitting; ++i) {
        if (at_head) {
            head = (head - 1) & (Size - 1);
            slots[head] = jobs[i];
        } else {
            slots[tail] = jobs[i];
            tail = (tail + 1) & (Size - 1);
        }
    }
    if (fitting != 0)
        count.store(pending_jobs + fitting);
    return fitting;
}

template <u32 Size>
bool taskpool::ring<Size>::pop(job& work)
{
    return pop_some(&work, 1) == 1;
}

template <u32 Size>
u32 taskpool::ring<Size>::pop_some(job* out, u32 n)
{
    const u32 pending_jobs = count.load(std::memory_order_relaxed);
    const u32 taken = n < pending_jobs ? n : pending_jobs;
    for (u32 i = 0; i < taken; ++i) {
        out[i] = slots[head];
        head = (head + 1) & (Size - 1);
    }
    if (taken != 0)
        count.store(pending_jobs - taken, std::memory_order_relaxed);
    return taken;
}

template <u32 Size>
u32 taskpool::ring<Size>::blank(const job& work)
{
    u32 blanked = 0;
    u32 pending_jobs = count.load(std::memory_order_relaxed);
    for (u32 i = 0; i < pending_jobs; ++i) {
        job& slot = slots[(head + i) & (Size - 1)];
        if (slot == work) {
            slot = job();
            ++blanked;
        }
    }
    return blanked;
}

bool taskpool::claimed::take(job& work)
{
    scoped_lock<spin_lock> hold(lock);
    const u32 waiting = left.load(std::memory_order_relaxed);
    if (waiting == 0)
        return false;
    work = slots[first++];
    left.store(waiting - 1, std::memory_order_relaxed);
    return true;
}

u32 taskpool::claimed::blank(const job& work)
{
    scoped_lock<spin_lock> hold(lock);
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
    scoped_lock<spin_lock> lock(m_lock);
    return m_urgent.pop(work) || (!urgent_only && m_normal.pop(work));
}

// A worker's share of the normal ring: an even split of what waits over
// the workers and one helping thread, at most claim_size.
bool taskpool::take_for_worker(claimed& own, job& work)
{
    if (m_urgent.pending() && take_main(work, true))
        return true;
    if (own.holds() && own.take(work))
        return true;
    {
        scoped_lock<spin_lock> lock(m_lock);
        if (m_urgent.pop(work))
            return true;
        u32 share = m_normal.count.load(std::memory_order_relaxed) / m_sharers.load(std::memory_order_relaxed);
        share = share < 2 ? 1 : share > claim_size ? claim_size : share;
        if (m_normal.pop(work)) {
            if (share > 1) {
                scoped_lock<spin_lock> hold(own.lock);
                own.first = 0;
                own.left.store(m_normal.pop_some(own.slots, share - 1), std::memory_order_relaxed);
            }
            return true;
        }
    }
    return take_claimed(work);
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
void taskpool::run_worker_job(claimed& own, const job& work)
{
    run(work);
    own.finished.store(own.finished.load(std::memory_order_relaxed) + 1, std::memory_order_release);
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
    bool took;
    {
        scoped_lock<spin_lock> lock(m_separate_lock);
        took = m_separate.pop(work);
    }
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
    if (queued())
        return execute_nrm();
    if (queued_separate())
        return execute_sep();
    yield(0);
    return false;
}

// ---- queuing ----------------------------------------------------------------

// Each signal claims one waiting worker, taking it off the count, so a
// burst of jobs posts the semaphore once per sleeping worker rather than
// once per job for a worker that is already waking.
void taskpool::signal_waiting_workers(u32 jobs)
{
    u32 waiting = m_waiting.load();
    while (waiting != 0) {
        const u32 woken = jobs < waiting ? jobs : waiting;
        if (m_waiting.compare_exchange_weak(waiting, waiting - woken)) {
            m_wake.signal(woken);
            return;
        }
    }
}

void taskpool::add(const job& work, u32 flags) { add(&work, 1, flags); }

void taskpool::add(const job* jobs, u32 count, u32 flags)
{
    const bool head = (flags & at_head) != 0;
    while (count != 0) {
        u32 pushed;
        {
            scoped_lock<spin_lock> lock(m_lock);
            pushed = (flags & urgent) ? m_urgent.push(jobs, count, head) : m_normal.push(jobs, count, head);
            // Counted before the lock is left, so before any thread can take them.
            if (pushed != 0)
                m_queued.fetch_add(pushed, std::memory_order_relaxed);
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
        scoped_lock<spin_lock> lock(m_separate_lock);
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
        scoped_lock<spin_lock> lock(m_lock);
        blanked = m_urgent.blank(work) + m_normal.blank(work);
        const u32 workers_planned = m_sharers.load(std::memory_order_relaxed) - 1;
        for (u32 i = 0; i < workers_planned; ++i)
            blanked += m_claimed[i].blank(work);
    }
    scoped_lock<spin_lock> lock(m_separate_lock);
    return blanked + m_separate.blank(work);
}

// ---- waiting ----------------------------------------------------------------

// Only idle passes lengthen the wait: a pass that ran a job (also a separate
// one) starts again from a bare try, so a thread draining separate jobs
// without workers does not wait longer and longer between them.
void taskpool::wait_signal(semaphore& signal)
{
    u32 limit = 0;
    while (!signal.trywait(limit)) {
        bool ran = help();
        limit = ran || queued() ? 0 : limit + 1;
    }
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
    return m_urgent.count.load() || m_normal.count.load() || m_separate.count.load() || claimed_waiting();
}

// A worker that has just emptied the rings watches them a little longer
// before it sleeps: a thread queuing a batch of jobs then finds it awake,
// and posts no signal and costs no wake-up for each job.
bool taskpool::work_arrives_soon() const
{
    for (u32 i = 0; i < idle_spins; ++i) {
        if (work_waits())
            return true;
        spin_pause();
    }
    return false;
}

// Each job is counted finished before the next one is taken: a job may
// block until the pool looks idle (a frame's wait helps the pool meanwhile),
// so the jobs run before it must not stay counted behind it.
void taskpool::run_until_empty(claimed& own)
{
    for (;;) {
        job work;
        while (take_for_worker(own, work))
            run_worker_job(own, work);
        if (!execute_sep() && !queued())
            return;
    }
}

// Nothing may touch the pool after the exited count rises: exitworkers()
// returns on it and the pool may then be destroyed.
void taskpool::worker(void* own)
{
    do {
        if (!work_arrives_soon())
            sleep_until_work();
        run_until_empty(*static_cast<claimed*>(own));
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
