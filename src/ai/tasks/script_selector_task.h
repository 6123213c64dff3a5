#pragma once
// script_selector_task: a scripted task that chooses its script by id from
// the built-in library (ai_script_manager). commit_scr switches to a
// script: the id becomes current and, when the library holds a script of
// that id, the task runs it from its first part. Its fail script (run when
// a script fails) is kept by id and cleared by part_clear_fail_scr.
//
// Threads: the brain's thread.

#include "ai/tasks/scripted_task.h"

class script_selector_task : public scripted_task {
public:
    const script_selector_task* is_script_selector_task() const override { return this; }
    script_selector_task* is_script_selector_task() override { return this; }
    const char* debug_info() const override { return "script_selector"; }

    void commit_scr(ai::scripts id);
    ai::scripts current_scr() const { return m_current; }
    void clear_fail_scr() { fail_scr = ai::scr_none; }

    ai::scripts fail_scr = ai::scr_none;

private:
    ai::scripts m_current = ai::scr_none;
};
