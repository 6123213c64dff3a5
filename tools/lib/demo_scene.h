#pragma once
// The demo's evening as the frame capture draws it, set through the
// environment's scene values (the renderer's inputs) until the
// environment's own presets give the demo its sun and sky: a low warm sun
// from the left and behind the camera, so that the row of crates casts
// its shadows on the floor in view, a bluish ambient, the clear sky cube
// "sky\demo_clear", and one coloured, shadowed spot light over the row.
//
// Tools code: the main thread, while the engine runs.

#include "core/memory/intrusive_ptr.h"
#include "uRender/front/scene_inputs.h"

namespace urender {
class light_proxy;
}

namespace vfx {

// The unit vector toward the demo's sun, its colour and the ambient.
inline constexpr float demo_sun_toward[3] = {-0.62f, 0.5f, -0.6f};
inline constexpr float demo_sun_colour[3] = {1.25f, 0.95f, 0.7f};
inline constexpr float demo_ambient[3] = {0.22f, 0.25f, 0.32f};
inline constexpr const char* demo_sky = "sky\\demo_clear";

// Writes the sun, the ambient and the sky into `scene` and marks it valid.
void set_demo_evening(urender::environment_state& scene);
// The spot light over the row: an orange shadowed spot pointing down at
// `at` from 2.5 m above it. Null without a renderer.
gtl::intrusive_ptr<urender::light_proxy> add_demo_lamp(const float (&at)[3]);

} // namespace vfx
