/*
 * Runs a respawn countdown on the machine that owns it and passes the time left to the main menu.
 * The base class does the counting and calls back through the virtual on_start and on_timer, so
 * check_entity is tested again at each step and the menu hears the new rest after it. The unlock
 * and delta signals never edit a running countdown: they stop it and begin again with a new time.
 * Level and save fields are first read into locals and applied only when the archive reports no
 * failure.
 */
#include "vs_blocks/logic/vs_delay_hud.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

// This machine's record in the network core's player table, or null.
const net_player* local_player()
{
    if (!unet)
        return nullptr;
    const s32 slot = unet->local_player_index();
    // A negative slot and one past the end of the table both give null, so callers treat a machine
    // without a player record like one without a network core.
    return slot >= 0 && u32(slot) < unet->players.size() ? &unet->players[u32(slot)] : nullptr;
}

// The linked object is ours: the local player's entity, or any while the
// local player's spawn flag is set.
bool owned_by_local_player(const uobject& object)
{
    const net_player* local = local_player();
    return local && (object.id == local->entity_id || local->spawn_flag());
}

u8 color_byte(float channel)
{
    const float scaled = channel * 255.0f + 0.5f;
    // The negated test also catches NaN, for which every ordered comparison is false. The two
    // early returns keep out-of-range values away from the cast, whose result would be undefined.
    // A channel of 0.5 scales to 128.0 and gives 128.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : u8(scaled);
}

} // namespace

u32 pack_color(const _vec4<float>& color)
{
    // Red 1, green 0.5, blue 0 and alpha 1 pack to 0xFFFF8000.
    return u32(color_byte(color.w)) << 24 | u32(color_byte(color.x)) << 16 | u32(color_byte(color.y)) << 8 |
           u32(color_byte(color.z));
}

_vec4<float> unpack_color(u32 packed)
{
    // Dividing by 255 makes the round trip exact: byte 128 becomes about 0.502, which color_byte
    // rounds back to 128.
    const auto part = [packed](u32 shift) { return float((packed >> shift) & 0xFF) / 255.0f; };
    return {part(16), part(8), part(0), part(24)};
}

// ---- the timer ----

bool delay_hud::check_entity() const
{
    if (!g_level)
        return false;
    const gtl::weak_ptr<uobject> linked = target_ref::get_target(target, 0, 0, 0);
    const uobject* object = linked.get();
    if (ctf_logic && !(object && object->is_alive()))
        return false;
    return !object || owned_by_local_player(*object);
}

void delay_hud::set_resp_data(u32 time, bool locked, bool allowed, bool finished) const
{
    if (!respawn_time)
        return;
    if (team_vis != 0) {
        // With a team set, a machine without a player record stays silent as well, since it has no
        // team to compare.
        const net_player* local = local_player();
        if (!local || local->team() != team_vis)
            return;
    }
    // The percentage is handed over as a factor, so a buy_cost_coeff of 50 becomes 0.5.
    mainmenu()->set_resp_data(time, locked, allowed, finished, buy_respawn, cost_respawn, buy_time, buy_coeff,
                              buy_cost_coeff * 0.01f, ctf_logic, std::max(min, max));
}

void delay_hud::on_start(u32 time)
{
    if (!check_entity())
        return;
    // For time 0 this call runs on_timer and fires "out" before it returns, so the screen hears of
    // the finish only after the receivers of "out" have run.
    delay_net::on_start(time);
    set_resp_data(time, timer_locked, respawn_allowed, time == 0);
}

void delay_hud::on_timer()
{
    // The force argument of 1 sends even a spent countdown through on_start(0). That call comes
    // back here with nothing left, do_timer fires "out" without another start, and on_start then
    // reports the finish.
    if (check_entity())
        do_timer(1.0f, 1);
}

void delay_hud::on_stop()
{
    if (check_entity())
        delay_net::on_stop();
}

void delay_hud::on_delta_inc()
{
    if (delta == 0)
        return;
    // An idle timer starts with delta alone. A running one keeps its rest: with the end at 12000,
    // the engine clock at 10000 and delta 5000, the new time is 7000. It is worked out before
    // on_stop, while next_time still holds the running end.
    const u32 time = next_time == 0 ? delta : next_time + delta - engine.timing().engine_time();
    on_stop();
    on_start(time);
}

void delay_hud::on_delta_dec()
{
    if (delta == 0)
        return;
    // The unsigned difference is read as signed to notice an end moved into the past: end 12000,
    // clock 10000 and delta 5000 give -3000, taken as 0. on_stop has then cleared _delay_time, so
    // on_timer fires "out" directly.
    const s32 left = s32(next_time - engine.timing().engine_time() - delta);
    const u32 time = left < 0 ? 0 : u32(left);
    on_stop();
    if (time != 0)
        on_start(time);
    else
        on_timer();
}

void delay_hud::on_lock()
{
    timer_locked = true;
    ++lock_count;
    const net_player* local = local_player();
    // A missing player record or body counts as dead. Further locks raise lock_count past 1 and
    // leave the screen alone until the count is reset.
    const uobject* body = local ? local->object.get() : nullptr;
    if (!(body && body->is_alive()) && lock_count <= 1)
        mainmenu()->set_resp_allow(true, "delay hud. line 1696");
}

void delay_hud::on_unlock()
{
    // Both flags are cleared before on_start(0), because that call passes them to the screen
    // together with the finish.
    timer_locked = false;
    respawn_allowed = false;
    lock_count = 0;
    on_stop();
    on_start(0);
}

void delay_hud::allow_respawn()
{
    if (!respawn_time || !timer_locked)
        return;
    // The flag stays set through later steps, each of which passes it to the screen again, until
    // on_unlock clears it.
    respawn_allowed = true;
    mainmenu()->set_resp_allow(true, "delay_hud. line 1722");
}

void delay_hud::enumerate_input_pins(input_enumerator each)
{
    delay::enumerate_input_pins(each);
    each(delta_inc, "Delta +");
    each(delta_dec, "Delta -");
    each(lock, "Lock respawn");
    each(unlock, "Unlock respawn");
    each(allow, "Allow respawn");
}

void delay_hud::enumerate_output_pins(output_enumerator each)
{
    delay::enumerate_output_pins(each);
    each(target, "target");
}

// ---- persistence ----

void delay_hud::load_dynamic(u_archive& in, u16 version)
{
    // Calls the block's loader and not delay_net's, which would apply the countdown settings
    // before the fields below are known to be whole.
    block::load_dynamic(in, version);
    const settings base = read_settings(in);
    const u32 read_delta = in.r_u32(0, "delta");
    const u32 read_priority = in.r_u32(0, "priority");
    const _vec2<float> read_position = in.r_vec2f(0, "font_position");
    const float read_size = in.r_fp32(0, "font_size");
    const u32 read_color = pack_color(in.r_color_vec4f(0, "font_color"));
    const u8 read_team = in.r_u8(0, "team_vis");
    const bool read_minutes = in.r_bool(0, "show_minutes");
    const bool read_respawn_time = in.r_bool(0, "respawn_time");
    const bool read_locked = in.r_bool(0, "timer_locked");
    const bool read_buy = in.r_bool(0, "buy_respawn");
    const u32 read_cost = in.r_u32(0, "cost_respawn");
    const float read_buy_time = in.r_fp32(0, "buy_time");
    const u8 read_buy_coeff = in.r_u8(0, "buy_coeff");
    const float read_cost_coeff = in.r_fp32(0, "buy_cost_coeff");
    const bool read_ctf = in.r_bool(0, "ctf_logic");
    // Reset ahead of the failure test, so damaged data clears the lock count too.
    lock_count = 0;
    if (in.failed()) {
        rlog("!G script [%s]: damaged respawn timer settings, defaults kept", dbg_script());
        return;
    }
    apply_net(base);
    delta = read_delta;
    priority = read_priority;
    font_position = read_position;
    font_size = read_size;
    font_color = read_color;
    team_vis = read_team;
    show_minutes = read_minutes;
    respawn_time = read_respawn_time;
    timer_locked = read_locked;
    buy_respawn = read_buy;
    cost_respawn = read_cost;
    buy_time = read_buy_time;
    buy_coeff = read_buy_coeff;
    buy_cost_coeff = read_cost_coeff;
    ctf_logic = read_ctf;
}

void delay_hud::save_dynamic(u_archive& out) const
{
    delay_net::save_dynamic(out);
    out.w_u32(0, "delta", "u32", delta);
    out.w_u32(0, "priority", "u32", priority);
    out.w_vec2f(0, "font_position", "vec2f", font_position);
    out.w_fp32(0, "font_size", "fp32", font_size);
    out.w_color_vec4f(0, "font_color", "color, vec4f", unpack_color(font_color));
    out.w_u8(0, "team_vis", "u8", team_vis);
    out.w_bool(0, "show_minutes", "bool", show_minutes);
    out.w_bool(0, "respawn_time", "bool", respawn_time);
    out.w_bool(0, "timer_locked", "bool", timer_locked);
    out.w_bool(0, "buy_respawn", "bool", buy_respawn);
    out.w_u32(0, "cost_respawn", "u32", cost_respawn);
    out.w_fp32(0, "buy_time", "fp32", buy_time);
    out.w_u8(0, "buy_coeff", "u8", buy_coeff);
    out.w_fp32(0, "buy_cost_coeff", "fp32", buy_cost_coeff);
    out.w_bool(0, "ctf_logic", "bool", ctf_logic);
}

void delay_hud::load_active(u_archive& in, u16 version)
{
    (void)version;
    const net_state read = read_net_state(in);
    const bool locked = in.r_bool(0, "timer_locked");
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved respawn timer, its state kept", dbg_script());
        return;
    }
    // Applied only once timer_locked has been read as well, so a failure in that last field leaves
    // the countdown untouched.
    apply(read);
    timer_locked = locked;
}

void delay_hud::save_active(u_archive& out) const
{
    delay_net::save_active(out);
    out.w_bool(0, "timer_locked", "bool", timer_locked);
}

} // namespace vs
