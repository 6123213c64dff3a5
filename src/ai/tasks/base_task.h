#pragma once
// This room, ai/tasks/, holds what a brain does: the task framework (a
// task, base_task below; the brain's priority list of tasks,
// base_task_manager; the small class the combat tasks share,
// base_combat_task), the scripts that tasks run (ai_script.h) and the
// tasks built so far: the scripted task (runs a script a visual script
// gives, part by part), the patrol path task (walks a path a visual script
// sets) and the do-nothing task (the idle task).
//
// A task is one kind of behaviour. Every brain owns one object per task
// kind it knows and adds them to its task manager in priority order while
// it is built; on each heavy update the manager lets each task refresh its
// preconditions, makes the first task in list order that can be active the
// current one (switching with a fixed order of hooks) and runs its update.
//
//   brain.tasks.add_task(&scripted);     // highest priority first
//   brain.tasks.add_task(&do_nothing);
//   brain.tasks.update(step, controlled, dead);
//
// The virtual operations below keep the order of their slots; the base
// gives each its default. Operations 16 to 27 are the movement and path
// callbacks the brain forwards from its motors to the current task;
// 12 to 15 and 26 are the part hooks of the script interpreter.
//
// Threads: a task belongs to one brain and is touched only from that
// brain's update and from the script and save code on the same thread; no
// lock.

#include "ai/ai_types.h"
#include "core/math/vector.h"
#include "core/types.h"

class base_brain_unit;
class serializable_callback;
class base_task_manager;
class script_selector_task;
class scripted_task;
class u_archive;
class uobject;
struct ai_local_movement_goal;
struct ai_script_part;
enum emoveresult : int;

class base_task {
public:
    // 1. Non-zero when the task wants to run now: `controlled` while the
    // body is driven from outside the brain (scripted, attached, the
    // player's, dying), `dead` once the body no longer lives.
    virtual int can_be_active(int controlled, int dead) const = 0;
    // 2. The hook on_activate(), then the brain's on_task_changed(prev, this).
    virtual void on_activate(base_task* prev);
    // 3. The hook on_deactivate(int) with the same int: 0 when a selection
    // replaces the task, 1 when the whole manager is deactivated.
    virtual void on_deactivate(base_task* next, int reason);
    // 4. and 5. The task's active data: "_part_stage" (u32).
    virtual void load_active(u_archive& in, uobject* body, u16 version);
    virtual void save_active(u_archive& out, uobject* body);
    // 6.
    virtual void save_network(ai::state_data& state) const { (void)state; }
    // 7. The activation hook.
    virtual void on_activate() {}
    // 8. The deactivation hook: the brain completes its movement.
    virtual void on_deactivate(int reason);
    // 9.
    virtual void update_task_preconds(u32 delta) { (void)delta; }
    // 10. One step of the task; delta is the time since the brain's
    // previous heavy update, in ms.
    virtual void update(u32 delta) = 0;
    // 11. Forwards to the brain's client_update.
    virtual void client_update(u32 delta, const ai::state_data& state, float a, float b);
    // 12. to 15. The script parts.
    virtual int part_start(const ai_script_part& part) { return (void)part, 0; }
    virtual int part_run(const ai_script_part& part) { return (void)part, 0; }
    virtual void on_part_completed(base_task& task, bool flag) { (void)task, (void)flag; }
    virtual void on_part_failed(base_task& task, const char* reason) { (void)task, (void)reason; }
    // 16. to 27. The movement and path callbacks.
    virtual int can_skip_stopping_path() const { return 1; }
    virtual void on_cannot_find_path_to_enemy() {}
    virtual void on_cannot_find_path_to_target() {}
    virtual int should_reset_speed_on_stop() const { return 1; }
    virtual int on_aim_angles(_vec2<float>& angles, const _vec2<float>& ideal) const
    {
        return (void)angles, (void)ideal, 0;
    }
    virtual void on_path_completed() {}
    virtual int on_move_facing(ai_local_movement_goal& goal, float step) { return (void)goal, (void)step, 0; }
    virtual int on_move_calc(ai_local_movement_goal& goal) { return (void)goal, 0; }
    virtual int on_move_blocked(emoveresult& result) { return (void)result, 0; }
    virtual int on_move_stalled(const ai_local_movement_goal& goal) { return (void)goal, 0; }
    virtual void on_movement_failed(const char* reason) { on_part_failed(*this, reason); }
    virtual void on_clamp_move_speed(float& speed, float low, float high) const { (void)speed, (void)low, (void)high; }
    // 28. No precondition interrupts the task.
    virtual int is_interrupts(ai::precond precondition) const { return (void)precondition, 0; }
    // 29. to 32. The casts to the scripted and the script-selecting task.
    virtual const class scripted_task* is_scripted_task() const { return nullptr; }
    virtual class scripted_task* is_scripted_task() { return nullptr; }
    virtual const class script_selector_task* is_script_selector_task() const { return nullptr; }
    virtual class script_selector_task* is_script_selector_task() { return nullptr; }
    // 33.
    virtual int is_tactical_task() const { return 0; }
    // 34. to 36. Names for debugging.
    virtual const char* debug_info() const = 0;
    virtual const char* debug_scr() const { return "unknown-script"; }
    virtual const char* debug_part() const { return "unknown-part"; }
    // 37. and 38.
    virtual ~base_task() = default;

    // The manager's brain, and that brain's body; null outside a list.
    base_brain_unit* brains() const;
    uobject* object() const;
    // The task is its manager's current task (false outside a list).
    bool is_active() const;
    void reset_part_state() { part_stage = 0; }

    // The manager whose list holds the task: null until add_task and again
    // after clear_tasks.
    base_task_manager* manager = nullptr;
    // The progress of the script part the task runs (0: the part has made
    // no step yet).
    u32 part_stage = 0;
};

// Queues a script block's callback for the game thread (the game's deferred
// list): brains update on workers while the graphs belong to the game
// thread, so a task never calls a block itself.
void tell_game_thread(const serializable_callback& callback);
