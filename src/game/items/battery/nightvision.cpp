/*
 * Runs a head-worn night vision device: its switching, view fades, lamp, screen effects and
 * reaction to the battery's charge. A switch motion's tag, or the motion's end if no tag came,
 * starts a camera fade, and the end of the fade-in track lights the lamp and starts the idle
 * track. Silent changes skip motions and fades: they queue a call that settles state, lamp and
 * effects together. Two conditions are kept apart throughout: switched on, which is the wearer's
 * choice, and held off, which the charge decides, so a recharged battery can bring the view back
 * by itself. Calls still pending are removed when the object unloads.
 */
#include "game/items/battery/nightvision.h"

#include <cmath>

#include "animation/motion/time_tag.h"
#include "core/archive/archive_fields.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"

namespace {

constexpr const char* vision_track_kind = "camera_track, str_shared";
constexpr const char* vision_texture_kind = "texture, str_shared";
constexpr const char* vision_particles_kind = "particles, str_shared";
// The play flag the warning adds to the free sound's own.
constexpr u32 lowbat_play_flag = 0x1000;
constexpr u32 nightvision_slot = 5;
// Below this squared length the lamp's second axis keeps its old value.
constexpr float vision_axis_epsilon = 1.1754944e-38f;

// Reads a track name and precaches the track while the record loads, so that the first fade need
// not fetch it. The precache result is ignored; the name is kept either way.
str_shared r_vision_track(u_archive& in, const char* key)
{
    const str_shared name = archive_fields::r_reference(in, 0, key, vision_track_kind);
    (void)camera_manager::precache_track(name, false);
    return name;
}

// The void pointer has to be the uobject pointer that vision_callback stored, because it is cast
// back to exactly that type. An object that is not a night vision gives null from the dcast, and
// the call does nothing.
template <void (nightvision::*Method)()>
void call_on_vision(void* target)
{
    if (nightvision* vision = static_cast<uobject*>(target)->dcast_nightvision())
        (vision->*Method)();
}

// The cast to uobject comes before the pointer turns into void*: with several bases, the address
// of the nightvision and that of its uobject part may differ, and call_on_vision expects the
// latter.
serializable_callback vision_callback(nightvision& vision, void (*call)(void*))
{
    return serializable_callback(static_cast<uobject*>(&vision), serializable_callback::mark_object, call);
}

// Every call target a night vision may leave on the timer queue or on a
// camera track's end.
const std::pair<const char*, void (*)(void*)> vision_targets[] = {
    {"nightvision:on_fade_in_end", &nightvision::on_fade_in_end_cb},
    {"nightvision:on_fade_in_end_silent", &nightvision::on_fade_in_end_silent_cb},
    {"nightvision:on_fade_out_end", &nightvision::on_fade_out_end_cb},
    {"nightvision:silent_activation_cb", &nightvision::silent_activation_cb},
    {"nightvision:silent_switcher_state_setting_cb", &nightvision::silent_switcher_state_setting_cb},
};

bool register_vision_targets()
{
    bool all = true;
    for (const auto& [name, call] : vision_targets)
        all = serializable_calltarget_registry_instance().append(name, call, serializable_callback::kind_object) && all;
    return all;
}

// Registers the targets during static initialisation, by name, so that a callback can be matched
// to its function. The table is defined above in the same file and is therefore initialised first.
const bool s_vision_targets_registered = register_vision_targets();

camera_manager* vision_cameras() { return g_game ? g_game->cameras : nullptr; }

_vec3<float> vision_xyz(const _vector& v) { return {v.x, v.y, v.z}; }

// Scales to length 1: {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}. A zero vector, or one with a
// NaN length, fails the comparison and comes back unchanged instead of being divided.
_vec3<float> vision_normalized(const _vec3<float>& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? _vec3<float>{v.x / l, v.y / l, v.z / l} : v;
}

} // namespace

// ---- the record --------------------------------------------------------------------------------

void nightvision::static_params::load(u_archive& in, u16 version)
{
    // Fields are read in the order save writes them, the device's part first; a new field has to
    // go to the same place in both functions. hud_model is not set here, yet the motion lines
    // below look their motions up on it, so it must be in place before them.
    device::static_params::load(in, version);
    threshold_warning = in.r_fp32(0, "threshold_warning");
    threshold_off = in.r_fp32(0, "threshold_off");
    snd_lowbat = r_sound(in, 0, "snd_lowbat");
    power_consumption = in.r_fp32(0, "power_consumption");
    light_brightness = in.r_fp32(0, "light_brightness");
    light_cone = in.r_angle(0, "light_cone");
    light_range = in.r_fp32(0, "light_range");
    light_texture = archive_fields::r_reference(in, 0, "light_texture", vision_texture_kind);
    light_scurve = in.r_u8(0, "light_scurve");
    light_shadowed = in.r_bool(0, "light_shadowed");
    light_offset = in.r_vec3f(0, "light_offset");
    chud_item_container::load_motions(device_dress_lh, in.r_str(0, "device_dress_lh"), hud_model);
    chud_item_container::load_motions(device_remove_lh, in.r_str(0, "device_remove_lh"), hud_model);
    chud_item_container::load_motions(switch_to_on, in.r_str(0, "switch_to_on"), hud_model);
    chud_item_container::load_motions(switch_to_off, in.r_str(0, "switch_to_off"), hud_model);
    camera_track_idle = r_vision_track(in, "camera_track_idle");
    camera_track_fade_in = r_vision_track(in, "camera_track_fade_in");
    camera_track_fade_out = r_vision_track(in, "camera_track_fade_out");
    camera_track_fade_out_quick = r_vision_track(in, "camera_track_fade_out_quick");
    particle_idle = archive_fields::r_reference(in, 0, "particle_idle", vision_particles_kind);
    // An empty particle name is allowed and means no particles; stop_effects and start_light make
    // the same test.
    if (particle_idle.size() != 0)
        vfs_trace_particle_system(particle_idle, 0);
    event_activate = in.r_str(0, "event_activate");
    event_deactivate = in.r_str(0, "event_deactivate");
    event_hud_drop = in.r_str(0, "event_hud_drop");
}

// Motions and the warning sound are written by name only, since load resolves them again from
// those names.
void nightvision::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_fp32(0, "threshold_warning", "fp32", threshold_warning);
    out.w_fp32(0, "threshold_off", "fp32", threshold_off);
    out.w_str(0, "snd_lowbat", "sound", snd_lowbat.name());
    out.w_fp32(0, "power_consumption", "fp32", power_consumption);
    out.w_fp32(0, "light_brightness", "fp32", light_brightness);
    out.w_angle(0, "light_cone", "angle, fp32", light_cone);
    out.w_fp32(0, "light_range", "fp32", light_range);
    out.w_str(0, "light_texture", vision_texture_kind, light_texture);
    out.w_u8(0, "light_scurve", "u8", light_scurve);
    out.w_bool(0, "light_shadowed", "bool", light_shadowed);
    out.w_vec3f(0, "light_offset", "vec3f", light_offset);
    out.w_str(0, "device_dress_lh", "stringz", device_dress_lh.name);
    out.w_str(0, "device_remove_lh", "stringz", device_remove_lh.name);
    out.w_str(0, "switch_to_on", "stringz", switch_to_on.name);
    out.w_str(0, "switch_to_off", "stringz", switch_to_off.name);
    out.w_str(0, "camera_track_idle", vision_track_kind, camera_track_idle);
    out.w_str(0, "camera_track_fade_in", vision_track_kind, camera_track_fade_in);
    out.w_str(0, "camera_track_fade_out", vision_track_kind, camera_track_fade_out);
    out.w_str(0, "camera_track_fade_out_quick", vision_track_kind, camera_track_fade_out_quick);
    out.w_str(0, "particle_idle", vision_particles_kind, particle_idle);
    out.w_str(0, "event_activate", "stringz", event_activate);
    out.w_str(0, "event_deactivate", "stringz", event_deactivate);
    out.w_str(0, "event_hud_drop", "stringz", event_hud_drop);
}

// ---- the holder --------------------------------------------------------------------------------

cplayer* nightvision::holder_player() const
{
    uobject* holder = parent.get();
    return holder ? holder->dcast_cplayer() : nullptr;
}

// Fades, the lamp and the HUD are the level's player's own.
bool nightvision::effects_for_player() const { return holder_is_player(); }

float nightvision::consumption() const
{
    const static_params* record = vision_params();
    return record && switched() ? record->power_consumption : 0.0f;
}

// Only passes the switch on to the player; this object's own switched flag is changed by
// switch_bit, which the fades and the silent paths call themselves.
void nightvision::do_switch(bool on)
{
    if (cplayer* player = holder_player())
        player->switch_nightvision(on);
}

// ---- the lamp ----------------------------------------------------------------------------------

void nightvision::make_light()
{
    set_up_lamp(vision_params() && g_render ? g_render->create_light() : nullptr);
}

// Fills a lamp from the record and takes shared ownership of it. Without a record the lamp is
// dropped, and the other methods treat a null lamp as nothing to light.
void nightvision::set_up_lamp(gtl::intrusive_ptr<urender::light> made)
{
    const static_params* record = vision_params();
    m_light = record ? made : nullptr;
    if (!m_light)
        return;
    urender::light_data& data = m_light->data;
    const u32 type = record->light_shadowed ? urender::light_spot_shadowed : urender::light_spot_normal;
    data.shadow_clarity = 1.0f;
    // The old type, curve and enabled bits are cleared before the new ones are set, or leftovers
    // would mix with them. As enabled is not set again, a new lamp starts dark until start_light.
    data.flags = (data.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled |
                                 urender::light_flags::scurve_mask | urender::light_flags::gather_flag)) |
                 type | (u32(record->light_scurve) << urender::light_flags::scurve_shift);
    data.cone = record->light_cone;
    // NaN counts as no range: the least one.
    const float range = std::isfinite(record->light_range) ? record->light_range : 0.0f;
    data.range = urender::light_range_of(type, data.near_plane, range);
    // Brightness goes into all four channels alike, so 2 gives {2, 2, 2, 2}: the light is neutral
    // and any tint comes from the texture.
    const float b = record->light_brightness;
    data.color = {b, b, b, b};
    data.texture = record->light_texture;
}

// Does nothing for a lamp that is already dark, so it can be called repeatedly without announcing
// a change to the renderer.
void nightvision::light_off()
{
    if (!m_light || !(m_light->data.flags & urender::light_flags::enabled))
        return;
    m_light->notify_change(true);
    m_light->data.flags &= ~urender::light_flags::enabled;
}

// Safe to repeat and independent of the switched flag, which it leaves alone: a device held off
// for want of charge goes dark here but stays switched on. HUD and particles are touched only for
// the level's player, while the lamp goes out for whoever holds it.
void nightvision::stop_effects()
{
    const static_params* record = vision_params();
    if (chudmanager* hud = game_hud(); hud && effects_for_player()) {
        if (record && record->particle_idle.size() != 0)
            hud->track_particles().stop(record->particle_idle, false);
        hud->nightvision_on(false);
    }
    light_off();
}

void nightvision::start_light()
{
    if (!effects_for_player())
        return;
    // The enabled bit has to be set before update_light, which skips a dark lamp; placed at once,
    // the lamp does not shine from an old position until the next update.
    if (m_light && !(m_light->data.flags & urender::light_flags::enabled)) {
        m_light->notify_change(true);
        m_light->data.flags |= urender::light_flags::enabled;
    }
    update_light();
    if (held_off_now())
        return;
    chudmanager* hud = game_hud();
    const static_params* record = vision_params();
    if (!hud)
        return;
    if (record && record->particle_idle.size() != 0)
        hud->track_particles().play(record->particle_idle, 0, true, false, 0, nullptr, gtl::weak_ptr<uobject>());
    hud->nightvision_on(true);
}

// Moves the lamp with the camera. The record's offset is measured along the view's right, up and
// forward axes: with the camera at the origin, right +x, up +y and forward +z, an offset of {0.1,
// 0, 0.2} puts the lamp at (0.1, 0, 0.2), and it turns with the view.
void nightvision::update_light()
{
    const static_params* record = vision_params();
    if (!record || !m_light || !(m_light->data.flags & urender::light_flags::enabled) || !effects_for_player())
        return;
    const engine_camera& view = engine.camera();
    const _vec3<float> p = vision_xyz(view.position), d = vision_xyz(view.direction), n = vision_xyz(view.up), r = vision_xyz(view.right);
    const _vec3<float>& o = record->light_offset;
    // Announces only place and shape, as nothing else changes here; switching the lamp on or off
    // announces a full change.
    m_light->notify_change(false, urender::light_changes::place | urender::light_changes::shape);
    urender::light_data& data = m_light->data;
    data.position = {p.x + r.x * o.x + n.x * o.y + d.x * o.z, p.y + r.y * o.x + n.y * o.y + d.y * o.z,
                     p.z + r.z * o.x + n.z * o.y + d.z * o.z};
    data.direction = vision_normalized(d);
    if (r.x * r.x + r.y * r.y + r.z * r.z > vision_axis_epsilon)
        data.axis = vision_normalized(r);
}

// ---- tracks and calls --------------------------------------------------------------------------

void nightvision::play_track_once(const str_shared& name, void (*end)(void*))
{
    icamera_track* track = name.size() != 0 ? play_camera_track_sngl(name, 0.0f) : nullptr;
    if (track && end)
        track->on_end_cb(vision_callback(*this, end));
}

void nightvision::stop_track(const str_shared& name) const
{
    if (camera_manager* cameras = vision_cameras(); cameras && name.size() != 0)
        (void)cameras->stop_tracks(name, -1.0f);
}

// Leaves at most one pending call per target: an earlier one is removed before the new one is
// added. Two silent activations before the queue runs therefore toggle once, not twice. The due
// time lies just past the current engine time, so the work happens from the timer queue and not
// inside the caller.
void nightvision::queue_call(void (*call)(void*))
{
    timer_queue& queue = engine.timing().queue();
    const serializable_callback callback = vision_callback(*this, call);
    (void)queue.remove(callback);
    queue.add(callback, engine.timing().engine_time() + 1);
}

// Goes through the whole target table and clears both places where a callback may wait, the timer
// queue and the camera tracks. A new callback has to be added to that table, or it would stay
// behind here after an unload.
void nightvision::unqueue_calls()
{
    timer_queue& queue = engine.timing().queue();
    camera_manager* cameras = vision_cameras();
    for (const auto& target : vision_targets) {
        const serializable_callback callback = vision_callback(*this, target.second);
        (void)queue.remove(callback);
        if (cameras)
            cameras->remove_callbacks(callback);
    }
}

void nightvision::silent_activation_cb(void* target) { call_on_vision<&nightvision::toggle_switcher_cb>(target); }

void nightvision::silent_switcher_state_setting_cb(void* target)
{
    call_on_vision<&nightvision::apply_switcher_cb>(target);
}

void nightvision::on_fade_in_end_cb(void* target) { call_on_vision<&nightvision::on_fade_in_end>(target); }

void nightvision::on_fade_in_end_silent_cb(void* target)
{
    call_on_vision<&nightvision::on_fade_in_end_silent>(target);
}

void nightvision::on_fade_out_end_cb(void* target) { call_on_vision<&nightvision::on_fade_out_end>(target); }

void nightvision::toggle_switcher_cb() { set_switcher_state(!switched()); }

// Reads the switched flag when the call runs, not when it was queued: a silent off followed by a
// silent on before that ends up on, since the last flag written counts.
void nightvision::apply_switcher_cb() { set_switcher_state(switched()); }

// Settles everything in one go without motions or fades: state, flag, the player's notices, lamp,
// HUD and idle track. It ends with an inventory step for the slot, once the new state is in place.
void nightvision::set_switcher_state(bool on)
{
    do_state_switch(on ? state_activated : state_deactivated, 0);
    switch_bit(on);
    if (cplayer* player = holder_player()) {
        player->notify_nightvision(on ? 1 : 0);
        player->nv_civil_torch(on ? 1 : 0);
    }
    const static_params* record = vision_params();
    // Switched on but held off takes the dark branch while the flag stays on; update_power lights
    // the view again once the charge is back.
    if (on && !held_off_now()) {
        start_light();
        if (record && effects_for_player())
            play_track_once(record->camera_track_idle, nullptr);
    } else {
        stop_effects();
        if (record)
            stop_track(record->camera_track_idle);
    }
    inventory_item_object::inventory_step(parent.get(), nightvision_slot);
}

// ---- the fades ---------------------------------------------------------------------------------

void nightvision::on_fade_in()
{
    const static_params* record = vision_params();
    if (!record || !effects_for_player())
        return;
    switch_bit(true);
    play_track_once(record->camera_track_fade_in, &on_fade_in_end_cb);
}

// A fade-in's track may end after the device was switched off or taken off
// (its end comes a frame late, or from a track another switch reused): it
// lights nothing then.
void nightvision::on_fade_in_end()
{
    if (!switched())
        return;
    rlog("nightvision %s: switched on", name().c_str());
    do_switch(true);
    on_fade_in_end_silent();
}

// The fade-in for a charge that came back: the device was switched on all along, so neither the
// flag nor the player's switch is touched.
void nightvision::on_fade_in_silent()
{
    if (const static_params* record = vision_params(); record && effects_for_player())
        play_track_once(record->camera_track_fade_in, &on_fade_in_end_silent_cb);
}

void nightvision::on_fade_in_end_silent()
{
    const static_params* record = vision_params();
    // Tested again because the charge may have dropped, or the device been switched off, while the
    // fade-in track was playing.
    if (!record || held_off_now() || !switched())
        return;
    start_light();
    if (effects_for_player())
        play_track_once(record->camera_track_idle, nullptr);
}

// A full fade-out switches the device off and tells the player at the track's end. A quick one,
// used when the charge runs low, keeps the switched flag so that update_power can fade the view
// back in, and has no end call.
void nightvision::on_fade_out(int quick)
{
    const static_params* record = vision_params();
    if (!record || !effects_for_player())
        return;
    if (!quick) {
        // The flag is cleared before the fade-in track is stopped: should that track's end call
        // still arrive, on_fade_in_end finds the device off and lights nothing.
        switch_bit(false);
        rlog("nightvision %s: switched off", name().c_str());
    }
    stop_track(record->camera_track_fade_in);
    stop_track(record->camera_track_idle);
    stop_effects();
    play_track_once(quick ? record->camera_track_fade_out_quick : record->camera_track_fade_out,
                    quick ? nullptr : &on_fade_out_end_cb);
}

void nightvision::on_fade_out_end()
{
    if (cplayer* player = holder_player())
        player->nv_civil_torch(0);
}

// ---- the battery -------------------------------------------------------------------------------

void nightvision::update_power(float charge)
{
    const static_params* record = vision_params();
    if (!record)
        return;
    // NaN counts as empty.
    const float c = std::isfinite(charge) ? charge : 0.0f;
    const bool low = c < record->threshold_off;
    // Acts only when the held-off flag changes, so a charge that stays low does not restart the
    // fade at each call.
    if (low != held_off_now()) {
        flags_active = low ? flags_active | held_off : flags_active & ~held_off;
        if (switched())
            rlog("nightvision %s: %s at a charge of %.3f", name().c_str(), low ? "held off" : "back", double(c));
        if (switched() && low) {
            if (effects_for_player())
                on_fade_out(1);
            else
                stop_effects();
        } else if (switched() && effects_for_player()) {
            on_fade_in_silent();
        }
    }
    // Worked out after the held-off flag, because the warning is kept back while the device is
    // held off. A charge that drops past both thresholds at once is therefore warned about only
    // when it climbs between them again.
    flags_active = c < record->threshold_warning ? flags_active | below_warning : flags_active & ~below_warning;
    if ((flags_active & below_warning) && !held_off_now() && !low_battery_warned)
        warn_low_battery();
    if (!(flags_active & (below_warning | held_off)))
        low_battery_warned = false;
}

void nightvision::warn_low_battery()
{
    // Set before the sound is looked at: with no sound system or no sound in the record, the
    // warning still counts as given and the log line is not repeated.
    low_battery_warned = true;
    rlog("nightvision %s: the battery is low", name().c_str());
    const static_params* record = vision_params();
    if (!g_sound || !record || record->snd_lowbat.definition.expired())
        return;
    // A copy is played, which leaves the sound in the record as it was loaded.
    usound::sound copy = record->snd_lowbat;
    usound::play_params how =
        free_play_params(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), {xform.c.x, xform.c.y, xform.c.z}, 0, 0, 0);
    how.flags |= lowbat_play_flag;
    g_sound->play(copy, how);
}

void nightvision::update_effects()
{
    if (device_hud_item* view = hud_item() ? device_hud() : nullptr)
        view->on_idle();
    start_light();
}

// ---- the states --------------------------------------------------------------------------------

void nightvision::do_state_switch(u8 state, int flag)
{
    device::do_state_switch(state, flag);
    const static_params* record = vision_params();
    // Forgets the tag of the previous switch motion; otherwise on_animation_end would take a
    // motion without a tag for one that had already switched.
    if (state == state_switching_on || state == state_switching_off)
        m_switch_tag_seen = false;
    if (!record || record->disable_hud_anim)
        return;
    if (state == state_switching_on)
        (void)hud_anim_play(hud_visible(), record->switch_to_off, true, -1);
    else if (state == state_switching_off)
        (void)hud_anim_play(hud_visible(), record->switch_to_on, true, -1);
}

void nightvision::on_animation_end(const str_shared& name, s32 tag)
{
    // The state is kept from before the device's handler, which may move on to another one; the
    // branches below ask which motion has ended.
    const u8 before = current_state();
    // Worn, it shows no hands: its idle motion, timed without a view model,
    // just ends.
    if (before == state_activated)
        return;
    device::on_animation_end(name, tag);
    cplayer* player = holder_player();
    if (before == state_switching_on || before == state_switching_off) {
        // A motion that ended without its tag (none on the model, or a
        // motion timed without a view model) still switches.
        if (!m_switch_tag_seen)
            switch_tag(before == state_switching_on);
        if (player) {
            player->notify_nightvision(switched() ? 1 : 0);
            player->nv_civil_torch(switched() ? 1 : 0);
        }
        // Goes back to the worn state after a switch in either direction: on or off is told by the
        // switched flag, not by state_activated.
        do_state_switch(state_activated, 1);
    } else if (before == state_dressing) {
        // Put on is switched on: the view fades in and the lamp follows.
        do_switch(true);
        on_fade_in();
    }
}

void nightvision::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params* record = vision_params();
    // Unnamed tags are passed over, as they would equal an event name left empty in the record.
    // The device's handler below still gets them.
    if (record && tag.name.size() != 0) {
        if (tag.name == record->event_activate)
            switch_tag(false);
        else if (tag.name == record->event_hud_drop)
            do_state_switch(state_activated, 1);
        else if (tag.name == record->event_deactivate)
            switch_tag(true);
    }
    device::on_event(tag, time, late);
}

// The switch motions' tags: "event_deactivate" fades the view in (on),
// "event_activate" fades it out (off).
void nightvision::switch_tag(bool on)
{
    m_switch_tag_seen = true;
    do_switch(!on);
    if (on)
        on_fade_in();
    else
        on_fade_out(0);
}

bool nightvision::activate_silent()
{
    silent_activation();
    return switched();
}

// Queues a toggle of whatever the switched flag is when the call runs; nothing changes before
// that.
void nightvision::silent_activation() { queue_call(&silent_activation_cb); }

// Clears the flag now, so that the result and later questions already say off, while state, lamp
// and HUD follow with the queued call.
bool nightvision::deactivate_silent()
{
    switch_bit(false);
    queue_call(&silent_switcher_state_setting_cb);
    return switched();
}

void nightvision::realy_activate_silent()
{
    switch_bit(true);
    queue_call(&silent_switcher_state_setting_cb);
}

void nightvision::silent_switcher_state_setting(bool toggle)
{
    queue_call(toggle ? &silent_activation_cb : &silent_switcher_state_setting_cb);
}

// Restores the state that goes with the loaded flag through operable_item directly, past the steps
// that device and this class add. Lamp, HUD and player notices come with the queued call, which
// runs the full state switch.
void nightvision::activate_on_load()
{
    operable_item::do_state_switch(switched() ? state_activated : state_deactivated, 0);
    play_anim_idle(false);
    queue_call(&silent_switcher_state_setting_cb);
}

void nightvision::deactivate()
{
    // Read first, because the flag is cleared further down and the last step needs to know whether
    // the device was on.
    const bool was_on = switched();
    device::deactivate();
    if (const static_params* record = vision_params(); record && effects_for_player()) {
        stop_track(record->camera_track_fade_in);
        stop_track(record->camera_track_idle);
    }
    stop_effects();
    switch_bit(false);
    // Taken off switched on, it fades out no more: the torch it held off
    // is the wearer's again.
    if (cplayer* player = was_on ? holder_player() : nullptr)
        player->nv_civil_torch(0);
}

void nightvision::play_idle()
{
    const static_params* record = vision_params();
    if (record && switched() && effects_for_player())
        play_track_once(record->camera_track_idle, nullptr);
}

void nightvision::play_anim_remove()
{
    device::play_anim_remove();
    stop_effects();
}

// Switching without a view model: there is no motion to bring a tag, so the fade is started
// directly, and which one depends on the switched flag.
void nightvision::prepare_no_hud()
{
    if (switched())
        on_fade_out(0);
    else
        on_fade_in();
}

void nightvision::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    chud_item* view = hud_item();
    if (!view)
        return;
    // Tells the new view model that the device is being put on, since the model may be created
    // only after the activation has begun.
    if (activation())
        device_hud()->on_dress();
    const str_shared& locator = params ? item_params().attach_hud_loc : str_shared::empty;
    // The model is asked to attach only while a drop is being prepared; the locator is handed over
    // in either case.
    view->attach_requested = current_state() == state_drop_prepared;
    view->attach_locator = locator;
}

void nightvision::on_hud_item_deinit()
{
    chud_item_container::on_hud_item_deinit();
    if (chud_item* view = hud_item()) {
        view->attach_requested = false;
        view->attach_locator = params ? item_params().attach_hud_loc : str_shared::empty;
    }
}

void nightvision::on_after_hud_item_destroy()
{
    if (is_activated() || deactivated())
        inventory_item_object::inventory_step(parent.get(), nightvision_slot);
}

// ---- the world object --------------------------------------------------------------------------

void nightvision::update_state(u32 dt)
{
    device::update_state(dt);
    update_light();
}

void nightvision::on_load_static_data()
{
    device::on_load_static_data();
    // The lamp is built from the record, so it has to wait until the device has loaded its static
    // data.
    make_light();
}

void nightvision::unload_dynamic()
{
    device::unload_dynamic();
    // Last, so that a call queued during the device's own unloading is removed as well.
    unqueue_calls();
}

void nightvision::load_dynamic(u_archive& in, u16 version)
{
    device::load_dynamic(in, version);
    // The warning is not carried over a load: if the loaded charge is low, the player hears it
    // again.
    low_battery_warned = false;
}
