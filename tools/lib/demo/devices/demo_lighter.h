#pragma once
// The demo's left-hand devices: the lighter ("LIGHTER", slot 19) with its
// own view model "demo_lighter_hud" (a small metal case whose "fire"
// locator is the wick), hung at the arms' left-hand locator, and the
// shield ("SHIELD", slot 21) with its own view model "demo_shield_hud"
// (models/shield_writer.h), hung there too; the demo player
// carries both; the carried rifle's left-hand motions for their slots
// (tools/lib/game_data/weapon_data_writer.h) carry the tags that drive them.
// And the demo's use of them:
//
// demo_light_and_hold: with the carried rifle in the hands and the
// player in control, the lighter key of the demo's configuration ("bind
// lighter kL") is pressed as a person presses it; the frames run until the
// rifle's left-hand motion has lit the flame (the wick's point light on);
// the player's way point is set on the demo rifle at the hall's side (as a
// script sets it) until the flame leans toward it, then the player walks
// forward on W until the flame leans back against the walk (each for up to
// 300 frames); the lighter key puts the flame out; then the shield is
// raised in the left hand (state 4, its view model drawn at the hand)
// and, by its action again, put down
// (state 0: the left hand's return plays the rifle's idle, whose drop tags
// it hears). Its lines (tools/demo_devices prints
// them, scripts/run.sh checks both):
// "demo_devices: the lighter's flame leaned back when the player walked and
// leaned N degrees toward the way point (...)" and "demo_devices: the
// lighter burned and its key put it out, the shield was held".
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded.

#include <filesystem>
#include <string>

#include "core/types.h"
#include "game_data/device_writer.h"
#include "level/entity_list_writer.h"

class lighter;
class shield;

namespace vfx {

class chunk_file;

inline constexpr u32 demo_lighter_static_id = 0, demo_shield_static_id = 0;
inline constexpr u16 demo_carried_lighter_id = 876, demo_carried_shield_id = 877;
inline constexpr const char* demo_carried_lighter_name = "demo_lighter_0";
inline constexpr const char* demo_carried_shield_name = "demo_shield_0";
// The demo's configuration line that binds the lighter action.
inline constexpr const char* demo_lighter_binding = "bind lighter kL";

inline constexpr const char* demo_lighter_hud_model = "demo_lighter_hud";

lighter_record demo_lighter_record();
// The lighter's view model files.
bool write_demo_lighter_model(const std::filesystem::path& tree);
shield_record demo_shield_record();
void add_demo_lighter_static_data(chunk_file& config);
entity_fields demo_lighter_entity(u16 parent_id, const float (&position)[3]);
entity_fields demo_shield_entity(u16 parent_id, const float (&position)[3]);

// The carried lighter of the running level; null without one.
lighter* demo_carried_lighter();
// The lighter's flame burns: the view model it shows has its wick's light
// on.
bool demo_flame_lit(lighter& flame);
// Presses the lighter key (L) as a person does and runs frames until the
// flame is `lit` (at most frame_limit); true when it came so.
bool demo_press_lighter(lighter& flame, bool lit, int frame_limit);

// The carried shield of the running level; null without one.
shield* demo_carried_shield();
// The shield's view model hangs at the arms' left-hand locator and the
// HUD draws it.
bool demo_shield_drawn(shield& guard);
// The player's hands at rest, the rifle in them and its left hand free to
// take the shield (or to put it down): the shield action would act now.
bool demo_shield_ready();
// The inventory's left-hand shield action (no key of the default list
// takes it), taken once demo_shield_ready holds; then the frames run until the
// shield is `up` (held in state 4, its view model drawn in the left hand)
// or down (state 0), at most frame_limit each; true when it came so.
bool demo_shield_action(shield& guard, bool up, int frame_limit);

struct demo_lighter_result {
    std::string missing;
    bool lit = false;
    // The flame leaned back while the player walked forward.
    bool leaned_back = false;
    // It leaned toward the way point.
    bool leaned = false;
    // The lighter's view model was updated by the HUD (it steers the flame).
    bool view_updated = false;
    bool put_out = false;
    bool shield_up = false;
    // Its view model drawn in the left hand while up.
    bool shield_shown = false;
    bool shield_down = false;
    // The flame's lean from straight up, degrees.
    float lean_degrees = 0;
};
demo_lighter_result demo_light_and_hold(int frame_limit);
bool print_demo_lighter(const demo_lighter_result& result);

} // namespace vfx
