#include "game/items/player_items.h"

#include "network/net_core.h"

player_items::watch& player_items::shown_watch()
{
    return net_core::net_survival_mode() ? m_timer_oska : m_timer;
}

void player_items::load_active(u_archive& in, u16 version)
{
    m_arms.load_active(in, version);
    m_timer.hud.load_active(in, version);
    m_timer_oska.hud.load_active(in, version);
}

void player_items::save_active(u_archive& out) const
{
    m_arms.save_active(out);
    m_timer.hud.save_active(out);
    m_timer_oska.hud.save_active(out);
}
