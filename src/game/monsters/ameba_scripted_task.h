#pragma once
// ameba_scripted_task: the ameba's default task, the monster's task with
// the ameba's own chase (its chase request becomes the ameba chase) and
// the idle stand once it has killed itself; the appearance of an enemy
// plays its attack sound as the script changes; stopped while its body's
// scripted part plays a request, it asks that part for "idle".
//
// Threads: the brain's thread.

#include "game/monsters/monster_scripted_task.h"

class ameba_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "ameba_scripted"; }
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    void on_script_change() override;
    // In place of the monster task's: a body whose scripted part still
    // plays a request is asked for "idle"; nothing else.
    using monster_scripted_task::on_deactivate;
    void on_deactivate(int reason) override;
};
