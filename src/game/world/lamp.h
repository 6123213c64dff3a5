#pragma once
// lamp: a light-source entity of the level, carrying a dynamic light.
// Scripts switch it on, off or over (vs_turn_light), play one colour
// animation on it (vs_play_coloranim) and the entity-state check reads it; a firearm finds the lamp attached at its laser point
// through the cast and aims it (weapon::update_laser).
//
// Only what those need of it is here: the cast, the light and its enabled
// bit, the playing animation with the request that owns it, and its death,
// which it reports to the game's death listeners with the killing hit
// (the lamp-death triggers hear who broke it). The class registry still makes a placeholder for "LAMP"
// (world_kinds.h); tests make lamps directly. The world objects' subsystem
// fills in its level data.
//
// Threads: the thread that updates the lamp (centity.h), which owns the
// light's record (light.h).

#include "core/memory/intrusive_ptr.h"
#include "objects/kinds/centity.h"
#include "uRender/lights/light.h"

class lamp : public centity {
public:
    lamp* dcast_lamp() override { return this; }

    // The entity's death, then the report to the game's death listeners.
    bool die(const hit_info& h) override;

    // 1 on, 0 off, 2 flip; anything else leaves the light as it is.
    void vs_turn_light(const vs::iaction_turn_light* action, const serializable_vs_callback& callback) override;

    // The request becomes the owner of the lamp's animation, which starts
    // at the current engine time; a later request takes it over.
    void vs_play_coloranim(const vs::iaction_play_coloranim* action, const coloranim* const& animation) override;
    // Clears the animation, only when the request is its owner.
    void vs_stop_coloranim(const vs::iaction_play_coloranim* action) override;

    // Switches the light's enabled bit through the light's change protocol;
    // nothing without a light.
    void enable(bool on);
    // The light's enabled bit; false without a light.
    bool enabled() const;
    // Non-zero: the plain omni, spot, quad and directional kinds become
    // their shadow-casting twins; zero: the reverse. Other kinds and a lamp
    // without a light are left as they are.
    void vs_shadowed(int on);

    gtl::intrusive_ptr<urender::light> light;
    // The playing colour animation (null: none), its owner and its start in
    // engine milliseconds.
    const coloranim* color_anim = nullptr;
    const vs::iaction_play_coloranim* color_anim_owner = nullptr;
    u32 color_anim_start = 0;
};
