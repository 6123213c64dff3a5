#pragma once
// The demo's gas-mask filters and glass: two filters lying on the hall's
// floor before the player ("FILTER", 20 s each, the carried stock's
// record), and the demo's round of the glass:
//
// demo_fog_and_change: the first floor filter is taken into the stock
// (its 20 s raised to the 60 s a pick-up brings at least, cut to the room
// left), the second refused with the stock at 541 of its 600 s; the mask
// is put on (action 42), its filter time set just above the curve's
// critical time and spent at four times the speed until the glass's fog
// point (demo_gasmask_fog_left), where spending stops; the frames run
// until the camera's gas-mask value has followed the target to 0.8; a
// cracked condition makes the next frame's overlay the stage's texture;
// then the player's filter key (53, T) plays the stock's change motion and
// the frames run until it ended and the mask is full again; the mask is
// taken off. Its line (tools/demo_devices prints it, scripts/run.sh checks
// it): "demo_devices: the mask fogged to 0.8 and the filter change
// refilled 60 s".
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded, with the level's player in control.

#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_floor_filter_ids[2] = {895, 896};
inline constexpr const char* demo_floor_filter_names[2] = {"demo_floor_filter_0", "demo_floor_filter_1"};
inline constexpr float demo_floor_filter_seconds = 20;
inline constexpr const char* demo_filter_model = "demo_filter_canister";

// The floor filters' world model "demo_filter_canister" in the tree's
// "content": a canister of one bone standing on its origin, a narrower
// neck on top; it has no physics model, so the filters lie as they did
// without one. False, with a line on standard error, when a file could not
// be written.
bool write_demo_filter_model(const std::filesystem::path& tree);

// The two filters on the floor a metre before the player, half a metre
// apart.
std::vector<entity_fields> demo_floor_filters(const float (&player_position)[3]);

struct demo_fog_result {
    std::string missing;
    // The first floor filter's seconds in the stock, and whether the second
    // was refused at 541 s.
    float picked_up = 0;
    bool second_refused = false;
    bool worn = false;
    bool fogged = false;
    float fog = 0;
    bool cracked_overlay = false;
    bool changed = false;
    float refilled_to = 0;
    bool taken_off = false;
};
demo_fog_result demo_fog_and_change(int frame_limit);
bool print_demo_fog(const demo_fog_result& result);

} // namespace vfx
