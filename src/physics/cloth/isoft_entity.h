#pragma once
// isoft_entity: what a soft entity (a cloth object) tells the physics
// world's cloth cache, which hands a finished cloth shell to the next soft
// entity of the same model and settings (uobject::dcast_isoft_entity
// answers it).

#include "core/types.h"

class isoft_entity {
public:
    // Bit 0x200000: any two entities that both carry it share cloth
    // shells whatever their other settings.
    static constexpr u32 shares_any_shell = 0x200000;

    // The entity's settings word and its two collision factors.
    u32 soft_settings = 0;
    float soft_factors[2] = {0, 0};

protected:
    ~isoft_entity() = default;
};
