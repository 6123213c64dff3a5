#pragma once
// urender::water_config: how one water surface looks, as the water zone
// loads it from its level data (each field's data key in quotes) and hands
// it to crender::add_water every frame. The caller owns it; the renderer
// copies what it needs when a patch is added and only reads it.

#include "core/math/vector.h"
#include "core/types.h"
#include "uRender/front/texture.h"

namespace urender {

// The values a patch copies whole.
struct water_params {
    _vec4<float> color = {0.1f, 0.2f, 0.25f, 1};  // "color": water_color
    float opacity_near = 0.5f;                     // "opacity_near": water_blend.x, clamped to 0..1
    float opacity_far = 1;                         // "opacity_far": water_blend.y, clamped to 0..1
    float cubemap_opacity = 0;                     // "cubemap_opacity": water_blend.z
    float fresnel = 0;                             // "fresnel": water_transition.x
    float density = 0;                             // "density": water_transition.y
    float tile_x = 1;                              // "tile_x": water_move.x
    float tile_y = 1;                              // "tile_y": water_move.y
    float unused = 0;                              // not loaded, not sent to the shaders
    float speed = 0;                               // "speed": water_move.z
    float bump_intensity = 0;                      // "bump_intensity": water_move.w
    float distort_intensity = 0;                   // "distort_intensity": water_filter.z
    float distort_distant_fade = 0;                // "distort_distant_fade": water_filter.w
    float farplane = 100;                          // "farplane": the reflection gather's far plane, metres
    float rdist_lim = 100;                         // "rdist_lim": the reflection's culling distance, metres
    float transparency_depth = 1;                  // "transparency_depth": water_blend.w = 1 / it, metres
    float angle = 0;                               // "angle": water_transition.w, radians
    bool reflectgeom = false;                      // "reflectgeom": renders a planar reflection
    bool reflectplayer = false;                    // "reflectplayer": the player's body shows in it
    bool sunshadow = false;                        // "sunshadow": forward with "water/use_sun=1"
    bool envlit = false;                           // "envlit": environment-lit ambient instead of white
    u16 count_hint = 64;                           // copied, not read
};

struct water_config {
    texture_ptr texture;  // "texture": shown as "$water"
    texture_ptr mask;     // "mask": shown as "$water_mask"
    water_params params;
};

} // namespace urender
