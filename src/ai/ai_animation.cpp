#include "ai/ai_animation.h"

#include <algorithm>
#include <cmath>

#include "core/math/object_math.h"
#include "objects/base/base_npc.h"

const str_shared& ai_animation::lean_param()
{
    static const str_shared name("lean");
    return name;
}

void ai_animation::construct(base_npc* body, ground::holder* holder)
{
    (void)holder;
    m_body = body;
    if (body)
        m_values = &body->graph_values();
    updated_yaw = false;
}

void ai_animation::destroy()
{
    m_body = nullptr;
    m_values = nullptr;
    m_definition = nullptr;
}

void ai_animation::update(u32 delta)
{
    (void)delta;
}

u32 ai_animation::param_index(const str_shared& name) const
{
    if (!m_definition)
        return no_param;
    const u32 count = std::min(m_definition->params.size(), value_count());
    for (u32 i = 0; i < count; ++i)
        if (m_definition->params[i].name == name)
            return i;
    return no_param;
}

float ai_animation::param(u32 index, float fallback) const
{
    return index < value_count() ? (*m_values)[index].fp32() : fallback;
}

bool ai_animation::param_approach(u32 index, float value, float step)
{
    if (index >= value_count() || std::isnan(value))
        return false;
    const float current = (*m_values)[index].fp32();
    const float from = std::isnan(current) ? value : current;
    (*m_values)[index] = uskeleton::variant_t<6>::number(
        object_math::param_approach(from, value, std::isnan(step) ? 0.0f : std::max(step, 0.0f)));
    return true;
}

bool ai_animation::lean_approach(float value, float step)
{
    return param_approach(param_index(lean_param()), std::clamp(value, -1.0f, 1.0f), step);
}
