#pragma once
// lamp: a world object that carries a dynamic light, which scripts switch
// on, off or over (vs_turn_light) and the entity-state check reads.
//
// Only what the scripts need of it is here: the light and its enabled bit.
// The class registry still makes a placeholder for "LAMP" (world_kinds.h);
// tests make lamps directly.
//
// Threads: the game thread, which owns the light's record (light.h).

#include "core/memory/intrusive_ptr.h"
#include "objects/kinds/centity.h"
#include "uRender/lights/light.h"

class lamp : public centity {
public:
    lamp* dcast_lamp() override { return this; }

    // 1 on, 0 off, 2 flip; anything else leaves the light as it is.
    void vs_turn_light(const vs::iaction_turn_light* action, const serializable_vs_callback& callback) override;

    // Switches the light's enabled bit through the light's change protocol;
    // nothing without a light.
    void enable(bool on);
    // The light's enabled bit; false without a light.
    bool enabled() const;

    gtl::intrusive_ptr<urender::light> light;
};
