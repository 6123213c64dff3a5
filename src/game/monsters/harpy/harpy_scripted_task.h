#pragma once
// harpy_scripted_task: the harpy's default task, the monster's scripted
// task choosing the harpy's own scripts: with a live enemy it hides (the
// hide script finds the next perch over the cover links, locks it and
// leaps there; its chase and fail scripts lead back to it), without one it
// waits in idle on its perch. The harpy's scripts are its own: no
// request is translated to a walking monster's script.
//
// Threads: the brain's thread.

#include "game/monsters/monster_scripted_task.h"

class harpy_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "harpy_scripted"; }
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override { return requested; }
};
