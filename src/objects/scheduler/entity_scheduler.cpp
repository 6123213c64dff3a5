#include "objects/scheduler/entity_scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "animation/skeleton/skeleton.h"
#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/thread.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/world/physics_world.h"
#include "uRender/front/renderable.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

centityscheduler g_entity_scheduler;
constinit ushell::ischeduler* const g_shell_scheduler = &g_entity_scheduler;

u32 chunks = 0;
std::atomic<u32> chunk_processing{0};

namespace {

using object_ref = centityscheduler::object_ref;
using uscheduler_spu::rcommit;

constexpr u8 var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
// Registered for the configuration files that set it; nothing reads it.
uconsole::c_int s_dbg_scheduler_rt("dbg_scheduler_rt", var_flags, 0, 2, 0);

// Squared distances (scaled by the root of the zoom) within which an object
// the renderer drew is updated in real time: always, and while awake.
constexpr float realtime_near_d2 = 3025.0f;   // 55 m
constexpr float realtime_far_d2 = 75625.0f;   // 275 m
// Due times: 20 ms at the camera, 20 + 980 ms from this distance on.
constexpr float due_far_distance = 500.0f;
constexpr float due_span_ms = 980.0f;
constexpr u32 due_min_ms = 20;
// What the renderer and the update touch first of an object: seven lines.
constexpr u32 prefetch_bytes = 448;
constexpr u32 cache_line = 64;

constexpr auto relaxed = std::memory_order_relaxed;

// Objects ordered by identity: two references to one object share its part.
bool object_less(const object_ref& a, const object_ref& b)
{
    return std::less<>{}(a.shared_part(), b.shared_part());
}

// The schedule's order: the latest due time first.
bool latest_first(const centityscheduler::task& a, const centityscheduler::task& b)
{
    return a.due > b.due;
}

// Sorts by object and keeps one reference per object.
void sort_unique(u_vector<object_ref>& list)
{
    _shell_sort(list.data(), list.size(), object_less);
    u32 kept = 0;
    for (u32 i = 0; i < list.size(); ++i) {
        if (kept != 0 && list[i] == list[kept - 1])
            continue;
        if (i != kept)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.truncate(kept);
}

void append(u_vector<object_ref>& list, const object_ref& object, const char* what)
{
    if (!list.push_back(object))
        rlog("! scheduler: the %s list is full, a request is lost", what);
}

// Real-time flags of the objects of a list that will not be served.
void drop_realtime(u_vector<object_ref>& list)
{
    for (const object_ref& ref : list) {
        if (uobject* object = ref.get())
            object->sched_rt_request.store(false, relaxed);
    }
    list.clear();
}

float distance2(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

void prefetch_object(const uobject* object)
{
    const char* bytes = reinterpret_cast<const char*>(object);
    for (u32 offset = 0; offset < prefetch_bytes; offset += cache_line)
        __builtin_prefetch(bytes + offset);
}

// Rows i, j, k and c of the matrix become the columns of three rows.
void transpose_43(const _matrix& from, matrix_43T& to)
{
    const _vector* rows[4] = {&from.i, &from.j, &from.k, &from.c};
    for (u32 col = 0; col < 4; ++col) {
        to.m[0][col] = rows[col]->x;
        to.m[1][col] = rows[col]->y;
        to.m[2][col] = rows[col]->z;
    }
}

bool marked_unset(const matrix_43T& transform)
{
    u32 bits;
    std::memcpy(&bits, &transform.m[0][0], sizeof bits);
    return bits == 0x7F7FFFFFu;
}

} // namespace

// ---- the owner lock ---------------------------------------------------------

centityscheduler::owner_guard::owner_guard(std::atomic<u32>& word) : m_word(word), m_taken(false)
{
    const u32 self = gtl::intrusive_base::current_thread_id();
    if (word.load(relaxed) == self)
        return;
    // The scheduled pass holds the lock for a whole pass: give the processor
    // away while waiting.
    u32 expected = 0;
    while (!word.compare_exchange_weak(expected, self, std::memory_order_acquire, relaxed)) {
        expected = 0;
        threading::yield(0);
    }
    m_taken = true;
}

centityscheduler::owner_guard::~owner_guard()
{
    if (m_taken)
        m_word.store(0, std::memory_order_release);
}

// ---- requests -----------------------------------------------------------------

centityscheduler::centityscheduler()
{
    m_rt_requests.reserve(100);
    m_schedule.reserve(100);
    for (u32 i = 0; i < max_chunks; ++i)
        m_committers[i] = committer{this, i};
}

void centityscheduler::register_(const object_ref& ref)
{
    uobject* object = ref.get();
    if (!object)
        return;
    // Sequentially consistent, as the scheduled pass's pair: of a register_
    // and a pass dropping the object's due task at once, at least one sees
    // the other's store, so the object is either re-queued by the pass or
    // scheduled here. With weaker orders both could read the old values and
    // leave it registered but never scheduled.
    object->sched_registered.store(true);
    if (object->sched_scheduled.load())
        return;
    owner_guard guard(m_owner);
    // Tested again under the lock: two threads may register one object.
    if (object->sched_scheduled.exchange(true, relaxed))
        return;
    const u32 now = engine.timing().engine_time();
    object->sched_last_update.store(std::max(object->sched_last_update.load(relaxed), now - 1), relaxed);
    schedule_insert(task{ref, now + 1});
}

void centityscheduler::unregister_(const object_ref& ref)
{
    if (uobject* object = ref.get()) {
        object->sched_registered.store(false, relaxed);
        object->sched_rt_request.store(false, relaxed);
    }
}

void centityscheduler::run_once(const object_ref& object)
{
    threading::scoped_lock lock(m_main_lock);
    append(m_run_once, object, "run-once");
}

void centityscheduler::run_twice(const object_ref& object)
{
    threading::scoped_lock lock(m_main_lock);
    append(m_run_twice, object, "run-twice");
}

void centityscheduler::run_at_realtime(const object_ref& ref)
{
    uobject* object = ref.get();
    if (!object)
        return;
    threading::scoped_lock lock(m_main_lock);
    if (!object->sched_rt_request.exchange(true, relaxed))
        append(m_rt_requests, ref, "real-time request");
}

void scheduler_taskbase::scheduler_rtp_enable(const char*)
{
    g_entity_scheduler.run_at_realtime(centityscheduler::object_ref(scheduler_entity()));
}

void centityscheduler::add_visible(const object_ref& object)
{
    threading::scoped_lock lock(m_visible_lock);
    append(m_visible_fill, object, "visible");
}

void centityscheduler::add_rcommit(rcommit&& record)
{
    commit_list_lock guard(*this);
    const int index = guard.list().append(record.object);
    if (index >= 0)
        guard.list()[index] = std::move(record);
}

namespace {

threading::spin_lock& choose_commit_lock(threading::spin_lock& primary, threading::spin_lock& secondary)
{
    if (primary.try_lock())
        return primary;
    secondary.lock();
    return secondary;
}

} // namespace

centityscheduler::commit_list_lock::commit_list_lock(centityscheduler& owner)
    : m_lock(choose_commit_lock(owner.m_commits_a_lock, owner.m_commits_b_lock)),
      m_list(&m_lock == &owner.m_commits_a_lock ? owner.m_commits_a : owner.m_commits_b)
{
}

centityscheduler::commit_list_lock::~commit_list_lock()
{
    m_lock.unlock();
}

bool uscheduler_spu::renderstate::add(_matrix* xform, const gtl::intrusive_ptr<urender::model>& model)
{
    if (slots >= max_slots) {
        rlog("!P render commit: a fourth model is refused, %u slots are used", slots);
        return false;
    }
    xforms[slots] = xform;
    models[slots] = model;
    ++slots;
    return true;
}

int uscheduler_spu::rcommit_list::append(const gtl::weak_ptr<uobject>& object)
{
    if (!m_records.push_back(rcommit{})) {
        rlog("! scheduler: the render commit list is full, an object is not committed");
        return -1;
    }
    m_records.back().object = object;
    return int(m_records.size() - 1);
}

// Latest due first: the new task goes before the first one due earlier.
// Under the owner lock.
void centityscheduler::schedule_insert(task&& item)
{
    u32 low = 0;
    u32 high = m_schedule.size();
    while (low < high) {
        const u32 middle = (low + high) / 2;
        if (m_schedule[middle].due < item.due)
            high = middle;
        else
            low = middle + 1;
    }
    uobject* object = item.object.get();
    if (!m_schedule.insert(low, std::move(item))) {
        rlog("! scheduler: the schedule is full, an object is not scheduled");
        object->sched_scheduled.store(false, relaxed);
    }
}

// ---- the frame pass ---------------------------------------------------------

float centityscheduler::zoom_factor()
{
    return r_base_fov > 0 ? engine.camera().fov / r_base_fov : 1.0f;
}

void centityscheduler::update()
{
    const u32 now = engine.timing().engine_time();
    const bool paused = engine.timing().paused() && !engine.timing().step();

    wait_update_jobs();
    for (u32 i = 0; i < m_slot_count; ++i)
        m_slots[i].object.reset();
    m_slot_count = 0;
    m_groups_pending = 0;

    reset_commit_list(m_commits_a, m_commits_a_lock);
    reset_commit_list(m_commits_b, m_commits_b_lock);
    serve_once_lists(paused);
    gather_visible(engine.camera().position, zoom_factor());

    if (paused && g_level && g_level->frames > 0) {
        drop_realtime(m_rt_work);
        return;
    }

    m_stats = statistics{};
    g_render->update_sync();
    for (const object_ref& ref : m_rt_work)
        process_entity(ref, now, 1, 0);
    // Attached objects are updated by their parents.
    for (const object_ref& ref : m_once_work) {
        const uobject* object = ref.get();
        if (object && !object->parent.get())
            process_entity(ref, now, 1, 1);
    }
    process_sheduled(now);
    g_physics_world->update_mcs();
    flush_parallel();
}

// The last frame's records go; room for a third more than they were.
void centityscheduler::reset_commit_list(u_vector<rcommit>& list, threading::spin_lock& lock)
{
    threading::scoped_lock guard(lock);
    const u32 previous = list.size();
    list.clear();
    list.reserve(std::min<u32>(previous + previous / 3, 0xFFFF));
}

// While paused without a step the requests wait, one per object; otherwise
// the run-once requests made before this frame are served now and the
// run-twice requests become the next frame's run-once requests.
void centityscheduler::serve_once_lists(bool paused)
{
    if (paused) {
        threading::scoped_lock lock(m_main_lock);
        sort_unique(m_run_once);
        sort_unique(m_run_twice);
        return;
    }
    m_once_work.clear();
    threading::scoped_lock lock(m_main_lock);
    std::swap(m_once_work, m_run_once);
    if (!m_run_twice.empty())
        std::swap(m_run_twice, m_run_once);
    m_run_once.reserve(m_once_work.size());
}

void centityscheduler::gather_visible(const _vector& camera, float zoom)
{
    _shell_sort(m_visible.data(), m_visible.size(), object_less);
    const float root_zoom = std::sqrt(zoom);
    const u32 count = m_visible.size();
    for (u32 i = 0; i < count; ++i) {
        if (i != 0 && m_visible[i] == m_visible[i - 1])
            continue;
        if (i + 1 < count) {
            if (const uobject* next = m_visible[i + 1].get())
                prefetch_object(next);
        }
        if (uobject* seen = m_visible[i].get())
            consider_visible(*seen, camera, root_zoom);
    }
}

void centityscheduler::consider_visible(uobject& seen, const _vector& camera, float root_zoom)
{
    if (renderable* part = seen.dcast_renderable(); part && part->on_visible)
        part->on_visible();
    uobject* top = &seen;
    while (uobject* parent = top->parent.get())
        top = parent;
    if (!top->sched_registered.load(relaxed) || top->sched_rt_request.load(relaxed))
        return;
    const float d2 = distance2(top->xform.c, camera) * root_zoom;
    const bool near = d2 < realtime_near_d2 || (d2 < realtime_far_d2 && !top->sleeping());
    if (!near || top->sched_rt_request.exchange(true, relaxed))
        return;
    if (!m_rt_work.push_back(object_ref(top))) {
        top->sched_rt_request.store(false, relaxed);
        rlog("! scheduler: the real-time list is full");
    }
}

void centityscheduler::process_sheduled(u32 now)
{
    owner_guard guard(m_owner);
    const _vector camera = engine.camera().position;
    const float zoom = zoom_factor();
    m_stats.schedule_length = m_schedule.size();
    m_requeue.reserve(m_schedule.size() / 2);
    while (!m_schedule.empty() && m_schedule.back().due < now) {
        task item = std::move(m_schedule.back());
        m_schedule.pop_back();
        uobject* object = item.object.get();
        if (!object)
            continue;
        // Sequentially consistent: register_'s pair.
        object->sched_scheduled.store(false);
        if (!object->sched_registered.load())
            continue;
        // An update handed to a parallel group may run on a worker at once
        // and move the object: its next due time is taken from where it
        // stood before. One run here is taken from where it stands after.
        // An object the real-time pass already updated this frame may be on
        // a worker now: it keeps the place this pass saw last.
        const bool updated_this_frame = object->sched_last_update.load(relaxed) == now;
        if (!updated_this_frame)
            item.stood = object->xform.c;
        const bool handed_over = process_entity(item.object, now, 0, 0);
        if (!handed_over && !updated_this_frame)
            item.stood = object->xform.c;
        item.due = next_due(item.stood, now, camera, zoom);
        if (!m_requeue.push_back(std::move(item)))
            rlog("! scheduler: the re-queue list is full, an object leaves the schedule");
    }
    engine.pool().add(fastdelegate::MakeDelegate<&centityscheduler::process_post_reg>(this));
}

u32 centityscheduler::next_due(const _vector& position, u32 now, const _vector& camera, float zoom)
{
    const float distance = std::sqrt(distance2(position, camera));
    const float k = std::clamp(distance * zoom / due_far_distance, 0.0f, 1.0f);
    const u32 t = u32(k * due_span_ms);
    const u32 spread = (t + due_min_ms) * 10 / 100 + 1;
    return now + t + due_min_ms + urandom::game.draw() % spread;
}

// The schedule is already in order: only the re-queued tasks, a few hundred
// against thousands, are sorted, and then merged in from the back, which
// gives the order a sort of the whole schedule would.
void centityscheduler::process_post_reg()
{
    owner_guard guard(m_owner);
    const u32 first = keep_requeued();
    _shell_sort(m_requeue.data() + first, m_requeue.size() - first, latest_first);
    merge_requeued(first);
    // Emptied under the lock: the next scheduled pass may already be filling
    // it on the secondary thread.
    m_requeue.clear();
}

// Walks the re-queued tasks from the last to the first; each whose object
// still exists and is not scheduled again (by register_ meanwhile, or as an
// earlier duplicate) goes back, as long as the schedule has room. Those kept
// move to the end of the list; returns where they begin.
u32 centityscheduler::keep_requeued()
{
    const u32 room = u_vector<task>::max_count - m_schedule.size();
    u32 first = m_requeue.size();
    for (u32 i = m_requeue.size(); i-- > 0;) {
        task& item = m_requeue[i];
        uobject* object = item.object.get();
        if (!object || object->sched_scheduled.load(relaxed))
            continue;
        if (m_requeue.size() - first == room) {
            rlog("! scheduler: the schedule is full, an object leaves it");
            continue;
        }
        object->sched_scheduled.store(true, relaxed);
        if (--first != i)
            m_requeue[first] = std::move(item);
    }
    return first;
}

void centityscheduler::merge_requeued(u32 first)
{
    const u32 count = m_requeue.size() - first;
    u32 done = m_schedule.size();
    if (count == 0)
        return;
    if (!m_schedule.resize(done + count)) {
        for (u32 i = first; i < m_requeue.size(); ++i) {
            m_requeue[i].object.get()->sched_scheduled.store(false, relaxed);
            rlog("! scheduler: the schedule is full, an object leaves it");
        }
        return;
    }
    // The earliest of both runs goes to the end; equal due times keep no
    // particular order, as in the full sort.
    for (u32 at = done + count, left = count; left > 0;) {
        task& requeued = m_requeue[first + left - 1];
        if (done > 0 && m_schedule[done - 1].due < requeued.due) {
            m_schedule[--at] = std::move(m_schedule[--done]);
        } else {
            m_schedule[--at] = std::move(requeued);
            --left;
        }
    }
}

bool centityscheduler::process_entity(const object_ref& ref, u32 now, int real_time, int force)
{
    uobject* object = ref.get();
    if (!object || (!force && !object->sched_registered.load(relaxed)))
        return false;
    const u32 elapsed = now - object->sched_last_update.load(relaxed);
    object->sched_last_update.store(now, relaxed);
    object->sched_rt_request.store(false, relaxed);
    bool handed_over = false;
    if (elapsed != 0) {
        // Jobs are counted by the entity registry, which the next pass waits
        // on; without one the update runs here.
        if (object->sched_parallel_update.load(relaxed) && g_entities) {
            ++m_stats.parallel;
            handed_over = add_parallel(ref, *object, elapsed);
        } else {
            object->scheduler_update(elapsed);
        }
    }
    if (real_time == 1)
        ++m_stats.realtime;
    else
        ++m_stats.scheduled;
    return handed_over;
}

// ---- parallel updates ---------------------------------------------------------

bool centityscheduler::add_parallel(const object_ref& ref, uobject& object, u32 elapsed)
{
    if (m_slot_count >= parallel_slots) {
        object.scheduler_update(elapsed);
        return false;
    }
    task& slot = m_slots[m_slot_count++];
    slot.object = ref;
    slot.due = elapsed;
    // A slow object ends its group early, so that it does not hold up seven
    // more objects on one worker.
    if (object.scheduler_slow_mtrpc() || m_slot_count % group_size == 0)
        pad_and_queue_group();
    return true;
}

// Ends the open group with empty slots; every groups_per_batch groups are
// queued together.
void centityscheduler::pad_and_queue_group()
{
    while (m_slot_count % group_size != 0) {
        m_slots[m_slot_count].object.reset();
        m_slots[m_slot_count].due = 0;
        ++m_slot_count;
    }
    if (++m_groups_pending == groups_per_batch)
        queue_pending_groups();
}

// Counted before they are queued, so before any thread can take them.
void centityscheduler::queue_pending_groups()
{
    if (m_groups_pending == 0)
        return;
    threading::taskpool::job jobs[groups_per_batch];
    const u32 first = m_slot_count - u32(m_groups_pending) * group_size;
    for (u32 g = 0; g < m_groups_pending; ++g)
        jobs[g] = fastdelegate::MakeDelegate<&task::update_mtrpc>(&m_slots[first + g * group_size]);
    g_entities->ser_share(s32(m_groups_pending));
    engine.pool().add(jobs, m_groups_pending);
    m_groups_pending = 0;
}

void centityscheduler::flush_parallel()
{
    if (m_slot_count % group_size != 0)
        pad_and_queue_group();
    queue_pending_groups();
}

// The jobs the group's updates gather (their bones) are queued together
// when the group ends, before its share is given back.
void centityscheduler::task::update_mtrpc()
{
    {
        threading::taskpool::batch gathered(engine.pool());
        for (u32 i = 0; i < group_size; ++i) {
            if (uobject* object = this[i].object.get())
                object->scheduler_update(this[i].due);
        }
    }
    // Release: whoever sees the count fall sees the updates done.
    g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void centityscheduler::wait_update_jobs()
{
    if (g_entities)
        g_entities->wait_for_ser();
}

// ---- render commits -----------------------------------------------------------

void centityscheduler::commit()
{
    m_visible.clear();
    {
        threading::scoped_lock lock(m_visible_lock);
        std::swap(m_visible, m_visible_fill);
    }
    m_rt_work.clear();
    {
        threading::scoped_lock lock(m_main_lock);
        std::swap(m_rt_work, m_rt_requests);
    }

    const u32 records = m_commits_a.size() + m_commits_b.size();
    chunks = (records + chunk_size - 1) / chunk_size;
    chunk_processing.store(chunks, std::memory_order_release);
    // Queued in batches, each as the same jobs one by one would be.
    constexpr u32 batch = 32;
    threading::taskpool::job jobs[batch];
    for (u32 first = 0; first < chunks; first += batch) {
        const u32 count = std::min(batch, chunks - first);
        for (u32 i = 0; i < count; ++i)
            jobs[i] = fastdelegate::MakeDelegate<&committer::commit_chunk>(&m_committers[first + i]);
        engine.pool().add(jobs, count, threading::taskpool::urgent | threading::taskpool::at_head);
    }
}

void centityscheduler::commit_sync()
{
    while (chunk_processing.load(std::memory_order_acquire) != 0)
        engine.pool().help();
}

void centityscheduler::committer::commit_chunk()
{
    u_vector<rcommit>& a = owner->m_commits_a;
    u_vector<rcommit>& b = owner->m_commits_b;
    const u32 first = index * chunk_size;
    const u32 end = std::min(first + chunk_size, a.size() + b.size());
    for (u32 i = first; i < end; ++i) {
        rcommit& record = i < a.size() ? a[i] : b[i - a.size()];
        if (record.object.get())
            commit(record);
    }
    chunk_processing.fetch_sub(1, std::memory_order_release);
}

void centityscheduler::committer::commit(rcommit& record)
{
    uobject* object = record.object.get();
    renderable* part = object->dcast_renderable();
    if (!part)
        return;
    if (record.slots > renderable::max_slots)
        rlog("!P render commit of %s: %u models, only %u are drawn", object->name().c_str(), record.slots,
             renderable::max_slots);
    const u32 slots = std::min(record.slots, renderable::max_slots);
    if (slots == 0 && !record.next.get()) {
        part->do_destroy_renderstate();
        return;
    }
    part->do_create_renderstate();
    renderable::renderstate& state = *part->render_state();
    std::memcpy(state.previous, state.current, sizeof state.current);
    for (u32 slot = 0; slot < renderable::max_slots; ++slot) {
        if (slot >= slots) {
            state.models[slot].reset();
            continue;
        }
        if (record.xforms[slot])
            transpose_43(*record.xforms[slot], state.current[slot]);
        state.models[slot] = record.models[slot];
    }
    state.next = record.next;
    state.next_part = record.next.get();
    state.slots = slots;
    // take_motion_reset first: the request is used up by this commit.
    if (part->take_motion_reset() || marked_unset(state.previous[0]))
        std::memcpy(state.previous, state.current, sizeof state.current);

    object->update_bounding_box();
    for (u32 slot = 0; slot < slots; ++slot) {
        if (urender::model* model = state.models[slot].get()) {
            if (uskeleton::skeleton* control = model->control())
                control->commit_renderstate();
        }
    }
}

void centityscheduler::modified_clear()
{
    {
        threading::scoped_lock lock(m_commits_a_lock);
        m_commits_a.clear();
    }
    threading::scoped_lock lock(m_commits_b_lock);
    m_commits_b.clear();
}

// ---- shut-down ----------------------------------------------------------------

void centityscheduler::destroy()
{
    commit_sync();
    wait_update_jobs();
    {
        owner_guard guard(m_owner);
        for (const task& item : m_schedule) {
            if (uobject* object = item.object.get())
                object->sched_scheduled.store(false, relaxed);
        }
        m_schedule.release();
        m_requeue.release();
    }
    {
        threading::scoped_lock lock(m_main_lock);
        drop_realtime(m_rt_requests);
        m_rt_requests.release();
        m_run_once.release();
        m_run_twice.release();
    }
    {
        threading::scoped_lock lock(m_visible_lock);
        m_visible_fill.release();
    }
    drop_realtime(m_rt_work);
    m_rt_work.release();
    m_once_work.release();
    m_visible.release();
    for (u32 i = 0; i < m_slot_count; ++i)
        m_slots[i].object.reset();
    m_slot_count = 0;
    m_groups_pending = 0;
    modified_clear();
}
