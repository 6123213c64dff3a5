/*
 * Decides which manager may start a frustum or ray pass in the current frame, runs the pass as a
 * job and works out when the next one is due. Control goes from serve_due, which holds the queue
 * lock throughout, through try_frustum and try_raycast to do_frustum or do_raycast of the manager
 * the ring yields, which need not be the caller. post_pass counts the job before handing it out;
 * the job works under m_work_lock and drops the count in end_pass. withdraw_passes waits on that
 * count before a manager is torn down.
 */
#include "ai/memory/vision_schedule.h"

#include <algorithm>
#include <atomic>

#include "ai/memory/memory_manager.h"
#include "ai/memory/visual_memory.h"
#include "core/threading/taskpool.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u8 schedule_var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;

uconsole::c_fp s_auto_aim_head("auto_aim_head", schedule_var_flags, 0.0f, 1.0f, 0.7f);

threading::spin_lock s_queue_lock;
visual_queue s_frustum_queue;
visual_queue s_raycast_queue;
// Under s_queue_lock: the frames of the last queue-path passes.
u32 s_frustum_frame = 0xFFFFFFFF;
// Two markers give the quota of two ray passes a frame: each holds the frame that last used it.
u32 s_raycast_frame0 = 0xFFFFFFFF, s_raycast_frame1 = 0xFFFFFFFF;
vision_schedule::pass_counts s_counts;

// The caller holds s_queue_lock. The first pass of a new frame zeroes both counters before it is
// counted.
void count_pass(u32 frame, bool frustum)
{
    if (s_counts.frame != frame)
        s_counts = {frame, 0, 0};
    ++(frustum ? s_counts.frustum : s_counts.ray);
}

// The sum may wrap. A wait of 0 at 5000 gives 5001; a wait of 400 at 4294967000 wraps to 104, so
// the maximum picks 4294967001 instead of a time long past.
u32 later(u32 now, u32 wait)
{
    return std::max(now + 1, now + wait);
}

// The due times are written under the queue's lock and read before it by
// try_update's early test: both through relaxed atomic accesses.
void set_due_time(u32& time, u32 value)
{
    std::atomic_ref<u32>(time).store(value, std::memory_order_relaxed);
}

} // namespace

bool still_wants_frustum::operator()(const visual_memory_manager& memory, u32 now) const
{
    return now >= memory.next_frustum_time;
}

bool still_wants_raycast::operator()(const visual_memory_manager& memory, u32 now) const
{
    return now >= memory.next_raycast_time;
}

// ---- the rings ---------------------------------------------------------------------

void visual_queue::enqueue(visual_memory_manager& memory)
{
    // Masking carries the index past the ring's end to slot 0, which needs a capacity that is a
    // power of two.
    for (u32 i = 0, at = m_head; i < m_count; ++i, at = (at + 1) & wrap)
        if (m_ring[at].memory == &memory)
            return;
    if (m_count == capacity)
        return;
    m_ring[m_tail] = {gtl::weak_ptr<uobject>(memory.owner()), &memory};
    m_tail = (m_tail + 1) & wrap;
    ++m_count;
}

void visual_queue::remove(const visual_memory_manager& memory)
{
    // Closes the gaps in place. With the head at 1022 and A, B, C, D in slots 1022, 1023, 0 and 1,
    // removing B moves C to 1023 and D to 0, blanks slot 1 and leaves the tail at 1.
    u32 kept = 0;
    for (u32 i = 0, at = m_head; i < m_count; ++i, at = (at + 1) & wrap) {
        if (m_ring[at].memory == &memory)
            continue;
        const u32 to = (m_head + kept++) & wrap;
        if (to != at)
            m_ring[to] = m_ring[at];
    }
    for (u32 i = kept; i < m_count; ++i)
        m_ring[(m_head + i) & wrap] = entry{};
    m_count = kept;
    m_tail = (m_head + kept) & wrap;
}

void visual_queue::clear()
{
    for (entry& e : m_ring)
        e = entry{};
    m_head = m_tail = m_count = 0;
}

template <class Wants>
visual_memory_manager* visual_queue::get(visual_memory_manager* caller, const char*& reason, u32 now)
{
    if (m_count == 0) {
        reason = "EMPTYQ";
        return caller;
    }
    visual_memory_manager* candidate = nullptr;
    while (m_count) {
        // The slot is blanked as it is popped, so a live manager that is not due leaves the ring
        // too and has to be queued again.
        entry e = m_ring[m_head];
        m_ring[m_head] = entry{};
        m_head = (m_head + 1) & wrap;
        --m_count;
        const uobject* npc = e.npc.get();
        if (!npc || !npc->is_alive() || !e.memory || !e.memory->owner())
            continue;
        candidate = e.memory;
        // With A live but not due, B dead and C due, A and B are popped and C is served. Were C
        // not due either, it would still be served, as the last live one.
        if (Wants()(*candidate, now))
            break;
    }
    if (candidate && candidate != caller) {
        reason = "INDIR";
        return candidate;
    }
    reason = "DIRECT";
    return caller;
}

// The template's body is in this source file, so the instantiations used elsewhere must be made
// here.
template visual_memory_manager* visual_queue::get<still_wants_frustum>(visual_memory_manager*, const char*&, u32);
template visual_memory_manager* visual_queue::get<still_wants_raycast>(visual_memory_manager*, const char*&, u32);

namespace vision_schedule {

threading::spin_lock& queue_lock()
{
    return s_queue_lock;
}

visual_queue& frustum_queue()
{
    return s_frustum_queue;
}

visual_queue& raycast_queue()
{
    return s_raycast_queue;
}

float auto_aim_head()
{
    return s_auto_aim_head.get_value();
}

pass_counts passes()
{
    threading::scoped_lock hold(s_queue_lock);
    return s_counts;
}

void reset()
{
    threading::scoped_lock hold(s_queue_lock);
    s_frustum_queue.clear();
    s_raycast_queue.clear();
    s_frustum_frame = s_raycast_frame0 = s_raycast_frame1 = 0xFFFFFFFF;
    s_counts = {};
}

} // namespace vision_schedule

// ---- the manager's side ------------------------------------------------------------

void visual_memory_manager::serve_due()
{
    // Held through the whole attempt, since another manager's due times may be written too. In
    // serial mode the pass itself runs under it, so the lock order is queue, then work, then view.
    threading::scoped_lock hold(s_queue_lock);
    if (!try_frustum())
        (void)try_raycast();
}

bool visual_memory_manager::try_frustum()
{
    const u32 now = memory_now();
    if (next_frustum_time > now)
        return false;
    uobject* self = owner();
    // The player neither reads nor spends the frame's marker, never enters the ring here and is
    // not counted.
    if (self && self->dcast_cplayer()) {
        do_frustum();
        return true;
    }
    const u32 frame = engine.frame();
    if (s_frustum_frame != frame) {
        // Marked before the pass starts, so the next caller in this frame falls through to the
        // ring.
        s_frustum_frame = frame;
        const char* reason = nullptr;
        visual_memory_manager* served = s_frustum_queue.get<still_wants_frustum>(this, reason, now);
        count_pass(frame, true);
        served->do_frustum();
        // Still due, it waits its turn: a manager that calls first in
        // every frame and hands the pass to the queue would else never be
        // served.
        if (served != this)
            s_frustum_queue.enqueue(*this);
        // False when another manager was served: serve_due then still tries a ray pass for this
        // one.
        return served == this;
    }
    s_frustum_queue.enqueue(*this);
    return false;
}

bool visual_memory_manager::try_raycast()
{
    const u32 now = memory_now();
    if (next_raycast_time > now)
        return false;
    uobject* self = owner();
    if (self && self->dcast_cplayer()) {
        do_raycast();
        return true;
    }
    const u32 frame = engine.frame();
    // Takes the first marker not yet at this frame. In frame 10 the first caller sets one marker,
    // the second sets the other, and the third finds none and is queued.
    u32* marker = s_raycast_frame0 != frame ? &s_raycast_frame0 : (s_raycast_frame1 != frame ? &s_raycast_frame1
                                                                                             : nullptr);
    if (marker) {
        *marker = frame;
        const char* reason = nullptr;
        visual_memory_manager* served = s_raycast_queue.get<still_wants_raycast>(this, reason, now);
        count_pass(frame, false);
        served->do_raycast();
        if (served != this)
            s_raycast_queue.enqueue(*this);
        return served == this;
    }
    s_raycast_queue.enqueue(*this);
    return false;
}

namespace {

u32 divisor_of(u32 raycast_divisor)
{
    // A divisor of 0 would divide by zero: it counts as 1.
    return raycast_divisor ? raycast_divisor : 1;
}

u32 jitter(u32& seed)
{
    return urandom::draw_owned(seed) % 400;
}

} // namespace

void visual_memory_manager::do_frustum()
{
    const u32 frame = engine.frame();
    // last_frame is shared with do_raycast, so a manager starts at most one pass of either kind
    // per frame. The early return leaves the due times as they were.
    if (last_frame == frame)
        return;
    last_frame = frame;
    post_pass(&visual_memory_manager::frustum_mt);
    const pass_view v = view_for_pass();
    const u32 now = memory_now(), t = v.min_update_time;
    // A t of 200 or less gives 1 to 400; a t of 500 gives 301 to 700. The maximum keeps the
    // unsigned subtraction from wrapping.
    frustum_interval = std::max(t, 200u) - 199 + jitter(schedule_random);
    // The frustum stays off until do_raycast gives it a time again; this is what makes the two
    // kinds alternate.
    set_due_time(next_frustum_time, unscheduled);
    // With t 300, a divisor of 2, a frustum interval of 250 and a ray interval of 400, the wait is
    // min(500, 250) / 2 + 200 = 325.
    set_due_time(next_raycast_time,
                 later(now, std::min(std::min(t + 200, frustum_interval) / divisor_of(v.raycast_divisor) + 200,
                                     raycast_interval)));
}

void visual_memory_manager::do_raycast()
{
    const u32 frame = engine.frame();
    if (last_frame == frame)
        return;
    last_frame = frame;
    post_pass(&visual_memory_manager::raycasts_mt);
    const pass_view v = view_for_pass();
    const u32 now = memory_now(), t = v.min_update_time;
    const u32 q = t / divisor_of(v.raycast_divisor);
    // The divisor shortens the base before the floor applies: t 900 with divisor 3 gives 300, so
    // 101 to 500.
    raycast_interval = std::max(q, 200u) - 199 + jitter(schedule_random);
    set_due_time(next_frustum_time, later(now, std::min(t + 200, frustum_interval)));
    set_due_time(next_raycast_time, unscheduled);
}

// Due times are only pulled in, never pushed back: at 1000 with b 500, a time of 2000 becomes 1500
// while 1200 stays. An unscheduled kind is left alone, or the alternation would break. The 64-bit
// sum keeps a wrapped time from passing the test.
u32 visual_memory_manager::check_next_times()
{
    threading::scoped_lock hold(s_queue_lock);
    const u32 now = memory_now();
    const u32 b = std::min(parameters.min_update_time + 200, frustum_interval);
    if (next_frustum_time != unscheduled && u64(now) + b < next_frustum_time)
        set_due_time(next_frustum_time, now + b);
    const u32 c = std::min(b / divisor_of(parameters.raycast_divisor) + 200, raycast_interval);
    if (next_raycast_time != unscheduled && u64(now) + c < next_raycast_time)
        set_due_time(next_raycast_time, now + c);
    return c;
}

u32 visual_memory_manager::calc_next_frustum_time() const
{
    return memory_now() + std::min(parameters.min_update_time + 200, frustum_interval);
}

u32 visual_memory_manager::calc_next_raycast_time() const
{
    const u32 b = std::min(parameters.min_update_time + 200, frustum_interval);
    return memory_now() + std::min(b / divisor_of(parameters.raycast_divisor) + 200, raycast_interval);
}

// ---- the pass jobs -----------------------------------------------------------------

visual_memory_manager::pass_view visual_memory_manager::view_for_pass() const
{
    // The copy is taken whole under the lock, so a pass never mixes values of two take_view calls.
    threading::scoped_lock hold(m_view_lock);
    return m_pass_view;
}

void visual_memory_manager::post_pass(void (visual_memory_manager::*body)())
{
    // Counted before the job is handed out; otherwise withdraw_passes could read 0 with a job
    // still to run.
    m_passes_in_flight.fetch_add(1, std::memory_order_acq_rel);
    if (g_entities)
        g_entities->ser_jobs.fetch_add(1, std::memory_order_acq_rel);
    // MakeDelegate needs the method at compile time, so body merely selects between the two.
    // withdraw_passes builds the same delegates to find queued jobs.
    const threading::taskpool::job job = body == &visual_memory_manager::frustum_mt
                                             ? fastdelegate::MakeDelegate<&visual_memory_manager::frustum_mt>(this)
                                             : fastdelegate::MakeDelegate<&visual_memory_manager::raycasts_mt>(this);
    if (vision.serial)
        job();
    else
        engine.pool().add(job);
}

void visual_memory_manager::end_pass()
{
    // The global count goes first, because nothing of the manager may be read after its own count
    // drops.
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
    // The last touch of the manager: destroy may go on once this drops.
    m_passes_in_flight.fetch_sub(1, std::memory_order_acq_rel);
}

void visual_memory_manager::frustum_mt()
{
    {
        // The inner scope frees m_work_lock before end_pass; after that the manager, and the lock
        // in it, may be gone.
        threading::scoped_lock hold(m_work_lock);
        const uobject* self = owner();
        if (self) {
            const pass_view v = view_for_pass();
            // A failed frustum test clears items only if some were published. The cosine takes
            // half the view angle, the widest angle off the axis.
            if (vision.frustum(self, v.eye, v.direction, v.range, v.bwd_range, v.fov))
                vision.process_frustum(self, v.eye, v.direction, v.size, std::cos(v.fov * 0.5f), v.extra_rays, 0);
            else if (vision.published())
                vision.clear_items();
        }
    }
    end_pass();
}

void visual_memory_manager::raycasts_mt()
{
    {
        threading::scoped_lock hold(m_work_lock);
        const uobject* self = owner();
        if (self) {
            const pass_view v = view_for_pass();
            vision.do_raycasts(self, v.eye, v.direction, v.size, std::cos(v.fov * 0.5f), v.extra_rays, 0);
        }
    }
    end_pass();
}

void visual_memory_manager::withdraw_passes()
{
    {
        // Out of the rings first, so no other manager's call can start a new pass for this one
        // while its jobs are being withdrawn.
        threading::scoped_lock hold(s_queue_lock);
        s_frustum_queue.remove(*this);
        s_raycast_queue.remove(*this);
    }
    for (const threading::taskpool::job job : {fastdelegate::MakeDelegate<&visual_memory_manager::frustum_mt>(this),
                                               fastdelegate::MakeDelegate<&visual_memory_manager::raycasts_mt>(this)}) {
        // A blanked job never reaches end_pass, so its counts are taken off here. With one job
        // queued and one running, the count goes from 2 to 1, and the running job brings it to 0.
        const u32 blanked = g_entities ? g_entities->remove_ser_task(job) : engine.pool().blank(job);
        if (blanked) {
            m_passes_in_flight.fetch_sub(blanked, std::memory_order_acq_rel);
            if (g_entities)
                g_entities->ser_jobs.fetch_sub(s32(blanked), std::memory_order_release);
        }
    }
    // Must not be called from one of this manager's own passes: the count would include the caller
    // and never reach 0.
    while (m_passes_in_flight.load(std::memory_order_acquire) != 0)
        engine.pool().help();
}
