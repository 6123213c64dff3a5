#pragma once
// The demo level's turnable stand "demo_stand" ("STATION_STAND", id
// demo_stand_id): a post with a yoke on the locator "forward" and the
// skeleton parameter and sequence "kulemet_yaw", a grid over the parameter
// whose motions turn the yoke's bone, so the yoke's arm swings with the
// stand's angle (to the left as it grows). Its graph, when the
// player uses it ("use" trigger, action demo_stand_use_action), attaches
// the player to it and activates its station mode (a mounted gun's mode
// over the stand) demo_stand_attach_ms later; once the hands are shown
// it moves on ("do_next"), echoes demo_stand_control_line, has its stand
// mode turn the stand left for demo_stand_turn_ms at demo_stand_speed
// degrees a second, then deactivates; on "hide_hands" it moves on again
// (the station is free), detaches the player and echoes
// demo_stand_free_line.
//
// tools/demo_walk uses it and checks the turn; tools/frame_capture sees
// the yoke turned ("stand.png").
//
// Tools code: plain values in, records out; single-threaded.

#include <filesystem>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr const char* demo_stand_model = "demo_stand";
inline constexpr const char* demo_stand_name = "demo_stand";
inline constexpr u16 demo_stand_id = 760;
inline constexpr float demo_stand_position[3] = {-4, 0, -14};
inline constexpr const char* demo_stand_use_action = "man";
inline constexpr float demo_stand_speed = 30;
inline constexpr u32 demo_stand_turn_ms = 300;
inline constexpr u32 demo_stand_attach_ms = 500;
inline constexpr const char* demo_stand_control_line = "demo: station in control";
inline constexpr const char* demo_stand_free_line = "demo: station free";

void add_demo_stand_sequences(chunk_file& config);
// The model, skeleton, mesh and the "kulemet_yaw" grid's motions under
// `tree`.
bool write_demo_stand(const std::filesystem::path& tree);
script_graph demo_stand_graph();
entity_fields demo_stand_entity();

} // namespace vfx
