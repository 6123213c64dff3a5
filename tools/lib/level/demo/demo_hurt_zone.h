#pragma once
// The hurt zone "demo_hurt_zone" (a zone of type demo_hurt_zone_type, id
// demo_hurt_zone_id): a box on the open floor behind the player's start
// (2 m across, 3 m high), where no demo tool walks but
// scripts/window_check.sh, which walks the player into it to be hurt
// before Q heals it with the carried medkit (the medkit serves only below
// its boost threshold). The level's graph hears the level player's first
// entry with an any-player trigger of one reaction on the level's zones
// of that type: a scripted hit of demo_hurt_amount on the demo player
// (from full health to 0.4, below the medkit's 0.8, from where plain
// regeneration takes some seconds back there), whose "finish" echoes
// demo_hurt_line.
//
// Tools code: plain values in, records out; single-threaded.

#include "core/types.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_hurt_zone_id = 166;
inline constexpr u8 demo_hurt_zone_type = 2;
inline constexpr float demo_hurt_zone_position[3] = {-6, 0, -7};
inline constexpr float demo_hurt_zone_half = 1.0f, demo_hurt_zone_height = 1.5f;
inline constexpr float demo_hurt_amount = 0.6f;
inline constexpr const char* demo_hurt_line = "demo: the player was hurt";

entity_fields demo_hurt_zone_entity();
void add_demo_hurt_zone(script_graph& graph);

} // namespace vfx
