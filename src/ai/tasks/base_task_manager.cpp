/*
 * Keeps a brain's tasks in priority order and switches between them. update drives the rest: it
 * refreshes preconditions, lets select_task pick, runs the current task and then the brain's
 * callbacks. Switches made through select_task and cur_task run the hooks, while setting an index
 * or loading changes the current task silently.
 */
#include "ai/tasks/base_task_manager.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

bool base_task_manager::add_task(base_task* task)
{
    if (!task || !m_tasks.push_back(task))
        return false;
    // Set only once the list has taken the task, so a failed add does not attach it.
    task->manager = this;
    return true;
}

void base_task_manager::clear_tasks()
{
    m_current = nullptr;
    // Detached before the release, while the list still holds the pointers.
    for (base_task* task : m_tasks)
        task->manager = nullptr;
    m_tasks.release();
}

void base_task_manager::deactivate()
{
    if (!m_current)
        return;
    // The task is still current during its hook, so is_active() holds there.
    m_current->on_deactivate(nullptr, 1);
    m_current = nullptr;
}

int base_task_manager::cur_task(base_task* task, int reason)
{
    // A null task is accepted: it deactivates the current one and leaves none, or returns 0 if
    // there was none.
    if (task == m_current)
        return 0;
    if (m_current)
        m_current->on_deactivate(task, reason);
    base_task* prev = m_current;
    m_current = task;
    if (task)
        task->on_activate(prev);
    return 1;
}

u32 base_task_manager::cur_task_idx() const
{
    for (u32 i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i] == m_current)
            return i;
    return no_task;
}

void base_task_manager::cur_task_idx(u32 index)
{
    if (index < m_tasks.size())
        m_current = m_tasks[index];
}

void base_task_manager::update_task_preconds(u32 delta)
{
    for (base_task* task : m_tasks)
        task->update_task_preconds(delta);
}

base_task* base_task_manager::first_eligible(int controlled, int dead) const
{
    for (base_task* task : m_tasks)
        if (task->can_be_active(controlled, dead))
            return task;
    return nullptr;
}

int base_task_manager::select_task(int controlled, int dead)
{
    base_task* found = first_eligible(controlled, dead);
    // With nothing eligible the current task stays, without any hook.
    if (!found || found == m_current)
        return 0;
    if (m_current)
        m_current->on_deactivate(found, 0);
    // The old task's deactivation may have changed the current task.
    base_task* prev = m_current;
    m_current = found;
    found->on_activate(prev);
    return 1;
}

int base_task_manager::try_select_task(const base_task* task, int controlled, int dead) const
{
    for (const base_task* each : m_tasks) {
        // Identity is tested before eligibility. In a list A, B, C where only B can be active, A
        // and B give 1 and C gives 0.
        if (each == task)
            return 1;
        if (each->can_be_active(controlled, dead))
            return 0;
    }
    return 0;
}

void base_task_manager::update(u32 delta, int controlled, int dead)
{
    if (m_tasks.empty()) {
        if (!m_told_empty) {
            const uobject* body = m_brain.owner();
            rlog("! brain of [%s] has no task to select", body ? body->name().c_str() : "");
            m_told_empty = true;
        }
        return;
    }
    // A pass that switched is confirmed by another; each switch makes an
    // earlier task current (or the same one again), so the passes end
    // within the list's length.
    for (u32 pass = 0; pass <= m_tasks.size(); ++pass) {
        update_task_preconds(delta);
        const int switched = select_task(controlled, dead);
        if (m_current)
            m_current->update(delta);
        m_brain.process_callbacks();
        // Say B is current and A, ahead of it, becomes eligible: the first pass switches to A and
        // runs it, the second finds no switch, runs A again with the same delta and returns.
        if (!switched)
            return;
    }
}

void base_task_manager::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u32 index = in.r_u32(0, "_cur_task");
    // The index refers to list order, so the tasks must be added before loading, in the order used
    // when saving.
    m_current = index < m_tasks.size() ? m_tasks[index] : nullptr;
}

void base_task_manager::save_active(u_archive& out) const
{
    out.w_u32(0, "_cur_task", "u32", cur_task_idx());
}
