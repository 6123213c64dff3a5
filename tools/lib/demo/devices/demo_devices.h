#pragma once
// The demo's hand device ("DEVICE"): its record (the view model the demo's
// arms model, with the motions "device_dress" (its time tag
// "event_dress"), "device_idle" (looped) and "device_remove" in the arms'
// motion folder, and the three camera tracks of its view model), the device
// the demo player carries in slot 4, and the demo's wearing and taking off:
//
// demo_wear_device: the inventory's action 42 puts the device on, the
// frames run until its dress motion ends and it is worn (its view model
// playing the dress motion and camera track, then the idle ones), then
// action 42 takes it off and the frames run until its remove motion ends;
// the simple NPC's device of the same record is put on and taken off,
// which only sets and clears its flag; a line
// (tools/demo_devices prints it and scripts/run.sh checks it):
// "demo_devices: the device was worn after N ms and taken off". Its dress
// sound ("device\dress") must play as the player's (the sound of an
// object at the listener, in the player's voice): "demo_devices: the dress
// sound played as the player's". While it is worn the second device of its
// record ("demo_device_1", carried outside the slots) is put on: it shows
// no view model until the first gives it up, then shows it, is worn and
// taken off: "demo_devices: the second device of the record waited for its
// view model and then wore it".
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded, with the level's player in control.

#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "game_data/device_writer.h"
#include "level/entity_list_writer.h"
#include "models/motion_writer.h"

class cplayer;

namespace vfx {

class chunk_file;

// The running level's player; null without one.
cplayer* demo_level_player();

inline constexpr u32 demo_device_static_id = 0;
inline constexpr u32 demo_device_slot = 4;
inline constexpr u16 demo_carried_device_id = 870;
inline constexpr const char* demo_carried_device_name = "demo_device_0";
// The second device of the record the player carries, outside the slots.
inline constexpr u16 demo_second_device_id = 879;
inline constexpr const char* demo_second_device_name = "demo_device_1";
// Frames of its motions (30 a second).
inline constexpr u32 demo_device_dress_frames = 15, demo_device_remove_frames = 12, demo_device_idle_frames = 30;
// The gas mask's rise to the face (its dress, 30 frames a second): two
// seconds, so that a window drawing a few frames a second shows it rising
// in several of them (scripts/window_check.sh reads one).
inline constexpr u32 demo_gasmask_rise_frames = 60;

device_record demo_device_record();
// A still motion of the arms of `frames` frames, looped or not, with the
// time tag `tag` (none for null) half-way through.
motion_file demo_device_motion(u32 frames, bool looped, const char* tag);
void add_demo_device_static_data(chunk_file& config);
// The device's motions in the arms' motion folder.
bool write_demo_device_motions(const std::filesystem::path& tree);
// The device carried by `parent_id` at `position`.
entity_fields demo_device_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id);
// The device the NPC `parent_id` carries.
entity_fields demo_npc_device_entity(u16 parent_id, const float (&position)[3]);
// The second device of the record, carried by `parent_id`.
entity_fields demo_second_device_entity(u16 parent_id, const float (&position)[3]);

// The device the simple NPC carries, of the same record: its holder is no
// player, so wearing it only sets its flag.
inline constexpr u16 demo_npc_device_id = 878;
inline constexpr const char* demo_npc_device_name = "demo_npc_device";

struct demo_device_result {
    // Empty when the device could be worn; else what was missing.
    std::string missing;
    bool worn = false;
    bool shown = false;
    bool taken_off = false;
    u32 worn_after_ms = 0;
    // Motions the record found on its view model (dress, idle, remove).
    u32 motions = 0;
    // Seen on its view model in some frame of each state: dressing, its
    // dress motion and "camera_track_dress"; worn, its idle motion and
    // "camera_track_idle"; removing, "camera_track_remove".
    bool dress_motion = false, dress_track = false;
    bool idle_motion = false, idle_track = false;
    bool removing = false, remove_track = false;
    // The NPC's device: put on, its flag set and nothing else (its state,
    // no view model); taken off, the flag cleared.
    bool npc_flag_only = false;
    // The sound manager played "snd_dress" with the player as its owner.
    bool dress_sound = false;
    // The second device of the record: without a view model while the
    // first was worn; with it once the first was off; worn; taken off.
    bool second_waited = false, second_shown = false, second_worn = false, second_off = false;
};
demo_device_result demo_wear_device(void (*frame)(), int frame_limit);
bool print_demo_device(const demo_device_result& result);

// ---- the gas mask and its filter stock ----
// The demo player's mask ("GASMASK", slot 4, capacity 60 s, its view model
// and world model the mask of models/gasmask_model_writer.h, which rises
// to the face, stays and goes down again, three condition stages whose
// crack meshes are its bones "crack_1" to "crack_3") and its filter stock ("FILTER", slot 8, 100 s of a
// capacity of 600). The plain device waits outside the slots while the
// mask is in slot 4; demo_wear_device lends it slot 4 for its round.
inline constexpr u32 demo_gasmask_static_id = 0, demo_filter_static_id = 0;
inline constexpr u16 demo_carried_gasmask_id = 871, demo_carried_filter_id = 872;
inline constexpr const char* demo_carried_gasmask_name = "demo_gasmask_0";
inline constexpr const char* demo_carried_filter_name = "demo_filter_0";
inline constexpr u16 demo_gasmask_capacity = 60;
inline constexpr float demo_filter_stock = 100;
// The fogging curve's critical time, and the time left at which the glass
// fogs to 0.8 (halfway from the critical value 0.6 to 1).
inline constexpr float demo_gasmask_critical = 12, demo_gasmask_fog_left = 6;
// Seconds left in the mask when demo_wear_gasmask takes it off.
inline constexpr float demo_gasmask_left = 25;

gasmask_record demo_gasmask_record();
// The filter stock's change motion on the arms and its frames (60 a
// second).
inline constexpr const char* demo_filter_change_motion = "filter_change";
inline constexpr u32 demo_filter_change_frames = 40;
filter_record demo_filter_record();
entity_fields demo_gasmask_entity(u16 parent_id, const float (&position)[3]);
entity_fields demo_filter_entity(u16 parent_id, const float (&position)[3]);
// Another filter: its own id and name, its item flags (bit 1 the take
// permission).
entity_fields demo_filter_entity(u16 id, const std::string& name, u16 parent_id, const float (&position)[3],
                                 u8 flags0);

// demo_wear_gasmask: action 42 puts the mask on; the frames run until it
// is worn; the mask's time is set to demo_gasmask_left and action 42
// takes it off; the frames run until it is off. Its line: "demo_devices:
// the gas mask was worn with 60 s and took 25 s back".
struct demo_gasmask_result {
    std::string missing;
    bool worn = false;
    bool taken_off = false;
    float worn_seconds = 0;
    float stock_worn = 0;
    float taken_back = 0;
};
demo_gasmask_result demo_wear_gasmask(void (*frame)(), int frame_limit);
bool print_demo_gasmask(const demo_gasmask_result& result);

// demo_crack_gasmask, the last round (it leaves the level without the
// mask): the carried mask, off and whole, is hit three times by a quarter
// of its condition; at each condition (1, 0.75, 0.5, 0.25) the stage of the
// record and the crack bone its world model shows are noted; at 0.5 it is
// put on and taken off, the crack bone its view model shows while it rises
// noted; then, broken, it is dropped by the inventory and must leave the
// level. Its lines: "demo_devices: the gas mask's stages at 1, 0.75, 0.5,
// 0.25: none, 0.75, 0.5, 0.25; its cracks crack_1, crack_1, crack_2,
// crack_3; dropped broken, it left the level", "demo_devices: put on at
// 0.5, the gas mask's view model rose with crack_2".
struct demo_crack_result {
    std::string missing;
    // Per condition: the stage's threshold (-1 for none) and the crack
    // bones the world model shows ("+" between two, "none").
    std::vector<float> stages;
    std::vector<std::string> cracks;
    // Put on and taken off at 0.5, and the crack bones its view model
    // showed while it rose ("no view model" without one).
    bool worn_cracked = false;
    std::string view_cracks = "no view model";
    bool gone = false;
};
demo_crack_result demo_crack_gasmask(void (*frame)(), int frame_limit);
bool print_demo_cracks(const demo_crack_result& result);

} // namespace vfx
