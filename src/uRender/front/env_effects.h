#pragma once
// The render side of the environment's effects (vEdiroz/game/env_effect.h):
// the kinds crender::create_env_effect makes, which add the drawing to the
// environment's state. The sprite and the strokes are drawn in the forward
// pass, which comes with the drawing of the effects; until then they draw
// nothing.
//
// Threads: render on the main thread.

#include "vEdiroz/game/env_effect.h"

namespace urender {

class cenv_effect_sun_r final : public cenv_effect_sun {
public:
    void render() override {}
};

class cenv_effect_lightning_r final : public cenv_effect_lightning {
public:
    void render() override {}
};

} // namespace urender
