/*
 * Runs an action's steps through the game's frame callbacks: do_activate and do_deactivate only
 * queue a callback, which later comes back through on_call_slot to the virtual on_activate or
 * on_deactivate. The finish_sig flag lets the end be signalled once and is saved with the block.
 * Queued callbacks point at the block, so unlink and the destructor take them out.
 */
#include "objects/vs/vs_base_action.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/game/igame.h"

namespace vs {

void base_action_activate_target(void* target)
{
    static_cast<block*>(target)->on_call_slot(call_slot::activate);
}

void base_action_deactivate_target(void* target)
{
    static_cast<block*>(target)->on_call_slot(call_slot::deactivate);
}

base_action::~base_action()
{
    // Not only the steps queued here: an NPC's task reports the end or the
    // failure of its walk through the same list from a worker
    // (tell_game_thread), and the graph may let the block go before the
    // next frame runs it.
    if (g_game)
        g_game->frame_callbacks.remove_target(static_cast<const block*>(this));
}

void base_action::withdraw_queued() const
{
    if (!g_game)
        return;
    base_action* self = const_cast<base_action*>(this);
    // The callback is built anew to find the queued one, so do_activate must build its own with
    // the same function.
    g_game->frame_callbacks.remove(self->activation_callback());
    g_game->frame_callbacks.remove(self->deactivation_callback());
}

serializable_callback base_action::activation_callback()
{
    return serializable_callback(this, serializable_callback::mark_block, &base_action_activate_target);
}

serializable_callback base_action::deactivation_callback()
{
    return serializable_callback(this, serializable_callback::mark_block, &base_action_deactivate_target);
}

void base_action::unlink()
{
    withdraw_queued();
    block::unlink();
}

void base_action::enumerate_input_pins(input_enumerator each)
{
    // activate keeps position 0 whether or not deactivate exists; link_pins finds pins by
    // position.
    each(activate, "activate");
    if (has_deactivate)
        each(deactivate, "deactivate");
}

void base_action::enumerate_output_pins(output_enumerator each)
{
    each(finish, "finish");
}

void base_action::on_end() const
{
    if (finish_sig)
        return;
    // Set before the signal, so that a graph looping back into on_end meanwhile returns at once.
    finish_sig = true;
    finish.signal();
}

void base_action::do_activate()
{
    if (g_game)
        g_game->frame_callbacks.add(activation_callback());
}

void base_action::do_deactivate()
{
    if (g_game)
        g_game->frame_callbacks.add(deactivation_callback());
}

void base_action::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    const bool saved = in.r_bool(0, "finish_sig");
    if (in.failed()) {
        rlog("!G script [%s]: damaged action state, defaults kept", dbg_script());
        return;
    }
    // Assigned only after a good read, so damaged data leaves the flag as it was.
    finish_sig = saved;
}

void base_action::save_active(u_archive& out) const
{
    block::save_active(out);
    out.w_bool(0, "finish_sig", "bool", finish_sig);
}

void base_action::on_call_slot(call_slot slot)
{
    // Calls on_activate, not do_activate, which would queue the step again instead of running it.
    switch (slot) {
    case call_slot::activate:
        on_activate();
        break;
    case call_slot::deactivate:
        on_deactivate();
        break;
    case call_slot::end:
        on_end();
        break;
    default:
        break;
    }
}

} // namespace vs
