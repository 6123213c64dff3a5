#pragma once
// The lightning strokes as the forward pass draws them, right after the
// clouds: every stroke's bolt mesh under one effect set-up (the shader of
// the first drawable stroke's bolt, its colour in the scene constant
// entity_instance), then each stroke's two glows (one at its top, one at
// its middle) from one lock of eight vertices. The whole pass runs under
// the effect's "environment::lightning" mutex, with a projection of its own
// whose far plane is the engine camera's far distance at drawing time.
//
// Threads: main thread, while the forward pass records.

#include "core/math/matrix.h"
#include "uRender/effects/effect_vertex.h"
#include "uRender/effects/env_lightning.h"

namespace urender {

class model;
class model_std;

// The bolt of a stroke model: the first child of a hierarchy when it is a
// static mesh; null for any other model (the stroke is then not drawn).
model_std* tbolt_model(model* stroke_model);

// The strokes' projection: vertical field angle `fov` (degrees), `aspect`
// width over height, depth 0 at `near_distance` and 1 at `far_distance`.
_matrix lightning_projection(float fov, float aspect, float near_distance, float far_distance);

// A stroke's two glows as two quads: the top glow at the stroke's top,
// then the centre glow (its texture upside down) at its middle, each
// spread along the camera's `right` and `up` axes by its radius times the
// stroke's length, in the stroke's colour times the glow's opacity with
// alpha 255.
void lightning_glow_quads(const lightning& stroke, const lightning_params& params, const _vector& right,
                          const _vector& up, effect_vertex (&out)[8]);

} // namespace urender
