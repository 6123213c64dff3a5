/*
 * Finds the sampler state linked to a uniform location by scanning the technique's bindings.
 */
#include "uRender/backend/shaders/ogl_effect.h"

namespace urender {

u32 technique_record::sampler_state_at(s32 location) const
{
    for (u32 i = 0; i < binding_count; ++i)
        if (bindings[i].location == location)
            return bindings[i].state;
    return ~0u;
}

} // namespace urender
