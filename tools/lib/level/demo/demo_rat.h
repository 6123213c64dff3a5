#pragma once
// The demo hall's rat "demo_rat" ("RAT", id 242) on the demo body's model,
// standing in the hall's east corner between the deal stall and the
// magnet, clear of every other walk of the demo and of the engine suites'
// blasts; neutral (friend type 0) and never forced into the AI's view, so
// that no soldier or monster takes it for an enemy. Its brain is the rat
// brain of the simple tasks with nothing to do: it stands and breathes.
// tools/demo_walk walks the player into it: it stays where it stands while
// the player walks through its place; in tools/demo_net_level the host
// carries it 3 m and the joiner's copy follows the snapshots.
//
// Tools code: plain values in, bytes out.

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_rat_id = 247;
inline constexpr const char* demo_rat_name = "demo_rat";
inline constexpr float demo_rat_position[3] = {17, 0, -9};

entity_fields demo_rat_entity();
// The "RAT" class record under static-data id 0: a plain NPC body's.
void add_demo_rat_static_data(chunk_file& config);

} // namespace vfx
