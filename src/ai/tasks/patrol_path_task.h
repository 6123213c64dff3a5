#pragma once
// patrol_path_task: walks the patrol path a visual script sets. It can be
// active while a path is set and the body lives. Walking the path's points
// comes with the AI's path finding; until then the task holds the body
// where it stands. Its active data is the part stage.
//
// Threads: the brain's thread.

#include "ai/tasks/base_task.h"
#include "core/memory/intrusive_ptr.h"

class patrol_path_task : public base_task {
public:
    int can_be_active(int controlled, int dead) const override;
    void update(u32 delta) override { (void)delta; }
    const char* debug_info() const override { return "patrol_path"; }

    // The path object (empty: none).
    gtl::weak_ptr<uobject> path;
};
