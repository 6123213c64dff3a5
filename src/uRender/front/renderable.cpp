#include "uRender/front/renderable.h"

#include <cfloat>

void renderable::do_create_renderstate()
{
    if (m_state)
        return;
    m_state = new renderstate();
    for (u32 slot = 0; slot < max_slots; ++slot) {
        m_state->current[slot].m[0][0] = FLT_MAX;
        m_state->previous[slot].m[0][0] = FLT_MAX;
    }
}

void renderable::do_destroy_renderstate()
{
    delete m_state;
    m_state = nullptr;
}
