#pragma once
// scripted_task: plays one AI script part by part. Each update is a step
// loop of passes: a pass starts the part at the index (part_start) or runs
// it (part_run, again while its part stage stays non-zero and it has not
// ended, at most eight calls), and a completed part lets the next pass move
// to the next one. A frame makes at most five passes; from the fifth on,
// each pass that ended with a completed part and set no new script allows
// one more, so parts that complete at once are stepped through in one
// frame while a chain of script changes stops. After the last part the
// brain's precond_scr_done marks the script done.
//
// The task handles four part codes itself (the two callbacks a script can
// set, the lock and the unlock) and hands every other part to the brain's
// interpreter (base_brain_unit::part_start / part_run). Sub-steps of a
// subclass's own parts run as chained parts (chain_part_start /
// chain_part_run): a temporary part on the stack, no allocation.
//
// cur_scr installs a script: the old one's on-exit parts are started once
// each, in order; the new one's on-enter parts are started at once. While
// the task is locked (part_lock_task) nothing replaces or drops its script;
// interrupt_script and a failed part clear the lock.
//
// Part status (stored in saves as the u8 "_partstatus"):
//   0 no part started  1 running  2 waiting for the path  3 running, path
//   done  4 completed  5 failed  255 before the first script
//
// Active data after the part stage: "_script" and "_part_idx" (the
// playback position, ai_script.h), "_fail_callback",
// "_path_completed_callback", "_partstatus" u8, "_cur_part_started_time"
// (an age: -1 never, -2 the time 0), "_locked" bool. A saved position that
// does not fit the restored script (an index past its parts, a status
// outside the table, a reference that names nothing now) loads as no
// script, with one "!" line.
//
// Threads: the brain's thread; no lock.

#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"

class scripted_task : public base_task {
public:
    using value = ai_script_part::value;
    enum part_state : u32 {
        part_none = 0,
        part_running = 1,
        part_wait_path = 2,
        part_path_done = 3,
        part_completed = 4,
        part_failed = 5,
        part_initial = 255,
    };
    // The passes one update makes before the limit can rise, and the
    // part_run calls of one pass.
    static constexpr u32 pass_limit = 5;
    static constexpr u32 run_calls = 8;

    // ---- base_task's slots ----
    int can_be_active(int restricted, int dead) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    void save_network(ai::state_data& state) const override;
    using base_task::on_deactivate;
    void on_deactivate(int reason) override;
    void update(u32 time) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    // Completes the part; a failed part stays failed unless forced.
    void on_part_completed(base_task& task, bool force) override;
    void on_part_failed(base_task& task, const char* reason) override;
    int can_skip_stopping_path() const override;
    void on_cannot_find_path_to_enemy() override;
    void on_cannot_find_path_to_target() override;
    void on_path_completed() override;
    int on_move_blocked(emoveresult& result) override;
    int on_move_stalled(const ai_local_movement_goal& goal) override;
    void on_movement_failed(const char* reason) override;
    const scripted_task* is_scripted_task() const override { return this; }
    scripted_task* is_scripted_task() override { return this; }
    const char* debug_info() const override { return "script"; }
    const char* debug_scr() const override;
    const char* debug_part() const override;

    // ---- the slots this class adds ----
    // Resets the part state, drops the script without the end-of-script
    // work of cur_scr and rewinds to part 0 (status 0).
    virtual void clear_scr();
    // The precondition bits that survive a script change: the brain's rule.
    virtual void preserve_preconds(const ai::preconds& src, ai::preconds& dst) const;
    virtual void on_script_change() {}
    virtual void on_script_completed() {}
    virtual void on_cur_scr(const ai_script* script) { (void)script; }
    // Whether the step loop may go on with the script (here: can_be_active,
    // and no failed part, which nothing here would replace).
    virtual int process_script_select(u32 time, int restricted, int dead);
    // The action played when the body stops: none when the next part
    // enters a cover, else the brain's.
    virtual str_shared stopped_action() const;

    // Installs `script` (null drops it); nothing while locked. The script is
    // a built-in one or one of the NPC's own, which outlive the task.
    void cur_scr(const ai_script* script);
    // Clears the lock, then drops the script.
    void interrupt_script();
    // A temporary part with the code and `value` as a u32 (or three values)
    // through this task's own part_start / part_run.
    int chain_part_start(ai::parts code, u32 value);
    int chain_part_run(ai::parts code, u32 value);
    int chain_part_start(ai::parts code, const value& a, const value& b, const value& c);
    int chain_part_run(ai::parts code, const value& a, const value& b, const value& c);

    const ai_script* script() const { return m_player.script; }
    u32 part_index() const { return m_player.part_index; }
    part_state state() const { return part_state(m_status); }
    u32 partstatus() const { return m_status; }
    bool locked() const { return m_locked; }
    // Engine ms at which the current part began.
    u32 part_start_time() const { return m_part_started; }
    // The reason of the last failed part, for debug views and tests; null
    // when none failed since the script began. Never saved.
    const char* fail_reason() const { return m_fail_reason; }
    const serializable_callback& path_completed_callback() const { return m_path_completed; }
    const serializable_callback& fail_callback() const { return m_fail_callback; }

protected:
    // The part at the index, null past the end or without a script.
    const ai_script_part* current_part() const;
    // The task is its manager's current task, or the manager has none.
    bool is_current() const;
    // restricted and dead as the task manager works them out.
    void activity_args(int& restricted, int& dead) const;
    void set_status(part_state status) { m_status = status; }

    u32 m_status = part_initial;

private:
    // One pass of the step loop; true when the pass stops the loop.
    bool step_pass();
    void advance_part();
    void start_part(const ai_script_part& part);
    void run_exit_parts(const ai_script* old);
    void run_enter_parts();
    void reset_brain_preconds(const ai::preconds& old);
    bool validate_loaded(u32 status, bool reference_ok, const uobject* body);

    ai_script_player m_player;
    serializable_callback m_path_completed;
    serializable_callback m_fail_callback;
    u32 m_part_started = 0;
    const char* m_fail_reason = nullptr;
    bool m_locked = false;
};
