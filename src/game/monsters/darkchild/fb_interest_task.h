#pragma once
// fb_interest_task: the dark child's task of turning its whole body toward
// its interest: active (for a living, unrestricted brain) exactly while
// the brain's look manager aims with the full body (aim mode 3) at a live
// interest, never while it aims with the upper body, the head or the eyes
// (modes 1, 2, 4); its script is "scr_free_face_object". Movement reports
// change nothing.
//
// Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"

class fb_interest_task : public script_selector_task {
public:
    int can_be_active(int restricted, int dead) const override;
    const char* debug_info() const override { return "fb_interest_task"; }
    ai::scripts select_script() override { return ai::scr_free_face_object; }
    void on_movement_completed() override {}
    void on_movement_failed(const char* reason) override { (void)reason; }
};
