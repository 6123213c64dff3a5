#include "game/items/operable_item.h"

void operable_item::do_state_switch(u8 state, int)
{
    m_current = state;
    const u8 busy = is_item_busy() ? 1 : 0;
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (need_notify_busy_for())
        notify_busy(busy != 0);
}

bool operable_item::action(u32, u32, u32)
{
    return false;
}
