/*
 * Serialises item records of several device kinds into archives, either tagged or as a flat
 * stream, and a few level fields for some of them. Most static records follow one frame: version,
 * shared device parameters, the fields of the kind, then the shared view, with some kinds adding
 * fields after the view. Small helpers write the shared pieces and the functions per kind arrange
 * them, so a change in a helper changes each record that uses it. The order of calls is the file
 * layout. Damaged variants are made by cutting a whole flat record at a computed length.
 */
#include "game_data/device_writer.h"

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/math/constants.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

str_shared device_text(const std::string& value)
{
    // Passing the character pointer means the text ends at its first zero byte, even if the string
    // holds more after it.
    return str_shared(value.c_str());
}

constexpr const char* device_track_kind = "camera_track, str_shared";

// Kept apart from the tracks because two users need it alone: the player map's record has no such
// tracks, and one damaged variant ends right after the pose.
void write_device_view_pose(u_archive& out, const device_view_record& r)
{
    // The pose and the next three values are constants here; only the animation speed comes from
    // the record, so a caller cannot vary the others.
    out.w_pose(0, "hud", "pose, matrix", m4f_identity);
    out.w_bool(0, "allow_inertion", "bool", false);
    out.w_fp32(0, "tend_to_speed", "fp32", 0);
    out.w_fp32(0, "fov_coef_tend", "fp32", 0);
    out.w_fp32(0, "hud_anim_speed", "fp32", r.hud_anim_speed);
}

void write_device_view_tracks(u_archive& out, const device_view_record& r)
{
    out.w_str(0, "camera_track_idle", device_track_kind, device_text(r.camera_track_idle));
    out.w_str(0, "camera_track_dress", device_track_kind, device_text(r.camera_track_dress));
    out.w_str(0, "camera_track_remove", device_track_kind, device_text(r.camera_track_remove));
}

// The bytes of the record up to the cut: an untagged record is a flat
// stream, so a shorter record written the same way is its head.
bytes device_record_head(const device_record& r, device_damage damage)
{
    // Flags of 0 keep this archive untagged, which the comparison with the whole record depends
    // on.
    return archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        // This cut keeps the version, the full parameters and the view's pose, and ends where
        // write_device_view would go on to the tracks.
        if (damage == device_damage::cut_before_tracks) {
            write_device_params(out, r);
            write_device_view_pose(out, r.view);
            return;
        }
        // The other cut falls inside the device part, after its second sound. That part cannot be
        // stopped halfway, so the calls of write_device_params are repeated up to there. A change
        // in the order of either function has to be made here too, or the computed length no
        // longer falls on that field.
        write_item_object_part(out, r.item, {.caption = r.caption, .collideable = true});
        out.w_str(0, "hud_model", "ref_model", device_text(r.hud_model));
        write_hud_time_motions(out, r.time_motions);
        out.w_bool(0, "disable_hud_anim", "bool", r.disable_hud_anim);
        write_ui_entity(out, r.ui);
        out.w_str(0, "snd_dress", "sound", device_text(r.device.snd_dress));
        out.w_str(0, "snd_remove", "sound", device_text(r.device.snd_remove));
    });
}

} // namespace

// The device's own fields, which end the shared parameters. The first two are also written by hand
// in device_record_head, so their place at the front matters.
void write_device_part(u_archive& out, const device_part_record& r)
{
    out.w_str(0, "snd_dress", "sound", device_text(r.snd_dress));
    out.w_str(0, "snd_remove", "sound", device_text(r.snd_remove));
    out.w_str(0, "device_time_anim", "stringz", device_text(r.device_time_anim));
    out.w_str(0, "device_dress_anim", "stringz", device_text(r.device_dress_anim));
    out.w_str(0, "device_remove_anim", "stringz", device_text(r.device_remove_anim));
    out.w_str(0, "device_idle_anim", "stringz", device_text(r.device_idle_anim));
    out.w_str(0, "snd_idle", "sound", device_text(r.snd_idle));
    out.w_u32(0, "hud_device_id", "u32", r.hud_device_id);
    out.w_bool(0, "dress_by_event", "bool", r.dress_by_event);
    out.w_str(0, "event_dress", "stringz", device_text(r.event_dress));
}

void write_device_view(u_archive& out, const device_view_record& r)
{
    write_device_view_pose(out, r);
    write_device_view_tracks(out, r);
}

// Writes no version: the caller must have written it already. The kinds that embed a device take
// it from that inner record.
void write_device_params(u_archive& out, const device_record& r)
{
    // The caption is passed beside the item because the device record holds it outside, and the
    // item is marked collideable whatever the record says.
    write_item_object_part(out, r.item, {.caption = r.caption, .collideable = true});
    out.w_str(0, "hud_model", "ref_model", device_text(r.hud_model));
    write_hud_time_motions(out, r.time_motions);
    out.w_bool(0, "disable_hud_anim", "bool", r.disable_hud_anim);
    write_ui_entity(out, r.ui);
    write_device_part(out, r.device);
}

// The plain form of the layout, with nothing between parameters and view. The flag chooses whether
// the archive carries debug information about its fields; the calls are the same in both forms.
bytes device_static_data(const device_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        write_device_params(out, r);
        write_device_view(out, r.view);
    });
}

void write_device_level_part(u_archive& out, bool silent_mode)
{
    out.w_bool(0, "silent_mode", "bool", silent_mode);
}

namespace {

constexpr const char* mask_texture_kind = "texture, str_shared";
constexpr const char* mask_particles_kind = "particles, str_shared";

// Used by both forms of the stage list, so a stage has the same fields whether its array is real
// or imitated.
void write_gasmask_stage(u_archive& rec, const gasmask_stage_record& stage)
{
    rec.w_fp32(0, "threshold", "fp32", stage.threshold);
    rec.w_str(0, "texture_dif", mask_texture_kind, device_text(stage.texture_dif));
    rec.w_str(0, "texture_dis", mask_texture_kind, device_text(stage.texture_dis));
    rec.w_str(0, "crash_bone", "locator_str", device_text(stage.crash_bone));
    rec.w_str(0, "gh_hud_particles", mask_particles_kind, device_text(stage.gh_hud_particles));
    rec.w_str(0, "gh_particles", mask_particles_kind, device_text(stage.gh_particles));
    rec.w_str(0, "gh_sound", "sound", device_text(stage.gh_sound));
}

void write_gasmask_stages(u_archive& out, const gasmask_record& r)
{
    // A claimed count other than zero wins over the real number of stages. With 5 claimed and two
    // stages present, the stream says 5 and holds two records, so a reader that believes the count
    // runs on into the fields after them. This form imitates an untagged array, so it fits a
    // record written with tagged false.
    if (r.claimed_stage_count) {
        // The untagged array's form by hand: its count, then the records in
        // place, fewer than the count says.
        out.w_u32(0, "count", "u32", r.claimed_stage_count);
        for (const gasmask_stage_record& stage : r.stages)
            write_gasmask_stage(out, stage);
        return;
    }
    // The element pattern numbers the records with four digits, and the count comes from the list
    // itself.
    auto rows = out.w_array(0, "gasmask_health_sets", "rec_%04d", u32(r.stages.size()));
    for (const gasmask_stage_record& stage : r.stages)
        write_gasmask_stage(**rows->next(), stage);
    // One call more than there are stages: two stages make three calls, an empty list makes just
    // this one. It moves the array past its last record before other fields are written.
    rows->next();
}

// The fields that only the gas mask has. The stage list comes last, so its varying length pushes
// back the view and the fields after it but nothing within this part.
void write_gasmask_part(u_archive& out, const gasmask_record& r)
{
    out.w_str(0, "gasmask_take_off_anim", "stringz", device_text(r.take_off_anim));
    out.w_str(0, "gasmask_change_filter_anim", "stringz", device_text(r.change_filter_anim));
    out.w_fp32(0, "after_take_off_time", "fp32", r.after_take_off_time);
    out.w_str(0, "gasmask_filter_id", "stringz", device_text(r.filter_id));
    out.w_u32(0, "gasmask_replace_interval", "u32", r.replace_interval);
    out.w_str(0, "indoor_hud_gasmask", mask_texture_kind, device_text(r.indoor));
    out.w_str(0, "indoor_hud_gasmask_dist", mask_texture_kind, device_text(r.indoor_dist));
    out.w_str(0, "outdoor_hud_gasmask", mask_texture_kind, device_text(r.outdoor));
    out.w_str(0, "outdoor_hud_gasmask_dist", mask_texture_kind, device_text(r.outdoor_dist));
    out.w_str(0, "event_enable_crash", "stringz", device_text(r.event_enable_crash));
    out.w_str(0, "event_disable_crash", "stringz", device_text(r.event_disable_crash));
    out.w_fp32(0, "mid_usage_time", "fp32", r.mid_usage_time);
    out.w_fp32(0, "mid_usage_value", "fp32", r.mid_usage_value);
    out.w_fp32(0, "critical_usage_time", "fp32", r.critical_usage_time);
    out.w_fp32(0, "critical_usage_value", "fp32", r.critical_usage_value);
    out.w_fp32(0, "mp_hit", "fp32", r.mp_hit);
    out.w_fp32(0, "mp_hit_apply_speed", "fp32", r.mp_hit_apply_speed);
    out.w_fp32(0, "single_hit_apply_speed", "fp32", r.single_hit_apply_speed);
    out.w_str(0, "particles_bone", "stringz", device_text(r.particles_bone));
    out.w_u16(0, "max_filter_time", "u16", r.max_filter_time);
    out.w_str(0, "snd_lowfilter", "sound", device_text(r.snd_lowfilter));
    out.w_str(0, "snd_lowfilter_surv", "sound", device_text(r.snd_lowfilter_surv));
    write_gasmask_stages(out, r);
}

} // namespace

// Three fields follow the view here. They belong to the mask but cannot move into
// write_gasmask_part, which is written ahead of the view.
bytes gasmask_static_data(const gasmask_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        write_gasmask_part(out, r);
        write_device_view(out, r.device.view);
        out.w_str(0, "camera_track_take_off", device_track_kind, device_text(r.camera_track_take_off));
        out.w_str(0, "snd_take_off", "sound", device_text(r.snd_take_off));
        out.w_str(0, "camera_gasmask_blink", device_track_kind, device_text(r.camera_gasmask_blink));
    });
}

// The threshold sits between parameters and view, the one field by which this record differs from
// a plain device's.
bytes filter_static_data(const filter_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        out.w_fp32(0, "spent_threshold", "fp32", r.spent_threshold);
        write_device_view(out, r.device.view);
    });
}

// The value goes out unchanged as a float in seconds, without a check of its range.
void write_filter_level_part(u_archive& out, float stock_seconds)
{
    out.w_fp32(0, "timer", "fp32", stock_seconds);
}

void write_gasmask_level_part(u_archive& out, float current_time, float total_time, float hit_force,
                              u16 current_filter)
{
    out.w_fp32(0, "current_time", "fp32", current_time);
    out.w_fp32(0, "total_time", "fp32", total_time);
    out.w_fp32(0, "hit_force", "fp32", hit_force);
    // Written as a constant and not offered as a parameter, so each record made here starts with
    // the same value.
    out.w_fp32(0, "vs_effect", "fp32", -1.0f);
    out.w_u16(0, "current_filter", "u16", current_filter);
}

// The kind's fields are split around the view: ten before it and eight after. A new field has to
// go on the side where the reader looks for it, not simply beside a related one.
bytes charger_static_data(const charger_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        out.w_str(0, "seq_idle", "stringz", device_text(r.seq_idle));
        out.w_str(0, "anim_walk", "stringz", device_text(r.anim_walk));
        out.w_str(0, "anim_run", "stringz", device_text(r.anim_run));
        out.w_str(0, "anim_sprint", "stringz", device_text(r.anim_sprint));
        out.w_str(0, "anim_pumping", "stringz", device_text(r.anim_pumping));
        out.w_str(0, "event_pumping", "stringz", device_text(r.event_pumping));
        out.w_fp32(0, "charge_step_ex", "fp32", r.charge_step_ex);
        out.w_fp32(0, "voltage", "fp32", r.voltage);
        out.w_str(0, "anim_idle_long_prefix", "stringz", device_text(r.anim_idle_long_prefix));
        out.w_fp32(0, "time_before_long_idle", "fp32", r.time_before_long_idle);
        out.w_fp32(0, "low_battery_border", "fp32", r.low_battery_border);
        write_device_view(out, r.device.view);
        out.w_str(0, "camera_track_pump_fast", device_track_kind, device_text(r.camera_track_pump_fast));
        out.w_str(0, "camera_track_time_in", device_track_kind, device_text(r.camera_track_time_in));
        out.w_str(0, "camera_track_time_out", device_track_kind, device_text(r.camera_track_time_out));
        out.w_str(0, "camera_track_time_idle", device_track_kind, device_text(r.camera_track_time_idle));
        out.w_str(0, "anim_pump_fast", "stringz", device_text(r.anim_pump_fast));
        out.w_str(0, "anim_time_in", "stringz", device_text(r.anim_time_in));
        out.w_str(0, "anim_time_out", "stringz", device_text(r.anim_time_out));
        out.w_str(0, "anim_time_idle", "stringz", device_text(r.anim_time_idle));
    });
}

// The idle camera track appears twice under one name: first the record's own, among the fields of
// this kind, then the view's. The two may differ, and in a flat stream only their position tells
// them apart.
bytes nightvision_static_data(const nightvision_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        out.w_fp32(0, "threshold_warning", "fp32", r.threshold_warning);
        out.w_fp32(0, "threshold_off", "fp32", r.threshold_off);
        out.w_str(0, "snd_lowbat", "sound", device_text(r.snd_lowbat));
        out.w_fp32(0, "power_consumption", "fp32", r.power_consumption);
        out.w_fp32(0, "light_brightness", "fp32", r.light_brightness);
        // Goes through the archive's angle call and not the plain float one, as the wick's two
        // angles do; the kind text beside it names both.
        out.w_angle(0, "light_cone", "angle, fp32", r.light_cone);
        out.w_fp32(0, "light_range", "fp32", r.light_range);
        out.w_str(0, "light_texture", "texture, str_shared", device_text(r.light_texture));
        out.w_u8(0, "light_scurve", "u8", r.light_scurve);
        out.w_bool(0, "light_shadowed", "bool", r.light_shadowed);
        out.w_vec3f(0, "light_offset", "vec3f", {r.light_offset[0], r.light_offset[1], r.light_offset[2]});
        out.w_str(0, "device_dress_lh", "stringz", device_text(r.device_dress_lh));
        out.w_str(0, "device_remove_lh", "stringz", device_text(r.device_remove_lh));
        out.w_str(0, "switch_to_on", "stringz", device_text(r.switch_to_on));
        out.w_str(0, "switch_to_off", "stringz", device_text(r.switch_to_off));
        out.w_str(0, "camera_track_idle", device_track_kind, device_text(r.camera_track_idle));
        out.w_str(0, "camera_track_fade_in", device_track_kind, device_text(r.camera_track_fade_in));
        out.w_str(0, "camera_track_fade_out", device_track_kind, device_text(r.camera_track_fade_out));
        out.w_str(0, "camera_track_fade_out_quick", device_track_kind, device_text(r.camera_track_fade_out_quick));
        out.w_str(0, "particle_idle", "particles, str_shared", device_text(r.particle_idle));
        out.w_str(0, "event_activate", "stringz", device_text(r.event_activate));
        out.w_str(0, "event_deactivate", "stringz", device_text(r.event_deactivate));
        out.w_str(0, "event_hud_drop", "stringz", device_text(r.event_hud_drop));
        write_device_view(out, r.device.view);
    });
}

bytes damaged_device_static_data(const device_record& r, device_damage damage)
{
    // Built untagged on purpose: only in a flat stream is a shorter record, written with the same
    // calls, a prefix of the longer one.
    bytes whole = device_static_data(r, false);
    if (damage == device_damage::last_byte_missing) {
        // Removing the last element of an empty container is undefined, hence the test.
        if (!whole.empty())
            whole.pop_back();
        return whole;
    }
    const bytes head = device_record_head(r, damage);
    // The head supplies only a length; the bytes kept are those of the whole record. If the whole
    // were 300 bytes and the head 120, the first 120 would remain. Taking the smaller size keeps
    // the resize from growing the record with zeros.
    whole.resize(head.size() < whole.size() ? head.size() : whole.size());
    return whole;
}

// The ampoule bone prefix comes after the view while the other medkit fields come before it, so
// the two groups cannot be joined.
bytes medkit_static_data(const medkit_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        out.w_fp32(0, "regeneration_boost_time", "fp32", r.regeneration_boost_time);
        out.w_fp32(0, "regeneration_boost_factor", "fp32", r.regeneration_boost_factor);
        out.w_u32(0, "cost", "u32", r.cost);
        out.w_str(0, "event_heal", "stringz", device_text(r.event_heal));
        out.w_str(0, "anim", "stringz", device_text(r.anim));
        write_device_view(out, r.device.view);
        out.w_str(0, "bone_ampule_prefix", "stringz", device_text(r.bone_ampule_prefix));
    });
}

// Shared by the lighter's and the player map's records, so a change here alters both layouts. In
// each it comes after the view's pose, directly for the map and after the tracks for the lighter.
void write_wick(u_archive& out, const wick_record& r)
{
    // Plain pointers to the record's arrays: four colour components and three offset components
    // are read from them.
    const float* c = r.wick_light_color;
    const float* o = r.wick_light_offset;
    out.w_str(0, "wick_bone", "bone_id", device_text(r.wick_bone));
    out.w_str(0, "wick_particles", "particles, str_shared", device_text(r.wick_particles));
    out.w_str(0, "wick_color_anim", "ref_coloranim", device_text(r.wick_color_anim));
    out.w_fp32(0, "wick_light_radius", "fp32", r.wick_light_radius);
    out.w_u8(0, "wick_light_scurve", "u8", r.wick_light_scurve);
    out.w_fp32(0, "wick_near_plane", "fp32", r.wick_near_plane);
    out.w_fp32(0, "wick_light_brightness", "fp32", r.wick_light_brightness);
    out.w_color_vec4f(0, "wick_light_color", "color, vec4f", {c[0], c[1], c[2], c[3]});
    out.w_vec3f(0, "wick_light_offset", "vec3f", {o[0], o[1], o[2]});
    out.w_angle(0, "wick_dev_way_angle", "angle, fp32", r.wick_dev_way_angle);
    out.w_angle(0, "wick_dev_move_angle", "angle, fp32", r.wick_dev_move_angle);
    out.w_fp32(0, "wick_dev_max_move", "fp32", r.wick_dev_max_move);
    out.w_str(0, "smoke_particles", "particles, str_shared", device_text(r.smoke_particles));
    out.w_str(0, "smoke_modif", "particles_modifier, str_shared", device_text(r.smoke_modif));
}

// The same field name is written twice with different kinds: as a plain string before the view
// from one member, and as an animation at the very end from another. Swapping the two members
// would still give a readable record, but with the values exchanged.
bytes lighter_static_data(const lighter_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        out.w_str(0, "device_no_hud", "stringz", device_text(r.device_no_hud));
        out.w_str(0, "start_wick", "stringz", device_text(r.start_wick));
        out.w_str(0, "stop_wick", "stringz", device_text(r.stop_wick));
        out.w_str(0, "no_hud_idle", "stringz", device_text(r.no_hud_idle));
        out.w_str(0, "snd_on", "sound", device_text(r.snd_on));
        out.w_str(0, "snd_off", "sound", device_text(r.snd_off));
        write_device_view(out, r.device.view);
        write_wick(out, r.wick);
        out.w_str(0, "device_no_hud", "animation_str", device_text(r.view_no_hud));
    });
}

// Adds one text to the plain device layout, between parameters and view.
bytes shield_static_data(const shield_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.device.version);
        write_device_params(out, r.device);
        out.w_str(0, "device_no_hud", "stringz", device_text(r.device_no_hud));
        write_device_view(out, r.device.view);
    });
}

// The remaining ampoules, kept in the level's data and apart from the static record, so that each
// placed medkit can have its own number.
void write_medkit_level_part(u_archive& out, u32 ampoules) { out.w_u32(0, "ampulas_num", "u32", ampoules); }

} // namespace vfx

namespace vfx {

// The position in this table is both the order in the file and the index into the record's
// motions: entry 8 is the change from map 0 to 1, and the last three, 26 to 28, are the flame's.
// Inserting a key shifts the entries after it, and the size is repeated in the loop that writes
// them.
const char* const player_map_motion_keys[29] = {
    "anim_map_0_draw",   "anim_map_0_holster", "anim_map_1_holster", "anim_map_2_holster", "anim_map_3_holster",
    "anim_map_0_idle",   "anim_map_0_walk",    "anim_map_0_run",     "anim_map_0_to_1",    "anim_map_0_to_2",
    "anim_map_0_sprint", "anim_map_1_idle",    "anim_map_1_walk",    "anim_map_1_run",     "anim_map_1_to_0",
    "anim_map_1_to_3",   "anim_map_2_idle",    "anim_map_2_walk",    "anim_map_2_run",     "anim_map_2_to_0",
    "anim_map_2_to_3",   "anim_map_3_idle",    "anim_map_3_walk",    "anim_map_3_run",     "anim_map_3_to_1",
    "anim_map_3_to_2",   "anim_flame_in",      "anim_flame_idle",    "anim_flame_out",
};

// Works like the motion table for the record's sounds. Entries 0 to 9 name map actions and 10 and
// 11 the two change sounds; the loop below repeats the size of 12.
const char* const player_map_sound_keys[12] = {
    "snd_map_0_draw", "snd_map_0_holster", "snd_map_0_to_1", "snd_map_0_to_2", "snd_map_1_to_0",
    "snd_map_1_to_3", "snd_map_2_to_0",    "snd_map_2_to_3", "snd_map_3_to_1", "snd_map_3_to_2",
    "map_change_sound", "mission_change_sound",
};

// Repeats the opening calls of write_device_params instead of using it, because this record has
// neither the interface part nor the device part that function would add.
bytes player_map_static_data(const player_map_record& r, bool tagged)
{
    return archive_bytes(tagged ? archive_def::debug_info : 0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        write_item_object_part(out, r.item, {.caption = r.caption, .collideable = true});
        out.w_str(0, "hud_model", "ref_model", device_text(r.hud_model));
        write_hud_time_motions(out, r.time_motions);
        out.w_bool(0, "disable_hud_anim", "bool", r.disable_hud_anim);
        // The number of fields does not depend on how many motions were given. With three motions,
        // entries 3 to 28 go out as empty strings; entries beyond the 29th are ignored. Stopping
        // early would shift what follows in a flat stream.
        for (u32 i = 0; i < 29; ++i)
            out.w_str(0, player_map_motion_keys[i], "stringz", device_text(i < r.motions.size() ? r.motions[i] : ""));
        // Short or long sound lists are padded and cut in the same way, so the wick names after
        // them keep their place.
        for (u32 i = 0; i < 12; ++i)
            out.w_str(0, player_map_sound_keys[i], "sound", device_text(i < r.sounds.size() ? r.sounds[i] : ""));
        out.w_str(0, "start_wick", "stringz", device_text(r.start_wick));
        out.w_str(0, "stop_wick", "stringz", device_text(r.stop_wick));
        out.w_str(0, "milestone_change_trk", "stringz", device_text(r.milestone_change_trk));
        out.w_str(0, "map_texture", "stringz", device_text(r.map_texture));
        // Only the pose half of the view is written, and the wick follows directly; calling
        // write_device_view here would insert three camera tracks between them.
        write_device_view_pose(out, r.view);
        write_wick(out, r.wick);
        // These five layout values go out as single bytes, so each is limited to 0 to 255.
        out.w_u8(0, "header_font_size", "u8", r.header_font_size);
        out.w_u8(0, "header_offset", "u8", r.header_offset);
        out.w_u8(0, "task_font_size", "u8", r.task_font_size);
        out.w_u8(0, "task_offset", "u8", r.task_offset);
        out.w_u8(0, "line_spacing", "u8", r.line_spacing);
    });
}

} // namespace vfx
