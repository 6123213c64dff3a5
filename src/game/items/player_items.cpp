/*
 * Passes the player's per-frame, input and level data calls on to the arms and both timers through
 * one pointer list. Class records and active state name their members directly instead, so an item
 * added to the list is not covered there by itself. Both timers get the same time, and the
 * survival flag only picks which one shown_watch returns.
 */
#include "game/items/player_items.h"

#include "core/archive/u_archive.h"
#include "network/net_core.h"

void player_items::static_params::load(u_archive& in, u16 version)
{
    if (auto section = in.do_r_section(0, "arms_params"))
        (void)arms.load(*section);
    if (auto section = in.do_r_section(0, "timer_params"))
        timer.load(*section, version);
    if (auto section = in.do_r_section(0, "timer_Oska_params"))
        timer_Oska.load(*section, version);
}

void player_items::static_params::save(u_archive& out) const
{
    arms.save(out);
    timer.save(out);
    timer_Oska.save(out);
}

// The list points at this object's own members, so it holds only while the object stays where it
// was made.
player_items::player_items(human* owner) : m_owner(owner), m_items{&m_arms, &m_timer, &m_timer_oska} {}

void player_items::current_params(const static_params& params)
{
    // Only the address is kept, so the record must outlive its use here.
    m_params = &params;
    if (params.arms.hud.hud_model)
        m_arms.set_record(params.arms);
    m_timer.current_params(params.timer);
    m_timer_oska.current_params(params.timer_Oska);
}

void player_items::update(uobject* holder)
{
    for (player_item* each : m_items)
        each->update(holder);
}

bool player_items::action(u32 id, u32 flags, int key)
{
    for (player_item* each : m_items)
        if (each->action(id, flags, u32(key)))
            return true;
    return false;
}

void player_items::set_time(u32 seconds, bool spend, u32 step, u32 mode)
{
    m_timer.set_time(seconds, spend, step, timer_mode(mode));
    m_timer_oska.set_time(seconds, spend, step, timer_mode(mode));
}

player_timer_base& player_items::shown_watch()
{
    return net_core::net_survival_mode() ? static_cast<player_timer_base&>(m_timer_oska) : m_timer;
}

void player_items::load_dynamic(u_archive& in)
{
    for (player_item* each : m_items)
        if (auto section = in.do_r_section(0, each->section_name()))
            each->load_dynamic(*section, 0);
}

void player_items::save_dynamic(u_archive& out) const
{
    for (const player_item* each : m_items)
        each->save_dynamic(out);
}

void player_items::load_active(u_archive& in, u16 version)
{
    // No section is opened per timer here, so the reads must follow the order in which save_active
    // writes.
    m_timer.load_active(in, version);
    m_timer_oska.load_active(in, version);
}

void player_items::save_active(u_archive& out) const
{
    m_timer.save_active(out);
    m_timer_oska.save_active(out);
}

void player_items::unload_dynamic()
{
    for (player_item* each : m_items)
        each->unload_dynamic();
}
