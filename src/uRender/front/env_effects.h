#pragma once
// The render side of the environment's effects (uRender/effects/env_effect.h):
// the kinds crender::create_env_effect makes, which add the drawing to the
// environment's state. The forward pass draws them through
// cenvironment::render_sun and render_lightning.
//
// Threads: render on the main thread.

#include "uRender/effects/env_effect.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/effects/sun_sprite.h"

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
