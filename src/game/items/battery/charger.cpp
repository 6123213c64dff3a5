/*
 * Runs a hand-cranked charger: its voltage, the pumping that raises it, its hand animations and
 * the camera tracks played with them. A fire press enters state_pumping, and when that animation
 * ends on_animation_end returns to state_activated and update_charging adds one step of voltage.
 * Changes of voltage go to the HUD animation and to the player, while the view model plays the
 * matching camera tracks. update_state moves the surge on each tick and starts a long idle once
 * the charger has been held still and nearly full for long enough. Loading brings the voltage back
 * into 0 to 1 before it is used.
 */
#include "game/items/battery/charger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/name_tables.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Reading and writing the track references share this kind string, so the two sides cannot drift
// apart.
constexpr const char* charger_track_kind = "camera_track, str_shared";
// A battery this close to 1 is full.
constexpr float charger_full_epsilon = 1e-5f;
// The movement codes after which an idle charger plays its idle again.
constexpr u32 movement_idle_codes[] = {15, 64, 2048};

// std::clamp hands a NaN back unchanged because both of its comparisons are false. Values from
// outside therefore go through std::isfinite before they get here.
float charger_unit_clamp(float v) { return std::clamp(v, 0.0f, 1.0f); }
float charger_surge_clamp(float v) { return std::clamp(v, 0.0f, charger::surge_max); }

// Precaches the track as soon as its name is read, and returns the name whatever the precaching
// reports.
str_shared r_charger_track(u_archive& in, const char* key)
{
    const str_shared name = archive_fields::r_reference(in, 0, key, charger_track_kind);
    (void)camera_manager::precache_track(name, false);
    return name;
}

camera_manager* charger_cameras() { return g_game ? g_game->cameras : nullptr; }

void charger_stop_tracks(const str_shared& name)
{
    if (camera_manager* cameras = charger_cameras(); cameras && name.size() != 0)
        (void)cameras->stop_tracks(name, -1.0f);
}

bool charger_gamepad_mode() { return g_input && g_input->gamepad_mode(); }

} // namespace

// ---- the view model ----------------------------------------------------------------------------

void charger_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version)
{
    device_hud_item::static_params::load(in, model, version);
    camera_track_pump_fast = r_charger_track(in, "camera_track_pump_fast");
    camera_track_time_in = r_charger_track(in, "camera_track_time_in");
    camera_track_time_out = r_charger_track(in, "camera_track_time_out");
    camera_track_time_idle = r_charger_track(in, "camera_track_time_idle");
    anim_pump_fast = in.r_str(0, "anim_pump_fast");
    anim_time_in = in.r_str(0, "anim_time_in");
    anim_time_out = in.r_str(0, "anim_time_out");
    anim_time_idle = in.r_str(0, "anim_time_idle");
}

void charger_hud_item::static_params::save(u_archive& out) const
{
    device_hud_item::static_params::save(out);
    out.w_str(0, "camera_track_pump_fast", charger_track_kind, camera_track_pump_fast);
    out.w_str(0, "camera_track_time_in", charger_track_kind, camera_track_time_in);
    out.w_str(0, "camera_track_time_out", charger_track_kind, camera_track_time_out);
    out.w_str(0, "camera_track_time_idle", charger_track_kind, camera_track_time_idle);
    out.w_str(0, "anim_pump_fast", "stringz", anim_pump_fast);
    out.w_str(0, "anim_time_in", "stringz", anim_time_in);
    out.w_str(0, "anim_time_out", "stringz", anim_time_out);
    out.w_str(0, "anim_time_idle", "stringz", anim_time_idle);
}

void charger_hud_item::on_load_static_data()
{
    // The base class has a params pointer of its own, hidden by this class's, and it has to be
    // filled before the base loads from it.
    device_hud_item::params = params;
    device_hud_item::on_load_static_data();
}

void charger_hud_item::init()
{
    chud_item::init();
    const int seq = find_seq(actions()->arrow);
    if (seq < 0)
        return;
    const int channel = add_channel(u32(seq), 0, 0, 0xFFFFFFFFu, serializable_callback());
    // A failed channel is stored as no_channel, the value deinit() checks, so that only a channel
    // that was really added gets removed.
    arrow_channel = channel < 0 ? no_channel : u32(channel);
}

void charger_hud_item::deinit()
{
    if (arrow_channel != no_channel)
        remove_channel(arrow_channel, 3.4028235e37f);
    // Cleared after removal, so a second deinit() does not remove the channel again.
    arrow_channel = no_channel;
    stop_charger_track();
    chud_item::deinit();
}

// Stops by the shared tag from camera_track(), not by the name in charger_track;
// play_charger_track gives each track it starts that tag.
void charger_hud_item::stop_charger_track()
{
    charger_stop_tracks(camera_track()->charger_track);
    charger_track = str_shared();
}

void charger_hud_item::play_charger_track(const str_shared& name)
{
    camera_manager* cameras = charger_cameras();
    icamera_track* track =
        cameras && name.size() != 0 ? cameras->play_track(name, true, 0.0f, gtl::weak_ptr<uobject>(), 0, -1.0f) : nullptr;
    if (!track)
        return;
    // The tag is the track's name: the next stop by the tag ends it.
    track->name = camera_track()->charger_track;
    charger_track = name;
}

// Called through voltage_changed. The old track is stopped first, so quick strokes restart the
// pump track and do not pile up copies of it.
void charger_hud_item::on_update_voltage()
{
    if (const int seq = find_seq(actions()->arrow_splash); seq >= 0)
        (void)add_channel(u32(seq), 1, 1, 0xFFFFFFFFu, serializable_callback());
    stop_charger_track();
    if (params)
        play_charger_track(params->camera_track_pump_fast);
}

// Pairs the motion that has just started with its camera track. The previous track ends even if
// the new motion has none.
void charger_hud_item::on_seq_start(u32 seq)
{
    chud_item::on_seq_start(seq);
    stop_charger_track();
    if (!params)
        return;
    const std::pair<const str_shared*, const str_shared*> pairs[] = {
        {&params->anim_pump_fast, &params->camera_track_pump_fast},
        {&params->anim_time_in, &params->camera_track_time_in},
        {&params->anim_time_out, &params->camera_track_time_out},
        {&params->anim_time_idle, &params->camera_track_time_idle},
    };
    // The first match wins, so if two motions resolve to one sequence the earlier row decides.
    // Unset motion names are skipped before the lookup.
    for (const auto& [motion, track] : pairs)
        if (motion->size() != 0 && find_seq(*motion) == int(seq)) {
            play_charger_track(*track);
            return;
        }
}

void charger_hud_item::on_long_idle(const str_shared& motion)
{
    camera_manager* cameras = charger_cameras();
    if (motion.size() == 0 || !cameras)
        return;
    char name[256];
    // The track is named after the motion that was actually played: "idle2" gives "weapons\idle2",
    // the same pattern that static_params::load precaches from the prefix and a number. Names
    // longer than the buffer are cut.
    std::snprintf(name, sizeof name, "weapons\\%s", motion.c_str());
    const str_shared track_name(name);
    (void)cameras->play_track(track_name, true, 0.0f, gtl::weak_ptr<uobject>(), 0, -1.0f);
    long_idle_track = track_name;
}

void charger_hud_item::stop_long_idle()
{
    if (long_idle_track.size() == 0)
        return;
    charger_stop_tracks(long_idle_track);
    // The empty name marks that nothing is left to stop, so further calls return at once.
    long_idle_track = str_shared();
}

// ---- the record --------------------------------------------------------------------------------

void charger::static_params::load(u_archive& in, u16 version)
{
    device::static_params::load(in, version);
    seq_idle = in.r_str(0, "seq_idle");
    chud_item_container::load_motions(anim_walk, in.r_str(0, "anim_walk"), hud_model);
    chud_item_container::load_motions(anim_run, in.r_str(0, "anim_run"), hud_model);
    chud_item_container::load_motions(anim_sprint, in.r_str(0, "anim_sprint"), hud_model);
    anim_pumping = in.r_str(0, "anim_pumping");
    event_pumping = in.r_str(0, "event_pumping");
    charge_step_ex = in.r_fp32(0, "charge_step_ex");
    const float read = in.r_fp32(0, "voltage");
    // Brings a bad record into range: 1.4 becomes 1, and a NaN or an infinity becomes 0. A NaN is
    // unequal to everything, so the comparison below logs it as well.
    voltage = std::isfinite(read) ? charger_unit_clamp(read) : 0.0f;
    if (voltage != read)
        rlog("! charger: the record's voltage %g is out of [0, 1], clamped to %g", double(read), double(voltage));
    chud_item_container::load_motions(anim_idle_long, in.r_str(0, "anim_idle_long_prefix"), hud_model);
    // Without a prefix there are no numbered tracks to precache.
    if (anim_idle_long.name.size() != 0)
        chud_item_container::precache_track_prefix(anim_idle_long.name, anim_idle_long.count, "weapons\\%s%d");
    time_before_long_idle = in.r_fp32(0, "time_before_long_idle");
    low_battery_border = in.r_fp32(0, "low_battery_border");
}

void charger::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_str(0, "seq_idle", "stringz", seq_idle);
    // For the motion sets only the name is written; load() builds the rest again from it.
    out.w_str(0, "anim_walk", "stringz", anim_walk.name);
    out.w_str(0, "anim_run", "stringz", anim_run.name);
    out.w_str(0, "anim_sprint", "stringz", anim_sprint.name);
    out.w_str(0, "anim_pumping", "stringz", anim_pumping);
    out.w_str(0, "event_pumping", "stringz", event_pumping);
    out.w_fp32(0, "charge_step_ex", "fp32", charge_step_ex);
    out.w_fp32(0, "voltage", "fp32", voltage);
    out.w_str(0, "anim_idle_long_prefix", "stringz", anim_idle_long.name);
    out.w_fp32(0, "time_before_long_idle", "fp32", time_before_long_idle);
    out.w_fp32(0, "low_battery_border", "fp32", low_battery_border);
}

// ---- the battery -------------------------------------------------------------------------------

void charger::tell_holder(float old) const
{
    uobject* holder = parent.get();
    if (cplayer* player = holder ? holder->dcast_cplayer() : nullptr)
        player->notify_charger(old, voltage());
}

// Call after set_voltage: it sends the current voltage() and takes the previous one as `old` for
// the player's notice.
void charger::voltage_changed(float old)
{
    hud_anim_param(::params()->voltage, voltage());
    if (hud_item())
        charger_hud()->on_update_voltage();
    tell_holder(old);
}

void charger::send_pumping() { hud_anim_param(::params()->pumping, pumping); }

// Draws rate * factor from the battery, so 0.02 at factor 0.5 takes 0.01, and stops at 0. It sends
// its own notices instead of using voltage_changed, which would also play the pump track, and it
// tells the drawer, not the holder.
void charger::consume_voltage(float rate, float factor, uobject* drawer)
{
    const float drawn = rate * factor;
    // Written as !(x > 0) so that a NaN is turned away along with zero and negative values. The
    // product is tested too, since two tiny factors can underflow to 0.
    if (!drawer || !(rate > 0) || !(factor > 0) || !(drawn > 0))
        return;
    const float old = voltage();
    set_voltage(charger_unit_clamp(old - drawn));
    const static_params* record = charger_params();
    cplayer* player = drawer->dcast_cplayer();
    // The flag makes the warning fire once per discharge. It is cleared when charging takes the
    // voltage above the border again.
    if (record && voltage() < record->low_battery_border && !low_battery) {
        low_battery = true;
        if (player)
            player->on_low_battery();
    }
    hud_anim_param(::params()->voltage, voltage());
    if (player)
        player->notify_charger(old, voltage());
}

bool charger::can_pump() const
{
    const static_params* record = charger_params();
    const float step = record ? record->charge_step_ex : 0.0f;
    // Pumping is allowed only while about one whole stroke still fits: a charge_step_ex of 0.5
    // adds 0.05, so charge() has to be below 0.95. Without a record the limit is 1.
    return charge() < 1.0f - 0.1f * step;
}

// The result of one finished stroke: with charge_step_ex 0.5 the voltage goes from 0.40 to 0.45.
// Without a record nothing is added, but the notices still go out. Returns the new voltage.
float charger::update_charging()
{
    const static_params* record = charger_params();
    const float old = voltage();
    set_voltage(charger_unit_clamp(old + (record ? record->charge_step_ex : 0.0f) * 0.1f));
    // The surge gives up as much as the new voltage, and not below 0: a surge of 0.6 at voltage
    // 0.45 leaves 0.15.
    surge = charger_surge_clamp(surge - voltage());
    voltage_changed(old);
    pumping = charger_unit_clamp(pumping);
    send_pumping();
    // Ends the rise begun by start_stroke; from here update_state moves the surge at surge_fall.
    surge_rate = surge_fall;
    if (holder_is_player())
        rlog("charger %s: cranked from %.3f to %.3f", name().c_str(), double(old), double(voltage()));
    if (std::fabs(voltage() + surge - 1.0f) < charger_full_epsilon) {
        pumping = 1.0f;
        do_state_switch(state_activated, 1);
    }
    // Strictly above, while consume_voltage sets the flag strictly below, so a voltage right on
    // the border changes nothing.
    if (record && voltage() > record->low_battery_border)
        low_battery = false;
    return voltage();
}

// Sets the voltage from outside. A value that is not finite counts as 0, so an infinity empties
// the battery and does not fill it.
void charger::update_voltage(float v)
{
    const float old = voltage();
    set_voltage(std::isfinite(v) ? charger_unit_clamp(v) : 0.0f);
    surge = charger_surge_clamp(surge - voltage());
    voltage_changed(old);
}

void charger::update_pumping(float x)
{
    pumping = std::isfinite(x) ? charger_unit_clamp(x) : 0.0f;
    send_pumping();
}

// ---- the states --------------------------------------------------------------------------------

bool charger::activate()
{
    // The value stays the same if it was in range, but this sends it to the HUD animation and the
    // holder before the base activates.
    update_voltage(voltage());
    return device::activate();
}

void charger::deactivate()
{
    // Cleared even if the charger is already away, so that a pending request does not outlive this
    // call.
    auto_deactivate = false;
    if (current_state() == state_deactivated)
        return;
    device::deactivate();
    pumping = 0;
    send_pumping();
}

// Plays the stroke and lets the surge rise while it runs. The voltage itself changes only when the
// animation ends.
void charger::start_stroke()
{
    play_anim_pumping();
    surge_rate = surge_rise;
    target_state(state_activated);
}

// Does this class's part of the switch, then hands the state to the base, which gets 1 whatever
// flag was passed.
void charger::do_state_switch(u8 state, int flag)
{
    (void)flag;
    switch (state) {
    case state_pumping:
        // Asking for pumping during a stroke does not start the stroke over. The test has to come
        // before the base call, while current_state() still tells the state being left.
        if (current_state() != state_pumping)
            start_stroke();
        break;
    case state_watch: timing(false, -1); break;
    case state_time_in: switch2_time_in(false, -1); break;
    case state_time_out: switch2_time_out(false, -1); break;
    default: break;
    }
    device::do_state_switch(state, 1);
}

void charger::on_animation_end(const str_shared& name, s32 tag)
{
    // Read before the base call, which may change the state; the switch below has to know which
    // state's animation ended.
    const u8 before = current_state();
    device::on_animation_end(name, tag);
    if (holder_is_player() && (before == state_dressing || before == state_removing))
        rlog("charger %s: %s at %.3f", this->name().c_str(), before == state_dressing ? "in the hands" : "put away",
             double(voltage()));
    switch (before) {
    case state_dressing: inventory_item_object::inventory_step(parent.get(), 255); break;
    case state_pumping:
        // Leaves the pumping state before charging, then starts the idle, since the stroke's
        // animation is over.
        do_state_switch(state_activated, 1);
        (void)update_charging();
        play_anim_idle(false);
        break;
    // Looking at the time runs as a chain: state_time_in leads to state_watch, and state_time_out
    // leads back to state_activated.
    case state_time_in: do_state_switch(state_watch, 1); break;
    case state_time_out: do_state_switch(state_activated, 1); break;
    default: break;
    }
}

bool charger::action(u32 id, u32 flags, u32 key)
{
    (void)key;
    const bool pressed = (flags & 1u) != 0;
    const bool in_hands = current_state() == state_activated || current_state() == state_pumping;
    // Accepted during a stroke as well; the press is then used up, but do_state_switch starts no
    // second stroke.
    if (id == operable_item::fire_action && pressed && in_hands && can_pump()) {
        do_state_switch(state_pumping, 1);
        return true;
    }
    if (id == watch_action && on_action(id, flags))
        return true;
    if (id == charger_action && (flags & operable_item::released)) {
        do_state_switch(state_removing, 1);
        return true;
    }
    uobject* holder = parent.get();
    cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    // Reached only by input that nothing above has handled. With auto_deactivate set and no
    // gamepad in use, such input makes the player's charger action run, yet the input is still
    // reported as not handled.
    if (!charger_gamepad_mode() && auto_deactivate && in_hands && player)
        player->action_charger();
    return false;
}

void charger::play_anim_idle(bool)
{
    const static_params* record = charger_params();
    if (record && !record->disable_hud_anim)
        (void)hud_anim_play(hud_visible(), record->seq_idle, true, -1);
}

void charger::play_anim_pumping()
{
    const static_params* record = charger_params();
    if (record && !record->disable_hud_anim)
        (void)hud_anim_play(hud_visible(), record->anim_pumping, true, -1);
}

void charger::time_start()
{
    if (current_state() == state_activated)
        do_state_switch(state_time_in, 1);
}

void charger::time_end()
{
    // Also accepted while the time is still being raised, so letting go early does not have to
    // wait for state_watch.
    if (current_state() == state_watch || current_state() == state_time_in)
        do_state_switch(state_time_out, 1);
}

void charger::on_movement_changed(u32 code)
{
    if (current_state() == state_activated && std::find(std::begin(movement_idle_codes), std::end(movement_idle_codes),
                                                        code) != std::end(movement_idle_codes))
        play_anim_idle(false);
}

void charger::nl_reset()
{
    // Only cuts short the drawing of the charger; in other states it does nothing.
    if (current_state() != state_dressing)
        return;
    hud_anim_stop();
    do_state_switch(state_activated, 0);
}

void charger::on_after_hud_item_destroy()
{
    inventory_item_object::inventory_step(parent.get(), eslot::charger);
}

// ---- the long idle -----------------------------------------------------------------------------

bool charger::can_long_idle()
{
    uobject* holder = parent.get();
    const cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    if (player && player->state_unsteady())
        return false;
    if (current_state() != state_activated)
        return false;
    if (holder) {
        const _vec3<float> dir = {holder->xform.k.x, holder->xform.k.y, holder->xform.k.z};
        // A change of facing is stored and refuses the long idle for this tick. update_state then
        // clears its timer, so the wait starts over after each turn.
        if (std::fabs(dir.x - last_holder_dir.x) >= 1e-7f || std::fabs(dir.y - last_holder_dir.y) >= 1e-7f ||
            std::fabs(dir.z - last_holder_dir.z) >= 1e-7f) {
            last_holder_dir = dir;
            return false;
        }
    }
    const chudmanager* hud = game_hud();
    // The disabled HUD matters only if the holder is the level's own player; for others, or with
    // no holder, it is ignored.
    const bool is_level_player = holder && g_level && g_level->player() == holder;
    return !(is_level_player && hud && hud->hud_disabled() != 0);
}

void charger::play_long_idle()
{
    long_idle_playing = true;
    const static_params* record = charger_params();
    str_shared motion;
    // The motion stays empty without a record or with HUD animations disabled, and on_long_idle
    // ignores an empty name.
    if (record && !record->disable_hud_anim)
        motion = hud_anim_play(hud_visible(), record->anim_idle_long, true, -1);
    if (hud_item())
        charger_hud()->on_long_idle(motion);
}

void charger::stop_long_idle()
{
    // update_state calls this on each tick in which the idle is ruled out, so it has to cost
    // nothing when no long idle is playing.
    if (!long_idle_playing)
        return;
    long_idle_playing = false;
    if (current_state() == state_activated)
        do_state_switch(state_activated, 1);
    if (charger_hud_item* view = hud_item() ? charger_hud() : nullptr)
        view->stop_long_idle();
}

void charger::update_state(u32 dt)
{
    device::update_state(dt);
    // The rate is per millisecond: 0.0005 over a tick of 16 adds 0.008. The clamp holds the result
    // between 0 and surge_max.
    surge = charger_surge_clamp(surge + surge_rate * float(dt));
    if (current_state() != state_activated) {
        idle_time = 0;
        stop_long_idle();
        return;
    }
    // While another stroke fits there is no long idle; the timer is neither advanced nor cleared.
    if (can_pump())
        return;
    if (!can_long_idle()) {
        idle_time = 0;
        stop_long_idle();
        return;
    }
    const static_params* record = charger_params();
    if (long_idle_playing || !hud_item() || !record)
        return;
    // dt is in milliseconds and the record's delay in seconds: ticks of 16 add 0.016 each, so a
    // delay of 20 takes about 1250 of them.
    idle_time += float(dt) / 1000.0f;
    if (idle_time >= record->time_before_long_idle) {
        idle_time = 0;
        play_long_idle();
    }
}

// ---- persistence -------------------------------------------------------------------------------

void charger::clamp_voltage(const char* where)
{
    const float read = voltage();
    const float kept = std::isfinite(read) ? charger_unit_clamp(read) : 0.0f;
    if (kept != read)
        rlog("! charger %s: the %s voltage %g is out of [0, 1], clamped to %g", name().c_str(), where, double(read),
             double(kept));
    set_voltage(kept);
    surge = charger_surge_clamp(std::isfinite(surge) ? surge : 0.0f);
}

void charger::load_dynamic(u_archive& in, u16 version)
{
    device::load_dynamic(in, version);
    const static_params* record = charger_params();
    // A new charger starts at the record's voltage, already clamped when the record was read, or
    // full if there is no record.
    set_voltage(record ? record->voltage : 1.0f);
    long_idle_playing = false;
    idle_time = 0;
    low_battery = false;
}

void charger::load_active(u_archive& in, u16 version)
{
    device::load_active(in, version);
    // Has to follow the base load and come before the low battery test, which reads the corrected
    // voltage.
    clamp_voltage("saved");
    const static_params* record = charger_params();
    // Worked out again from the voltage, so a charger loaded below the border does not give the
    // low battery warning a second time.
    low_battery = record && record->low_battery_border > voltage();
}
