#pragma once
// The demo follower: soldier A follows the player when the level's graph
// hears demo_follow_signal. The graph's follow block (target soldier A,
// leader the level's player, the block's default bands but a far band of
// one distance (demo_follow_far), the wait point
// "demo_follow_wait" beside the soldier) echoes demo_leader_far on the
// leader's "far" edge and demo_leader_near on his "near" edge;
// demo_follow_end_signal deactivates it, which ends the follow.
//
// tools/demo_ai raises the signal, walks the player 20 m away and back,
// counts the echoes, pushes the soldier and ends the follow.
//
// Tools code: plain values in, records out; single-threaded.

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

// Soldier A's own record (class "NPC"): it runs while calm.
inline constexpr u32 demo_follower_static_id = 2;
// Soldier A's squad of its own, whose memory its senses feed.
inline constexpr const char* demo_follower_squad_name = "demo_follower";
inline constexpr u16 demo_follow_wait_id = 294;
inline constexpr float demo_follow_wait_position[3] = {6.5f, 0, 2};
inline constexpr float demo_follow_far = 9;
inline constexpr const char* demo_follow_signal = "demo_follow";
inline constexpr const char* demo_follow_end_signal = "demo_follow_end";
inline constexpr const char* demo_leader_far = "demo: leader far";
inline constexpr const char* demo_leader_near = "demo: leader near";

entity_fields demo_follow_wait_entity();
// Adds the two signal triggers, the follow block, its references and its
// two echoes.
void add_demo_follow(script_graph& graph, u16 npc_id, u16 player_id);

} // namespace vfx
