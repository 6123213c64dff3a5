/*
 * Runs the capture of a headquarters zone from players entering and leaving it. Both kinds of
 * event pass through eval_state, which updates the team counts and then calls the handler for the
 * current capture state; the handlers compare the two counts and signal the outputs. The attacking
 * team stored in the holder byte decides which count belongs to the attackers and which to the
 * defenders. The end of a capture comes in from outside through on_captured, and ev_captured then
 * changes the holder.
 */
#include "vs_blocks/triggers/vs_trigger_hq.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

// Indexed by event_t, so an event added or moved there must be added or moved here too. Too few
// names would still compile and leave null pointers at the end.
const char* const trigger_hq::event_names[event_count] = {
    "Show Progress",   "Hide Progress", "Red Captured", "Green Captured", "Red Lost",
    "Green Lost",      "Red Capturing", "Green Capturing", "Red Leave",   "Green Leave",
    "Boost +",         "Boost -",       "Paused",       "Resumed",        "Filter Empty",
};

namespace {

// The player's network team; 0 for none and for the team value 3, which
// the counts have no slot for.
u8 counted_team(const net_player& player)
{
    const u8 team = u8(player.team());
    return team == trigger_hq::red || team == trigger_hq::green ? team : 0;
}

bool is_level_player(const gtl::weak_ptr<uobject>& object)
{
    // The middle test keeps an empty reference from matching when the level has no player, since
    // null would equal null.
    return g_level && object.get() && object.get() == g_level->player();
}

// The team of the level's own player; 0 without one or without a record.
u8 local_team()
{
    if (!g_level || !g_level->player() || !unet)
        return 0;
    const net_player* player = unet->find_player(gtl::weak_ptr<uobject>(g_level->player()));
    return player ? counted_team(*player) : 0;
}

} // namespace

trigger_hq::~trigger_hq() = default;

void trigger_hq::enumerate_input_pins(input_enumerator each)
{
    trigger_zone::enumerate_input_pins(each);
    each(captured, "Captured");
    each(filter_dec, "Filter Dec");
}

void trigger_hq::enumerate_output_pins(output_enumerator each)
{
    for (u32 i = 0; i < event_count; ++i)
        each(events[i], event_names[i]);
    each(target, "target_zone");
}

void trigger_hq::on_deactivate()
{
    trigger_zone::on_deactivate();
    reset_state();
    signal_event(hide_progress);
}

void trigger_hq::reset_state()
{
    filter_counter = filters;
    holder = 0;
    local_inside = false;
    capture_state = idle;
    std::fill(std::begin(counts), std::end(counts), u8(0));
}

// ---- zone events ----

void trigger_hq::on_enter(const object_ref& object)
{
    if (!object.get() || !object.get()->dcast_cplayer())
        return;
    if (is_level_player(object))
        local_inside = true;
    eval_state(object, false);
}

void trigger_hq::on_leave(const object_ref& object)
{
    if (!object.get() || !object.get()->dcast_cplayer())
        return;
    const bool local = is_level_player(object);
    if (local)
        local_inside = false;
    eval_state(object, true);
    // Hiding comes last because eval_capturing signals show_progress for a local event even on a
    // leave: when the local player is one of two attackers and goes, the order is boost_minus,
    // show_progress, hide_progress.
    if (local)
        signal_event(hide_progress);
}

void trigger_hq::eval_state(const object_ref& object, bool leave)
{
    const net_player* player = unet ? unet->find_player(object) : nullptr;
    if (!player)
        return;
    if (!leave && !(object.get() && object.get()->is_alive()))
        return;
    u8 team = 0;
    if (engine.network_mode != 0) {
        team = counted_team(*player);
        if (team != 0) {
            // Bounded at both ends: a leave at 0 would otherwise wrap to 255 and make an empty
            // side look present.
            u8& count = counts[team];
            if (!leave && count < 0xFF)
                ++count;
            else if (leave && count > 0)
                --count;
        }
    }
    const bool local = is_level_player(object);
    switch (capture_state) {
    case idle:
        eval_idle(team, local, local_team());
        break;
    case capturing:
        eval_capturing(team, leave, local);
        break;
    case paused:
        eval_paused(team, local_team());
        break;
    default:
        break;
    }
}

// While nobody holds the place, the event's team becomes the attacker, stored without held_bit.
// Once held, a capture needs attackers inside and no defenders: with holder 0x82, red 0 and green
// 1 start it, while red 1 and green 1 only show progress to a local green player inside.
void trigger_hq::eval_idle(u8 team, bool local, u8 player_team)
{
    const u8 attacker = attacking_team();
    if (!held()) {
        holder = team;
        capture_state = capturing;
        signal_event(team == red ? red_capturing : green_capturing);
        if (local)
            signal_event(show_progress);
        return;
    }
    const u8 own = attacker == red ? counts[red] : counts[green];
    const u8 other = attacker == red ? counts[green] : counts[red];
    if (other == 0 && own != 0) {
        capture_state = capturing;
        signal_event(team == red ? red_capturing : green_capturing);
        if (local_inside)
            signal_event(show_progress);
    } else if (local_inside && player_team == attacker) {
        signal_event(show_progress);
    }
}

void trigger_hq::eval_capturing(u8 team, bool leave, bool local)
{
    const u8 attacker = attacking_team();
    const u8 own = attacker == red ? counts[red] : counts[green];
    // Testing the team first means the branches below see only the attackers' own events, so
    // `team` picks the right leave output there.
    if (team != attacker) {
        capture_state = paused;
        signal_event(paused_event);
    } else if (own == 0) {
        capture_state = idle;
        signal_event(team == red ? red_leave : green_leave);
        signal_event(hide_progress);
    } else {
        signal_event(leave ? boost_minus : boost_plus);
        if (local)
            signal_event(show_progress);
    }
}

// Only defenders being left ends the attack or turns it round. With holder 1 (not held), red 0 and
// green 1, the holder becomes 2 and green starts capturing; with holder 0x81 the same counts go
// back to idle, as green already holds the place.
void trigger_hq::eval_paused(u8 team, u8 player_team)
{
    const u8 attacker = attacking_team();
    const u8 own = attacker == red ? counts[red] : counts[green];
    const u8 other = attacker == red ? counts[green] : counts[red];
    const u8 defender = attacker == red ? green : red;
    if (other == 0) {
        capture_state = capturing;
        signal_event(resumed);
    } else if (own != 0) {
        return;
    } else if (!held()) {
        holder = defender;
        capture_state = capturing;
        signal_event(attacker == red ? green_capturing : red_capturing);
        if (local_inside && player_team == defender)
            signal_event(show_progress);
    } else {
        capture_state = idle;
        signal_event(team == red ? red_leave : green_leave);
        signal_event(hide_progress);
    }
}

// ---- the capture's end and the filter counter ----

void trigger_hq::on_captured()
{
    if (unet && unet->is_host())
        unet->send_hq(this);
}

void trigger_hq::ev_captured()
{
    // Both values are taken before holder is overwritten. From 0x82, green captures, holder
    // becomes 0x80 | 1 = 0x81 and red_lost follows; from an unheld 2 the holder ends the same but
    // no loss is signalled.
    const u8 attacker = attacking_team();
    const bool was_held = held();
    signal_event(attacker == red ? red_captured : green_captured);
    holder = u8(held_bit | (attacker == red ? green : red));
    if (was_held)
        signal_event(attacker == red ? green_lost : red_lost);
    capture_state = idle;
    signal_event(hide_progress);
}

void trigger_hq::on_filter_dec()
{
    // Keeps the counter from wrapping to 255 and the signal from repeating: with filters at 2, the
    // second call signals and a third does nothing.
    if (filter_counter == 0)
        return;
    if (--filter_counter == 0)
        signal_event(filter_empty);
}

// ---- data ----

void trigger_hq::load_dynamic(u_archive& in, u16 version)
{
    trigger_zone::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "_filters");
    if (in.failed())
        rlog("!G script [%s]: damaged headquarters trigger settings, defaults kept", dbg_script());
    else
        filters = read;
    // Runs after damaged data too, so filter_counter starts from whichever filters value is in
    // force.
    reset_state();
}

void trigger_hq::save_dynamic(u_archive& out) const
{
    trigger_zone::save_dynamic(out);
    out.w_u8(0, "_filters", "u8", filters);
}

void trigger_hq::load_active(u_archive& in, u16 version)
{
    trigger_zone::load_active(in, version);
    // All five values are read before any is applied, so damaged data cannot leave new counts
    // beside an old holder.
    const u8 read_state = in.r_u8(0, "_state");
    const u8 read_red = in.r_u8(0, "_npfirst");
    const u8 read_green = in.r_u8(0, "_npsecond");
    const u8 read_holder = in.r_u8(0, "_hqt");
    const u8 read_counter = in.r_u8(0, "_nfilters");
    if (in.failed()) {
        rlog("!G script [%s]: damaged headquarters trigger state, kept as it was", dbg_script());
        return;
    }
    capture_state = read_state;
    counts[red] = read_red;
    counts[green] = read_green;
    holder = read_holder;
    filter_counter = read_counter;
}

void trigger_hq::save_active(u_archive& out) const
{
    trigger_zone::save_active(out);
    out.w_u8(0, "_state", "u8", capture_state);
    out.w_u8(0, "_npfirst", "u8", counts[red]);
    out.w_u8(0, "_npsecond", "u8", counts[green]);
    out.w_u8(0, "_hqt", "u8", holder);
    out.w_u8(0, "_nfilters", "u8", filter_counter);
}

} // namespace vs
