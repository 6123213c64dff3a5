#pragma once
// The sun sprite: one camera-facing quad far out along the direction to the
// sun, drawn at the depth of the sky's front so that the sky lets it through
// and everything of the scene stays in front of it. The environment's sun effect
// (cenv_effect_sun_r, front/env_effects.h) draws it from the forward pass,
// after the water and before the clouds.
//
// Threads: main thread, while the forward pass records.

#include "core/math/vector.h"
#include "uRender/effects/effect_vertex.h"
#include "uRender/effects/env_effect.h"

namespace urender {

// Where the sprite is seen from: the frame camera's eye and far distance,
// and the engine's base field angle (degrees).
struct sun_view {
    _vector eye = {0, 0, 0, 1};
    float far_distance = 100;
    float base_fov = 60;
};

// The sprite's four corners, 0.85 × 0.99 of the far distance out along the
// direction, half-size `size` of the view's height at the base field angle
// there. A direction straight up or down takes its own pair of axes. False,
// with nothing written, for a zero direction (no sun to face).
bool sun_sprite_quad(const sun_sprite& sprite, const sun_view& view, effect_vertex (&out)[4]);

// Records the sprite; nothing without a shader or a direction.
void render_sun_sprite(const sun_sprite& sprite);

} // namespace urender
