/*
 * Runs queued pairs of condition and action and frees them once either is obsolete, a comparer
 * selects them or the queue is cleared. One spin lock guards the list in every operation. During
 * an update t_running marks the running thread, so an action that calls back into its own queue
 * meets the assertion in lock rather than spinning on a lock its own thread holds.
 */
#include "physics/world/command_queue.h"

#include "core/log/debug.h"
#include "core/threading/mutex.h"
#include "physics/world/nx_world.h"
#include "vEdiroz/engine/cengine.h"

namespace commander {

namespace {

// The queue whose actions this thread is running, if any.
thread_local const commander* t_running = nullptr;

u32 engine_now()
{
    return engine.timing().engine_time();
}

u64 world_substeps()
{
    const cnxph_world* world = physics_world();
    return world ? world->substep_total() : 0;
}

} // namespace

// ---- conditions ----

one_step_condition::one_step_condition() : m_substeps(world_substeps()) {}

bool one_step_condition::obsolete() const
{
    // Made at substep 7, the condition is obsolete from substep 8 on.
    return world_substeps() > m_substeps;
}

// ---- timed actions ----

timed_action::timed_action(u32 duration) : m_end(duration == forever ? forever : engine_now() + duration) {}

bool timed_action::obsolete() const
{
    // An end time of 1500 still counts at 1500 and is past at 1501; no u32 time exceeds forever.
    return m_end < engine_now();
}

// ---- the queue ----

commander::~commander()
{
    clear();
}

void commander::lock()
{
    uassert_msg(t_running != this, "a queued physics action changed its own queue");
    u32 expected = 0;
    while (!m_lock.compare_exchange_weak(expected, 0xFFFFFFFF, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
        // A failed exchange stores the value it saw in expected. Left at 0xFFFFFFFF, it would
        // match the held lock and let a second thread in.
        expected = 0;
        threading::spin_pause();
    }
}

void commander::free_call(call& each)
{
    delete each.what;
    delete each.when;
}

bool commander::add_call(condition* when, action* what)
{
    lock();
    const bool added = m_calls.push_back(call{when, what});
    unlock();
    // The refused pair is deleted after the unlock, so its destructors do not run under the lock.
    if (!added) {
        delete what;
        delete when;
    }
    return added;
}

u32 commander::remove_calls(const comparer& which)
{
    lock();
    u32 kept = 0;
    const u32 count = m_calls.size();
    for (u32 i = 0; i < count; ++i) {
        call& each = m_calls[i];
        if (each.what->compare(&which) || each.when->compare(&which))
            free_call(each);
        else
            m_calls[kept++] = each;
    }
    m_calls.truncate(kept);
    unlock();
    return count - kept;
}

void commander::release_ph_action(const uph_shape_base* control, cphysics_shell* shell)
{
    lock();
    for (call& each : m_calls) {
        each.what->release(control, shell);
        each.when->release(control, shell);
    }
    unlock();
}

void commander::update(float dt)
{
    update(dt, engine.frame());
}

void commander::update(float dt, u32 frame)
{
    lock();
    if (frame == m_frame) {
        unlock();
        return;
    }
    m_frame = frame;
    t_running = this;
    u32 kept = 0;
    const u32 count = m_calls.size();
    for (u32 i = 0; i < count; ++i) {
        // Copied out because survivors are moved down over freed slots: if the second of three
        // calls is obsolete, the third lands at index 1 and the truncation drops the stale tail.
        call each = m_calls[i];
        // Obsolescence is tested before running, so a call that expired since the last update is
        // freed without another run.
        if (each.what->obsolete() || each.when->obsolete()) {
            free_call(each);
            continue;
        }
        if (each.when->is_true())
            each.what->run(dt);
        m_calls[kept++] = each;
    }
    m_calls.truncate(kept);
    t_running = nullptr;
    unlock();
}

void commander::clear()
{
    lock();
    for (call& each : m_calls)
        free_call(each);
    m_calls.clear(true);
    unlock();
}

u32 commander::size()
{
    lock();
    const u32 count = m_calls.size();
    unlock();
    return count;
}

} // namespace commander
