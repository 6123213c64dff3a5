#pragma once
// The demo's player map ("PLAYER_MAP", slot 6): its view model
// "demo_map_hud", a folded map held low in the middle of the view, its
// left half a brown cover and its right half the page (texture "_mapright",
// which shows the level map picture "demo\map_page" once the map is out),
// with the page's locators "loc_right_page_0" (its top left corner, x to
// the right and y down the page) and "loc_right_page_1" (its top right
// corner), and the pointer, a needle at the page's lower right on the bone
// "pointer". Its motions, in the view model's motion folder: each pose's
// idle (the root turned about the view's x axis: held, lit a little lower,
// aimed raised toward the eye's line, aimed and lit), each change between
// poses turning from one to the other, the draw from below the view, each
// pose's holster down out of it, one flame motion; and the pointer's
// sequence "arrow" (its action too), a grid over the parameter "pointer"
// (0 to 360 degrees) turning the needle clockwise that far. The demo
// player carries it. And the demo's reading of it:
//
// demo_read_map: the player presses the map key (41, M) through its key
// handling; the frames run until the map rests in the hands (state 1) with
// its view model; the frames run until the view model holds the one text
// the level's script left on the map (tools/lib/level/demo/demo_map_texts.h:
// two objectives written as the lighter first burned, the first removed
// again); the way point is set on the demo rifle and the frames run until
// the pointer rests on its bearing; the key again, and the frames run
// until the map is put away (state 0). Its lines (tools/demo_devices
// prints them, scripts/run.sh checks them): "demo_devices: the map showed
// 1 text", "demo_devices: the map's pointer turned N degrees toward the
// way point".
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded, with the level's player in control.

#include <filesystem>
#include <string>

#include "core/types.h"
#include "game_data/device_writer.h"
#include "level/entity_list_writer.h"

class player_map;

namespace vfx {

class chunk_file;

inline constexpr u32 demo_map_static_id = 0;
inline constexpr u16 demo_carried_map_id = 885;
inline constexpr const char* demo_carried_map_name = "demo_map_0";
inline constexpr const char* demo_map_hud_model = "demo_map_hud";
// The level map picture the page shows.
inline constexpr const char* demo_map_picture = "demo\\map_page";
// The text left on the page and the one written and removed (keys of the
// demo's string table).
inline constexpr const char* demo_map_objective = "demo_objective_crates";
inline constexpr const char* demo_map_removed = "demo_objective_rifle";

player_map_record demo_map_record();
void add_demo_map_static_data(chunk_file& config);
// The view model's files and its motions.
bool write_demo_map_model(const std::filesystem::path& tree);
entity_fields demo_map_entity(u16 parent_id, const float (&position)[3]);

// The demo player's map; null without one.
player_map* demo_carried_map();
// The map holds what the level's script left on it: the one objective
// demo_map_objective, a heading.
bool demo_map_holds_the_scripts_text(const player_map& map);
// The map key (41) pressed and let go through the player's key handling,
// then frames until the map rests in the hands (state 1, with its view
// model) or is put away (state 0); false after `frame_limit` frames.
bool demo_take_out_map(int frame_limit);
bool demo_put_away_map(int frame_limit);

// The player's way point set on the demo rifle at the hall's side (as a
// script's way-point action sets it): the frames run until the held map's
// pointer has turned from upright and come to rest on the way point's
// bearing, and the bone drawn stands where the map turned it; the
// pointer's turn then (degrees, to the right positive), NaN when it did
// not within `frame_limit` frames. The way
// point stays set until demo_clear_way_point.
float demo_point_map_to_way_point(int frame_limit);
void demo_clear_way_point();

struct demo_map_result {
    std::string failed;
    bool drawn = false;
    u32 texts = 0;
    bool pointed = false;
    float pointer_degrees = 0;
    bool put_away = false;
};
demo_map_result demo_read_map(int frame_limit);
bool print_demo_map(const demo_map_result& result);

} // namespace vfx
