/*
 * Supplies the defaults that tasks share: reaching the brain and body through the manager pointer,
 * passing the manager's calls on to the plain hooks, and saving the part stage. Outside a list
 * that pointer is null, and the defaults that need a brain do nothing.
 */
#include "ai/tasks/base_task.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/do_nothing_task.h"
#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"

base_brain_unit* base_task::brains() const
{
    return manager ? &manager->brain() : nullptr;
}

uobject* base_task::object() const
{
    return manager ? manager->brain().owner() : nullptr;
}

bool base_task::is_active() const
{
    return manager && manager->cur_task() == this;
}

void base_task::on_activate(base_task* prev)
{
    // The manager has already made this task current, so is_active() is true inside the hook; the
    // brain is told only after the hook has run.
    on_activate();
    if (base_brain_unit* brain = brains())
        brain->on_task_changed(prev, this);
}

void base_task::on_deactivate(base_task* next, int reason)
{
    (void)next;
    on_deactivate(reason);
}

void base_task::on_deactivate(int reason)
{
    (void)reason;
    if (base_brain_unit* brain = brains())
        brain->complete_movement();
}

void base_task::load_active(u_archive& in, uobject* body, u16 version)
{
    (void)body, (void)version;
    part_stage = in.r_u32(0, "_part_stage");
}

void base_task::save_active(u_archive& out, uobject* body)
{
    (void)body;
    out.w_u32(0, "_part_stage", "u32", part_stage);
}

void base_task::client_update(u32 delta, const ai::state_data& state, float a, float b)
{
    if (base_brain_unit* brain = brains())
        brain->client_update(delta, state, a, b);
}

// ---- the do-nothing task ------------------------------------------

void do_nothing_task::load_active(u_archive& in, uobject* body, u16 version)
{
    // The base reads its field first, matching the order in save_active.
    base_task::load_active(in, body, version);
    enabled = in.r_bool(0, "_enabled");
}

void do_nothing_task::save_active(u_archive& out, uobject* body)
{
    base_task::save_active(out, body);
    out.w_bool(0, "_enabled", "bool", enabled);
}

void tell_game_thread(const serializable_callback& callback)
{
    // Without a game the callback is dropped, not kept for later.
    if (g_game)
        g_game->frame_callbacks.add(callback);
}
