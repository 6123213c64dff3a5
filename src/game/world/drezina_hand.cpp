/*
 * Turns pump presses into handcar speed, runs the stroke states and plays script motions on bone
 * parts. A press raises the pump in action; update_state starts a stroke from the neutral state,
 * fades the pump and sets the speed from it and the NPC speed. next_state brings a finished stroke
 * back to neutral, which lets the next one begin. vs_drezina_stop turns that speed formula off
 * until a start block, new parameters or a reset of the runtime state lifts the brake.
 * vs_play_motion fills the channel slots, and seq_end hands their callbacks back.
 */
#include "game/world/drezina_hand.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/player/animated_control.h"
#include "animation/player/skeleton_adv.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/vs/object_actions.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The least bytes of one saved channel slot (two numbers and a callback's
// type).
constexpr u32 saved_slot_bytes = 4 + 4 + 1;
// The fade of a slot's channel that another motion replaces.
constexpr float slot_fade = 100.0f;

void hand_seq_end(void* target)
{
    if (drezina_hand* car = static_cast<uobject*>(target)->dcast_drezina_hand())
        car->seq_end();
}

// The function registered here is the one vs_play_motion puts in its end callback, so the two must
// change together.
const bool s_hand_registered = serializable_calltarget_registry_instance().append(
    "drezina_hand:seq_end", &hand_seq_end, serializable_callback::kind_object);

const drezina_hand::static_params& default_hand_record()
{
    static const drezina_hand::static_params record;
    return record;
}

// The name is built once, on first use, so that update_state does not make the string again each
// time.
const str_shared& speed_param()
{
    static const str_shared name("drezina_speed");
    return name;
}

const str_shared& stoking_param()
{
    static const str_shared name("raskochegar");
    return name;
}

// Whether `count` records of at least `bytes` each fit in what is left.
bool count_fits(const u_archive& in, u32 count, u32 bytes)
{
    // The product is taken in 64 bits, so a huge count cannot wrap: 477218589 records of 9 bytes
    // would come out as 5 in 32 bits. A negative unread() counts as nothing left.
    return u64(count) * bytes <= u64(std::max(0, in.unread()));
}

} // namespace

// ---- static data -------------------------------------------------------------------------------

void drezina_hand::static_params::load(u_archive& in, u16 version)
{
    // The base fields come first in save as well; the two orders must stay the same.
    drezina::static_params::load(in, version);
    pump_mouse = in.r_bool(0, "pump_mouse");
    pump_keyboard = in.r_bool(0, "pump_keyboard");
    const float power = in.r_fp32(0, "click_power_max");
    // The pump is clamped to [0, max]: a maximum that is no number or below
    // 0 would leave no range.
    click_power_max = std::isfinite(power) && power >= 0 ? power : 0.0f;
    left_right_pump = in.r_bool(0, "left_right_pump");
}

void drezina_hand::static_params::save(u_archive& out) const
{
    drezina::static_params::save(out);
    out.w_bool(0, "pump_mouse", "bool", pump_mouse);
    out.w_bool(0, "pump_keyboard", "bool", pump_keyboard);
    out.w_fp32(0, "click_power_max", "fp32", click_power_max);
    out.w_bool(0, "left_right_pump", "bool", left_right_pump);
}

const drezina_hand::static_params& drezina_hand::record() const
{
    // The cast holds only while params points to this class's static_params. Without params the
    // defaults apply: keyboard pumping and a maximum of 1.
    return params ? *static_cast<const static_params*>(params) : default_hand_record();
}

drezina_hand::~drezina_hand()
{
    slots.release();
    param_values.clear();
}

drezina_driver* drezina_hand::hand_mode() const
{
    drezina_driver* mode = driver_mode();
    // Under a plain or motor driver mode this is null, so presses add no pump and a stop block has
    // no effect.
    return mode && mode->kind() == drezina_driver::hand_kind ? mode : nullptr;
}

// ---- pumping -----------------------------------------------------------------------------------

bool drezina_hand::pumps_with(int id) const
{
    const static_params& r = record();
    if (id == action_lstrafe || id == action_rstrafe)
        return r.pump_keyboard;
    if (id == action_fire || id == action_aim)
        return r.pump_mouse;
    return false;
}

bool drezina_hand::action(int id, u32 flags, int key)
{
    const static_params& r = record();
    drezina_driver* mode = hand_mode();
    // With left_right_pump, the same control twice in a row counts once. last_pump_action starts
    // at 0, which is no pump control, so the first press counts.
    if (pumps_with(id) && (flags & flag_pressed) && (state & bit_driving) && mode &&
        (!r.left_right_pump || id != last_pump_action)) {
        // With a power of 0.1 and a maximum of 1, a press at 0.95 gives 1, not 1.05.
        pump = std::clamp(pump + mode->data.pump_power, 0.0f, r.click_power_max);
        last_pump_action = id;
    }
    return drezina::action(id, flags, key);
}

void drezina_hand::pump_stroke()
{
    const float m = record().click_power_max;
    if (drezina_driver* mode = hand_mode()) {
        // A low pump makes a hard stroke: with a maximum of 0.9, a pump of 0.2 is hard, 0.4 medi
        // and 0.7 easy. A maximum of 0 gives easy, as neither comparison holds.
        const drezina_driver::output out = pump < m / 3   ? drezina_driver::pump_hard
                                           : pump < m * 2 / 3 ? drezina_driver::pump_medi
                                                              : drezina_driver::pump_easy;
        const serializable_callback signal_later = mode->pump_callback(out);
        if (!signal_later.empty())
            engine.timing().queue().add(signal_later, engine.timing().engine_time());
    }
    // The stroke state is entered even when there is no hand mode or no callback to queue.
    switch_state(state_pump);
}

void drezina_hand::update_npc_speed(float t)
{
    drezina_driver* mode = hand_mode();
    if (!mode)
        return;
    // The speed climbs while an NPC operates the handcar and falls to 0 at the same rate when none
    // does.
    const float k = npc_user() ? 1.0f : -1.0f;
    float s = std::max(0.0f, npc_speed + mode->data.pump_npc_accel * k * t);
    // Above the limit the excess shrinks to three tenths an update instead of being cut off: with
    // a limit of 0.5, 0.6 becomes 0.35 + 0.18 = 0.53.
    if (s > mode->data.pump_npc_speed)
        s = mode->data.pump_npc_speed * 0.7f + s * 0.3f;
    npc_speed = s;
}

void drezina_hand::stop_when_at_rest()
{
    // script_brake stays set after the report, so the speed formula remains off; taking the
    // callback out keeps the report from repeating.
    if (speed < 0.001f && !script_brake_callback.empty())
        take_and_call(script_brake_callback);
}

void drezina_hand::update_state(u32 dt)
{
    // The base goes first because its speed is overwritten below. Under a script brake the base's
    // speed stands, which is how the friction set by the stop block takes effect.
    drezina::update_state(dt);
    const float t = engine.timing().delta();
    // Each update moves the smoothed value a twentieth of the way to the pump: from 0 toward 1 it
    // goes to 0.05, then 0.0975. It feeds the animation, while the speed uses the raw pump.
    pump_smoothed = pump * 0.05f + pump_smoothed * 0.95f;
    stoking_smoothed = stoking * 0.1f + stoking_smoothed * 0.9f;
    if (track()) {
        drezina_anim_param(speed_param(), pump_smoothed);
        drezina_anim_param(stoking_param(), stoking_smoothed);
    }
    // A stroke begins only from the neutral state, so a running one is not restarted while the
    // pump stays up. The smoothed stoking lets strokes go on briefly after the pump is empty: from
    // 1 it takes 22 updates to drop below 0.1.
    if (driver && (state & (bit_driving | bit_transition)) == bit_driving && !brake_requested &&
        (pump > 0 || stoking_smoothed > 0.1f) && state == state_neutral)
        pump_stroke();
    drezina_driver* mode = hand_mode();
    // The fade follows the stroke test, so a stroke's strength is judged on the pump as it was
    // before this update's fade.
    if (mode)
        pump = std::clamp(pump - mode->data.pump_fade * t, 0.0f, record().click_power_max);
    stoking = pump > 0 ? 1.0f : 0.0f;
    if (script_brake) {
        stop_when_at_rest();
    } else {
        update_npc_speed(float(dt) / 1000.0f);
        const float top = mode ? mode->data.speed_max : 0.0f;
        // With a top of 2, a pump of 0.5 and an NPC speed of 0.3, the speed is 1.3. Without a hand
        // mode top is 0 and just the NPC speed remains.
        speed = std::fabs(pump) >= 1e-7f ? top * pump + npc_speed : npc_speed;
        if (uskeleton::blend* blend = track())
            blend->speed = speed;
    }
    if (m_channels.player())
        m_channels.update_state();
}

void drezina_hand::npc_plus()
{
    if (!npc_user())
        (void)station::npc_plus(nullptr);
}

void drezina_hand::vs_drezina_stop(drezina_stop& block)
{
    if (drezina_driver* mode = hand_mode()) {
        drezina_driver_data& d = mode->data;
        // A distance of no length stops the handcar at once: the friction
        // it would need has no finite value.
        if (block.tormoznoy_put > 0.001f) {
            // A constant friction a stops a speed v within v * v / (2 * a), solved here for a: a
            // speed of 2 and a distance of 4 give 0.5.
            d.friction_accel = speed * speed / block.tormoznoy_put * 0.5f;
        } else {
            speed = 0;
            if (uskeleton::blend* blend = track())
                blend->speed = 0;
        }
        // These values go into the mode's own data and stay there until something else writes
        // them. With a pump_power of 0, later presses add nothing.
        d.speed_min = 0;
        d.speed_max = 10.0f;
        d.pump_power = 0;
        d.slope_accel = 0;
        // update_npc_speed does not run under the script brake, so this stays 0 until the brake is
        // lifted and then builds up afresh.
        npc_speed = 0;
        npc_minus();
        script_brake = true;
        script_brake_callback = block.finish_callback();
    }
}

// ---- the station -------------------------------------------------------------------------------

void drezina_hand::next_state(station_control* block)
{
    drezina::next_state(block);
    // The block must be the station's current control, so a call from another block does not cut
    // the stroke short.
    if (driver && block && block == vs_control && hand_mode() && state == state_pump)
        switch_state(state_neutral);
}

void drezina_hand::reset()
{
    drezina::reset();
    pump = 0;
    // Forgetting the last control lets either side open the alternation again.
    last_pump_action = 0;
}

void drezina_hand::vs_start_drezina(drezina_start& block)
{
    // Clearing the brake gives the speed back to the pump formula in update_state.
    script_brake = false;
    drezina::vs_start_drezina(block);
}

void drezina_hand::vs_set_params(const drezina_driver_data& values)
{
    script_brake = false;
    drezina::vs_set_params(values);
}

void drezina_hand::reset_hand_runtime()
{
    // pump and last_pump_action are not touched here; reset and refuse_saved_state clear them.
    pump_smoothed = 0;
    stoking = 0;
    stoking_smoothed = 0;
    pump_channel = 0xFFFFFFFF;
    npc_speed = 0;
    script_brake = false;
    script_brake_callback = {};
    npc_state_seq = 0xFFFFFFFF;
    param_values.clear();
    size_slots();
}

void drezina_hand::size_slots()
{
    slots.release();
    const uskeleton::skeleton* bones = skeleton();
    const u32 parts = bones && bones->model && bones->model->skeleton ? bones->model->skeleton->partitions.size() : 0;
    // A failed reserve leaves no slots. vs_play_motion tries again and, if that fails too, ignores
    // the motion with a log line.
    if (!slots.reserve(parts))
        return;
    for (u32 i = 0; i < parts; ++i)
        (void)slots.push_back({});
}

void drezina_hand::load_dynamic(u_archive& in, u16 version)
{
    drezina::load_dynamic(in, version);
    reset_hand_runtime();
}

void drezina_hand::unload_dynamic()
{
    // The player is detached before the base unloads, while the sequences it is bound to have not
    // yet been given up.
    if (m_channels.player())
        m_channels.on_skeleton_adv(nullptr, nullptr);
    slots.release();
    param_values.clear();
    drezina::unload_dynamic();
}

// ---- script motions on parts -------------------------------------------------------------------

animated_channeled* drezina_hand::channel_player()
{
    uskeleton::skeleton* bones = skeleton();
    animated_control* motions = bones ? bones->is_animated() : nullptr;
    uskeleton::skeleton_adv* sequences = motions ? motions->try_skeleton_adv() : nullptr;
    // Binding happens only when the skeleton's sequences differ from the bound ones. When they are
    // gone, both pointers passed are null and the old player is let go.
    if (m_channels.player() != sequences)
        m_channels.on_skeleton_adv(sequences, sequences ? bones : nullptr);
    return sequences ? &m_channels : nullptr;
}

void drezina_hand::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    const uskeleton::skeleton* bones = skeleton();
    const uskeleton::skeleton_value* value = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    if (!action || !value)
        return;
    // A level load before the model was made left no slots: made now.
    if (slots.empty())
        size_slots();
    // 0xFFFF stands for no such part; the size test keeps the index inside the slots whatever the
    // skeleton answers.
    const u16 part = value->partition_id(action->bone_part);
    if (part == 0xFFFF || part >= slots.size()) {
        rlog("!G drezina [%s]: no bone part '%s' for the motion '%s', ignored", name().c_str(),
             action->bone_part.c_str(), action->animation.c_str());
        return;
    }
    animated_channeled* channels = channel_player();
    const int seq = channels ? channels->find_seq(action->animation) : -1;
    if (seq < 0)
        return;
    channel_data& slot = slots[part];
    const int playing = channels->find_channel(u32(seq));
    // The same motion asked for again rewinds its channel; a different one fades the old channel
    // out and adds its own. The test for -1 comes first, because an empty slot would otherwise
    // match a find_channel result of -1 and be rewound.
    if (slot.channel == -1 || slot.channel != playing) {
        if (slot.channel != -1)
            channels->remove_channel(u32(slot.channel), slot_fade);
        const serializable_callback on_end(static_cast<uobject*>(this), serializable_callback::mark_object,
                                           &hand_seq_end);
        slot.channel = channels->add_channel(u32(seq), 0, 0, 0xFFFFFFFF, on_end);
    } else {
        channels->rewind_channel(u32(slot.channel));
    }
    // seq_end compares this with what the channel plays, to notice a channel that has passed to
    // another motion.
    slot.seq_idx = u32(seq);
    // The callback of an earlier request on this part is replaced without being called.
    slot.callback = callback;
    update_once();
}

void drezina_hand::seq_end()
{
    // The end callback carries no channel number, so the slots are all checked. One has ended when
    // its blend is gone, its channel plays another sequence or its blend has the reached flag. The
    // channel number is kept, so that the next motion on the part can rewind or fade it.
    for (channel_data& slot : slots) {
        if (slot.channel == -1)
            continue;
        const uskeleton::sequence_blend* blend = m_channels.channel_blend(u32(slot.channel));
        const bool ended = !blend || u32(m_channels.channel_seq(u32(slot.channel))) != slot.seq_idx ||
                           (blend->flags & uskeleton::sequence_blend::flag_reached);
        if (ended)
            take_and_call(slot.callback);
    }
}

void drezina_hand::vs_unlink(const serializable_callback& callback)
{
    drezina::vs_unlink(callback);
    // Only the callback is dropped; the motion plays on.
    for (channel_data& slot : slots)
        if (slot.callback == callback)
            slot.callback = {};
}

// ---- saved state -------------------------------------------------------------------------------

void drezina_hand::load_slots(u_archive& in)
{
    const u32 count = in.r_u32(0, "_channels");
    if (in.failed())
        return;
    // Checked before the loop, so a damaged count is refused at once: 3 slots need at least 27
    // unread bytes.
    if (!count_fits(in, count, saved_slot_bytes)) {
        in.fail("saved drezina [%s] holds %u channels, more than its data", name().c_str(), count);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        channel_data read;
        // An empty slot's -1 is saved as 0xFFFFFFFF, and the cast turns it back into -1.
        read.channel = s32(in.r_u32(0, "channel"));
        read.seq_idx = in.r_u32(0, "seq_idx");
        serializable_callback::deserialize(in, "cb", &read.callback);
        // Slots beyond the skeleton's bone parts are read and dropped.
        if (i < slots.size())
            slots[i] = read;
    }
}

void drezina_hand::save_active(u_archive& out)
{
    // load_active reads in exactly this order, base first; a new value must take the same place in
    // both.
    drezina::save_active(out);
    out.w_fp32(0, "_pump", "fp32", pump);
    out.w_fp32(0, "_pump_x", "fp32", pump_smoothed);
    out.w_fp32(0, "_raskochegar", "fp32", stoking);
    out.w_fp32(0, "_raskochegar_x", "fp32", stoking_smoothed);
    out.w_u32(0, "_pump_channel", "u32", pump_channel);
    out.w_s32(0, "_pump_cmd_last", "s32", last_pump_action);
    out.w_fp32(0, "_npc_speed", "fp32", npc_speed);
    out.w_bool(0, "_vs_brake", "bool", script_brake);
    serializable_callback::serialize(out, "_vs_brake_cb", &script_brake_callback);
    out.w_u32(0, "_state_npc", "u32", npc_state);
    out.w_u32(0, "_state_npc_seq", "u32", npc_state_seq);
    save_param_values(out, param_values);
    out.w_u32(0, "_channels", "u32", slots.size());
    for (const channel_data& slot : slots) {
        out.w_u32(0, "channel", "u32", u32(slot.channel));
        out.w_u32(0, "seq_idx", "u32", slot.seq_idx);
        serializable_callback::serialize(out, "cb", &slot.callback);
    }
}

void drezina_hand::load_active(u_archive& in, u16 version)
{
    drezina::load_active(in, version);
    // A refused save has been given the defaults already.
    if (in.failed())
        return;
    pump = in.r_fp32(0, "_pump");
    pump_smoothed = in.r_fp32(0, "_pump_x");
    stoking = in.r_fp32(0, "_raskochegar");
    stoking_smoothed = in.r_fp32(0, "_raskochegar_x");
    pump_channel = in.r_u32(0, "_pump_channel");
    last_pump_action = in.r_s32(0, "_pump_cmd_last");
    npc_speed = in.r_fp32(0, "_npc_speed");
    script_brake = in.r_bool(0, "_vs_brake");
    serializable_callback::deserialize(in, "_vs_brake_cb", &script_brake_callback);
    npc_state = in.r_u32(0, "_state_npc");
    npc_state_seq = in.r_u32(0, "_state_npc_seq");
    load_param_values(in, param_values, "drezina", name().c_str());
    load_slots(in);
    // A failure may leave some fields read and others not, so the whole state goes back to
    // defaults rather than staying a mix.
    if (in.failed())
        refuse_saved_state();
}

void drezina_hand::refuse_saved_state()
{
    drezina::refuse_saved_state();
    pump = 0;
    last_pump_action = 0;
    reset_hand_runtime();
}
