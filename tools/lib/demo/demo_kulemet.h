#pragma once
// The demo's mounted gun ("KULEMET"): its kind's record (a cartridge of two
// pellets, 600 rounds a minute) and a placed gun whose barrel heats by a
// quarter a shot and never cools by itself, so the fourth shot overheats.

#include <string>

#include "formats/content_writers.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u32 demo_kulemet_static_id = 0;
inline constexpr u32 demo_kulemet_pellets = 2;

kulemet_record demo_kulemet_record();
kulemet_level_record demo_kulemet_level();
void add_demo_kulemet_static_data(chunk_file& config);
entity_fields demo_kulemet_entity(u16 id, const std::string& name, const float (&position)[3]);

} // namespace vfx
