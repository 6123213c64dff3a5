/*
 * Runs the capture of a point by two teams from the players inside the trigger's zones. A zone
 * entry or exit is only sent to the network by the host; eval_state does the counting and moves
 * the state machine. Each change goes through out_signal to the graph and the capture point, and
 * through the net bits to team 0's property. The capture point answers with on_captured or
 * on_lost, which finish a run or turn it round. flag is the team whose progress runs, flag_owner
 * the team that last held the point, or 0.
 */
#include "vs_blocks/triggers/vs_trigger_ctf.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

namespace vs {

// The order must match event_t, whose values index both this table and the events array.
const char* const trigger_ctf::event_names[event_count] = {
    "Red Captured", "Green Captured", "Red Lost",       "Green Lost",      "Red Capturing", "Green Capturing",
    "Pause",        "Fwd Anim",       "Bwd Anim",       "Acc Anim",        "Decc Anim",     "Red Loose",
    "Green Loose",  "Neutral",        "Red Restoring",  "Green Restoring", "Red Restored",  "Green Restored",
};

namespace {

u8 other_team(u8 team)
{
    return team == trigger_ctf::red ? trigger_ctf::green : trigger_ctf::red;
}

bool host_machine()
{
    return unet && unet->is_host();
}

} // namespace

// The copy takes over settings and capture progress but no listener place: m_listened stays empty
// until the copy links. The three "Set" pins come from their default initializers, so they call
// the copy and not the source.
trigger_ctf::trigger_ctf(const trigger_ctf& other)
    : trigger_zone(other), inet_ctf(), headquarter::listener(), target_hq(other.target_hq), prop_id(other.prop_id),
      capture_state(other.capture_state), flag(other.flag), flag_owner(other.flag_owner), allow(other.allow)
{
    for (u32 i = 0; i < event_count; ++i)
        events[i] = other.events[i];
    std::copy(std::begin(other.counts), std::end(other.counts), std::begin(counts));
}

trigger_ctf::~trigger_ctf()
{
    on_hq_gone();
}

void trigger_ctf::enumerate_input_pins(input_enumerator each)
{
    trigger_zone::enumerate_input_pins(each);
    each(set_neutral, "Set Neutral");
    each(set_green, "Set Green");
    each(set_red, "Set Red");
}

void trigger_ctf::enumerate_output_pins(output_enumerator each)
{
    for (u32 i = 0; i < event_count; ++i)
        each(events[i], event_names[i]);
    each(target, "Target Zone");
    each(target_hq, "Target HQ");
}

// ---- switching ----

void trigger_ctf::on_activate()
{
    // A trigger that is already on keeps its capture state, so a repeated "activate" does not
    // throw progress away.
    if (!is_on()) {
        capture_state = neutral;
        trigger_zone::on_activate();
        set_start_props();
    }
    allow = true;
}

void trigger_ctf::on_deactivate()
{
    trigger_zone::on_deactivate();
    capture_state = neutral;
    allow = false;
}

// Leaves allow alone. An "activate" that follows and finds the trigger on keeps this state and
// only sets allow.
void trigger_ctf::start_as(state_t state)
{
    capture_state = state;
    trigger_zone::on_activate();
    set_start_props();
}

// Makes flag, flag_owner and the published bits agree with a state set from outside. Red ends with
// bits 15 and 14, green with 13 and 16, neutral with 17 alone.
void trigger_ctf::set_start_props()
{
    const u8 holder = capture_state == held_red ? red : capture_state == held_green ? green : 0;
    flag = holder;
    flag_owner = holder;
    out_signal(holder == red ? red_captured : holder == green ? green_captured : neutral_event, {});
    clear_net_bits();
    set_net_bit(holder == red ? 15 : holder == green ? 13 : 17);
    if (holder == 0)
        return;
    set_net_bit(holder == red ? 14 : 16);
    if (headquarter* point = capture_point())
        point->vs_captured();
}

// ---- zone events ----

void trigger_ctf::on_enter(const object_ref& object)
{
    // Nothing is counted here; counts change only in eval_state, so the host does not count its
    // own event twice.
    if (allow && host_machine())
        unet->send_ctf(object, this, false);
}

void trigger_ctf::on_leave(const object_ref& object)
{
    if (allow && host_machine())
        unet->send_ctf(object, this, true);
}

// Returns the team even when its count is at a limit and does not move, so the caller still
// evaluates the event.
u8 trigger_ctf::count_move(const object_ref& object, bool leave)
{
    if (engine.network_mode == 0)
        return 0;
    uobject* found = object.get();
    // Only an entry needs a living object. An exit must still count for a dead player, or the team
    // would keep a member who is no longer there.
    if (!leave && (!found || !found->is_alive()))
        return 0;
    const net_player* player = unet ? unet->find_player(object) : nullptr;
    const u8 team = player ? u8(player->team()) : 0;
    if (team != red && team != green)
        return 0;
    s8& count = counts[team];
    if (!leave && count < count_limit)
        ++count;
    else if (leave && count > 0)
        --count;
    return team;
}

// Called after a single entry or exit, so a team normally passes through a tie before it overtakes
// the other. Equal counts are dealt with first, and the handlers below the switch can rely on one
// team being ahead.
void trigger_ctf::eval_state(const object_ref& object, bool leave)
{
    const u8 team = count_move(object, leave);
    if (team == 0)
        return;
    const bool held = capture_state == held_red || capture_state == held_green;
    const bool even = counts[red] == counts[green];
    // A tie does not disturb a held point, whether the zone is empty or contested.
    if (held && even)
        return;
    // With red holding at 1:1, a red exit gives 0:1 and starts the reversal, as does green
    // entering an empty zone. A red entry that still leaves red behind starts nothing.
    if (held && (team != flag || leave) && count_of(other_team(flag)) > count_of(flag)) {
        eval_held_outnumbered(object);
        return;
    }
    // An empty zone is a tie too: when a lone capturing player leaves, the counts are 0:0 and
    // progress pauses. The bits fall back to those of the owner, or to 17 without one.
    if (even) {
        capture_state = paused;
        out_signal(pause, object);
        clear_net_bits();
        if (flag_owner == 0)
            set_net_bit(17);
        else if (flag_owner == red)
            set_net_bit(15), set_net_bit(14);
        else
            set_net_bit(13), set_net_bit(16);
        return;
    }
    switch (capture_state) {
    case neutral:
        capture_state = capturing;
        flag = team;
        out_signal(team == red ? red_capturing : green_capturing, object);
        out_signal(team == red ? green_loose : red_loose, object);
        out_signal(fwd_anim, object);
        clear_net_bits();
        set_net_bit(team == red ? 4 : 10);
        set_net_bit(team == red ? 9 : 3);
        break;
    case capturing:
        eval_capturing(object, team, leave);
        break;
    case reverting:
        // Progress runs against flag here, so flag's team entering or the other team leaving slows
        // it. With flag red, a green entry speeds it up.
        out_signal((team == flag) != leave ? decc_anim : acc_anim, object);
        break;
    case paused:
        eval_paused(object, team, leave);
        break;
    default:
        break;
    }
}

// flag keeps naming the losing team while progress runs backward; on_bwd_anim_end hands it to the
// other team.
void trigger_ctf::eval_held_outnumbered(const object_ref& object)
{
    const bool red_held = flag == red;
    out_signal(red_held ? red_loose : green_loose, object);
    out_signal(red_held ? green_capturing : red_capturing, object);
    out_signal(bwd_anim, object);
    clear_net_bits();
    set_net_bit(red_held ? 3 : 9);
    set_net_bit(red_held ? 10 : 4);
    capture_state = reverting;
}

void trigger_ctf::eval_capturing(const object_ref& object, u8 team, bool leave)
{
    if (team == flag) {
        out_signal(leave ? decc_anim : acc_anim, object);
        return;
    }
    // The other team moved but is not ahead: with flag red, a green entry from 3:1 to 3:2 slows
    // progress and a green exit speeds it up.
    if (!(count_of(other_team(flag)) > count_of(flag))) {
        out_signal(leave ? acc_anim : decc_anim, object);
        return;
    }
    out_signal(team == red ? green_loose : red_loose, object);
    out_signal(team == red ? red_capturing : green_capturing, object);
    out_signal(bwd_anim, object);
    clear_net_bits();
    set_net_bit(team == red ? 9 : 3);
    set_net_bit(team == red ? 4 : 10);
    capture_state = reverting;
}

// Resumes after a tie in favour of the team that gained by the move. With flag red at 1:1, a red
// entry or a green exit runs forward, while a green entry runs backward.
void trigger_ctf::eval_paused(const object_ref& object, u8 team, bool leave)
{
    const bool forwards = (team == flag) != leave;
    capture_state = forwards ? capturing : reverting;
    out_signal(forwards ? fwd_anim : bwd_anim, object);
    const bool green_loses = (!leave && team == red) || (leave && team == green);
    const bool restoring = flag_owner != 0 && (team == flag || leave);
    if (green_loses)
        out_signal(restoring ? red_restoring : red_capturing, object);
    else
        out_signal(restoring ? green_restoring : green_capturing, object);
    out_signal(green_loses ? green_loose : red_loose, object);
    clear_net_bits();
    const u32 x = (leave && team == red) || (!leave && team == green) ? 3 : 9;
    // If red owns the point and is flag, a red entry sets bits 5 and 9. With no owner the same
    // entry sets 4 and 9, as a fresh red capture does.
    set_net_bit(restoring ? (x == 3 ? 11 : 5) : (x == 3 ? 10 : 4));
    set_net_bit(x);
}

// ---- the capture point's ends ----

void trigger_ctf::on_fwd_anim_end()
{
    // A point that still has an owner is restored, otherwise it is newly captured. A red capture
    // ends with bits 2, 7, 15 and 14, a red restoration with only 6 and 14.
    u32 b = 0;
    if (flag_owner != 0) {
        out_signal(flag_owner == red ? red_restored : green_restored, {});
        b = flag_owner == red ? 6 : 12;
    } else {
        out_signal(flag == red ? red_captured : green_captured, {});
        out_signal(flag == red ? green_lost : red_lost, {});
        b = flag == red ? 2 : 8;
    }
    clear_net_bits();
    set_net_bit(b);
    if (flag_owner == 0)
        set_net_bit(b == 2 ? 7 : 1);
    if (b != 6 && b != 12)
        set_net_bit(b == 2 ? 15 : 13);
    set_net_bit((flag_owner != 0 && b == 6) || (flag_owner == 0 && b == 2) ? 14 : 16);
    capture_state = flag == red ? held_red : held_green;
    // Must come last, because the tests above need the owner from before this capture.
    flag_owner = flag;
}

// The old side has lost its progress, so the other team starts a forward run of its own. Clearing
// flag_owner makes the next on_fwd_anim_end count as a capture and not a restoration. The bits are
// not cleared: after red loses a held point, bit 0 joins 3 and 10.
void trigger_ctf::on_bwd_anim_end()
{
    flag = flag == red ? green : red;
    out_signal(neutral_event, {});
    out_signal(fwd_anim, {});
    out_signal(flag == red ? red_capturing : green_capturing, {});
    out_signal(flag == red ? green_loose : red_loose, {});
    if (flag_owner != 0)
        set_net_bit(0);
    flag_owner = 0;
    capture_state = capturing;
}

// ---- the capture point and the team property ----

headquarter* trigger_ctf::capture_point() const
{
    uobject* found = target_ref::get_target(target_hq, 0, 0, 0).get();
    return found ? found->dcast_headquarter() : nullptr;
}

// The graph output fires first and needs no capture point. An empty or vanished object is reported
// to the point as no_class.
void trigger_ctf::out_signal(event_t which, const object_ref& object)
{
    events[which].signal();
    headquarter* point = capture_point();
    if (!point)
        return;
    const u32 player_class = object.get() ? object.get()->mp_class_type() : headquarter::no_class;
    switch (which) {
    case pause:
        point->vs_pause();
        break;
    case fwd_anim:
        point->vs_fwd(player_class);
        break;
    case bwd_anim:
        point->vs_bwd(player_class);
        break;
    case acc_anim:
        point->vs_acc(player_class);
        break;
    case decc_anim:
        point->vs_decc(player_class);
        break;
    default:
        break;
    }
}

void trigger_ctf::set_net_bit(u32 bit)
{
    if (unet)
        unet->team_prop_bit(0, prop_id, bit, true);
}

void trigger_ctf::clear_net_bits()
{
    if (!unet)
        return;
    for (u32 bit = 0; bit < net_bits; ++bit)
        unet->team_prop_bit(0, prop_id, bit, false);
}

void trigger_ctf::link()
{
    trigger_zone::link();
    if (!is_on())
        return;
    headquarter* point = capture_point();
    if (!point || m_listened.get() == point)
        return;
    // The target may now name another point, so the old listener place is given up before a new
    // one is taken.
    on_hq_gone();
    // m_listened is set only on success, so after a full list a later link() tries again.
    if (point->add_listener(this))
        m_listened = object_ref(point);
    else
        rlog("!G script [%s]: the capture point's listener list is full", dbg_script());
}

void trigger_ctf::unlink()
{
    trigger_zone::unlink();
    on_hq_gone();
}

// Goes by the point noted in m_listened and not by target_hq, which may name another one by now. A
// point that no longer exists needs no withdrawal.
void trigger_ctf::on_hq_gone()
{
    if (uobject* listened = m_listened.get())
        if (headquarter* point = listened->dcast_headquarter())
            point->remove_listener(this);
    m_listened = {};
}

// ---- data ----

void trigger_ctf::load_dynamic(u_archive& in, u16 version)
{
    trigger_zone::load_dynamic(in, version);
    // Done before the failure test, so damaged settings zero the counts as well.
    std::fill(std::begin(counts), std::end(counts), s8(0));
    const u32 read = in.r_u32(0, "prop_id");
    if (in.failed()) {
        rlog("!G script [%s]: damaged capture trigger settings, defaults kept", dbg_script());
        return;
    }
    prop_id = read;
}

void trigger_ctf::save_dynamic(u_archive& out) const
{
    trigger_zone::save_dynamic(out);
    out.w_u32(0, "prop_id", "u32", prop_id);
}

void trigger_ctf::load_active(u_archive& in, u16 version)
{
    trigger_zone::load_active(in, version);
    const bool read_allow = in.r_bool(0, "_allow");
    const u8 read_state = in.r_u8(0, "_state");
    const u8 read_flag = in.r_u8(0, "_flag");
    const u8 read_owner = in.r_u8(0, "_flago");
    const u8 read_red = in.r_u8(0, "_npfirst");
    const u8 read_green = in.r_u8(0, "_npsecnd");
    // All six values are read before any is stored, so a failed read cannot mix old and new
    // capture state.
    if (in.failed()) {
        rlog("!G script [%s]: damaged capture trigger state, kept as it was", dbg_script());
        return;
    }
    allow = read_allow;
    capture_state = read_state;
    flag = read_flag;
    flag_owner = read_owner;
    // The cut is made on the unsigned value: a saved 200 becomes 127, where converting it first
    // would give a negative count.
    counts[red] = s8(std::min<u8>(read_red, u8(count_limit)));
    counts[green] = s8(std::min<u8>(read_green, u8(count_limit)));
}

void trigger_ctf::save_active(u_archive& out) const
{
    trigger_zone::save_active(out);
    out.w_bool(0, "_allow", "bool", allow);
    out.w_u8(0, "_state", "u8", capture_state);
    out.w_u8(0, "_flag", "u8", flag);
    out.w_u8(0, "_flago", "u8", flag_owner);
    out.w_u8(0, "_npfirst", "u8", u8(counts[red]));
    out.w_u8(0, "_npsecnd", "u8", u8(counts[green]));
}

} // namespace vs
