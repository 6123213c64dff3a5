// The manager's step and its jobs (particle_step.h).

#include "particles/particle_step.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "core/u_core.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_library.h"
#include "vEdiroz/engine/cengine.h"

namespace upapi {

// Runs the manager's per-frame step and the pool jobs that carry it out. The step takes the update
// lock once no earlier job is in flight, moves the clocks, merges and retires instances, and flags
// those that owe a tick. It then fills global_context and queues jobs, which claim instances
// through its atomic index. Under the instance's lock each job applies the view test, copies the
// particles into the back buffer, runs the actions there and flips the buffers. State that must
// survive between ticks lives in the instance and is copied into an execute_context and back.
execute_task_context global_context;

bool (*g_particles_physx_enabled)() = nullptr;

namespace {

// A box with min equal to max counts as valid, so a single point passes. The inverted box that
// make_context starts with fails, which is how a tick that bounded nothing is recognised.
bool box_valid(const _vector& min, const _vector& max)
{
    return max.x >= min.x && max.y >= min.y && max.z >= min.z;
}

// The 4x4 form of a transposed 4x3 transform.
_matrix expand(const matrix_43T& t)
{
    // Columns become rows: the translation in m[0][3], m[1][3], m[2][3] ends up as the last row,
    // with 1 as its fourth element.
    return {{t.m[0][0], t.m[1][0], t.m[2][0], 0},
            {t.m[0][1], t.m[1][1], t.m[2][1], 0},
            {t.m[0][2], t.m[1][2], t.m[2][2], 0},
            {t.m[0][3], t.m[1][3], t.m[2][3], 1}};
}

execute_context make_context(const _vector& view_pos, const _vector& view_dir, effect_inst& inst, int physx)
{
    const effect_def& def = *inst.def;
    execute_context ctx = {};
    ctx.inst = &inst;
    // The buffer not marked current is the one written, so the current one stays intact until
    // execute_locked flips the index.
    ctx.particles = inst.particles[inst.current ^ 1];
    ctx.count = inst.count;
    // With either buffer missing the capacity is 0, which execute_locked takes as the sign to
    // leave before it copies anything.
    ctx.capacity = inst.particles[0] && inst.particles[1] ? inst.capacity : 0;
    ctx.lists[0] = {def.actions, def.actions_size, expand(inst.transform)};
    ctx.list_count = 1;
    if (inst.modifier_actions)
        ctx.lists[ctx.list_count++] = {inst.modifier_actions, inst.modifier_actions_size,
                                       expand(inst.modifier_transform)};
    ctx.current_list = &ctx.lists[0];
    ctx.view_pos = view_pos;
    ctx.view_dir = view_dir;
    const float* v = &inst.velocity.x;
    pVec motion;
    float* out = &motion.x;
    // With an identity rotation, a motion factor of (0.5, 0.5, 0.5) and a velocity of (2, 0, 4),
    // the result is (1, 0, 2).
    for (u32 a = 0; a < 3; ++a)
        out[a] = (inst.transform.m[a][0] * def.motion_factor.x + inst.transform.m[a][1] * def.motion_factor.y +
                  inst.transform.m[a][2] * def.motion_factor.z) * v[a];
    ctx.emitter_motion = motion;
    const _vec4<float>& parent = inst.parent_color;
    ctx.color = def.flags & effect_def::fl_use_parent_color ? _vector{parent.x, parent.y, parent.z, parent.w}
                                                             : _vector{1, 1, 1, 1};
    ctx.physx = physx;
    ctx.frames = def.frame_num.data();
    ctx.frame_table_size = def.frame_num.size();
    ctx.next_id = inst.next_id;
    ctx.last_frame = inst.last_frame;
    ctx.seed = inst.seed;
    ctx.emit_accumulator = inst.emit_accumulator;
    // Inverted on purpose: the first particle bounded replaces both corners, and with none the box
    // stays invalid.
    ctx.bbox_min = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    ctx.bbox_max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    ctx.effect_rate_r = ctx.effect_rate_b = 1;
    ctx.aspect = global_context.aspect;
    return ctx;
}

// Whether the job steps the instance it took, under the instance's lock
// (its owner stops it and sets it up under that lock): culling applies
// only to an instance whose box is known and that neither stops, warms up
// nor asks to be updated always.
bool in_view(const execute_task_context& job, const effect_inst& inst, bool physx, u32 mask)
{
    // A stopping instance has to keep ticking out of view, because owes_tick ends it only once its
    // count has reached 0.
    if (inst.stopping || !box_valid(inst.bbox_min, inst.bbox_max) || inst.always_update || inst.warmup_left != 0)
        return true;
    const _vector centre = {(inst.bbox_min.x + inst.bbox_max.x) / 2, (inst.bbox_min.y + inst.bbox_max.y) / 2,
                            (inst.bbox_min.z + inst.bbox_max.z) / 2, 0};
    const float dx = centre.x - job.view_pos.x, dy = centre.y - job.view_pos.y, dz = centre.z - job.view_pos.z;
    // The distance is compared squared and strictly: an offset of (9, 12, 0) gives 81 + 144 = 225,
    // which is not below the limit, so the frustum decides.
    if (physx && dx * dx + dy * dy + dz * dz < physx_near_sq)
        return true;
    return job.view.test_overlap_aabb({inst.bbox_min, inst.bbox_max}, mask) != overlap_outside;
}

// One tick of the instance, whose lock the caller holds.
void execute_locked(const _vector& view_pos, const _vector& view_dir, effect_inst& inst, int physx)
{
    if (!inst.def)
        return;
    // Ends up as the larger of the counts before and after the tick: going from 40 particles to 25
    // leaves 40.
    inst.count_max = inst.count;
    execute_context ctx = make_context(view_pos, view_dir, inst, physx);
    if (ctx.capacity == 0)
        return;
    // The actions work in place on the back buffer, so it must first receive the live particles
    // from the current one.
    std::memcpy(static_cast<void*>(ctx.particles), inst.particles[inst.current], sizeof(particle_t) * inst.count);
    execute_alist_internal(ctx);
    inst.count = ctx.count;
    inst.count_max = std::max(inst.count_max, inst.count);
    inst.next_id = ctx.next_id;
    inst.last_frame = ctx.last_frame;
    inst.seed = ctx.seed;
    inst.emit_accumulator = ctx.emit_accumulator;
    // A tick that bounded no particle keeps the previous box, so later view tests still have one
    // to use.
    if (box_valid(ctx.bbox_min, ctx.bbox_max)) {
        inst.bbox_min = ctx.bbox_min;
        inst.bbox_max = ctx.bbox_max;
    }
    inst.ticked = true;
    inst.current ^= 1;
    inst.publish();
    // After the flip this is the buffer just written. The slot behind the last particle is marked
    // dead as an end mark; a full buffer has no such slot, hence the check.
    if (inst.count < inst.capacity)
        inst.particles[inst.current][inst.count].set_life_state(particle_t::state_dead);
}

void queue_job()
{
    // Counted before the job is added, since the job may run and give its count back at once; the
    // other order could take the unsigned counter below zero.
    global_context.in_flight.fetch_add(1, std::memory_order_relaxed);
    engine.pool().add(threading::taskpool::job::bind<&execute_task_context::main_task>(&global_context));
}

} // namespace

void execute_task_context::main_task()
{
    run_slice();
    // The release pairs with the acquire load in idle_update_lock::lock, so whoever sees 0 also
    // sees all that the jobs wrote. A job that requeued itself has already counted its successor,
    // so the counter does not touch 0 in between.
    in_flight.fetch_sub(1, std::memory_order_release);
}

void execute_task_context::run_slice()
{
    const u64 start = SDL_GetPerformanceCounter();
    // In counter units: at 10,000,000 counts a second a slice is 3330 counts.
    const u64 slice = SDL_GetPerformanceFrequency() * slice_microseconds / 1000000;
    const bool physx_world = g_particles_physx_enabled && g_particles_physx_enabled();
    // One bit per plane of the view: six planes give 63.
    const u32 plane_mask = (1u << view.count) - 1;
    // The clock is read every few instances: most tick a few dozen
    // particles, less than a read of the counter costs on some machines.
    for (u32 taken = 0;; ++taken) {
        if (taken % slice_clock_every == 0 && SDL_GetPerformanceCounter() - start >= slice) {
            queue_job();
            return;
        }
        // fetch_add returns the old value, so the first job gets -1 + 1 = 0 and no two jobs get
        // the same index. Jobs that find nothing left still push `next` past the end, which is
        // harmless because the step resets it.
        const int index = next.fetch_add(1, std::memory_order_relaxed) + 1;
        if (index >= int(size))
            return;
        effect_inst* inst = items[index];
        // Readable before taking the lock: the step sets this flag only while no job is in flight.
        if (!inst->execute)
            continue;
        threading::scoped_lock<threading::spin_lock> hold(inst->lock);
        const bool physx = physx_world && inst->def && (inst->def->flags & effect_def::fl_physx_enabled);
        // owes_tick has already moved the instance's time on, so a tick skipped here is dropped
        // and not made up later.
        if (in_view(*this, *inst, physx, plane_mask))
            execute_locked(view_pos, view_dir, *inst, physx);
    }
}

void execute_actions(const _vector& view_pos, const _vector& view_dir, effect_inst* instance, int physx)
{
    // Ticks without the view test or the `execute` flag and leaves the instance's time alone; the
    // lock is taken here because execute_locked expects it held.
    threading::scoped_lock<threading::spin_lock> hold(instance->lock);
    execute_locked(view_pos, view_dir, *instance, physx);
}

// ---- the manager's step --------------------------------------------------------

// Steps 1 to 7 of an instance; false when it owes no tick.
bool particle_library::owes_tick(effect_inst& inst)
{
    inst.execute = false;
    // `ticked` keeps an instance that has not run yet, whose count may still be 0, from being
    // taken for one that has died out.
    if (inst.stopping && inst.count == 0 && inst.ticked)
        inst.playing = false;
    if (!inst.playing || !inst.def)
        return false;
    const u32 now = inst.pausable ? time_global() : time_async();
    if (inst.time >= now)
        return false;
    // Moves by one tick, not up to the clock, so an instance that lags catches up over several
    // steps. From 1000000 with the clock at 1000016 it goes to 1000033, and owes nothing again
    // until the clock passes that.
    inst.time += tick_ms;
    // Frozen time still uses up ticks but is added to the time limit below, so a freeze does not
    // shorten the effect's life.
    if (inst.frozen) {
        inst.frozen_time += float(tick_ms);
        return false;
    }
    // A limit of 0 means none. With a limit of 2000, a start of 1000000 and 66 ms frozen, stopping
    // begins once the clock passes 1002099.
    const u32 limit = inst.def->time_limit;
    if (limit != 0 && !inst.stopping &&
        float(now - tick_ms) > float(limit) + float(inst.start_time) + inst.frozen_time)
        inst.stopping = true;
    ++inst.step;
    inst.step_ticks = 1;
    // Clamped because the value is unsigned: 50 becomes 17, and 20 becomes 0 instead of wrapping.
    inst.warmup_left = inst.warmup_left <= tick_ms ? 0 : inst.warmup_left - tick_ms;
    inst.execute = true;
    return true;
}

void particle_library::update(const frustum& view, const _vector& position, const _vector& direction, u32 game_ms,
                              u32 raw_ms, int sync)
{
    threading::scoped_lock<idle_update_lock> hold(m_idle_update_lock);
    step(view, position, direction, game_ms, raw_ms, sync);
}

particle_manager::playing_counts particle_library::playing() const
{
    return {m_playing_effects.load(std::memory_order_relaxed), m_playing_particles.load(std::memory_order_relaxed)};
}

// Any other job of the pool could take locks the caller holds (the
// renderer's, while it draws a loading frame) in the other order: only the
// step's own queued jobs are taken back and run here, and those running
// elsewhere are waited for.
void particle_library::idle_update_lock::lock()
{
    using job = threading::taskpool::job;
    const job own = job::bind<&execute_task_context::main_task>(&global_context);
    for (;;) {
        owner.m_update_lock.lock();
        if (global_context.in_flight.load(std::memory_order_acquire) == 0)
            return;
        // Released before waiting, so that other users of the update lock are not held up by jobs
        // still running.
        owner.m_update_lock.unlock();
        const u32 taken = engine.pool().blank(own);
        // Each job taken back still holds its count in `in_flight`; dropping it without running
        // main_task would leave the counter above 0 and this loop without an end.
        for (u32 i = 0; i < taken; ++i)
            global_context.main_task();
        if (taken == 0)
            threading::spin_pause();
    }
}

void particle_library::step(const frustum& view, const _vector& position, const _vector& direction, u32 game_ms,
                            u32 raw_ms, int sync)
{
    // The clocks move before owes_tick reads them, so this frame's time already counts towards the
    // ticks given out below.
    m_time_global.fetch_add(game_ms, std::memory_order_relaxed);
    m_time_async.fetch_add(raw_ms, std::memory_order_relaxed);
    merge_new();
    u32 playing_effects = 0, playing_particles = 0;
    for (u32 i = 0; i < m_instances.size();) {
        effect_inst* inst = m_instances[i];
        if (inst->released.load(std::memory_order_acquire)) {
            // The last instance fills the gap and `i` stays put, so the one moved in is looked at
            // next. The list's order is not kept.
            m_instances[i] = m_instances.back();
            m_instances.pop_back();
            destroy(inst);
            continue;
        }
        {
            // Its owner plays, stops and freezes it under its lock.
            threading::scoped_lock<threading::spin_lock> own(inst->lock);
            owes_tick(*inst);
            if (inst->playing && inst->def) {
                ++playing_effects;
                // The jobs have not run yet, so this is the particle count left by the instance's
                // previous tick.
                playing_particles += inst->count;
            }
        }
        ++i;
    }
    m_playing_effects.store(playing_effects, std::memory_order_relaxed);
    m_playing_particles.store(playing_particles, std::memory_order_relaxed);
    execute_task_context& job = global_context;
    // Plain writes to the context are allowed here because the lock was granted only with no job
    // in flight; the jobs are queued after the last of them.
    job.next.store(-1, std::memory_order_relaxed);
    job.items = m_instances.data();
    job.size = m_instances.size();
    job.view_pos = position;
    job.view_dir = direction;
    job.aspect = engine.frame_view().aspect;
    // A caller may pass the context's own frustum, which then needs no copy.
    if (&view != &job.view)
        job.view = view;
    if (sync) {
        // Each pass may end with its slice used up and a job queued, so a pool thread can share
        // the rest. The loop ends when every index is taken; a job still in flight is waited for
        // by the next taker of the idle lock.
        while (job.next.load(std::memory_order_relaxed) + 1 < int(job.size))
            job.run_slice();
        return;
    }
    const u32 jobs = std::max(1u, platform.processor_count());
    for (u32 i = 0; i < jobs; ++i)
        queue_job();
}

} // namespace upapi
