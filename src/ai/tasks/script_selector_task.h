#pragma once
// script_selector_task: a scripted task that chooses its script. While the
// running script holds (script_is_valid: it has parts, none failed, no
// precondition of its interrupt set is on in the brain's set, every one of
// its negative-interrupt set is, and precond_scr_done is off) it plays on;
// when it stops holding, or the brain asks for a new choice ("_inner_state"
// bit 0), it asks select_script (select_fail_script after a failed part),
// lets trans_script map the id and installs the library's script of that
// id (ai_script_manager):
//
//   commit_scr(select_script());   // trans_script, then cur_scr
//
// A subclass may install a script itself inside trans_script: the brain's
// "_mem" bit 3 then tells commit_scr to leave it. An id the library does
// not hold (a script's part_set_fail_scr value, a subclass's id) leaves the
// task without a script, as when none can be chosen, with one "!" line.
//
// The task handles part_set_scr (79) and part_set_fail_scr (80) itself. A
// path completion completes a part waiting for it (status 2) and marks a
// running one (0, 1 become 3).
//
// Active data after the scripted task's: "_cur_scr_id", "_dest_scr_id",
// "_fail_scr_id" (u32 each). Network state: bits 5 to 12 the current id.
//
// Threads: the brain's thread.

#include "ai/tasks/scripted_task.h"

class script_selector_task : public scripted_task {
public:
    // ---- the slots it overrides ----
    int can_be_active(int restricted, int dead) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    void save_network(ai::state_data& state) const override;
    int part_start(const ai_script_part& part) override;
    void on_path_completed() override;
    int is_interrupts(ai::precond precondition) const override;
    const script_selector_task* is_script_selector_task() const override { return this; }
    script_selector_task* is_script_selector_task() override { return this; }
    const char* debug_info() const override { return "script_selector"; }
    void clear_scr() override;
    void on_cur_scr(const ai_script* script) override;
    int process_script_select(u32 time, int restricted, int dead) override;

    // ---- the slots this class adds ----
    // The script for the situation (here scr_fail).
    virtual ai::scripts select_script();
    // The script to run for a requested one (here: itself).
    virtual ai::scripts trans_script(ai::scripts requested) const { return requested; }
    // After a failed part: fail_scr_id when set, else scr_fail.
    virtual ai::scripts select_fail_script() const;
    // Lets a subclass add or remove bits of the running script's two sets
    // (copies) before script_is_valid and is_interrupts test them.
    virtual void update_interrupts(ai::preconds& interrupts, ai::preconds& negative) const
    {
        (void)interrupts, (void)negative;
    }
    virtual void on_movement_completed() {}
    // What a choice of none (scr_none) stands for; none here.
    virtual ai::scripts default_script() const { return ai::scr_none; }

    bool script_is_valid() const;
    // Maps the id through trans_script and installs its script.
    void commit_scr(ai::scripts id);
    // Commits select_script(); the id chosen.
    ai::scripts select_new_script();
    // Installs the script of `id` directly, without trans_script.
    void cur_scr_id(ai::scripts id);
    ai::scripts current_scr() const { return ai::scripts(m_cur_scr_id); }
    ai::scripts dest_scr() const { return ai::scripts(m_dest_scr_id); }
    void clear_fail_scr() { fail_scr_id = ai::scr_none; }

    // The script a failed part leads to; scr_none: scr_fail.
    u32 fail_scr_id = ai::scr_none;

private:
    // The selection's choice: select_script, or default_script for none.
    ai::scripts chosen_script();
    void install(u32 id);

    u32 m_cur_scr_id = ai::scr_none;
    u32 m_dest_scr_id = ai::scr_none;
};
