#include "core/threading/taskpool.h"

#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "core/u_core.h"

namespace threading {

// ---- rings ------------------------------------------------------------------

// The count is stored sequentially consistent so that a worker that has just
// announced itself as waiting either sees the new job or is seen by the
// queuing thread (see sleep_until_work).
template <u32 Size>
bool taskpool::ring<Size>::push(const job& work, bool at_head)
{
    u32 pending_jobs = count.load(std::memory_order_relaxed);
    if (pending_jobs == Size)
        return false;
    if (at_head) {
        head = (head - 1) & (Size - 1);
        slots[head] = work;
    } else {
        slots[tail] = work;
        tail = (tail + 1) & (Size - 1);
    }
    count.store(pending_jobs + 1);
    return true;
}

template <u32 Size>
bool taskpool::ring<Size>::pop(job& work)
{
    u32 pending_jobs = count.load(std::memory_order_relaxed);
    if (pending_jobs == 0)
        return false;
    work = slots[head];
    head = (head + 1) & (Size - 1);
    count.store(pending_jobs - 1);
    return true;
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

// A job leaves the unfinished count only once it has run, after every job it
// queued has joined it.
void taskpool::run_main(const job& work)
{
    run(work);
    m_unfinished.fetch_sub(1);
}

bool taskpool::execute_nrm()
{
    job work;
    bool took = take_main(work, false);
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

bool taskpool::queued() const { return m_urgent.pending() || m_normal.pending(); }
bool taskpool::queued_separate() const { return m_separate.pending(); }
bool taskpool::idle() const { return m_unfinished.load() == 0; }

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
void taskpool::signal_waiting_worker()
{
    u32 waiting = m_waiting.load();
    while (waiting != 0) {
        if (m_waiting.compare_exchange_weak(waiting, waiting - 1)) {
            m_wake.signal();
            return;
        }
    }
}

void taskpool::add(const job& work, u32 flags)
{
    for (;;) {
        bool pushed;
        {
            scoped_lock<spin_lock> lock(m_lock);
            bool head = (flags & at_head) != 0;
            pushed = (flags & urgent) ? m_urgent.push(work, head) : m_normal.push(work, head);
            // Counted before the lock is left, so before any thread can take it.
            if (pushed)
                m_unfinished.fetch_add(1);
        }
        if (pushed)
            break;
        m_full.fetch_add(1, std::memory_order_relaxed);
        help();
    }
    signal_waiting_worker();
}

void taskpool::add_sep(const job& work)
{
    bool pushed;
    {
        scoped_lock<spin_lock> lock(m_separate_lock);
        pushed = m_separate.push(work, false);
    }
    if (!pushed) {
        m_full.fetch_add(1, std::memory_order_relaxed);
        run(work);
        return;
    }
    signal_waiting_worker();
}

u32 taskpool::blank(const job& work)
{
    u32 blanked;
    {
        scoped_lock<spin_lock> lock(m_lock);
        blanked = m_urgent.blank(work) + m_normal.blank(work);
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
    return m_urgent.count.load() || m_normal.count.load() || m_separate.count.load();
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

void taskpool::run_until_empty()
{
    for (;;) {
        while (execute_nrm()) {
        }
        if (!execute_sep() && !queued())
            return;
    }
}

// Nothing may touch the pool after the exited count rises: exitworkers()
// returns on it and the pool may then be destroyed.
void taskpool::worker(void*)
{
    do {
        if (!work_arrives_soon())
            sleep_until_work();
        run_until_empty();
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
    auto body = fastdelegate::MakeDelegate<&taskpool::worker>(this);
    for (u32 i = 0; i < count; ++i) {
        if (spawn(0, body, "taskpool-worker", 0, nullptr) == nullptr) {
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
    m_started = 0;
}

} // namespace threading
