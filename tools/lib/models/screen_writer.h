#pragma once
// The demo's screen: a skeletal model of one bone whose skin is a box on
// it and whose locator "locator_center" sits in front of the box's -z face,
// turned half round about y so that a text laid out on it reads from the
// front. The demo level places it scaled (demo_screen_scale) where the
// frame capture's view sees that face, and its graph runs the news ticker
// on it from the level's start.

#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

inline constexpr const char* demo_screen_model = "demo_screen";
inline constexpr u32 demo_screen_crc = 0x5C4EE001u;
// The box's side in model units and the locator's centre (model space).
inline constexpr float demo_screen_side = 1;
inline constexpr float demo_screen_centre[3] = {0, 0.5f, -0.52f};

skeleton_file demo_screen_skeleton();
// The screen "demo_screen" (a gameplay entity, id 210) standing behind the
// left end of the row of crates, its front face towards the frame capture's eye at
// (0, 1, 0), and the script holder "demo_screen_news" (id 211) whose graph
// starts the news ticker on it at the level's start.
inline constexpr u16 demo_screen_id = 210, demo_screen_news_id = 211;
inline constexpr float demo_screen_position[3] = {-4, 0, 12};
inline constexpr float demo_screen_scale = 4;
entity_fields demo_screen_entity();
script_graph demo_screen_news_graph();
entity_fields demo_screen_news_entity();

// The model file and its mesh by file name in "content/meshes".
std::vector<std::pair<std::string, bytes>> demo_screen_files();

} // namespace vfx
