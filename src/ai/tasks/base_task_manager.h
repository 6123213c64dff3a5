#pragma once
// base_task_manager: a brain's tasks in priority order (highest first, the
// order of add_task) and the current one. It does not own the tasks; its
// brain does. See ai/tasks/base_task.h for the room.
//
// One selection walks the list from the front and takes the first task
// that can be active, with no preference for the current one; a switch
// from A to B runs A.on_deactivate(B, 0) (and A's hook), then
// B.on_activate(A) (B's hook, then the brain's on_task_changed). An update
// refreshes every task's preconditions, selects, runs the current task and
// the brain's pending callbacks, and starts again while a pass switched.
// When no task can be active the current one stays and keeps running; a
// list without a single task does nothing (and says so once).
//
// Threads: the brain's thread; no lock.

#include "core/containers/u_hvector.h"
#include "core/types.h"

class base_brain_unit;
class base_task;
class u_archive;

class base_task_manager {
public:
    static constexpr u32 no_task = 0xFFFFFFFF;

    explicit base_task_manager(base_brain_unit& brain) : m_brain(brain) {}
    base_task_manager(const base_task_manager&) = delete;
    base_task_manager& operator=(const base_task_manager&) = delete;

    base_brain_unit& brain() const { return m_brain; }

    // Appends the task (the priority order) and makes this its manager;
    // false when the list cannot grow.
    bool add_task(base_task* task);
    // No current task (no hook runs), every task detached, the list empty
    // and back in its four in-place slots.
    void clear_tasks();
    // The current task's on_deactivate(null, 1); no current task after.
    void deactivate();
    // No current task, without hooks (before the active data loads).
    void on_load_dynamic() { m_current = nullptr; }
    // Makes `task` current with the hooks; 0 when it already is.
    int cur_task(base_task* task, int reason);
    base_task* cur_task() const { return m_current; }
    u32 cur_task_idx() const;
    // The task at `index` current without hooks; no_task and an index
    // beyond the list leave the current task as it is.
    void cur_task_idx(u32 index);
    void update_task_preconds(u32 delta);
    // One selection without the refresh and without the run; 1 when the
    // current task changed.
    int select_task(int controlled, int dead);
    // 1 when the walk from the front reaches `task` before any task that
    // can be active; 0 when an earlier one can, or `task` is not listed.
    int try_select_task(const base_task* task, int controlled, int dead) const;
    // The heavy update's step.
    void update(u32 delta, int controlled, int dead);

    // "_cur_task" (u32): the current task's index, no_task for none. A
    // loaded index beyond the list leaves no current task.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    u32 size() const { return m_tasks.size(); }
    u32 capacity() const { return m_tasks.capacity(); }
    base_task* task(u32 index) const { return index < m_tasks.size() ? m_tasks[index] : nullptr; }

private:
    base_task* first_eligible(int controlled, int dead) const;

    base_brain_unit& m_brain;
    u_hvector<base_task*, 4> m_tasks;
    base_task* m_current = nullptr;
    // The "!" line of an update without tasks was written.
    bool m_told_empty = false;
};
