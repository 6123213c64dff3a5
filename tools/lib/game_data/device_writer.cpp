#include "game_data/device_writer.h"

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/math/constants.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

str_shared device_text(const std::string& value)
{
    return str_shared(value.c_str());
}

constexpr const char* device_track_kind = "camera_track, str_shared";

void write_device_view_pose(u_archive& out, const device_view_record& r)
{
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
    return archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        if (damage == device_damage::cut_before_tracks) {
            write_device_params(out, r);
            write_device_view_pose(out, r.view);
            return;
        }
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

void write_device_params(u_archive& out, const device_record& r)
{
    write_item_object_part(out, r.item, {.caption = r.caption, .collideable = true});
    out.w_str(0, "hud_model", "ref_model", device_text(r.hud_model));
    write_hud_time_motions(out, r.time_motions);
    out.w_bool(0, "disable_hud_anim", "bool", r.disable_hud_anim);
    write_ui_entity(out, r.ui);
    write_device_part(out, r.device);
}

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

bytes damaged_device_static_data(const device_record& r, device_damage damage)
{
    bytes whole = device_static_data(r, false);
    if (damage == device_damage::last_byte_missing) {
        if (!whole.empty())
            whole.pop_back();
        return whole;
    }
    const bytes head = device_record_head(r, damage);
    whole.resize(head.size() < whole.size() ? head.size() : whole.size());
    return whole;
}

} // namespace vfx
