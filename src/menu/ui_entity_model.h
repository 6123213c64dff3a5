#pragma once
// ui_entity_model: an item's three-dimensional model drawn into a
// rectangle of the interface (the weapon widget's slots, the trade
// screens), through the renderer's ui_model. The rectangle is normalised:
// its position from -1 to 1 (y down), its size in the same scale; the
// model's bounds are fitted into it.
//
// Main thread, inside a frame (between the renderer's 2D switch and the
// end of the HUD's pass).

#include "core/math/vector.h"
#include "core/types.h"
#include "uRender/front/shader.h"

namespace urender {
class model;
}

class ui_entity_model {
public:
    // Draws `model` at `scale` in the colour 0xAARRGGBB. The attachment
    // colour is the attachments' own tint; this renderer draws the item's
    // meshes in one colour, so it is kept for when attachments draw
    // apart. `depth` places the model for a stereo display (-1 none).
    static void render(urender::model& model, const _vec4<float>& rect, float scale, u32 colour,
                       u32 attachment_colour, bool facing, const urender::shader_ptr& shader, float depth);
    // The colour as the renderer's vector (red, green, blue, alpha 0..1).
    static _vector colour_vector(u32 colour);
};
