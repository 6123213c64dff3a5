#pragma once
// player_brain_unit: the player's brain, the kind of brain the human body
// holds for the player. Its own state: a remembered position (invalid until
// set), a state word and the object it looks at.
//
// Threads: the game thread, with its player.

#include "ai/ai_brain_unit.h"
#include "core/math/constants.h"
#include "core/math/vector.h"

class uobject;

class player_brain_unit final : public ai_brain_unit {
public:
    // The state bit the placement clears when the player is placed anew.
    static constexpr u32 placed_clear_bit = 0x800;

    _vec3<float> position = v3f_invalid;
    u32 state = 0;
    const uobject* looked_at = nullptr;
};
