#pragma once
// The demo level's shotguns in the player's hands (tools/demo_combat and
// the shotguns' engine case): the player takes "demo_duplet" and a box of
// its shells ("demo_shells"), loads both barrels, fires the left, then the
// right barrel, after which the emptied gun opens its breech by itself and
// loads both at the reload motion's tag, and fires both at once with the aim
// key; then takes "demo_uboynicheg", empties its drum to half (3 of 6),
// reloads it shell by shell and fires once. Every shot and load is taken
// at the view model's motion tags through the engine's frames. A line
//   "demo_combat: the duplet fired left, right and both and reloaded 2 shells"
// and
//   "demo_combat: the drum shotgun loaded 3 shells one by one and fired"
// say that it was so (scripts/run.sh checks both).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

class weapon_ammo;
class weapon_magazined;

namespace vfx {

// The level's firearm `name` when it is of class `class_id`, else null.
weapon_magazined* demo_level_firearm(const char* name, u32 class_id);
// A box of `count` of the gun's cartridges made by the class registry and
// taken by the level's player (kept alive until the next call or
// drop_demo_cartridges, which a process that ends the engine calls
// first); null without a player's inventory.
weapon_ammo* carry_demo_cartridges(const weapon_magazined* gun, int count);
void drop_demo_cartridges();
// The level's player takes `gun` and makes it his active item; true once
// it is drawn, at rest with its view model, within `frame_limit` frames.
bool hold_demo_firearm(weapon_magazined* gun, void (*frame)(), int frame_limit);

struct demo_shotgun_result {
    std::string missing;
    // The duplet: cartridges loaded after the left shot, the right shot,
    // the reload and the double shot; the barrel fired by the first two.
    u32 after_left = 0xFF, after_right = 0xFF, after_reload = 0xFF, after_double = 0xFF;
    bool left_barrel_fired = false, right_barrel_fired = false;
    // Bit n set: state 9 + n ... bit 0 the breech opened (9), bits 1 to 4
    // the double load, left, right and closing states (76 to 79) were seen.
    u32 reload_states = 0;
    // The duplet's smoke effects made, drawn in a frame while the breech
    // was open (render entries appended).
    bool smoke_made = false;
    u32 smoke_drawn = 0;
    // The drum: the shells its reload added, the view model's tags after
    // which one more shell was loaded, its count after the reload and
    // after the shot.
    u32 drum_loads = 0, drum_single_steps = 0, drum_loaded = 0, drum_after_shot = 0xFF;
    u8 drum_shells = 0;
    bool duplet_ok() const;
    bool drum_ok() const;
};
demo_shotgun_result demo_shotguns(void (*frame)(), int frame_limit);
bool print_demo_shotguns(const demo_shotgun_result& result);

} // namespace vfx
