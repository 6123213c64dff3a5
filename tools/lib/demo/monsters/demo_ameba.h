#pragma once
// The ameba of the second demo level: "demo_ameba" ("AMEBA", id 4073) on
// the demo monster's model, in a squad of its own (a brain outside one
// keeps no memory, and its senses never run), standing in the yard's east
// clear of the other steps. It is nobody's enemy until its step: hostile,
// it would chase the player through the yard's earlier steps, and as his
// friend the yard's monsters would fight it. Its class's sprint speed is
// what its damage slow-down takes off (0 would hold it still).
// tools/demo_combat makes it hostile and places the player 6 m before it;
// it sees him, takes him as its enemy and closes in; then, as a level
// script would, the demo plays its burst motion ("ameba_burst", whose
// "fire" tag fires a burst of its cartridge's "buck_shot" bullets each
// cycle) and gives its explode order (vs_explode, as the explode block
// does): the blast hides it and removes it from the level. Its blast
// throws no fragments, so that nothing else in the yard is hurt.
//
// Tools code: the game thread of a running engine on the yard (the step);
// plain values in, bytes out (the content).

#include <string>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_ameba_id = 4073;
inline constexpr float demo_ameba_position[3] = {8, 0, 2};
// How far before the ameba the player is placed (m).
inline constexpr float demo_ameba_prey_distance = 6;
inline constexpr const char* demo_ameba_burst_motion = "ameba_burst";
inline constexpr const char* demo_ameba_fire_tag = "fire";
// Bullets a burst hands to the bullet server.
inline constexpr s32 demo_ameba_buck_shot = 3;

entity_fields demo_ameba_entity();
// The "AMEBA" record under static-data id 0.
void add_demo_ameba_static_data(chunk_file& config);

struct demo_ameba_run {
    // Empty when the ameba could be watched; else what was missing.
    std::string missing;
    bool had_enemy = false;
    float closed_in = 0;
    u32 bursts = 0;
    bool exploded = false, left = false;
};
demo_ameba_run chase_fire_and_explode_demo_ameba(void (*frame)(), int frame_limit);
// "demo_combat: the ameba took the player as its enemy and closed in",
// "demo_combat: the ameba fired N bursts at the player" and "demo_combat:
// the ameba exploded and left the level" (and true), or lines saying what
// it did not.
bool print_demo_ameba_run(const demo_ameba_run& run);

} // namespace vfx
