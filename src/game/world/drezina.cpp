/*
 * Advances the handcar's speed and track position once per update and passes the result to the
 * track motion as its playback speed. update_state runs the rules in a fixed order: slopes and
 * accelerations, braking, friction, rail joints, the end of the track, then the go-to; they share
 * speed, track_pos and the driver mode's data. Script blocks change the same fields through the
 * vs_ entries, and signals sent in the middle of an update may call those entries, so the track
 * and the driver mode are looked up again between steps. Saving writes the run-time state in the
 * order that loading reads it, and failed input falls back to reset_runtime.
 */
#include "game/world/drezina.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "objects/base/u_link.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/vs_block.h"
#include "physics/shells/physics_shell.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// This one value marks three absences: a blend id that was not found, no remembered motion in
// m_track_motion, and no target id in a saved go-to.
constexpr u16 no_blend = 0xFFFF;
constexpr u32 no_channel = 0xFFFFFFFF;
// The physics flag under which the shell's own velocity is the measured one.
constexpr u32 shell_flag_measured = 8;
// The fade of a stopped track (the skeleton's rate per second).
constexpr float track_fade = 3.0f;
// The least bytes one saved acceleration takes: four numbers and a block
// reference (its "has_data" flag at least).
constexpr u32 saved_accel_bytes = 4 * 4 + 1;

// Turns a member function into the plain function pointer a serializable callback takes. The
// pointer is cast back as uobject*, so whoever builds the callback must pass a uobject*, not a
// drezina*; an object that is no drezina is ignored.
template <void (drezina::*Method)()>
void drezina_call(void* target)
{
    if (drezina* car = static_cast<uobject*>(target)->dcast_drezina())
        (car->*Method)();
}

// The append runs during static initialization. It registers the same function instance that
// vs_start_drezina puts into its callback, so the two must be changed together.
const bool s_drezina_registered = serializable_calltarget_registry_instance().append(
    "drezina:on_anim_end", &drezina_call<&drezina::on_anim_end>, serializable_callback::kind_object);

const drezina::static_params& default_record()
{
    static const drezina::static_params record;
    return record;
}

float seconds_now() { return engine.timing().delta(); }
u32 ms_now() { return engine.timing().engine_time(); }

// A level frame (drop 0) counts as +1, so the result is never 0.
float sign_of_drop(float drop) { return drop >= 0 ? 1.0f : -1.0f; }

// The script block behind a saved reference, as the trolley block it is.
drezina_block* trolley_block(u_archive& in, const char* key)
{
    vs::block* item = nullptr;
    vs::block::deserialize(in, key, item, 0);
    return item ? item->dcast_drezina_block() : nullptr;
}

// The saved numbers' keys, in the order of drezina::saved_fields.
const char* const saved_number_keys[] = {"_accel",     "_last_height", "_slope",           "_slope_sign",
                                         "_track_pos", "_speed",       "_speed_last",      "_slope_threshold",
                                         "_slope_min_time", "_slope_cooldown"};

// What is left of a limit at `now`, for a save: 0 once passed.
u32 time_left(u32 end, u32 now)
{
    // The no-limit mark must pass through unchanged: treated as a time, it would be saved as some
    // finite rest.
    if (end == drezina::no_limit)
        return end;
    // The unsigned difference read as signed survives the clock's wrap: end 0x100 at now
    // 0xFFFFFF00 leaves 0x200, or 512 ms.
    const s32 left = s32(end - now);
    return left < 0 ? 0 : u32(left);
}

void save_block(u_archive& out, const char* key, drezina_block* item)
{
    vs::block::serialize(out, key, item ? &item->script_block() : nullptr);
}

} // namespace

u32 script_ms(float ms)
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also gives 0.
    if (!(ms > 0))
        return 0;
    // Tested before the cast, because converting a float too large for u32 is undefined.
    if (ms >= float(max_script_ms))
        return max_script_ms;
    return u32(ms);
}

// Strictly later: at now == end the limit still holds. With end = 0x100, now = 0xFFFFFFF0 gives a
// negative difference (not passed) and now = 0x101 gives 1 (passed), although the clock wrapped in
// between.
bool time_passed(u32 now, u32 end) { return s32(now - end) > 0; }

u32 drezina::time_after(u32 now, u32 ms)
{
    // Unsigned addition may wrap, which time_passed allows for. Capping ms keeps the end within
    // the half range where the signed comparison can tell before from after.
    const u32 end = now + std::min(ms, max_script_ms);
    // The sum may land on the one value that means "no limit".
    return end == no_limit ? no_limit - 1 : end;
}

// ---- static data -------------------------------------------------------------------------------

void drezina::static_params::load(u_archive& in, u16 version)
{
    centity::static_params::load(in, version);
    slope_enabled = in.r_bool(0, "slope_enabled");
}

void drezina::static_params::save(u_archive& out) const
{
    centity::static_params::save(out);
    out.w_bool(0, "slope_enabled", "bool", slope_enabled);
}

const drezina::static_params& drezina::record() const
{
    // Without params the shared default record answers, whose slope_enabled is false, so
    // slope_rule does nothing for such a handcar.
    return params ? *static_cast<const static_params*>(params) : default_record();
}

// ---- the track blend ---------------------------------------------------------------------------

animated_control* drezina::player() const
{
    uskeleton::skeleton* bones = skeleton();
    return bones ? bones->is_animated() : nullptr;
}

// Looks the blend up afresh at each call. Callers should ask again after anything that can run
// scripts or stop motions, and not hold on to an earlier result.
uskeleton::blend* drezina::track() const
{
    animated_control* motions = m_track ? player() : nullptr;
    if (!motions)
        return nullptr;
    const u16 id = motions->blend_id(m_track);
    if (id == no_blend)
        return nullptr;
    uskeleton::blend* found = motions->find_blend(m_track->channel, id);
    // A record the skeleton let go and gave to another motion is not ours.
    return found && found->motion == m_track_motion ? found : nullptr;
}

void drezina::set_track(uskeleton::blend* blend)
{
    // Address and motion are stored together, since track() accepts a blend only when both still
    // match.
    m_track = blend;
    m_track_motion = blend ? blend->motion : no_blend;
}

void drezina::forget_track() { set_track(nullptr); }

drezina_driver* drezina::driver_mode() const { return vs_control ? vs_control->dcast_drezina_driver() : nullptr; }

void drezina::signal(drezina_driver::output out) const
{
    if (drezina_driver* mode = driver_mode())
        mode->drezina_signal(out);
}

void drezina::on_anim_end()
{
    // The track is dropped before the signal, so a script that answers track_end by starting a new
    // track keeps it; in the other order the new one would be forgotten.
    forget_track();
    signal(drezina_driver::track_end);
}

// ---- script entries ----------------------------------------------------------------------------

void drezina::vs_start_drezina(drezina_start& block)
{
    play_motion_data data;
    data.animation = block.animation;
    data.bone_part = str_shared("default");
    data.force_looped = vs::force_not_looped;
    play_motion_params how;
    // The cast to uobject* matters: the pointer travels as void* and drezina_call reads it back as
    // exactly that type.
    how.callback = serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object,
                                         &drezina_call<&drezina::on_anim_end>);
    uskeleton::blend* blend = play_motion(data, how);
    set_track(blend);
    slope_threshold = block.slope_threshold;
    slope_min_time = block.slope_min_time;
    slope_cooldown = block.slope_cooldown;
    // A speed kept by track_end_rule takes precedence over the block's own, and is used once. A
    // handcar that reached the end of a holding track at 6 starts the next one at 6, even if the
    // block says 2.
    if (speed_last != not_measured) {
        speed = speed_last;
        speed_last = not_measured;
    } else {
        speed = block.speed;
    }
    // If no motion started, the speed and slope settings above still apply, but motion_source
    // keeps its earlier value, so this block cannot later stop the track.
    if (blend) {
        blend->time = std::max(0.0f, block.initial_offset);
        track_pos = block.initial_offset;
        motion_source = &block;
    }
}

void drezina::vs_stop_drezina(drezina_start& block)
{
    // Only the block that started the current track may stop it, so a late stop from an earlier
    // block cannot end a newer block's track.
    if (&block != motion_source) {
        rlog("!G vs_start_drezina deactivation failed, it hasn't started drezina [%s][%s]", name().c_str(),
             block.script_block().dbg_script());
        return;
    }
    if (uskeleton::blend* blend = track()) {
        // Cleared before the fade, so the fading blend cannot report the end of a track that was
        // stopped on purpose.
        blend->callback = {};
        player()->fade_blend(blend, track_fade);
    }
    go_to.active = false;
    forget_track();
    motion_source = nullptr;
}

void drezina::vs_accel_add(drezina_accel& block)
{
    // Adds an acceleration that ends at its time or at its target speed, whichever comes first.
    // One block has at most one entry: adding it again only renews the end time, while the
    // acceleration, direction and target stay as first added.
    const u32 now = ms_now();
    // Within 1e-7 of 0, negative or no number: until the target speed.
    const bool unlimited = !(block.duration >= 1e-7f);
    for (vs_accel& each : accels)
        if (each.block == &block) {
            each.remove_time = unlimited ? no_limit : time_after(now, script_ms(1000.0f * block.duration));
            return;
        }
    // With speed_prop the duration grows with the current speed: 2 s at a speed of 3 lasts 6000
    // ms, and at a standstill 0 ms.
    const float factor = block.speed_prop ? std::fabs(speed) : 1.0f;
    vs_accel added;
    added.block = &block;
    added.accel = block.accel;
    added.remove_time = unlimited ? no_limit : time_after(now, script_ms(block.duration * factor * 1000.0f));
    // Keeps the side from which the target is approached; accel_rule compares signs with it to
    // notice the crossing. At speed 2 with target 5 it is 3.
    added.speed_dir = block.target_speed - speed;
    added.speed_target = block.target_speed;
    if (!accels.push_back(added))
        rlog("!G drezina [%s]: no room for another acceleration", name().c_str());
}

void drezina::vs_accel_remove(drezina_accel& block, bool flag)
{
    (void)flag;
    for (u32 i = 0; i < accels.size(); ++i)
        if (accels[i].block == &block) {
            // Removed by script, so accel_ended is not called on the block, unlike removal through
            // remove_accel.
            accels.erase_fast(i);
            return;
        }
}

void drezina::forget_block(const drezina_block& block)
{
    if (motion_source == &block)
        motion_source = nullptr;
    if (go_to.owner == &block) {
        go_to.owner = nullptr;
        go_to.active = false;
    }
    // Walks backwards so that an erase shifts only entries already checked.
    for (u32 i = accels.size(); i-- > 0;)
        if (accels[i].block == &block)
            accels.erase(i);
}

void drezina::vs_driver_mode(drezina_driver& block, bool on) { vs_station_mode(&block, on); }

void drezina::vs_set_params(const drezina_driver_data& values)
{
    if (drezina_driver* mode = driver_mode())
        mode->data = values;
}

void drezina::vs_start_goto_target(drezina_goto& block)
{
    // The go-to steers through the playback speed of the track, so without a playing track it is
    // refused and the previous go-to stays as it was.
    if (!track()) {
        rlog("%cdrezina_goto_target: drezina's animation is null [%s], goto target will be skipped", '!',
             name().c_str());
        return;
    }
    go_to.target = block.single_target();
    go_to.active = true;
    go_to.params = block.params;
    // Zero means no direction told yet, so the first goto_rule calls on_acceling or on_deceling
    // whichever way it goes.
    go_to.accel_dir = 0;
    go_to.owner = &block;
    // Must come after target and params are set, because goto_remaining reads both. It gives the
    // first update a sign to compare with.
    go_to.path_last = goto_remaining();
}

void drezina::vs_stop_goto_target(drezina_goto& block)
{
    // A block whose go-to has been replaced by another's no longer matches the owner and stops
    // nothing.
    if (&block == go_to.owner)
        go_to.active = false;
}

// ---- the station -------------------------------------------------------------------------------

bool drezina::action(int id, u32 flags, int key)
{
    // Only a press or a release changes the request, so it stays set while the key is held. If
    // both flags arrive together, the press wins.
    if (id == action_jump && (flags & (flag_pressed | flag_released)))
        brake_requested = (flags & flag_pressed) != 0;
    return station::action(id, flags, key);
}

void drezina::next_state(station_control* block)
{
    station::next_state(block);
    // The base call may have changed the driver or the control block, so both are checked after it
    // and not before.
    if (!driver || !block || block != vs_control || !block->dcast_drezina_driver())
        return;
    // Completes the transitions begun by brake_rule: 55 (to brake) becomes 19 (braking) and 56
    // (from brake) becomes neutral.
    if (state == state_from_brake) {
        switch_state(state_neutral);
    } else if (state == state_to_brake) {
        switch_state(state_braking);
        // Cleared on entering the braking state so that brake_rule can signal brakes_start once
        // the speed is high enough.
        brakes_active = false;
    }
}

void drezina::reset()
{
    station::reset();
    brake_requested = false;
    brakes_active = true;
}

_vec3<float> drezina::lin_vel() const
{
    if (physics_shell && physics_shell->read_flag(shell_flag_measured))
        return {measured_vel.x, measured_vel.y, measured_vel.z};
    return centity::lin_vel();
}

void drezina::reset_runtime()
{
    // The marks -1 and not_measured mean no sample yet: the first update that uses them only
    // records a value and signals no slope or rail joint.
    go_to = {};
    accels.release();
    last_pos = {0, 0, 0, 0};
    measured_vel = {0, 0, 0, 0};
    forget_track();
    motion_source = nullptr;
    accel = 0;
    last_height = not_measured;
    slope = 0;
    slope_sign = 0;
    track_pos = 0;
    speed = 0;
    speed_last = not_measured;
    last_tuk_start_zone = -1;
    last_tuk_end_zone = -1;
    brake_requested = false;
    brakes_active = false;
}

void drezina::load_dynamic(u_archive& in, u16 version)
{
    station::load_dynamic(in, version);
    reset_runtime();
}

void drezina::unload_dynamic()
{
    // Runs before the station unloads, so the block pointers and the track are dropped first.
    reset_runtime();
    station::unload_dynamic();
}

// ---- the update --------------------------------------------------------------------------------

void drezina::update_state(u32 dt)
{
    station::update_state(dt);
    measure_velocity(dt);
    // Two time sources are in use: the rules taking t use the engine's frame delta in seconds,
    // while measure_velocity and goto_rule use the dt argument in milliseconds.
    const float t = seconds_now();
    drezina_driver* mode = driver_mode();
    if (track()) {
        if (mode)
            slope_rule(*mode, t);
        accel_rule(t);
    }
    if (driver && mode)
        brake_rule(*mode, t);
    // Each rule may have run script blocks that changed the control block.
    mode = driver_mode();
    if (mode && speed != 0)
        friction_rule(*mode, t);
    // Taken before tuk_rule, the only rule that advances track_pos. Without a driver mode or a
    // usable tuk_tuk_len the position stands still, and the end of the track is then told by the
    // blend's callback alone.
    const float pos_before = track_pos;
    if (mode && std::fabs(speed) >= 1e-7f && mode->tuk_tuk_len > 0.001f)
        tuk_rule(*mode, t);
    // Looked up again, since a signal from the rules above may have stopped or replaced the track.
    if (uskeleton::blend* blend = track())
        track_end_rule(*blend, pos_before);
    if (go_to.active)
        goto_rule(dt);
}

void drezina::measure_velocity(u32 dt)
{
    const _vector now = xform.c;
    // A frame of no time measures nothing: the velocity keeps its value.
    if (dt != 0) {
        // Moving 0.1 along x in 50 ms gives 0.1 / 0.05 = 2 units per second.
        const float seconds = float(dt) / 1000.0f;
        measured_vel = {(now.x - last_pos.x) / seconds, (now.y - last_pos.y) / seconds,
                        (now.z - last_pos.z) / seconds, 0};
    }
    last_pos = now;
}

void drezina::slope_rule(drezina_driver& mode, float t)
{
    // Besides the disabled case, a frame of almost no time is skipped, because the steepness below
    // divides by t.
    if (!record().slope_enabled || std::fabs(t) < 1e-7f)
        return;
    const float h = xform.c.y;
    if (last_height == not_measured) {
        last_height = h;
        return;
    }
    const float drop = last_height - h;
    // slope is both state and timer: 0 is idle, above 0 is on a slope, below 0 is cooling down.
    // While it is negative no height change is examined, so a new slope cannot begin.
    if (slope >= 0 && std::fabs(drop) / t > slope_threshold) {
        if (std::fabs(slope) < 1e-7f) {
            signal(drop > 0 ? drezina_driver::slope_down : drezina_driver::slope_up);
            slope_sign = sign_of_drop(drop);
        }
        // The slope ends when a steep change goes the other way, not when the track levels out.
        if (sign_of_drop(drop) * slope_sign == -1) {
            signal(drezina_driver::slope_end);
            // The countdown starts in this same update: with a cooldown of 2 and t = 0.5 it leaves
            // -1.5 now and reaches 0 three updates later.
            slope = -slope_cooldown;
        } else {
            slope = 0.001f;
        }
    }
    if (slope > 0) {
        const float a = slope_sign * t * mode.data.slope_accel;
        // A slowing slope stops at speed_min, and the clamp's upper bound is raised to at least
        // speed_min because std::clamp requires low <= high. A speeding slope adds without a limit
        // here; friction_rule pulls the excess back.
        if (a < 0 && speed > mode.data.speed_min)
            speed = std::clamp(speed + a, mode.data.speed_min, std::max(mode.data.speed_min, mode.data.speed_max));
        else if (a > 0)
            speed += a;
        slope += t;
    } else if (slope < 0) {
        slope = std::min(0.0f, slope + t);
    }
    last_height = h;
}

void drezina::remove_accel(u32 index)
{
    // The block is read out and the entry erased before accel_ended is called, so whatever that
    // call does to the list finds this entry already gone.
    drezina_accel* block = accels[index].block;
    accels.erase(index);
    if (block)
        block->accel_ended();
}

void drezina::accel_rule(float t)
{
    const drezina_driver* mode = driver_mode();
    // The limits are copied before the loop: accel_ended may change the control block, and mode is
    // not read again.
    const float low = mode ? mode->data.speed_min : -std::numeric_limits<float>::max();
    const float high = mode ? std::max(low, mode->data.speed_max) : std::numeric_limits<float>::max();
    const u32 now = ms_now();
    // The index advances only when the entry stays. remove_accel invalidates the reference each,
    // so the loop continues at once and reads the list's size again.
    for (u32 i = 0; i < accels.size();) {
        vs_accel& each = accels[i];
        if (each.remove_time != no_limit && time_passed(now, each.remove_time)) {
            remove_accel(i);
            continue;
        }
        speed = std::clamp(speed + each.accel * t, low, high);
        // The product is positive until the target is reached or crossed. With target 5 and
        // speed_dir 3, a speed of 5.1 gives -0.1 * 3, so the speed is set to exactly 5 and the
        // entry ends. A target equal to the starting speed ends in the first update.
        if ((each.speed_target - speed) * each.speed_dir <= 0) {
            speed = each.speed_target;
            remove_accel(i);
            continue;
        }
        ++i;
    }
}

void drezina::brake_rule(drezina_driver& mode, float t)
{
    // Codes 55 and 56 carry the transition bit, so nothing is switched here until next_state ends
    // the transition. Code 19 lacks bit_can_brake, so braking cannot be entered twice.
    if ((state & bit_driving) && !(state & bit_transition)) {
        if (brake_requested && (state & bit_can_brake)) {
            switch_state(state_to_brake);
            signal(drezina_driver::ntr_brk);
        }
        if (state == state_braking && !brake_requested) {
            switch_state(state_from_brake);
            signal(drezina_driver::brk_ntr);
            // The exchange clears the flag before signalling, so brakes_end is sent once and only
            // after a brakes_start.
            if (std::exchange(brakes_active, false))
                signal(drezina_driver::brakes_end);
        }
    }
    if (state != state_braking)
        return;
    const float m = std::max(mode.data.speed_min, 0.0f);
    if (speed > m) {
        speed -= mode.data.brakes_accel * t;
        // The 0.1 margin avoids a start signal when the handcar is already almost at its lowest
        // speed.
        if (!brakes_active && speed > m + 0.1f) {
            signal(drezina_driver::brakes_start);
            brakes_active = true;
        }
    } else {
        if (std::exchange(brakes_active, false))
            signal(drezina_driver::brakes_end);
        if (speed < 0)
            speed += mode.data.brakes_accel * t;
    }
}

void drezina::friction_rule(const drezina_driver& mode, float t)
{
    const drezina_driver_data& d = mode.data;
    // At or below a minimum of 0 or more, friction has nothing to take away; with a negative
    // minimum it works in both directions.
    if (!(d.speed_min < 0 || speed > d.speed_min))
        return;
    const float v = speed + d.friction_accel * t * (speed > 0 ? -1.0f : 1.0f);
    // Friction may stop the handcar but not reverse it: speed 0.02 with friction 1 and t = 0.05
    // gives v = -0.03, the signs differ, and the result is 0.
    speed = speed * v > 0 ? v : 0.0f;
    if (speed < d.speed_min)
        speed = d.speed_min;
    if (speed > d.speed_max) {
        // Only the share t / 5 of the excess is kept: at t = 0.05, k is 0.01, and a speed of 12
        // over a limit of 10 becomes 10.02.
        const float k = std::clamp(t / 5.0f, 0.0f, 1.0f);
        speed = k * speed + (1 - k) * d.speed_max;
    }
}

void drezina::tuk_rule(const drezina_driver& mode, float t)
{
    track_pos += speed * t;
    // Joints lie tuk_tuk_len apart, and a click is a change of zone number. With length 2, moving
    // from 3.9 to 4.1 changes the front zone from 1 to 2. The rear lies tuk_tuk_my_len behind and
    // clicks later; several joints crossed in one update give one signal.
    const s32 front = s32(std::floor(track_pos / mode.tuk_tuk_len));
    if (last_tuk_start_zone != -1 && front != last_tuk_start_zone)
        signal(drezina_driver::tuk_start);
    last_tuk_start_zone = front;
    const s32 rear = s32(std::floor((track_pos - mode.tuk_tuk_my_len) / mode.tuk_tuk_len));
    if (last_tuk_end_zone != -1 && rear != last_tuk_end_zone)
        signal(drezina_driver::tuk_end);
    last_tuk_end_zone = rear;
}

void drezina::track_end_rule(uskeleton::blend& blend, float pos_before)
{
    if (track_pos < 0) {
        track_pos = 0;
        speed = 0;
    } else if (track_pos >= blend.length && pos_before < blend.length) {
        // Once at the end the handcar stands there: the end is told when it
        // is reached, not again every update it stands there.
        const float length = blend.length;
        const bool holds = blend.holds_at_end();
        if (driver_mode()) {
            signal(drezina_driver::track_end);
            update_vs_triggers();
        }
        // A script may have started another track meanwhile.
        if (track() == &blend && holds) {
            track_pos = length;
            // Kept for the next vs_start_drezina, which carries on at this speed.
            speed_last = speed;
            speed = 0;
        }
    }
    if (uskeleton::blend* still = track())
        still->speed = speed;
}

// ---- the go-to ---------------------------------------------------------------------------------

float drezina::goto_remaining() const
{
    // The result is signed: positive while the handcar is behind the target as the target faces,
    // negative once ahead, less the wished distance. With dist 3, standing 10 behind gives 7, 1
    // behind gives -2 and 2 ahead gives -5. Height affects the sign but not the distance.
    uobject* target = go_to.target.get();
    if (!target)
        return 0;
    _vec3<float> dir;
    if (drezina* car = target->dcast_drezina()) {
        float p = 0, h = 0;
        car->get_angles(p, h);
        dir = {std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)};
    } else {
        dir = {target->xform.k.x, target->xform.k.y, target->xform.k.z};
    }
    const _vec3<float> d = {xform.c.x - target->xform.c.x, xform.c.y - target->xform.c.y,
                            xform.c.z - target->xform.c.z};
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float along = dir.x * d.x + dir.y * d.y + dir.z * d.z;
    return (along < 0 ? flat : -flat) - go_to.params.dist;
}

void take_and_call(serializable_callback& callback)
{
    // Moved out first so that a callback which installs a new one in the same place does not have
    // it wiped afterwards.
    const serializable_callback taken = std::exchange(callback, {});
    if (!taken.empty())
        taken();
}

namespace {

float length_of(const _vec3<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace

void drezina::goto_rule(u32 dt)
{
    uobject* target = go_to.target.get();
    drezina_goto_target_params& p = go_to.params;
    if (!target) {
        // The callbacks stay uncalled: the drive has nothing to reach.
        rlog("!G drezina [%s]: goto target is gone, goto ended", name().c_str());
        go_to.active = false;
        return;
    }
    const float r = goto_remaining();
    // A change of sign since the last update, or an exact 0, means the wished point was reached or
    // passed.
    if (go_to.path_last * r <= 0 && !p.on_approached.empty()) {
        take_and_call(p.on_approached);
        // The callback may have stopped the go-to; the same check follows on_finished.
        if (!go_to.active)
            return;
    }
    go_to.path_last = r;
    const float w = length_of(lin_vel());
    const float wt = length_of(target->lin_vel());
    float v;
    if (p.smooth_approach)
        v = w >= 1e-7f ? wt * speed / w : wt;
    else
        v = p.on_approached.empty() ? 0.0f : p.speed_max;
    v = std::clamp(v, p.speed_min, std::max(p.speed_min, p.speed_max));
    const bool close = p.smooth_approach && std::fabs(r) < 0.2f && std::fabs(wt - w) < 0.1f;
    const bool settled = p.on_approached.empty() && std::fabs(speed - p.speed_min) < 1e-5f;
    if (!p.on_finished.empty() && (close || settled)) {
        take_and_call(p.on_finished);
        if (!go_to.active)
            return;
    }
    float a = speed < v ? p.accel : -p.decel;
    // The distance covered while matching speeds: time to reach v times the mean of both world
    // speeds. With w = 4, wt = 2, v - speed = -1 and a = -0.5 that is 2 s * 3 = 6. While more than
    // this remains, the sign of r alone decides whether to speed up or slow down.
    const float b = p.smooth_approach && a != 0 ? (w + wt) * ((v - speed) / a) * 0.5f : 0.0f;
    if (b < std::fabs(r))
        a = r > 0 ? p.accel : -p.decel;
    const s8 s = a > 0 ? 1 : -1;
    // True at the first update (0) and when the direction flips (-1), false while it stays the
    // same (1).
    if (go_to.accel_dir * s < 1) {
        take_and_call(a <= 0 ? p.on_deceling : p.on_acceling);
        go_to.accel_dir = s;
    }
    speed = std::clamp(speed + float(dt) * a / 1000.0f, p.speed_min, std::max(p.speed_min, p.speed_max));
}

// ---- saved state -------------------------------------------------------------------------------

void drezina::save_goto(u_archive& out) const
{
    go_to.params.save(out);
    u_archive_ptr section = out.do_w_section(0, "drezina", "section");
    if (!section)
        return;
    section->w_bool(0, "active", "bool", go_to.active);
    if (!go_to.active)
        return;
    const uobject* target = go_to.target.get();
    section->w_u16(0, "target", "u16", target ? target->id : no_blend);
    section->w_fp32(0, "pathlast", "fp32", go_to.path_last);
    section->w_u8(0, "acceldir", "u8", u8(go_to.accel_dir));
    save_block(*section, "owner_action", go_to.owner);
}

void drezina::load_goto(u_archive& in)
{
    go_to = {};
    go_to.params.load(in);
    u_archive_ptr section = in.do_r_section(0, "drezina");
    if (!section || !section->r_bool(0, "active"))
        return;
    const u16 target = section->r_u16(0, "target");
    go_to.path_last = section->r_fp32(0, "pathlast");
    go_to.accel_dir = s8(section->r_u8(0, "acceldir"));
    drezina_block* owner = trolley_block(*section, "owner_action");
    go_to.owner = owner ? owner->dcast_drezina_goto() : nullptr;
    // The mark for no target gives an empty link, so the go-to ends up inactive.
    go_to.target = target == no_blend ? gtl::weak_ptr<uobject>() : uobject_link_base::link(target, nullptr);
    // A drive whose target is gone stays inactive.
    go_to.active = go_to.target.get() != nullptr && !section->failed();
}

void drezina::save_accels(u_archive& out) const
{
    const u32 now = ms_now();
    out.w_u32(0, "accels", "u32", accels.size());
    for (const vs_accel& each : accels) {
        u_archive_ptr section = out.do_w_section(0, "vs_accel", "section");
        if (!section)
            return;
        section->w_fp32(0, "accel", "fp32", each.accel);
        section->w_u32(0, "remove_time_u32", "u32", time_left(each.remove_time, now));
        section->w_fp32(0, "speed_dir", "fp32", each.speed_dir);
        section->w_fp32(0, "speed_target", "fp32", each.speed_target);
        save_block(*section, "block", each.block);
    }
}

void drezina::load_accels(u_archive& in)
{
    accels.release();
    const u32 count = in.r_u32(0, "accels");
    if (in.failed())
        return;
    // Checked before reserving, so a damaged count cannot ask for a huge list: 100 entries need at
    // least 1700 unread bytes.
    if (count > 0xFFFF || u64(count) * saved_accel_bytes > u64(std::max(0, in.unread()))) {
        in.fail("saved drezina [%s] holds %u accelerations, more than its data", name().c_str(), count);
        return;
    }
    if (!accels.reserve(count)) {
        in.fail("no room for the %u saved accelerations of drezina [%s]", count, name().c_str());
        return;
    }
    const u32 now = ms_now();
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        u_archive_ptr section = in.do_r_section(0, "vs_accel");
        if (!section)
            return;
        vs_accel each;
        each.accel = section->r_fp32(0, "accel");
        const u32 left = section->r_u32(0, "remove_time_u32");
        // The saved rest is counted from the present clock: 1500 ms left, loaded at 200000, ends
        // at 201500.
        each.remove_time = left == no_limit ? no_limit : time_after(now, left);
        each.speed_dir = section->r_fp32(0, "speed_dir");
        each.speed_target = section->r_fp32(0, "speed_target");
        drezina_block* block = trolley_block(*section, "block");
        each.block = block ? block->dcast_drezina_accel() : nullptr;
        // An acceleration whose block is gone cannot be told it ended.
        if (each.block && !section->failed())
            (void)accels.push_back(each);
    }
}

void drezina::save_track(u_archive& out) const
{
    uskeleton::blend* blend = track();
    const u16 id = blend ? player()->blend_id(blend) : no_blend;
    out.w_u32(0, "channel", "u32", blend ? blend->channel : no_channel);
    out.w_u16(0, "part_id", "u16", id);
}

void drezina::load_track(u_archive& in)
{
    forget_track();
    const u32 channel = in.r_u32(0, "channel");
    const u16 id = in.r_u16(0, "part_id");
    if (id == no_blend || in.failed())
        return;
    animated_control* motions = player();
    set_track(motions ? motions->find_blend(channel, id) : nullptr);
}

drezina::saved_numbers drezina::saved_fields()
{
    // Pairs by index with saved_number_keys, so a new number needs an entry at the same place in
    // both and a larger array size.
    return {&accel,      &last_height, &slope,           &slope_sign,     &track_pos,
            &speed,      &speed_last,  &slope_threshold, &slope_min_time, &slope_cooldown};
}

void drezina::save_active(u_archive& out)
{
    station::save_active(out);
    save_goto(out);
    save_accels(out);
    out.w_vec4f(0, "_last_pos", "vec4f", {last_pos.x, last_pos.y, last_pos.z, last_pos.w});
    out.w_vec4f(0, "_lin_vel", "vec4f", {measured_vel.x, measured_vel.y, measured_vel.z, measured_vel.w});
    const saved_numbers numbers = saved_fields();
    for (u32 i = 0; i < numbers.size(); ++i)
        out.w_fp32(0, saved_number_keys[i], "fp32", *numbers[i]);
    out.w_s32(0, "_last_tuk_start_zone", "s32", last_tuk_start_zone);
    out.w_s32(0, "_last_tuk_end_zone", "s32", last_tuk_end_zone);
    // Bit 0 is the brake request and bit 1 the active brakes, so both together are saved as 3;
    // load_active tests the same bits.
    out.w_bool8_bits(0, "flags0", "bool8", u8((brake_requested ? 1 : 0) | (brakes_active ? 2 : 0)));
    save_track(out);
    save_block(out, "_anim_move_src", motion_source);
}

void drezina::load_active(u_archive& in, u16 version)
{
    station::load_active(in, version);
    load_goto(in);
    load_accels(in);
    const _vec4<float> p = in.r_vec4f(0, "_last_pos");
    const _vec4<float> v = in.r_vec4f(0, "_lin_vel");
    last_pos = {p.x, p.y, p.z, p.w};
    measured_vel = {v.x, v.y, v.z, v.w};
    const saved_numbers numbers = saved_fields();
    for (u32 i = 0; i < numbers.size(); ++i)
        *numbers[i] = in.r_fp32(0, saved_number_keys[i]);
    last_tuk_start_zone = in.r_s32(0, "_last_tuk_start_zone");
    last_tuk_end_zone = in.r_s32(0, "_last_tuk_end_zone");
    const u8 flags = in.r_bool8(0, "flags0");
    brake_requested = (flags & 1) != 0;
    brakes_active = (flags & 2) != 0;
    load_track(in);
    drezina_block* source = trolley_block(in, "_anim_move_src");
    motion_source = source ? source->dcast_drezina_start() : nullptr;
    // Checked after the last read, so a failure in any of the loads above discards the run-time
    // state as a whole.
    if (in.failed())
        refuse_saved_state();
}

void drezina::refuse_saved_state()
{
    rlog("!G drezina [%s]: damaged saved state, the level's defaults kept", name().c_str());
    reset_runtime();
}
