/*
 * Connects script blocks to a station and to a turning stand. station_mode registers itself with
 * one station and keeps a weak reference to it; do_next and the NPC inputs act on that station,
 * while execute and execute_detach act on the object they are given. Signals from the station
 * return through station_signal to the output pins. station_stand_mode keeps no such link: it
 * looks up its stand at each turn or idle input and keeps a speed coefficient that later turns
 * use.
 */
#include "vs_blocks/actions/station/vs_station_mode.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/world/station_stand.h"
#include "objects/base/base_npc.h"
#include "objects/base/u_link.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Bounds for the result of a coefficient step. The lower one is above 0 because a coefficient of 0
// could not be multiplied back up.
constexpr float coef_min = 0.01f, coef_max = 10.0f;

station* seated_station(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_station() : nullptr;
}

} // namespace

// ---- station_mode ----

station_mode::station_mode(const station_mode& other)
    : station_control(other), action(other), limit_yaw(other.limit_yaw), limit_pitch(other.limit_pitch),
      limit_factor(other.limit_factor), deactivate_on_use_flag(other.deactivate_on_use_flag), npc_id(other.npc_id)
{
}

station_mode::~station_mode()
{
    // Covers a block destroyed while still linked; after unlink() the reference is empty and
    // nothing happens here.
    if (station* seat = registered())
        seat->vs_unregister_control(this);
}

station* station_mode::registered() const { return seated_station(m_station); }

// Stores the reference without registering with the station; a later link() then finds the block
// registered and leaves it so.
void station_mode::control_taken(station& by) { m_station = gtl::weak_ptr<uobject>(static_cast<uobject*>(&by)); }

void station_mode::log_damaged() const
{
    rlog("!G script [%s]: damaged station mode block, defaults kept", dbg_script());
}

void station_mode::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(do_next_in, "do_next");
    each(npc_plus_in, "+ npc");
    each(npc_minus_in, "- npc");
}

void station_mode::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(show_hands_out, "show_hands");
    each(hide_hands_out, "hide_hands");
    each(crouch_in_out, "crouch_in");
    each(crouch_out_out, "crouch_out");
    each(pump_npc_out, "pump_npc");
}

void station_mode::link()
{
    action::link();
    // A block already registered is left as it is, so linking twice registers once. With no target
    // or several there is no single station to control, and the block stays unregistered.
    if (registered() || target_ref::get_targets_count(target, 0) != 1)
        return;
    const gtl::weak_ptr<uobject> object = target_ref::get_target(target, 0, 0, 0);
    if (station* seat = seated_station(object)) {
        seat->vs_register_control(this);
        m_station = object;
    }
}

void station_mode::unlink()
{
    // The station is told first, while m_station still leads to it; clearing the reference earlier
    // would leave the station pointing at this block.
    if (station* seat = registered())
        seat->vs_unregister_control(this);
    m_station = nullptr;
    action::unlink();
}

void station_mode::execute(const gtl::weak_ptr<uobject>& object)
{
    if (station* seat = seated_station(object))
        seat->vs_station_mode(this, true);
    on_end();
}

void station_mode::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (station* seat = seated_station(object))
        seat->vs_station_mode(this, false);
}

void station_mode::do_next()
{
    if (station* seat = registered(); seat && seat->active)
        seat->next_state(this);
}

void station_mode::npc_plus()
{
    if (station* seat = registered())
        (void)seat->npc_plus(nullptr);
}

void station_mode::npc_minus()
{
    if (station* seat = registered())
        seat->npc_minus();
}

uobject* station_mode::mode_npc() const
{
    // An id of 0xFFFF means no NPC is named. A named NPC that cannot be found also falls back to
    // the first object behind pump_npc_out, so the result may still be null.
    const gtl::weak_ptr<uobject> named =
        npc_id != 0xFFFF ? uobject_link_base::link(npc_id, nullptr) : gtl::weak_ptr<uobject>();
    return named.get() ? named.get() : target_ref::get_target(pump_npc_out, 0, 0, 0).get();
}

void station_mode::station_signal(signal_t signal)
{
    pin_output* out = nullptr;
    switch (signal) {
    case show_hands: out = &show_hands_out; break;
    case hide_hands: out = &hide_hands_out; break;
    case crouch_in: out = &crouch_in_out; break;
    case crouch_out: out = &crouch_out_out; break;
    // Signals without a pin here are dropped; a derived mode that has pins of its own must handle
    // those signals before passing on the rest.
    default: break;
    }
    if (out)
        out->signal();
}

void station_mode::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const _vec2<float> yaw = in.r_vec2f(0, "limit_yaw");
    const _vec2<float> pitch = in.r_vec2f(0, "limit_pitch");
    const float factor = in.r_fp32(0, "limit_factor");
    const bool on_use = in.r_bool(0, "deactivate_on_use");
    const u16 npc = read_entity_link(in, "npc").id();
    // One check after all five reads: the fields are assigned together below or not at all, so
    // loaded yaw limits never mix with a default pitch.
    if (in.failed()) {
        log_damaged();
        return;
    }
    limit_yaw = yaw, limit_pitch = pitch, limit_factor = factor, deactivate_on_use_flag = on_use, npc_id = npc;
}

void station_mode::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_vec2f(0, "limit_yaw", "vec2f", limit_yaw);
    out.w_vec2f(0, "limit_pitch", "vec2f", limit_pitch);
    out.w_fp32(0, "limit_factor", "fp32", limit_factor);
    out.w_bool(0, "deactivate_on_use", "bool", deactivate_on_use_flag);
    out.w_entity_link(0, "npc", "entity_link", npc_id);
}

// ---- station_stand_mode ----

station_stand_mode::station_stand_mode(const station_stand_mode& other)
    : action(other), rotation_speed(other.rotation_speed), accel_time(other.accel_time), spd_coef(other.spd_coef),
      inc_coef(other.inc_coef), dec_coef(other.dec_coef), mouse_input(other.mouse_input)
{
}

void station_stand_mode::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(left_idle_in, "input left idle");
    each(left_in, "input left");
    each(right_idle_in, "input right idle");
    each(right_in, "input right");
    each(inc_in, "input inc");
    each(dec_in, "input dec");
}

// Looks only at target 0: if that is no stand, the result is null even when a later target is one.
station_stand* station_stand_mode::first_stand() const
{
    if (target_ref::get_targets_count(target, 0) < 1)
        return nullptr;
    uobject* found = target_ref::get_target(target, 0, 0, 0).get();
    return found ? found->dcast_station_stand() : nullptr;
}

void station_stand_mode::left()
{
    // A coefficient of 0.5 with a rotation speed of 100 asks for 50; the ramp time is passed
    // unscaled.
    if (station_stand* stand = first_stand())
        stand->vs_left(spd_coef * rotation_speed, accel_time);
}

void station_stand_mode::right()
{
    if (station_stand* stand = first_stand())
        stand->vs_right(spd_coef * rotation_speed, accel_time);
}

void station_stand_mode::left_idle()
{
    if (station_stand* stand = first_stand())
        stand->vs_idle(false, true);
}

void station_stand_mode::right_idle()
{
    if (station_stand* stand = first_stand())
        stand->vs_idle(true, false);
}

namespace {

// A step factor of 0, a negative one or no number leaves the coefficient as
// it was.
bool usable_step(float factor) { return factor > 0 && std::isfinite(factor); }

} // namespace

void station_stand_mode::inc()
{
    // Only the stored coefficient changes; the stand gets it with the next left or right input.
    // From 4, a factor of 3 gives 12, held to 10.
    if (usable_step(inc_coef))
        spd_coef = std::clamp(spd_coef * inc_coef, coef_min, coef_max);
}

void station_stand_mode::dec()
{
    // The test also keeps out a division by 0. From 0.02, a factor of 4 gives 0.005, raised to
    // 0.01; a factor below 1 makes the coefficient larger here.
    if (usable_step(dec_coef))
        spd_coef = std::clamp(spd_coef / dec_coef, coef_min, coef_max);
}

void station_stand_mode::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const float speed = in.r_fp32(0, "_rotation_speed");
    const u32 ramp = in.r_u32(0, "_accel_time");
    const float coef = in.r_fp32(0, "_spd_coef");
    const float inc_by = in.r_fp32(0, "_inc_coef");
    const float dec_by = in.r_fp32(0, "_dec_coef");
    const bool mouse = in.r_bool(0, "_mouse_input");
    if (in.failed()) {
        rlog("!G script [%s]: damaged station stand mode block, defaults kept", dbg_script());
        return;
    }
    // The coefficient comes back as last stepped, since save_dynamic writes its current value.
    rotation_speed = speed, accel_time = ramp, spd_coef = coef, inc_coef = inc_by, dec_coef = dec_by;
    mouse_input = mouse;
}

void station_stand_mode::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "_rotation_speed", "fp32", rotation_speed);
    out.w_u32(0, "_accel_time", "u32", accel_time);
    out.w_fp32(0, "_spd_coef", "fp32", spd_coef);
    out.w_fp32(0, "_inc_coef", "fp32", inc_coef);
    out.w_fp32(0, "_dec_coef", "fp32", dec_coef);
    out.w_bool(0, "_mouse_input", "bool", mouse_input);
}

} // namespace vs
