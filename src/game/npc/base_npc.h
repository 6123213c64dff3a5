#pragma once
// base_npc: the body of every NPC (humans and monsters), as the level sees
// it. Only the flags of its spawn data are here yet; the NPC bodies fill in
// the rest (hearing, brains, movement).
//
// Threads: the thread that updates the NPC; the flags are read by the
// level's mental manager from the threads that report mental states.

#include "core/math/vector.h"
#include "vEdiroz/object_kinds/centity.h"

class ccamera_base;

// The bits of base_npc::npc_flags ("base_npc_flags").
namespace base_npc_flag {
// The NPC takes part in the level's mental state.
inline constexpr u32 level_mental = 1u << 0;
} // namespace base_npc_flag

class base_npc : public centity {
public:
    base_npc* dcast_base_npc() override { return this; }

    // "base_npc_flags" of the spawn data.
    u32 npc_flags = base_npc_flag::level_mental;

    // The head's three angles (pitch, yaw, roll), set all at once.
    void head_angles(float pitch, float yaw, float roll) { head = {pitch, yaw, roll}; }
    _vec3<float> head = {0, 0, 0};
    // The body's camera in use; null for a body without cameras. Not owned.
    ccamera_base* active_camera = nullptr;

    // The current enemy of each kind, as the brain chose it; empty for none.
    object_ref player_enemy() const override { return enemy_player; }
    object_ref npc_enemy() const override { return enemy_npc; }
    object_ref monster_enemy() const override { return enemy_monster; }
    object_ref enemy_player;
    object_ref enemy_npc;
    object_ref enemy_monster;
};
