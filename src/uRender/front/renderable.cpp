#include "uRender/front/renderable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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

namespace {

constexpr u32 aux_field_bits = 21;
constexpr u64 aux_field_mask = (u64(1) << aux_field_bits) - 1;
constexpr float aux_field_max = 2097150.0f;

float decode_aux(u64 word, u32 field)
{
    const u64 raw = (word >> (field * aux_field_bits)) & aux_field_mask;
    return float(raw) * 2048.0f / aux_field_max - 1024.0f;
}

u64 encode_aux(float value, u32 field)
{
    const float v = std::clamp(value, -1024.0f, 1024.0f);
    const u64 raw = u64(std::floor((v + 1024.0f) / 2048.0f * aux_field_max + 0.5f));
    return (raw & aux_field_mask) << (field * aux_field_bits);
}

} // namespace

_vec3<float> renderable::aux_values() const
{
    _vec3<float> values = {decode_aux(render_word1, 0), decode_aux(render_word1, 1), decode_aux(render_word1, 2)};
    if (on_aux_values)
        on_aux_values(values);
    return values;
}

void renderable::aux_values(const _vec3<float>& values)
{
    render_word1 = encode_aux(values.x, 0) | encode_aux(values.y, 1) | encode_aux(values.z, 2);
}

void renderable::inherit_dao(const renderable& parent)
{
    if (render_word0 & dao_blink)
        return;
    const u64 taken = dao_current_bits | dao_target_bits;
    render_word0 = ((render_word0 & ~taken) | (parent.render_word0 & taken)) & ~dao_dirty;
}
