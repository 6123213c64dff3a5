#include "ai/tasks/scripted_task.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "core/archive/u_archive.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

int scripted_task::can_be_active(int controlled, int dead) const
{
    (void)controlled, (void)dead;
    return parts_left() ? 1 : 0;
}

void scripted_task::set_script(const ai_script* given)
{
    m_player.script = given;
    m_player.part_index = 0;
    m_state = part_none;
    m_fail_reason = nullptr;
    reset_part_state();
    if (manager)
        manager->brain().on_new_scr(given);
    if (!manager || is_active())
        return;
    base_brain_unit& brain = manager->brain();
    const int controlled = brain.controlled(), dead = brain.dead();
    if (manager->try_select_task(this, controlled, dead) && can_be_active(controlled, dead))
        manager->select_task(controlled, dead);
}

void scripted_task::update(u32 delta)
{
    (void)delta;
    // Each finished part lets the next one start in the same update; a
    // script has a bounded number of parts.
    while (parts_left() && step_part()) {
        if (m_state == part_failed) {
            m_player.script = nullptr;
            return;
        }
        next_part();
    }
}

bool scripted_task::step_part()
{
    const ai_script_part& part = m_player.script->parts[m_player.part_index];
    if (m_state != part_running) {
        m_state = part_running;
        m_part_start_time = engine.timing().engine_time();
        if (base_brain_unit* brain = brains())
            brain->on_new_part();
        part_start(part);
    } else {
        part_run(part);
    }
    return m_state != part_running;
}

void scripted_task::next_part()
{
    ++m_player.part_index;
    m_state = part_none;
    reset_part_state();
    if (!parts_left())
        m_player.script = nullptr;
}

int scripted_task::part_start(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_lock_task:
        if (m_locked) {
            on_part_failed(*this, "task's been already locked");
            return 1;
        }
        m_locked = true;
        on_part_completed(*this, false);
        return 1;
    case ai::part_unlock_task:
        if (!m_locked) {
            on_part_failed(*this, "task's been already unlocked");
            return 1;
        }
        m_locked = false;
        on_part_completed(*this, false);
        return 1;
    default:
        break;
    }
    base_brain_unit* brain = brains();
    return brain ? brain->part_start(*this, part) : 0;
}

int scripted_task::part_run(const ai_script_part& part)
{
    base_brain_unit* brain = brains();
    return brain ? brain->part_run(*this, part) : 0;
}

void scripted_task::on_part_completed(base_task& task, bool flag)
{
    (void)task, (void)flag;
    m_state = part_completed;
}

void scripted_task::on_part_failed(base_task& task, const char* reason)
{
    (void)task;
    m_state = part_failed;
    m_fail_reason = reason;
}

void scripted_task::load_active(u_archive& in, uobject* body, u16 version)
{
    base_task::load_active(in, body, version);
    m_player.load_active(in, body ? body->dcast_base_npc() : nullptr);
    m_locked = in.r_bool(0, "_locked");
    m_state = part_none;
}

void scripted_task::save_active(u_archive& out, uobject* body)
{
    base_task::save_active(out, body);
    m_player.save_active(out, body ? body->dcast_base_npc() : nullptr);
    out.w_bool(0, "_locked", "bool", m_locked);
}
