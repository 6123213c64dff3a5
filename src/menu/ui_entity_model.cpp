/*
 * Hands an item's model to the renderer's interface drawing with an unpacked colour, and draws
 * nothing without a renderer or at zero alpha.
 */
#include "menu/ui_entity_model.h"

#include "core/math/constants.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

_vector ui_entity_model::colour_vector(u32 colour)
{
    // Alpha is the top byte but comes last: 0x80FF0000 gives (1, 0, 0, 0.502).
    return {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f, float(colour & 0xFF) / 255.0f,
            float(colour >> 24) / 255.0f};
}

void ui_entity_model::render(urender::model& model, const _vec4<float>& rect, float scale, u32 colour, u32,
                             bool facing, const urender::shader_ptr& shader, float)
{
    if (!g_render || (colour >> 24) == 0)
        return;
    const gtl::intrusive_ptr<urender::model> held(&model);
    g_render->ui_model(model.bounding_box, m4f_identity, scale, facing, held, shader, colour_vector(colour), rect,
                       1.0f);
}
