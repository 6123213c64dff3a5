// The rotary-barrel gun: its two records, the triggers, the spin model,
// the shots at the barrel animation's tags, the turn sound, the barrel
// motion and belt, the holder's rules and the camera shake.

#include "game/weapons/pneumatic/weapon_gatling.h"

#include <algorithm>
#include <cmath>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/weapons/attachments/weapon_item.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/icamera_track.h"

namespace {

using namespace gatling_data;
using namespace pneumo_data;

constexpr u8 left_hand_in = left_hand_in_state;
// A barrel speed below this plays no turn sound.
constexpr float turn_sound_rest = 0.00001f;

// Target states in which action() leaves the state machine alone. The trigger holds are already
// recorded by then, but the target is not recomputed, so the pending switch is not replaced.
bool reloading_target(u8 t)
{
    return t == 9 || t == 11 || t == 34 || t == 49 || t == 54;
}

} // namespace

// ---- the records -------------------------------------------------------------------------------

void weapon_gatling_static_params::load(u_archive& in, u16 version)
{
    // The base goes first: its keys precede these, and hud_model, which the motion, part and
    // barrel lookups below need, is not set in this function.
    weapon_pneumo_static_params::load(in, version);
    event_fire = in.r_str(0, "event_fire");
    rpm_fire = std::clamp(in.r_fp32(0, "rpm_fire"), 0.0f, max_rpm);
    // NaN stays out of the clamp's reach: no spin-up end then.
    if (!(rpm_fire >= 0))
        rpm_fire = 0;
    acceleration = in.r_fp32(0, "acceleration");
    deceleration = in.r_fp32(0, "deceleration");
    snd_turn = r_sound(in, 0, "snd_turn");
    allow_turn_change = in.r_bool(0, "allow_turn_change");
    allow_turn_crouch = in.r_bool(0, "allow_turn_crouch");
    allow_turn_sprint = in.r_bool(0, "allow_turn_sprint");
    allow_turn_jump = in.r_bool(0, "allow_turn_jump");
    speed_turn = in.r_fp32(0, "speed_turn");
    snd_turn_volume = in.r_fp32(0, "snd_turn_volume");
    chud_item_container::load_motions(anim_turn, in.r_str(0, "anim_turn"), hud_model);
    pressure_rotation_drop = in.r_fp32(0, "pressure_rotation_drop");
    spin_sens = in.r_fp32(0, "spin_sens");
    track_barrel_spin_modifier = in.r_fp32(0, "track_barrel_spin_modifier");
    track_barrel_spin_max = in.r_fp32(0, "track_barrel_spin_max");
    bone_part_barrel = r_part(in, 0, "bone_part_barrel", hud_model);
    // A repeated load replaces the list instead of appending to it. Without the array in the data
    // it stays empty, and barrel_motion() then finds nothing.
    anim_turn_barrel_arr.clear();
    auto records = in.r_array(0, "anim_turn_barrel_arr", "rec_%04d");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        const barrel_record read = {r_anim(**record, 0, "anim", hud_model), (*record)->r_fp32(0, "rpm")};
        // The limit is tested after the record has been read, so the first record beyond it is
        // read, logged and dropped, and the loop ends there.
        if (anim_turn_barrel_arr.size() >= max_barrel_records) {
            rlog("!G gatling: more than %u barrel motions, the rest dropped", max_barrel_records);
            break;
        }
        if (!anim_turn_barrel_arr.push_back(read))
            break;
    }
}

// Writes the keys in the order load() reads them; the two must be changed together. rpm_fire goes
// out as clamped by load(), not as the source data had it.
void weapon_gatling_static_params::save(u_archive& out) const
{
    weapon_pneumo_static_params::save(out);
    out.w_str(0, "event_fire", "stringz", event_fire);
    out.w_fp32(0, "rpm_fire", "fp32", rpm_fire);
    out.w_fp32(0, "acceleration", "fp32", acceleration);
    out.w_fp32(0, "deceleration", "fp32", deceleration);
    out.w_str(0, "snd_turn", "sound", snd_turn.name());
    out.w_bool(0, "allow_turn_change", "bool", allow_turn_change);
    out.w_bool(0, "allow_turn_crouch", "bool", allow_turn_crouch);
    out.w_bool(0, "allow_turn_sprint", "bool", allow_turn_sprint);
    out.w_bool(0, "allow_turn_jump", "bool", allow_turn_jump);
    out.w_fp32(0, "speed_turn", "fp32", speed_turn);
    out.w_fp32(0, "snd_turn_volume", "fp32", snd_turn_volume);
    out.w_str(0, "anim_turn", "stringz", anim_turn.name);
    out.w_fp32(0, "pressure_rotation_drop", "fp32", pressure_rotation_drop);
    out.w_fp32(0, "spin_sens", "fp32", spin_sens);
    out.w_fp32(0, "track_barrel_spin_modifier", "fp32", track_barrel_spin_modifier);
    out.w_fp32(0, "track_barrel_spin_max", "fp32", track_barrel_spin_max);
    w_part(out, 0, "bone_part_barrel", "part_id", hud_model, bone_part_barrel);
    auto array = out.w_array(0, "anim_turn_barrel_arr", "rec_%04d", anim_turn_barrel_arr.size());
    for (const barrel_record& record : anim_turn_barrel_arr)
        if (auto* element = array->next(); *element) {
            w_anim(**element, 0, "anim", "animation_str", hud_model, record.anim);
            (*element)->w_fp32(0, "rpm", "fp32", record.rpm);
        }
}

// Binary search for the first record whose rpm is not below the speed, so the records must ascend
// by rpm. With records at 100, 500 and 1000, a speed of 300 gives the 500 record, exactly 100
// gives the 100 record, and 1001 gives null.
const weapon_gatling_static_params::barrel_record* weapon_gatling_static_params::barrel_motion(float speed) const
{
    const barrel_record* end = anim_turn_barrel_arr.begin() + anim_turn_barrel_arr.size();
    const barrel_record* found = std::lower_bound(anim_turn_barrel_arr.begin(), end, speed,
                                                  [](const barrel_record& r, float s) { return r.rpm < s; });
    return found == end ? nullptr : found;
}

void gatling_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    pneumo_hud_static_params::load(in, view, version);
    track_barrel_spin = in.r_str(0, "track_barrel_spin");
    track_barrel_spin_count = in.r_u32(0, "track_barrel_spin_count");
    // Only the precaching is capped. The field keeps the full count, which update_spin_track()
    // passes on when it starts a track and save() writes back.
    u32 precached = track_barrel_spin_count;
    if (precached > max_precached_tracks) {
        rlog("!G gatling: %u shake tracks \"%s\", the first %u precached", precached, track_barrel_spin.c_str(),
             max_precached_tracks);
        precached = max_precached_tracks;
    }
    chud_item_container::precache_track_prefix(track_barrel_spin, precached, "%s_%d");
    track_barrel_spin_adjust_time = in.r_u32(0, "track_barrel_spin_adjust_time");
    anim_lenta_attack = r_anim(in, 0, "anim_lenta_attack", view);
}

void gatling_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    pneumo_hud_static_params::save(out, view);
    out.w_str(0, "track_barrel_spin", "stringz", track_barrel_spin);
    out.w_u32(0, "track_barrel_spin_count", "u32", track_barrel_spin_count);
    out.w_u32(0, "track_barrel_spin_adjust_time", "u32", track_barrel_spin_adjust_time);
    w_anim(out, 0, "anim_lenta_attack", "animation_str", view, anim_lenta_attack);
}

// ---- the view model ----------------------------------------------------------------------------

void weapon_gatling_hud_item::init()
{
    weapon_pneumo_hud_item::init();
    barrel_channel = add_motion_channel("gatling_barrel", 0, 0);
    arrow_channel = add_motion_channel("gatling_arrow", 0, 0);
}

// Gives back what init() added, and stops the shake by the record's track name, before the base
// tears down the rest of the view.
void weapon_gatling_hud_item::deinit()
{
    remove_motion_channel(barrel_channel);
    remove_motion_channel(arrow_channel);
    channels.on_skeleton_adv(nullptr, nullptr);
    stop_camera_track(*this, gatling_params().track_barrel_spin);
    weapon_pneumo_hud_item::deinit();
}

// Only the track's name is kept, so the running track is looked up each time and may already be
// gone. The name is cleared in either case, which lets the next update_spin_track() start a new
// one.
void weapon_gatling_hud_item::stop_spin_track()
{
    if (track.size())
        if (icamera_track* running = find_camera_track(track))
            running->stop(-1);
    track = str_shared();
}

// Keeps one camera shake running while the barrel turns. Its strength is f, the scaled barrel
// speed, times a factor that moves between `modifier` (turning only) and `max` (firing).
void weapon_gatling_hud_item::update_spin_track(float f, bool firing, u32 dt, float modifier, float max)
{
    const static_params& p = gatling_params();
    if (p.track_barrel_spin_count == 0)
        return;
    // Written as a negated comparison so that a NaN speed also ends the shake. The factor returns
    // to its resting value, so the next spin-up does not begin with the strength of the last
    // burst.
    if (!(f > 0)) {
        stop_spin_track();
        track_modifier = modifier;
        return;
    }
    // An adjust time of 0 moves the factor at once instead of dividing by it.
    const float step = p.track_barrel_spin_adjust_time == 0
                           ? std::fabs(max - modifier)
                           : float(dt) * (max - modifier) / float(p.track_barrel_spin_adjust_time);
    // The factor climbs while firing and falls back otherwise, limited at both ends so a long
    // update cannot overshoot. With modifier 0.2, max 1, an adjust time of 400 and dt 20, the step
    // is 20 x 0.8 / 400 = 0.04, so 20 updates cover the whole way.
    if (firing) {
        if (track_modifier < max)
            track_modifier = std::min(track_modifier + step, max);
    } else if (track_modifier > modifier) {
        track_modifier = std::max(track_modifier - step, modifier);
    }
    const float strength = track_modifier * f;
    // A track still running only gets the new strength. One that has ended is not found, and
    // control falls through to start another.
    if (track.size())
        if (icamera_track* running = find_camera_track(track)) {
            running->factor(strength);
            return;
        }
    icamera_track* started = play_camera_tracks(*this, p.track_barrel_spin, p.track_barrel_spin_count, false, 0, 0,
                                                strength);
    // A failed start leaves the name empty, so the next update tries again.
    track = started ? started->name : str_shared();
}

void weapon_gatling_hud_item::load_active(u_archive& in, u16 version)
{
    cweapon_magazined_hud_item::load_active(in, version);
    track_modifier = in.r_fp32(0, "_track_modifier");
    track = in.r_str(0, "_track");
}

void weapon_gatling_hud_item::save_active(u_archive& out)
{
    // The factor and the track name are stored together: after loading, update_spin_track() can
    // find the named track again and go on from the same factor.
    cweapon_magazined_hud_item::save_active(out);
    out.w_fp32(0, "_track_modifier", "fp32", track_modifier);
    out.w_str(0, "_track", "stringz", track);
}

// ---- queries -----------------------------------------------------------------------------------

bool weapon_gatling::turning() const
{
    // Tells whether the barrel is being driven, not whether it moves: after release it still runs
    // down while this is false. Rules that need a barrel at rest therefore test barrel_speed as
    // well.
    return in(turning_state) || in(accelerating_state) || in(e_fire);
}

float weapon_gatling::pressure_fraction() const
{
    const float max = pneumo_record().pressure_max;
    // The pressure expressed as a barrel speed from the scale of max_rpm: half of pressure_max
    // gives half of max_rpm. spin() uses it as the upper limit of the speed. A maximum not above 0
    // gives 0 instead of a division by it.
    return max > 0 ? pressure * max_rpm / max : 0.0f;
}

float weapon_gatling::rpm_fire_calc(float fraction) const
{
    // The speed at which spin-up ends. It lies 0.001 under the pressure's limit because spin()
    // never lets the barrel pass that limit, and the end must stay reachable.
    return std::min(fraction - 0.001f, gatling_record().rpm_fire);
}

weapon_gatling_hud_item* weapon_gatling::gatling_view() const
{
    weapon_pneumo_hud_item* view = pneumo_view();
    // An unchecked downcast: the view model of this weapon has to be a weapon_gatling_hud_item or
    // a class derived from it. Null passes through as null.
    return static_cast<weapon_gatling_hud_item*>(view);
}

bool weapon_gatling::engine_mode() const
{
    // One activated attachment with engine_mode is enough. can_pumping_target() then refuses hand
    // pumping.
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (item->attachment_params().engine_mode)
                return true;
    return false;
}

bool weapon_gatling::is_firing() const
{
    if (!fire_held)
        return false;
    // With the trigger held, the turning state already counts as firing, before any shot is made.
    // In the other states, spin-up included, the base decides.
    return in(turning_state) || weapon_magazined::is_firing();
}

bool weapon_gatling::need_crosshair() const
{
    return weapon_pneumo::need_crosshair() || in(turning_state) || in(accelerating_state);
}

bool weapon_gatling::is_friend_idle() const
{
    return !in(turning_state) && !in(accelerating_state) && weapon_pneumo::is_friend_idle();
}

bool weapon_gatling::can_changed() const
{
    // The exact comparison with 0 works because spin() clamps the slowing barrel to 0. The crouch,
    // sprint and jump rules below use the same test.
    return gatling_record().allow_turn_change || (!turning() && barrel_speed == 0);
}

bool weapon_gatling::allow_crouch() const
{
    return gatling_record().allow_turn_crouch || (!turning() && barrel_speed == 0);
}

bool weapon_gatling::allow_sprint() const
{
    if (!weapon_pneumo::allow_sprint())
        return false;
    return gatling_record().allow_turn_sprint || (!turning() && barrel_speed == 0);
}

bool weapon_gatling::allow_jump() const
{
    // These states and aiming forbid the jump whatever the record's allow_turn_jump says.
    if (in(2) || in(4) || is_aimed())
        return false;
    return gatling_record().allow_turn_jump || (!turning() && barrel_speed == 0);
}

float weapon_gatling::speed_coef() const
{
    // speed_turn is the share of speed lost at max_rpm. With 0.3 and the barrel at half of max_rpm
    // the holder keeps 1 - 0.3 x 0.5 = 0.85 of the base coefficient.
    return weapon_pneumo::speed_coef() * (1 - select_speed_turn() * barrel_speed / max_rpm);
}

float weapon_gatling::sens_coef() const
{
    // spin_sens is the share kept at max_rpm, the reverse of speed_turn. With 0.6 the factor is
    // 0.6 at max_rpm and 1 - 0.4 x 0.5 = 0.8 at half of it.
    return weapon_pneumo::sens_coef() * (1 - (1 - select_spin_sens()) * barrel_speed / max_rpm);
}

float weapon_gatling::select_speed_turn() const
{
    // A negative value from the base means that nothing overrides the record; 0 is a valid
    // override. The two shake selectors below follow the same rule.
    const float attached = weapon_magazined::select_speed_turn();
    return attached >= 0 ? attached : gatling_record().speed_turn;
}

float weapon_gatling::select_track_barrel_spin_modifier() const
{
    const float attached = weapon_magazined::select_track_barrel_spin_modifier();
    return attached >= 0 ? attached : gatling_record().track_barrel_spin_modifier;
}

float weapon_gatling::select_track_barrel_spin_max() const
{
    const float attached = weapon_magazined::select_track_barrel_spin_max();
    return attached >= 0 ? attached : gatling_record().track_barrel_spin_max;
}

bool weapon_gatling::can_pump() const
{
    // From the idle states pumping needs room for more pressure. From the turning state it is
    // allowed even at full pressure, and from the remaining states it is refused.
    if (in(e_idle) || in(e_friend_idle))
        return below_max();
    return in(turning_state);
}

bool weapon_gatling::can_pumping_target() const
{
    const u8 s = current_state();
    return below_max() && !(s >= pneumo_data::pump_in_state && s <= pneumo_data::pump_delay_state) && !engine_mode();
}

// ---- the triggers ------------------------------------------------------------------------------

void weapon_gatling::spin_trigger(bool pressed, bool modifier)
{
    // The aim key spins the barrel without firing. spin_held and fire_held are tracked apart so
    // that the barrel keeps turning until both keys are up: with both held, releasing one changes
    // only its own flag, and releasing the second asks for idle.
    const u8 s = current_state();
    if (pressed) {
        // A press during pumping is dropped entirely; not even the hold is recorded.
        if (is_pump_state(s))
            return;
        if (is_friend_idle() && s == left_hand_in) {
            input_state(left_hand_in, modifier);
        } else if (fire_held || is_reloading()) {
            // The barrel is already asked to turn by the fire key, or a reload is running, so only
            // the hold is noted and no new state is requested.
            spin_held = true;
        } else {
            input_state(turning_state, modifier);
            play_turn_gesture();
            spin_held = true;
        }
        return;
    }
    // The low seven bits of the input hold the state. Idle is requested only if that state is
    // still turning, so a different request made meanwhile is not overwritten. The hold is cleared
    // below in every case.
    if ((input_state() & 0x7F) == turning_state && !fire_held && !is_pump_state(s))
        input_state(e_idle, modifier);
    spin_held = false;
}

void weapon_gatling::fire_trigger(bool pressed, bool modifier)
{
    const u8 s = current_state();
    const bool friend_idle = is_friend_idle();
    if (pressed) {
        // When the left hand does not permit firing, the press becomes a request for idle and
        // fire_held keeps its value.
        if (!lh_can_fire() && !friend_idle) {
            input_state(e_idle, modifier);
        } else if (is_pump_state(s) || is_reloading()) {
        } else if (spin_held || friend_idle || s == left_hand_in) {
            // The barrel is already wanted by the aim key, or the hand is busy, so setting
            // fire_held is enough and neither the gesture nor the turning request is repeated.
            if (friend_idle && s == left_hand_in)
                input_state(left_hand_in, modifier);
            fire_held = true;
        } else {
            stop_anim_long_idle();
            input_state(turning_state, modifier);
            play_turn_gesture();
            // Stage 1 arms the no-pressure click for this press. update_fsm() plays it and moves
            // to stage 2, and the release below goes back to 0, so it sounds at most once a press.
            first_empty_click(1);
            fire_held = true;
        }
        return;
    }
    if (!is_pump_state(s) && (input_state() & 0x7F) == turning_state && !spin_held)
        input_state(e_idle, modifier);
    fire_held = false;
    first_empty_click(0);
}

bool weapon_gatling::action(u32 kind, u32 flags, u32 key)
{
    // Only the fire and aim keys are handled here; other actions go straight to the base.
    if (kind != fire_action && kind != aim_action)
        return weapon_pneumo::action(kind, flags, key);
    const bool pressed = (flags & key_press) != 0, modifier = (flags & key_modifier) != 0;
    if (kind == aim_action)
        spin_trigger(pressed, modifier);
    else
        fire_trigger(pressed, modifier);
    // The trigger functions have run by now, so the holds are up to date even when the key has no
    // further effect because of a pending reload.
    if (reloading_target(target_state()))
        return false;
    // While pumping, the base also gets the key, since the trigger functions above ignore presses
    // in that state.
    if (in_pump_state())
        return weapon_pneumo::action(kind, flags, key);
    update_target_state();
    return true;
}

// ---- the state machine -------------------------------------------------------------------------

void weapon_gatling::update_fsm()
{
    const u8 t = target_state(), s = current_state();
    // The target and current state are read once, and at most one branch runs. The branches cover
    // the ways into and out of the turning state.
    if (t == e_idle && (s == e_fire || s == turning_state)) {
        switch_to(e_idle);
    } else if (t == e_friend_idle && s == turning_state) {
        switch_to(e_friend_idle);
    } else if ((t == 9 || t == 49) && s == turning_state) {
        reload();
    } else if (t == pneumo_data::pump_idle_state && s == turning_state) {
        pump_in();
    } else if (t == turning_state && (s == e_idle || s == e_friend_idle)) {
        // With a view model the barrel first passes through switch_acceleration(), and spin()
        // enters the turning state once it is fast enough. Without one there is no spin-up phase
        // and the state is entered at once.
        if (has_view_model()) {
            switch_acceleration();
            // Uses the same limit of 0.001 as spin(), which does not let the barrel start below
            // it.
            if (m_first_empty_click == 1 && pressure_fraction() < 0.001f) {
                play_sound(pneumo_data::nopressure_sound, weapon_record().snd_ignore_ai_type, 0, 1,
                           "weapon_gatling::try_acceleration", 0);
                first_empty_click(2);
            }
        } else {
            switch_to(turning_state);
        }
    }
    // Runs after whichever branch was taken, so the base sees the state left by a switch made
    // above.
    weapon_pneumo::update_fsm();
}

void weapon_gatling::friend_in()
{
    // The gun shows the friend idle but keeps turning as its target, so a later update_fsm() spins
    // it up again from there. The target is set after the switch so that it is the last word.
    if (in(turning_state) || target_state() == turning_state) {
        switch_to(e_friend_idle);
        target_state(turning_state);
        return;
    }
    weapon_pneumo::friend_in();
}

// The counterpart of friend_in(), through the plain idle. Here the base runs in both cases.
void weapon_gatling::friend_out()
{
    if (in(turning_state) || target_state() == turning_state) {
        switch_to(e_idle);
        target_state(turning_state);
    }
    weapon_pneumo::friend_out();
}

void weapon_gatling::stop_shooting()
{
    // With the trigger still down the gun returns to turning instead of idle, so the barrel does
    // not have to spin up again between shots.
    if (fire_held)
        switch_to(turning_state);
    else
        weapon_pneumo::stop_shooting();
}

// ---- the spin ----------------------------------------------------------------------------------

void weapon_gatling::update_state(u32 dt)
{
    weapon_pneumo::update_state(dt);
    spin(dt);
}

// Advances the barrel speed, then splits: a gun with a view model handles the spin-up end and the
// shake, and one without it fires, sounds and animates from here.
void weapon_gatling::spin(u32 dt)
{
    const static_params& r = gatling_record();
    const float fraction = pressure_fraction();
    const float spun_up = rpm_fire_calc(fraction);
    const float before = barrel_speed;
    float speed = turning() ? before + r.acceleration * float(dt) : before - r.deceleration * float(dt);
    // The pressure limit holds at all times, so falling pressure pulls a fast barrel down at once.
    // With acceleration 0.5 and dt 20, a speed of 100 becomes 110, or 105 if the pressure allows
    // only 105. The lower bound stops the run-down at 0.
    speed = std::max(std::min(speed, fraction), 0.0f);
    barrel_speed = speed;
    // True only in the update that crosses below `rest`, so on_finish_turning() is called once for
    // each run-down.
    const bool came_to_rest = std::fabs(before) >= rest && std::fabs(speed) < rest;
    if (has_view_model()) {
        static const str_shared rpm_param("gatling_rpm");
        hud_anim_param(rpm_param, speed);
        if (came_to_rest)
            on_finish_turning();
        if (fraction >= 0.001f && in(accelerating_state)) {
            // Recognises the first step of a spin-up: the speed equals one step from standstill.
            // With acceleration 0.5 and dt 20 the first update gives 10, and 10 - 10 is 0; the
            // next gives 20 and does not match.
            if (std::fabs(speed - r.acceleration * float(dt)) < rest)
                on_start_turning();
            else if (speed >= spun_up - 0.001f)
                switch_to(turning_state);
        }
        if (weapon_gatling_hud_item* view = gatling_view()) {
            if (std::fabs(speed) < rest)
                view->stop_spin_track();
            else
                view->update_spin_track(speed * 0.001f, is_firing() && can_fire(), dt,
                                        select_track_barrel_spin_modifier(), select_track_barrel_spin_max());
        }
        // The rest is for guns without a view model; with one, shots come from the barrel
        // animation's tags through try_shoot().
        return;
    }
    float shown = 0;
    if (is_firing()) {
        if (can_fire())
            fire_start();
        else
            on_empty_click();
        shown = speed;
    } else if (remote_turning) {
        // A remotely turned barrel that is not firing has its turn sound repeated on a timer.
        const u32 now = engine.timing().engine_time();
        if (now < next_turn_sound_time)
            return;
        play_snd_turn();
        // Three shot intervals; a negative interval from data waits none,
        // and the sum saturates instead of wrapping.
        const double wait = std::max(0.0, double(rpm()) * 1000.0 * 3.0);
        // At 10000 ms with a shot interval of 0.1 s, the next sound is due at 10300.
        next_turn_sound_time = u32(std::min(double(now) + wait, double(0xFFFFFFFFu)));
        shown = speed;
    } else {
        // Clears the wait, so the next remote turn is heard at once.
        next_turn_sound_time = 0;
    }
    // A speed of 0 is passed when the gun neither fires nor turns, which selects the first record
    // whose rpm is not below 0.
    update_on_rotate_anim(shown);
    // A nonzero value marks a pump stroke in progress. The flag limits it to one sound, and the
    // return to 0 readies it for the next stroke.
    if (net_pump_value == 0) {
        pump_stroke_played = false;
    } else if (!pump_stroke_played) {
        const float p = pressure;
        const u32 type = pneumo_record().snd_pump_ai_type;
        // The sound follows the pressure band. pressure_low must lie below pressure_normal, or the
        // middle sound is not reached.
        if (p < r.pressure_low)
            play_sound(pneumo_data::pump_low_sound, type, 0, 0, "weapon_pneumo::pump_press_low", 0);
        else if (p < r.pressure_normal)
            play_sound(pneumo_data::pump_normal_sound, type, 0, 0, "weapon_pneumo::pump_press_normal", 0);
        else
            play_sound(pneumo_data::pump_high_sound, type, 0, 0, "weapon_pneumo::pump_press_high", 0);
        pump_stroke_played = true;
    }
}

void weapon_gatling::update_pneumo(float dts)
{
    // While the barrel is driven, only the rotation's own pressure rate is applied, scaled by the
    // seconds passed: a rate of 2 over 0.02 s gives 0.04. The base's pressure step is skipped for
    // that update.
    if (turning()) {
        on_pressure_update(select_pressure_rotation_drop() * dts, 0);
        return;
    }
    weapon_pneumo::update_pneumo(dts);
    update_pressure();
}

// ---- shots, sounds and motions -----------------------------------------------------------------

void weapon_gatling::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& fire_tag = gatling_record().event_fire;
    // The fire tag is consumed here and does not reach the base; without an event_fire in the
    // record, each tag goes to the base.
    if (fire_tag.size() && tag.name == fire_tag) {
        try_shoot();
        return;
    }
    weapon_pneumo::on_event(tag, time, late);
}

void weapon_gatling::try_shoot()
{
    if (is_firing()) {
        if (can_fire())
            fire_start();
        else
            on_empty_click();
    }
    // Played at each fire tag even when the trigger is up, which keeps the turn sound in pace with
    // the barrel animation.
    play_snd_turn();
}

void weapon_gatling::fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag)
{
    weapon_pneumo::fire_trace(point, direction, side, flag);
    // Comes after the base's trace so that the belt is drawn from the count that stands then.
    update_oboyma_visibility(ammo_loaded());
}

void weapon_gatling::update_oboyma_visibility(u32 loaded)
{
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    urender::model* shown_on = view ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = shown_on ? shown_on->control() : nullptr;
    if (!skeleton)
        return;
    constexpr u32 belt = 7;
    // Bone i is shown while more than i rounds are loaded: with 3 loaded, bones 0 to 2 are visible
    // and 3 to 6 hidden; with 7 or more, the whole belt shows. Slots without a bone are skipped.
    for (u32 i = 0; i < belt; ++i) {
        const u16 bone = firearm_record().patron_bones[i];
        if (bone != static_params::none)
            skeleton->bone_visible(bone, loaded > i ? 1 : 0, patron_bone_recursive() ? 1 : 0);
    }
}

void weapon_gatling::play_turn_gesture()
{
    (void)hud_anim_add_gesture(gatling_record().anim_turn, turn_gesture_channel, 1.0f);
}

void weapon_gatling::play_snd_turn()
{
    if (std::fabs(barrel_speed) < turn_sound_rest || !turn_sound.definition.get() || !g_sound)
        return;
    // The old instance is told to stop and its feedback let go before play() is given the sound
    // again, so the calls below act on the new instance only.
    turn_sound.stop_deferred(200.0f);
    turn_sound.feedback.reset();
    const gtl::weak_ptr<uobject> self(static_cast<uobject*>(this));
    if (has_view_model()) {
        // In first person the sound belongs to the holder, or to the gun itself when it has none,
        // and is played without a position. Otherwise it is placed at the gun's world position.
        const object_ref holder = owner();
        const gtl::weak_ptr<uobject> heard_by(holder.get() ? holder.get() : static_cast<uobject*>(this));
        g_sound->play(turn_sound, obj_play_params(heard_by, 0, 0, 0.0f));
        // The sound may fail to start or end at once, so the feedback is tested before it is
        // touched.
        if (turn_sound.feedback && !turn_sound.feedback->finished())
            turn_sound.feedback->volume(gatling_record().snd_turn_volume);
        return;
    }
    const _vec3<float> at = {xform.c.x, xform.c.y, xform.c.z};
    g_sound->play(turn_sound, obj_play_params(self, at, 0, 0, 0.0f));
    if (turn_sound.feedback && !turn_sound.feedback->finished())
        turn_sound.feedback->game_data(create_game_data(this, xform.c, 0, "weapon_gatling::play_snd_turn", 5000));
}

void weapon_gatling::stop_turn_sound()
{
    if (turn_sound.feedback && !turn_sound.feedback->finished())
        turn_sound.stop();
}

void weapon_gatling::play_belt_motion(u16 motion, float speed)
{
    weapon_gatling_hud_item* view = hud_item() ? gatling_view() : nullptr;
    uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (!player || !player->can_play_motion() || motion == static_params::none)
        return;
    // The speed is multiplied into the one the motion started with, not set: a motion at 1.5 asked
    // for at 2 runs at 3.
    if (uskeleton::blend* started = player->play_motion(belt_channel, firearm_record().bone_part_clip, motion,
                                                        serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f))
        started->speed *= speed;
}

void weapon_gatling::on_hud_shoot()
{
    if (weapon_gatling_hud_item* view = hud_item() ? gatling_view() : nullptr)
        play_belt_motion(view->gatling_params().anim_lenta_attack, 1.0f);
}

void weapon_gatling::play_anim_reload()
{
    weapon_pneumo::play_anim_reload();
    weapon_gatling_hud_item* view = hud_item() ? gatling_view() : nullptr;
    const motions_t* set = view ? select_anim(current_state()) : nullptr;
    if (!set || set->motion_count == 0)
        return;
    // The count is limited to the array's size, and the check above rules out 0, so the random
    // index is always valid and the remainder defined.
    const u32 count = std::min(set->motion_count, motions_t::max_motions);
    play_belt_motion(set->motions[next_random() % count], view->force_anim_speed());
}

void weapon_gatling::update_on_rotate_anim(float speed)
{
    const static_params::barrel_record* found = gatling_record().barrel_motion(speed);
    // Called on each update, so the motion already chosen must not be started again, or it would
    // never get past its beginning. A speed above the last record keeps the current motion.
    if (!found || found->anim == barrel_motion)
        return;
    barrel_motion = found->anim;
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    urender::model* shown_on = view ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = shown_on ? shown_on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (player && player->can_play_motion() && barrel_motion != static_params::none)
        (void)player->play_motion(0, gatling_record().bone_part_barrel, barrel_motion, serializable_callback(), nullptr,
                                  1.0f, 0.0f, 0.0f);
}

// ---- showing, hiding and data ------------------------------------------------------------------

void weapon_gatling::on_hud_item_init()
{
    weapon_pneumo::on_hud_item_init();
    static const str_shared optika("optika");
    hud_anim_param(optika, (firearm_record().attach_flags & 1) != 0 ? 1.0f : 0.0f);
    // The shake factor starts at the turning-only strength, with attachments taken into account.
    if (weapon_gatling_hud_item* view = gatling_view())
        view->on_show(0, select_track_barrel_spin_modifier());
}

void weapon_gatling::deactivate()
{
    weapon_pneumo::deactivate();
    // The holds are dropped because the key may be released while the gun is put away; a hold left
    // set would make it fire or turn when next taken out. on_item_drop() does the same.
    fire_held = spin_held = remote_turning = false;
    next_turn_sound_time = 0;
    stop_turn_sound();
}

void weapon_gatling::on_item_drop()
{
    weapon_pneumo::on_item_drop();
    fire_held = spin_held = remote_turning = false;
    next_turn_sound_time = 0;
    stop_turn_sound();
}

void weapon_gatling::on_load_static_data()
{
    weapon_pneumo::on_load_static_data();
    // The gun takes the id and definition from the shared record but keeps its own feedback, so
    // stopping one gun's turn sound does not touch that of another.
    turn_sound.id = gatling_record().snd_turn.id;
    turn_sound.definition = gatling_record().snd_turn.definition;
    turn_sound.feedback.reset();
}

void weapon_gatling::unload_dynamic()
{
    weapon_pneumo::unload_dynamic();
    stop_turn_sound();
}

void weapon_gatling::load_dynamic(u_archive& in, u16 version)
{
    weapon_pneumo::load_dynamic(in, version);
    // Speed and holds are not among the saved keys, so a loaded gun starts at rest with both
    // triggers up.
    barrel_speed = 0;
    fire_held = spin_held = pump_stroke_played = remote_turning = false;
    next_turn_sound_time = 0;
    // No motion chosen yet, so the first match in update_on_rotate_anim() is played.
    barrel_motion = 0xFFFF;
    u64 flags = attachments;
    // Each key sets or clears its own bit and leaves the others as the base loaded them. With only
    // "ad_engine" true, engine_flag is set and the other two are cleared.
    for (const auto& [key, flag] : {std::pair{"ad_engine", engine_flag}, std::pair{"ad_engine_2", engine_2_flag},
                                    std::pair{"ad_stabilizer", stabilizer_flag}})
        flags = in.r_bool(0, key) ? flags | flag : flags & ~flag;
    attachments = flags;
}

void weapon_gatling::save_dynamic(u_archive& out)
{
    weapon_pneumo::save_dynamic(out);
    out.w_bool(0, "ad_engine", "bool", (attach_flags() & engine_flag) != 0);
    out.w_bool(0, "ad_engine_2", "bool", (attach_flags() & engine_2_flag) != 0);
    out.w_bool(0, "ad_stabilizer", "bool", (attach_flags() & stabilizer_flag) != 0);
}
