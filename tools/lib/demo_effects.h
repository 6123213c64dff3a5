#pragma once
// The demo's lens flare and lightning stroke, made in code until the game
// reads flare descriptions and strikes lightning itself: a flare
// description of one white disc ("effects\flare" with "demo\sun"), and a
// stroke of the demo stroke model ("demo\stroke") between two points.
// tools/frame_capture shows both in the running engine; the renderer's
// engine tests use them.
//
// Tools code: the main thread of the running engine (the description is
// added before instances of it are made).

#include "core/math/vector.h"
#include "core/types.h"

namespace flares {
struct def;
}

namespace vfx {

// A new description named `name`: one element, a white disc of half-size
// 0.05 (on the plane one metre ahead), drawn over everything, fading in and
// out within a tenth of a second. The caller hands it to a flares manager.
flares::def* demo_flare_def(const char* name);

// Adds a white stroke of the demo stroke model from `top` down to `lower`
// to the environment's lightning, living `duration_ms` from now (engine
// time); false without an environment, its lightning or the model.
bool strike_demo_lightning(const _vector& top, const _vector& lower, u32 duration_ms);

} // namespace vfx
