/*
 * Decides whether two kinds of human task can be active: restriction or death rules both out, and
 * otherwise the brain must hold the task's precondition bit.
 */
#include "ai/tasks/human_tasks.h"

#include "ai/brain/base_brain_unit.h"

int human_precond_task::can_be_active(int controlled, int dead) const
{
    const base_brain_unit* brain = brains();
    return controlled == 0 && dead == 0 && m_gate != ai::precond_invalid && brain && brain->preconds.test(m_gate);
}

int move_away_task::can_be_active(int restricted, int dead) const
{
    const base_brain_unit* brain = brains();
    return restricted == 0 && dead == 0 && brain && brain->preconds.test(ai::precond_player_pushing) &&
           !brain->need_complete_movement();
}
