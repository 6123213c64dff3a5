/*
 * Runs the map's poses from a table: input raises flags, process() takes one of them while the map
 * rests, and the chosen step stays in m_step so that the caller can read the next rest state once
 * the motion ends.
 */
#include "game/items/map/player_map_states.h"

namespace {

using step = player_map_states::step;
constexpr step drop{};

// Rows: the rest states 0 to 5; columns: the requests in field order.
constexpr step table[6][player_map_states::request_count] = {
    {{7, 1}, drop, drop, drop, drop, drop, {0, 0}},
    {{8, 0}, {12, 2}, drop, {14, 3}, drop, drop, {0, 0}},
    {{9, 0}, drop, {13, 1}, {16, 4}, drop, {20, 5}, {0, 0}},
    {{10, 0}, {18, 4}, drop, drop, {15, 1}, drop, {0, 0}},
    {{11, 0}, drop, {19, 3}, drop, {17, 2}, {21, 5}, {0, 0}},
    {drop, drop, {22, 2}, drop, {23, 4}, drop, {0, 0}},
};

} // namespace

player_map_states::step player_map_states::lookup(u32 state, request r)
{
    return state < 6 && r < request_count ? table[state][r] : drop;
}

void player_map_states::flip(bool& toggle_on, request on, request off)
{
    // Picks the side before the toggle flips. Two quick lighter presses from off leave both
    // lighter_on and lighter_off pending; from state 1 they play 12 to 2, then 13 back to 1.
    m_pending[toggle_on ? off : on] = true;
    toggle_on = !toggle_on;
}

void player_map_states::vs_in_flames()
{
    // next names the pose being moved to as well as the one rested in, so the request is already
    // accepted while the map is still on its way to 2 or 4.
    if (m_step.next != 2 && m_step.next != 4)
        return;
    m_pending[flames_in] = true;
    m_pending[flames_out] = false;
}

void player_map_states::vs_out_flames()
{
    if (m_step.next != in_flames)
        return;
    m_pending[flames_out] = true;
    m_pending[flames_in] = false;
}

bool player_map_states::any_pending() const
{
    for (bool p : m_pending)
        if (p)
            return true;
    return false;
}

int player_map_states::milestone_notice() const
{
    const bool aim_change = m_pending[aim_on] || m_pending[aim_off];
    if (m_pending[lighter_on])
        return m_pending[lighter_off] || aim_change ? -1 : 1;
    return m_pending[lighter_off] && !aim_change ? 0 : -1;
}

u32 player_map_states::process(u8 state)
{
    // During a transition the flags stay up and wait for a later call.
    if (!rests(state))
        return none;
    for (u8 r = 0; r < request_count; ++r) {
        if (!m_pending[r])
            continue;
        m_pending[r] = false;
        const step taken = lookup(state, request(r));
        // A dropped request keeps the last step: the flames switches ask
        // it for the pose the map rests in.
        if (taken.transition == none)
            return none;
        m_step = taken;
        return m_step.transition;
    }
    return none;
}

void player_map_states::on_switch(u8 state)
{
    if (state != put_away)
        return;
    for (bool& p : m_pending)
        p = false;
    // Both toggles go off with the requests, so the first press after the next draw asks for the
    // "on" side.
    m_aim_on = m_lighter_on = false;
}
