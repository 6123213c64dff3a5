#pragma once
// The demo's battery devices: the charger ("CHARGER", slot 12) on its own
// view model "demo_charger_hud" (the dynamo's case with the gauge, whose
// needle is the bone "b_arrow"; its motions "charger_dress", "charger_idle",
// "charger_pump", "charger_remove" and the needle's sequences "arrow" and
// "arrow_splash") and the night vision ("NIGHTVISION", slot 5) on the
// demo's arms model with its motions in the arms' motion folder
// ("nv_dress", "nv_idle", "nv_remove", "nv_switch_on" with the tag "nv_on",
// "nv_switch_off" with "nv_off") and the projected texture of its lamp
// (demo_nightvision_lamp), the two items the demo player carries, and the
// demo's drain and crank:
//
// demo_drain_and_crank: the inventory puts the night vision on switched
// off; the player's N action (43) switches it on (the switch motion, the
// fade-in, the lamp and HUD flag 8); the battery is set just above the
// night vision's "threshold_off" and the frames run until the drain holds
// the effects off; the charger action (76) takes the charger into the hands
// and fire presses (29), offered to the charger, crank it until the effects
// come back; the released charger key puts it away. N and 76 go through the
// player's key handling (rcv_key_press) as the bound keys' would. Its line (tools/demo_devices prints it, scripts/run.sh
// checks it): "demo_devices: night vision held off at 0.05 and came back
// after N strokes".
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

inline constexpr u32 demo_charger_static_id = 0, demo_nightvision_static_id = 0;
inline constexpr u16 demo_carried_charger_id = 873, demo_carried_nightvision_id = 874;
inline constexpr const char* demo_carried_charger_name = "demo_charger_0";
inline constexpr const char* demo_carried_nightvision_name = "demo_nightvision_0";
inline constexpr float demo_nightvision_threshold_off = 0.05f;
inline constexpr const char* demo_charger_hud_model = "demo_charger_hud";
// The locator of the needle's bone "b_arrow".
inline constexpr const char* demo_charger_needle = "arrow";

charger_record demo_charger_record();
nightvision_record demo_nightvision_record();
void add_demo_battery_static_data(chunk_file& config);
bool write_demo_battery_motions(const std::filesystem::path& folder);
entity_fields demo_charger_entity(u16 parent_id, const float (&position)[3]);
entity_fields demo_nightvision_entity(u16 parent_id, const float (&position)[3]);

struct demo_battery_result {
    std::string missing;
    bool worn = false;
    bool switched_on = false;
    bool lit = false;
    bool held_off = false;
    bool came_back = false;
    // The charger's view model played its needle while in the hands.
    bool needle = false;
    // The hands' charger phase while it was in them (inventory_player's).
    s32 hands_phase = 0;
    float held_off_at = 0;
    u32 strokes = 0;
    // The needle's turn (radians about the view axis) and the voltage when
    // the charger came into the hands and when the cranking was done.
    float needle_from = 0, needle_to = 0;
    float voltage_from = 0, voltage_to = 0;
};
demo_battery_result demo_drain_and_crank(void (*frame)(), int frame_limit);
bool print_demo_battery(const demo_battery_result& result);

} // namespace vfx
