#pragma once
// The hand device's record ("DEVICE" and the device kinds after it): the
// item's part, the hud container's part (its view model and timer motions,
// "disable_hud_anim"), the screen part, the device's own keys, then the
// view model's block (the hud item's part and its three camera tracks).
// Level data after the item's "flags0": "silent_mode".
//
//   vfx::device_record device = {.hud_model = "devices\\demo_device"};
//   vfx::bytes data = vfx::device_static_data(device, false);

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "game_data/hud_container_writer.h"
#include "game_data/weapon_data_writer.h"

class u_archive;

namespace vfx {

// The device's keys after the screen part, in file order.
struct device_part_record {
    std::string snd_dress = {}, snd_remove = {};
    // Motion-set base names of the view model.
    std::string device_time_anim = {}, device_dress_anim = "dress", device_remove_anim = "remove",
                device_idle_anim = "idle";
    std::string snd_idle = {};
    u32 hud_device_id = 0;
    bool dress_by_event = false;
    std::string event_dress = {};
};
void write_device_part(u_archive& out, const device_part_record& record);

// The view model's block: the hud item's pose and speeds, then
// "camera_track_idle", "camera_track_dress", "camera_track_remove".
struct device_view_record {
    std::string camera_track_idle = {}, camera_track_dress = {}, camera_track_remove = {};
    float hud_anim_speed = 1;
};
void write_device_view(u_archive& out, const device_view_record& record);

struct device_record {
    u16 version = 1;
    std::string caption = "device";
    item_part_fields item = {.slot = 4, .priority = 1, .slot_max_num = 1, .using_action = "take"};
    std::string hud_model = {};
    hud_time_motions time_motions = {};
    bool disable_hud_anim = false;
    ui_entity_record ui = {.id = 70, .description = "device_desc", .long_description = "device_long_desc"};
    device_part_record device = {};
    device_view_record view = {};
};
// The record after the "version": the four parts of the device's record.
void write_device_params(u_archive& out, const device_record& record);
// The whole static-data record: the "version", the device's part, the
// view model's block.
bytes device_static_data(const device_record& record, bool tagged);

// The device's level data after the item's: "silent_mode".
void write_device_level_part(u_archive& out, bool silent_mode);

// Damaged forms of a record, for the reader's tests and fuzz seeds: the
// record cut at each of these places.
enum class device_damage : u8 {
    // In the middle of the device's own keys (after "snd_remove").
    cut_in_device_part,
    // Before the view model's camera tracks.
    cut_before_tracks,
    // One byte short of the end.
    last_byte_missing,
};
bytes damaged_device_static_data(const device_record& record, device_damage damage);

} // namespace vfx
