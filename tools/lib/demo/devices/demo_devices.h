#pragma once
// The demo's hand device ("DEVICE"): its record (the view model the demo's
// arms model, with the motions "device_dress" (its time tag
// "event_dress"), "device_idle" (looped) and "device_remove" in the arms'
// motion folder, and the three camera tracks of its view model), the device
// the demo player carries in slot 4, and the demo's wearing and taking off:
//
// demo_wear_device: the inventory's action 42 puts the device on, the
// frames run until its dress motion ends and it is worn, then action 42
// takes it off and the frames run until its remove motion ends; a line
// (tools/demo_devices prints it and scripts/run.sh checks it):
// "demo_devices: the device was worn after N ms and taken off".
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded, with the level's player in control.

#include <filesystem>
#include <string>

#include "core/types.h"
#include "game_data/device_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

class chunk_file;

inline constexpr u32 demo_device_static_id = 0;
inline constexpr u32 demo_device_slot = 4;
inline constexpr u16 demo_carried_device_id = 870;
inline constexpr const char* demo_carried_device_name = "demo_device_0";
// Frames of its motions (30 a second).
inline constexpr u32 demo_device_dress_frames = 15, demo_device_remove_frames = 12, demo_device_idle_frames = 30;

device_record demo_device_record();
void add_demo_device_static_data(chunk_file& config);
// The device's motions in the arms' motion folder.
bool write_demo_device_motions(const std::filesystem::path& tree);
// The device carried by `parent_id` at `position`.
entity_fields demo_device_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id);

struct demo_device_result {
    // Empty when the device could be worn; else what was missing.
    std::string missing;
    bool worn = false;
    bool shown = false;
    bool taken_off = false;
    u32 worn_after_ms = 0;
    // Motions the record found on its view model (dress, idle, remove).
    u32 motions = 0;
};
demo_device_result demo_wear_device(void (*frame)(), int frame_limit);
bool print_demo_device(const demo_device_result& result);

} // namespace vfx
