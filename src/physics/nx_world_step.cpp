// The physics world's stepping: the frame step on the secondary thread,
// the simulator thread that runs the main scene's simulation meanwhile, the
// stepper's substeps and the dispatcher of split-off work.

#include <algorithm>

#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "physics/nx_world.h"
#include "u_character/nx_controller.h"
#include "vEdiroz/engine/cengine.h"

std::atomic<s32> mt_scheduler::inprogress{0};
mt_scheduler g_scheduler;

namespace {

bool engine_paused()
{
    engine_timing& timing = engine.timing();
    return timing.paused() && !timing.step();
}

// Runs one piece of queued work, or gives the processor away.
void help_pool()
{
    threading::taskpool& pool = engine.pool();
    if (!pool.execute_nrm() && !pool.execute_sep())
        std::this_thread::yield();
}

} // namespace

// ---- dispatcher ----

void mt_scheduler::add_sep(const task& work)
{
    inprogress.fetch_add(1, std::memory_order_acq_rel);
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        m_tasks.push_back(work);
    }
    engine.pool().add_sep(fastdelegate::MakeDelegate<&mt_scheduler::execute>(this));
}

// Each job takes one task, whichever: every job queued has one waiting.
void mt_scheduler::execute()
{
    task work;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        work = m_tasks.back();
        m_tasks.pop_back();
    }
    work();
    inprogress.fetch_sub(1, std::memory_order_acq_rel);
}

u32 mt_scheduler::worker_count() const
{
    return std::max(1u, threading::taskpool::worker_count(platform.processor_count()));
}

// ---- the stepper ----

u32 nx_world_stepper::simulate(cnxph_world& world, float dt)
{
    accumulator += dt;
    u32 remaining = m_max_substeps;
    while (accumulator >= m_step && remaining > 0) {
        m_scene.lock_write();
        m_scene.simulate(m_step);
        m_scene.unlock_write();
        while (mt_scheduler::inprogress.load(std::memory_order_acquire) != 0)
            help_pool();
        m_scene.lock_write();
        m_scene.fetch_results(false);
        m_scene.unlock_write();
        world.sweep_releases();
        accumulator -= m_step;
        --remaining;
    }
    done.signal();
    return m_max_substeps - remaining;
}

// ---- settings ----

// The step rate follows slow motion (within 1 to 500 Hz); a frame never
// simulates more than ph_max_step_per_frame seconds.
void cnxph_world::step_settings()
{
    threading::scoped_lock<threading::mutex> hold(m_locker);
    engine_timing& timing = engine.timing();
    const float slowmo = std::clamp(
        timing.slowmo_factor() * timing.slowmo_outer_factor() * timing.slowmo_debug_factor(), 0.01f, 10.0f);
    m_step_rate = std::clamp(ph_step_fps / slowmo, 1.0f, 500.0f);
    m_step_length = 1.0f / m_step_rate;
    m_frame_delta = std::min(m_frame_delta, ph_max_step_per_frame);
    if (m_stepper) {
        m_stepper->m_step = m_step_length;
        m_stepper->m_max_substeps = u32(ph_step_maxsubdiv);
    }
    if (m_scene) {
        m_scene->lock_write();
        m_scene->set_gravity({0, -gravity(), 0});
        m_scene->unlock_write();
    }
}

void cnxph_world::run_next_frame()
{
    step_settings();
    threading::scoped_lock<threading::mutex> hold(m_locker);
    m_in_flight = true;
    m_start.signal();
}

// ---- the frame step ----

void cnxph_world::wait_last_frame()
{
    engine.pool().wait_signal(m_done);
}

void cnxph_world::frame_step(float dt)
{
    if (!m_scene)
        return;
    // The delta is stored once the running simulation, which reads it, is
    // done.
    if (m_in_flight)
        wait_last_frame();
    m_frame_delta = dt;
    {
        threading::scoped_lock<threading::mutex> hold(m_locker);
        if (m_in_flight && !m_results_consumed) {
            const u32 now = engine.timing().engine_time();
            if (now - m_last_velocity_time > u32(m_step_length * 1000))
                m_last_velocity_time = now;
        }
    }
    update_subsystems();
    commit_controllers();
    run_next_frame();
}

// Between simulations, under the world's lock, so that no move runs: the
// creation commit, then each controller's request.
void cnxph_world::commit_controllers()
{
    threading::scoped_lock<threading::mutex> hold(m_locker);
    if (!m_cct_manager)
        return;
    m_cct_manager->commitControllersCreationUnsafe();
    m_cct_manager->commitControllersStateUnsafe();
}

void cnxph_world::update_subsystems()
{
    update_queues();
    threading::scoped_lock<threading::mutex> hold(m_locker);
    update_s2ss();
}

void cnxph_world::perform_one_simulation_step()
{
    if (!m_scene)
        return;
    update_queues();
    threading::scoped_lock<threading::mutex> hold(m_locker);
    update_s2ss();
    m_stepper->m_step = 1.0f / ph_step_fps;
    m_stepper->m_max_substeps = 1;
    m_substeps += m_stepper->simulate(*this, engine.timing().delta());
}

void cnxph_world::on_frame_unregister(bool patch)
{
    if (!m_registered)
        return;
    if (patch)
        patch_queues();
    flush_queues();
    m_registered = false;
}

// ---- the simulator thread ----

void cnxph_world::simulator_start()
{
    m_stop = false;
    m_frame_delta = 0;
    m_simulator = std::thread([this] { simulator_thread(); });
}

void cnxph_world::simulator_stop()
{
    if (!m_simulator.joinable())
        return;
    m_stop = true;
    m_start.signal();
    m_simulator.join();
}

void cnxph_world::simulator_thread()
{
    threading::name("vEdiroz :: PhysX simulator");
    const bool helping = g_scheduler.worker_count() > 2;
    for (;;) {
        if (helping)
            engine.pool().wait_signal(m_start);
        else
            m_start.wait();
        if (m_stop)
            return;
        m_locker.lock();
        if (!engine_paused() && std::abs(m_frame_delta) >= 1e-7f && m_stepper) {
            m_substeps += m_stepper->simulate(*this, m_frame_delta);
            m_stepper->done.wait();
            m_results_consumed = false;
        }
        m_locker.unlock();
        m_done.signal();
    }
}
