#include "game/items/player_items.h"

#include "core/archive/u_archive.h"
#include "network/net_core.h"

namespace {

class watch_digits final : public player_timer_digital {};

} // namespace

player_items::player_items(human* owner) : m_owner(owner)
{
    auto digits = std::make_unique<watch_digits>();
    digits->current_params(m_digital_params);
    digits->init();
    m_timer.face = std::move(digits);
    auto hands = std::make_unique<watch_hands>();
    hands->current_params(m_analog_params);
    hands->init();
    m_timer_oska.face = std::move(hands);
}

void player_items::set_time(u32 seconds, bool spend, u32 step, u32 mode)
{
    for (watch* each : {&m_timer, &m_timer_oska})
        each->face->set_time(seconds, spend, step, 1, timer_mode(mode));
}

player_items::watch& player_items::shown_watch()
{
    return net_core::net_survival_mode() ? m_timer_oska : m_timer;
}

void player_items::load_dynamic(u_archive& in)
{
    if (auto arms = in.do_r_section(0, "arms"))
        m_arms.load_dynamic(*arms, 0);
    for (watch* each : {&m_timer, &m_timer_oska})
        if (auto section = in.do_r_section(0, each == &m_timer ? "timer" : "timer_Oska"))
            each->hud.load_dynamic(*section, 0);
}

void player_items::save_dynamic(u_archive& out) const
{
    m_arms.save_dynamic(out);
    m_timer.hud.save_dynamic(out);
    m_timer_oska.hud.save_dynamic(out);
}

void player_items::load_active(u_archive& in, u16 version)
{
    m_timer.hud.load_active(in, version);
    m_timer_oska.hud.load_active(in, version);
}

void player_items::save_active(u_archive& out) const
{
    m_timer.hud.save_active(out);
    m_timer_oska.hud.save_active(out);
}
