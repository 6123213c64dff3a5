#pragma once
// lurker_scripted_task: the lurker's default task. Whenever the task
// framework asks for a new script it picks one of the lurker scripts from
// the brain's state, its lair, its attack-cycle flags and the lurker
// preconditions, rolling urandom::game against the kind's chances
// ("change_lair_chance", "second_attack_chance", "nolair_attack_chance").
// A choice always clears precond_group_state_changed first. The other
// task operations are the AI scripted task's.
//
// Threads: the brain's.

#include "ai/tasks/ai_scripted_task.h"

class lurker_brain_unit;

class lurker_scripted_task : public ai_scripted_task {
public:
    const char* debug_info() const override { return "lurker_scripted"; }
    // The task's brain as a lurker brain; null outside one.
    lurker_brain_unit* brains() const;
    // The scripted task's rule, then the lurker preconditions 95, 97, 98,
    // 99 and 100 set in `src` are set in `dst` too.
    void preserve_preconds(const ai::preconds& src, ai::preconds& dst) const override;
    ai::scripts select_script() override;
    // The choice for `brain` with its enemy `enemy_dist` m away (the
    // brain's enemy_distance; only an aggressive lurker with a lair and a
    // live enemy reads it).
    static ai::scripts choose(lurker_brain_unit& brain, float enemy_dist);
};
