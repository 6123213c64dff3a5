#pragma once
// simple_brain_unit: the brain of the simple NPC (game/npc/simple.h). It
// knows three behaviours, in this priority order: run the AI script a
// visual script gives it (its scripted task), walk the patrol path a
// visual script sets (its patrol path task), or do nothing (its do-nothing
// task, whose "_enabled" flag starts set, so that it is always the
// fallback).
//
// Its active data, after the base brain's, holds the three tasks' records
// in that order, for an NPC body only.
//
// Threads: the thread that updates its body.

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/patrol_path_task.h"
#include "ai/tasks/scripted_task.h"

class simple_brain_unit : public base_brain_unit {
public:
    ~simple_brain_unit() override;

    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    class scripted_task* scripted_task() override { return &m_scripted; }
    class patrol_path_task* patrol_path_task() override { return &m_patrol; }
    class do_nothing_task* do_nothing_task() override { return &m_do_nothing; }
    void add_tasks() override;
    // The body's root motion does not drive its walk yet: it walks its
    // routes at a plain walking pace.
    float target_speed(int mode) const override { return (void)mode, walking_speed; }
    static constexpr float walking_speed = 1.4f;

private:
    class scripted_task m_scripted;
    class patrol_path_task m_patrol;
    class do_nothing_task m_do_nothing{true};
};
