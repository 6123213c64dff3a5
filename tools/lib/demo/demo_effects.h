#pragma once
// The demo's lightning stroke: a free stroke of the demo stroke model
// ("demo\stroke") between two points, struck through the environment as a
// script would. tools/frame_capture shows it in the running engine; the
// renderer's engine tests use it. (The demo's flares come from its
// "content\scripts\flares.bin": "sun_flare" and "demo_flare".)
//
// Tools code: the main thread of the running engine.

#include "core/math/vector.h"
#include "core/types.h"

namespace vfx {

// Adds a white free stroke of the demo stroke model from `top` down to
// `lower` to the environment's lightning, living `seconds` from now
// (engine time); false without an environment, its lightning or the model.
bool strike_demo_lightning(const _vector& top, const _vector& lower, float seconds);

} // namespace vfx
