/*
 * Runs the on/off life of a trigger as four states: off, linking, on and unlinking. An input pin
 * moves the state, and the real link() or unlink() follows either at once or from a frame
 * callback, depending on the flags. The opposite pin can cancel a step that is still queued.
 * Derived triggers override link() and unlink(); trigger_base does so by walking the objects its
 * target output names.
 */
#include "vs_blocks/triggers/vs_trigger.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/call_targets.h"

namespace vs {

namespace {

void log_damaged_trigger(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged trigger %s, defaults kept", item.dbg_script(), what);
}

} // namespace

void trigger_defer_link_target(void* target)
{
    // The void pointer must hold the address of a block, since a cast from void* adjusts nothing.
    // A block that is not a trigger is skipped.
    if (trigger_abstract* trigger = static_cast<block*>(target)->dcast_trigger_abstract())
        trigger->defer_link();
}

void trigger_defer_unlink_target(void* target)
{
    if (trigger_abstract* trigger = static_cast<block*>(target)->dcast_trigger_abstract())
        trigger->defer_unlink();
}

// ---- trigger_abstract ----

trigger_abstract::~trigger_abstract()
{
    // A queued step names this block by address, so both must leave the queue before the block
    // goes.
    if (g_game) {
        g_game->frame_callbacks.remove(defer_link_callback());
        g_game->frame_callbacks.remove(defer_unlink_callback());
    }
}

// Adding and removing both use this method, so a removal names the same block and function as the
// entry it has to find.
serializable_callback trigger_abstract::defer_link_callback()
{
    return vs_block_step(this, &trigger_defer_link_target);
}

serializable_callback trigger_abstract::defer_unlink_callback()
{
    return vs_block_step(this, &trigger_defer_unlink_target);
}

void trigger_abstract::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
    each(deactivate, "deactivate");
}

void trigger_abstract::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
}

void trigger_abstract::on_activate()
{
    switch (state) {
    case state_off:
        state = state_linking;
        if (flags & link_at_once)
            defer_link();
        else if (g_game)
            g_game->frame_callbacks.add(defer_link_callback());
        break;
    // The links still stand while unlinking waits, so cancelling the queued step is enough and
    // link() is not called again.
    case state_unlinking:
        state = state_on;
        if (g_game)
            g_game->frame_callbacks.remove(defer_unlink_callback());
        break;
    default:
        break;
    }
}

void trigger_abstract::on_deactivate()
{
    switch (state) {
    case state_on:
        state = state_unlinking;
        if (flags & unlink_at_once) {
            // The state is already off when unlink() runs, just as in defer_unlink().
            state = state_off;
            unlink();
        } else if (g_game) {
            g_game->frame_callbacks.add(defer_unlink_callback());
        }
        break;
    // link() has not run yet, so there is nothing to undo beyond the queued step.
    case state_linking:
        state = state_off;
        if (g_game)
            g_game->frame_callbacks.remove(defer_link_callback());
        break;
    default:
        break;
    }
}

void trigger_abstract::defer_link()
{
    if (parent() && parent()->linked())
        parent()->touch_entity_refs();
    // The state must be on before link() is called, because overrides such as trigger_base::link()
    // do nothing while is_on() is false.
    state = state_on;
    linking = true;
    link();
    linking = false;
}

void trigger_abstract::defer_unlink()
{
    state = state_off;
    unlink();
}

void trigger_abstract::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const bool active = in.r_bool(0, "active");
    if (in.failed()) {
        log_damaged_trigger(*this, "settings");
        return;
    }
    state = active ? state_on : state_off;
}

void trigger_abstract::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    // A step under way counts as active: a trigger saved while linking or unlinking loads as on.
    out.w_bool(0, "active", "bool", state != state_off);
}

void trigger_abstract::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    const u8 saved_state = in.r_u8(0, "_active");
    const u8 saved_flags = in.r_bool8(0, "flags0");
    if (in.failed()) {
        log_damaged_trigger(*this, "state");
        return;
    }
    // The state is used only up to state_unlinking; a larger number switches the trigger off,
    // while the two flags are still taken over.
    if (saved_state > state_unlinking) {
        rlog("!G script [%s]: trigger state %u out of range, trigger off", dbg_script(), unsigned(saved_state));
        state = state_off;
    } else {
        state = saved_state;
    }
    linking = (saved_flags & 1) != 0;
    registered = (saved_flags & 2) != 0;
}

void trigger_abstract::save_active(u_archive& out) const
{
    block::save_active(out);
    out.w_u8(0, "_active", "u8", state);
    // Bit 0 is linking and bit 1 is registered, so 2 means registered but not linking; load_active
    // splits them the same way.
    out.w_bool8_bits(0, "flags0", "bool8", u8((linking ? 1 : 0) | (registered ? 2 : 0)));
}

bool trigger_abstract::e_get_active_state(bool& active)
{
    active = is_on();
    return true;
}

void trigger_abstract::on_call_slot(call_slot slot)
{
    if (slot == call_slot::activate)
        signal();
}

// ---- trigger_base ----

void trigger_base::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract::enumerate_output_pins(each);
    each(target, "target");
}

void trigger_base::link()
{
    if (is_on())
        target.handle_target(fastdelegate::MakeDelegate<&trigger_base::link_one>(this), 0);
}

void trigger_base::unlink()
{
    // No is_on() test here: the state is already off when the deactivation steps call this, and a
    // test would leave the targets linked.
    target.handle_target(fastdelegate::MakeDelegate<&trigger_base::unlink_one>(this), 1);
}

} // namespace vs
