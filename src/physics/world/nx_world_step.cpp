// The physics world's stepping: the frame step on the secondary thread,
// the simulator thread that runs the main scene's simulation meanwhile, the
// stepper's substeps and the dispatcher of split-off work.

#include <algorithm>

#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/controllers/nx_controller.h"
#include "physics/world/nx_world.h"
#include "vEdiroz/engine/cengine.h"

std::atomic<s32> mt_scheduler::inprogress{0};
mt_scheduler g_scheduler;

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
    return ph_split_serial ? 1 : std::max(1u, threading::taskpool::worker_count(platform.processor_count()));
}

// ---- movement controls ----

void mc_updater::record(const std::vector<nx_character*>& controls)
{
    m_positions.resize(controls.size());
    for (size_t i = 0; i < controls.size(); ++i)
        m_positions[i] = {controls[i], controls[i]->pos()};
}

// The record of the control: at its own index unless controls came or went
// since, else by a search.
_vec3<float> mc_updater::recorded(u32 index, nx_character& control) const
{
    if (index < m_positions.size() && m_positions[index].control == &control)
        return m_positions[index].at;
    for (const position& each : m_positions)
        if (each.control == &control)
            return each.at;
    return control.pos();
}

namespace {
// Controls are claimed a run at a time (m_next is the first of the next
// run): fewer steps of the shared counter, and neighbouring records
// written by one job.
constexpr s32 claim_run = 8;
} // namespace

void mc_updater::work()
{
    const std::vector<nx_character*>& controls = *m_controls;
    const s32 count = s32(controls.size());
    for (s32 first = m_next.fetch_add(claim_run, std::memory_order_acq_rel); first < count;
         first = m_next.fetch_add(claim_run, std::memory_order_acq_rel))
        for (s32 index = first; index < std::min(count, first + claim_run); ++index) {
            nx_character& control = *controls[index];
            const _vec3<float> before = recorded(u32(index), control);
            // One lock per control: its position is read, and recorded for
            // the next update, under the writer lock the update takes anyway.
            control.write_lock();
            _vec3<float> current = control.pos_held();
            control.on_after_simulation(current, before);
            control._ffs_update();
            const _vec3<float> after = control.pos_held();
            control.write_unlock();
            m_next_positions[index] = {&control, after};
        }
    m_active.fetch_sub(1, std::memory_order_acq_rel);
}

void mc_updater::update(const std::vector<nx_character*>& controls, u32 workers)
{
    m_controls = &controls;
    m_next_positions.resize(controls.size());
    m_next.store(0, std::memory_order_relaxed);
    // No more jobs than runs to claim: a job that finds none is a worker
    // woken for nothing, and the frame waits until it has run.
    const u32 runs = u32((controls.size() + claim_run - 1) / claim_run);
    workers = std::max(1u, std::min(workers, runs));
    m_active.store(workers, std::memory_order_release);
    for (u32 i = 1; i < workers; ++i)
        engine.pool().add(fastdelegate::MakeDelegate<&mc_updater::work>(this));
    work();
    while (m_active.load(std::memory_order_acquire) != 0)
        engine.pool().help();
    m_controls = nullptr;
    m_positions.swap(m_next_positions);
}

// ---- the stepper ----

u32 nx_world_stepper::simulate(cnxph_world& world, float dt)
{
    accumulator += dt;
    u32 remaining = m_max_substeps;
    m_scene.lock_write();
    m_scene.hold_forces();
    m_scene.unlock_write();
    while (accumulator >= m_step && remaining > 0) {
        // Fields are pruned and break pieces off once a frame, on its
        // first substep; every substep simulates them.
        const int first = remaining == m_max_substeps;
        world.ffs_update(first, 1, first);
        world.simulate_fluids();
        m_scene.lock_write();
        m_scene.simulate(m_step);
        m_scene.unlock_write();
        while (mt_scheduler::inprogress.load(std::memory_order_acquire) != 0)
            engine.pool().help();
        m_scene.lock_write();
        m_scene.fetch_results(false);
        m_scene.unlock_write();
        world.sweep_releases();
        accumulator -= m_step;
        --remaining;
    }
    m_scene.lock_write();
    m_scene.drop_held_forces();
    m_scene.unlock_write();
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
    take_view_position();
    m_in_flight = true;
    m_start.signal();
}

// Under the world mutex, on the thread that starts the simulation: the
// simulation reads the copy, the game frame goes on moving the camera.
void cnxph_world::take_view_position()
{
    const _vector& at = engine.camera().position;
    m_view_position = {at.x, at.y, at.z};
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
        if (m_in_flight && !m_results_consumed)
            pull_poses();
    }
    update_subsystems();
    m_ph_models.commit_downloaded();
    if (m_in_flight)
        update_controls();
    commit_controllers();
    run_next_frame();
}

// The controls move on the results of the simulation just collected; their
// positions now are what the next one starts from.
void cnxph_world::update_controls()
{
    m_mc_updater.update(m_controls, g_scheduler.worker_count());
}

// The poses the last simulation moved go to their elements. Velocities
// are derived from the pose change at most once a step length of game
// time, so frames shorter than a step do not make them jump.
void cnxph_world::pull_poses()
{
    const u32 now = engine.timing().engine_time();
    const bool with_velocity = now - m_last_velocity_time > u32(m_step_length * 1000);
    if (with_velocity)
        m_last_velocity_time = now;
    // A copy: game threads may release actors meanwhile, which takes them
    // off the scene's list (a released actor lives on until its deferred
    // release, and is skipped).
    m_scene->lock_read();
    u32 count = 0;
    const px::active_transform* moved = m_scene->active_transforms(count);
    m_moved.assign(moved, moved + count);
    m_scene->unlock_read();
    // The element is held while it is updated: a game thread may destruct
    // its shell meanwhile (its actor then has no element any more). The
    // element's state is its shell's, so the shell's write lock guards it.
    for (const px::active_transform& each : m_moved) {
        if (!each.user_data)
            continue;
        m_scene->lock_read();
        gtl::intrusive_ptr<cnxph_element> element(each.actor->get_scene() == m_scene ? actor_element(*each.actor)
                                                                                     : nullptr);
        m_scene->unlock_read();
        if (!element)
            continue;
        cphysics_shell* shell = element->shell();
        if (shell)
            shell->write_lock();
        m_scene->lock_read();
        const bool current = each.actor->user_data == static_cast<void*>(element.get());
        m_scene->unlock_read();
        if (current)
            element->nx_update(each.pose, with_velocity);
        if (shell)
            shell->write_unlock();
    }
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
    list_controls();
}

// The movement controls behind the committed controllers (their bodies'
// shapes carry them), in the manager's order: the list changes only at the
// creation commit, and a control stays alive until its controller is gone.
void cnxph_world::list_controls()
{
    m_controls.clear();
    const u32 count = m_cct_manager->getNbControllersUnsafe();
    NxController* const* controllers = m_cct_manager->getControllersUnsafe();
    px::scene_read_lock hold(m_scene);
    for (u32 i = 0; i < count; ++i) {
        px::rigid_dynamic* actor = controllers[i]->get_actor();
        px::shape* shape = nullptr;
        if (actor && actor->shapes(&shape, 1) != 0)
            if (nx_character* control = cast_mc(*shape))
                m_controls.push_back(control);
    }
}

void cnxph_world::update_subsystems()
{
    update_queues();
    update_buoyancy_objects();
    threading::scoped_lock<threading::mutex> hold(m_locker);
    _update_fluids();
    update_s2ss();
    update_cloth_shells();
}

void cnxph_world::perform_one_simulation_step()
{
    if (!m_scene)
        return;
    update_queues();
    m_ph_models.commit_downloaded();
    threading::scoped_lock<threading::mutex> hold(m_locker);
    take_view_position();
    update_s2ss();
    update_cloth_shells();
    m_stepper->m_step = 1.0f / ph_step_fps;
    m_stepper->m_max_substeps = 1;
    m_substeps = m_substeps + m_stepper->simulate(*this, engine.timing().delta());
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
            m_substeps = m_substeps + m_stepper->simulate(*this, m_frame_delta);
            m_stepper->done.wait();
            m_results_consumed = false;
        }
        m_locker.unlock();
        m_done.signal();
    }
}
