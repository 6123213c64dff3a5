#pragma once
// do_nothing_task: the idle task, last in a brain's list. It can be active
// while its "_enabled" flag is set, or while the body is controlled or
// dead; its update does nothing. A station that seats a gunner sets the
// flag, so the gunner's brain leaves the body where it sits. Active data
// after the part stage: "_enabled" (bool).
//
// Threads: the brain's thread.

#include "ai/tasks/base_task.h"

class do_nothing_task : public base_task {
public:
    explicit do_nothing_task(bool enabled = false) : enabled(enabled) {}

    int can_be_active(int controlled, int dead) const override { return enabled || controlled || dead ? 1 : 0; }
    void update(u32 delta) override { (void)delta; }
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const char* debug_info() const override { return "do_nothing"; }

    bool enabled = false;
};
