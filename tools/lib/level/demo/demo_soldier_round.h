#pragma once
// Soldier B's round by the far wall: two patrol points, "demo_round_0"
// demo_round_offset metres from its place along the wall (+x, state
// "walk") and "demo_round_1" demo_round_length metres further (state
// "run"), each linked to the other and waiting demo_round_waits_ms there.
// On the level signal demo_round_signal (not at the level's start: the
// engine tests on the demo level count its sounds and compare its frames,
// and tools/demo_save waits for its motions to rest), the logic graph's
// play-patrol-path block (target soldier B, start the first point, each
// point's own state) walks it to them; a walk ends at the far point (the
// link back names a point met before) and its "finish" starts the block
// again, so the soldier keeps walking its round. Its play-particles-ex
// block, started with it,
// hangs the effect demo_round_particles on its head's locator
// (demo_round_locator).
//
// tools/demo_combat raises the signal and counts the soldier's steps on
// the floor meanwhile.
//
// Tools code: plain values in, records out; single-threaded.

#include <vector>

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_round_first_id = 3240;
// Soldier B's class record (of the "NPC" class): the soldiers that walk
// and step (B, and A into its cover).
inline constexpr u32 demo_round_static_id = 1;
inline constexpr float demo_round_offset = 1.0f;
inline constexpr float demo_round_length = 3.5f;
inline constexpr u32 demo_round_waits_ms[2] = {600, 900};
inline constexpr const char* demo_round_particles = "demo\\soldier_mark";
inline constexpr const char* demo_round_locator = "loc_head";
inline constexpr const char* demo_round_signal = "demo_soldier_round";

// The two patrol points, from the soldier's place.
std::vector<entity_fields> demo_round_entities(const float (&start)[3]);
// Adds the signal trigger, the play-patrol-path and play-particles-ex
// blocks on `npc_id` and their references.
void add_demo_round(script_graph& graph, u16 npc_id);

} // namespace vfx
