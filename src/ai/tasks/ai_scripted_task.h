#pragma once
// ai_scripted_task: the default task of an AI brain, a script selector that
// is active while its NPC lives and chooses by itself (the selection itself
// is script_selector_task's). Its own choice is a standing script by the
// brain's mental state: the idle stand when free, a short alert stand in
// state 10, the threat faced in the other alert states, the combat wait in
// danger (in a network game the walk-around while danger has no live
// enemy); a choice of none runs the idle stand. The monster kinds' tasks
// derive from it and replace the choice and the translation.
//
// Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"

class ai_brain_unit;

class ai_scripted_task : public script_selector_task {
public:
    const char* debug_info() const override { return "ai_scripted"; }
    ai::scripts select_script() override;
    ai::scripts default_script() const override { return ai::scr_idle_stand; }

    // The task's brain as an AI brain; null outside a list.
    ai_brain_unit* brains() const;
};
