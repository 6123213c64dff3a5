#pragma once
// The render side of the environment's effects (vEdiroz/game/env_effect.h):
// the kinds crender::create_env_effect makes, which add the drawing to the
// environment's state. The forward pass draws them through
// cenvironment::render_sun and render_lightning.
//
// Threads: render on the main thread.

#include "uRender/effects/sun_sprite.h"
#include "vEdiroz/game/env_effect.h"
#include "vEdiroz/game/env_lightning.h"

namespace urender {

class cenv_effect_sun_r final : public cenv_effect_sun {
public:
    void render() override { render_sun_sprite(sprite()); }
};

// Draws the strokes (effects/lightning.cpp).
class cenv_effect_lightning_r final : public cenv_effect_lightning {
public:
    void render() override;
};

} // namespace urender
