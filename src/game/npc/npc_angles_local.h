#pragma once
// Angle steps the NPC body's own sources share (game/npc/ only).

namespace npc_angles {

inline constexpr float pi = 3.1415927f;
inline constexpr float two_pi = 6.2831855f;

// An angle (or a difference of angles) into [-pi, pi): one step each way.
inline float wrap_step(float d)
{
    if (d - pi >= 0)
        d -= two_pi;
    if (d + pi < 0)
        d += two_pi;
    return d;
}

} // namespace npc_angles
