/*
 * Switching state stores the byte first and then works the busy flag out again, while saving and
 * loading pass the three state bytes in one order that both sides must share.
 */
#include "game/items/operable_item.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

bool operable_item::action(u32, u32, u32)
{
    return false;
}

void operable_item::do_state_switch(u8 state, int)
{
    m_current = state;
    resend_busy();
}

void operable_item::resend_busy()
{
    const u8 busy = is_item_busy() ? 1 : 0;
    if (busy == m_busy || !need_notify_busy_for())
        return;
    // The holder is told before m_busy changes, so busy() still answers the old value inside
    // notify_busy.
    notify_busy(busy != 0);
    m_busy = busy;
}

bool operable_item::refresh_input(u32 action, u32 flags)
{
    if (action != fire_action)
        return false;
    track_queue((flags & released) ? 0xFFFF : 0);
    return true;
}

void operable_item::save_active(u_archive& out) const
{
    out.w_u8(0, "_state", "u8", smart_state());
    out.w_u8(0, "_target_state", "u8", u8(m_target & 0x7F));
    out.w_u8(0, "_input_state", "u8", u8(m_input & 0x7F));
}

// A state byte past the seven bits of a state (a damaged save) reads as
// none, with one line for the record.
void operable_item::load_active(u_archive& in, u16)
{
    const u8 state = in.r_u8(0, "_state");
    const u8 target = in.r_u8(0, "_target_state");
    (void)in.r_u8(0, "_input_state");
    if (state > no_state || target > no_state)
        rlog("! operable item: saved state %u, target %u past %u read as none", state, target, no_state);
    m_current = state > no_state ? no_state : state;
    // The setter keeps the target's old top bit: with m_target at 0xFF, a loaded 5 gives 0x85, and
    // the mask below makes the input 5.
    target_state(target > no_state ? no_state : target);
    m_input = u8(m_target & 0x7F);
}
