#pragma once
// monster_scripted_task: the default task of a monster's brain
// (monster_brain_unit puts it in the brain's default-task slot). It runs
// the library script chosen for it by id. Each choice first lets the
// brain synchronise its squad role with its pack (sync_role), then
// rebuilds the brain's precondition set for the new script (what
// preserve_preconds carries over stays, the memory's come back at the
// next update), then switches. Its own choice of script by the monster's
// state comes with the monster task's rules; until then whoever drives it
// (a level script, a test) chooses.
//
//   task.select_scr(ai::scr_monster_wake_angry);
//
// Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"

class monster_scripted_task : public script_selector_task {
public:
    const char* debug_info() const override { return "monster_scripted"; }

    void select_scr(ai::scripts id);
};
