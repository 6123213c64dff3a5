#pragma once
// The demo weapon in the hands: the level's weapon ("demo_weapon") is handed
// to a holder, drawn, fired, aimed and holstered through its actions, one
// engine frame at a time, and every change of its state is recorded.
// tools/demo_walk does it with the demo player and scripts/run.sh checks
// the lines it prints.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>
#include <vector>

#include "core/types.h"
#include "game/weapons/weapon.h"

class uobject;

class inventory;

namespace vfx {

struct demo_weapon_change {
    u8 from, to;
    bool operator==(const demo_weapon_change&) const = default;
};

// The input actions the demo presses, and the key's press and release.
namespace demo_keys {
inline constexpr u32 fire = 29, aim = 30, press = 1, release = 2;
}

// Records every change of the states of the weapons it listens to.
class demo_weapon_log final : public weapon_state_listener {
public:
    void on_weapon_state(u8 from, u8 to) override { changes.push_back({from, to}); }
    void on_weapon_gone(weapon&) override {}
    std::vector<demo_weapon_change> changes;
};

// The state's name, or its number for a state without one.
std::string demo_state_text(const weapon& gun, u8 state);

// The changes the run must make: drawn (14, 12, 0), a shot (5 and back),
// aimed (2, 3) and lowered (4, 0), holstered (13, 14).
std::vector<demo_weapon_change> demo_weapon_expected();

// Hands `gun` to `holder` and runs the sequence, `frame` after each step
// while a state motion plays (at most `frame_limit` frames for each); the
// holder gives the weapon up at the end. The changes in order.
std::vector<demo_weapon_change> demo_weapon_actions(weapon& gun, uobject& holder, void (*frame)(), int frame_limit);

// A line a change, "demo_walk: weapon: <name> -> <name>" (a state without
// a name by its number), then whether the changes were the expected ones:
// "demo_walk: the weapon answered fire and aim" (and true) or a line
// saying otherwise.
bool print_demo_weapon(const weapon& gun, const std::vector<demo_weapon_change>& changes);

// The level's player's own inventory, made when he has none yet; null
// without a level player. A stand-in player that holds a weapon in his
// place passes the HUD's lookups of what he carries to it.
inventory* demo_level_player_items();

} // namespace vfx
