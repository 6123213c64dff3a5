/*
 * Makes and drops an object's render state, and packs its auxiliary vector and ambient-occlusion
 * values into two 64-bit words. Drawing reads them back through ambient_sample, which joins the
 * auxiliary position of word 1 (or a provider's) with the intensity held in word 0.
 */
#include "uRender/front/renderable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "uRender/effects/r_water.h"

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
    // Cleared so that the destructor can run this again after an explicit drop.
    m_state = nullptr;
}

namespace {

constexpr u32 aux_field_bits = 21;
constexpr u64 aux_field_mask = (u64(1) << aux_field_bits) - 1;
// One below the field's largest value, 2097151, and even, so that 0 falls on a whole step: (0 +
// 1024) / 2048 x 2097150 = 1048575. The upper limit 1024 gives 2097150, which still fits after the
// rounding by 0.5.
constexpr float aux_field_max = 2097150.0f;
constexpr double aux_step = 2048.0 / 2097150.0;

} // namespace

float renderable::aux_decode(u64 word, u32 field)
{
    const u64 raw = (word >> (field * aux_field_bits)) & aux_field_mask;
    // A product with the step's reciprocal: the same float as the quotient
    // for every 21-bit field (tested), at a fraction of the cost.
    return float(double(raw) * aux_step - 1024.0);
}

u64 renderable::aux_encode(float value, u32 field)
{
    // A value that is not a number has no field value: it is stored as 0.
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, -1024.0f, 1024.0f);
    const u64 raw = u64((v + 1024.0f) * (1.0f / 2048.0f) * aux_field_max + 0.5f);
    return (raw & aux_field_mask) << (field * aux_field_bits);
}

_vec3<float> renderable::aux_decode(u64 word)
{
    return {aux_decode(word, 0), aux_decode(word, 1), aux_decode(word, 2)};
}

u64 renderable::aux_encode(const _vec3<float>& values, u64 word)
{
    // The fields fill bits 0-20, 21-41 and 42-62, so they cannot touch the kept bit.
    return (word & aux_keep_bit) | aux_encode(values.x, 0) | aux_encode(values.y, 1) | aux_encode(values.z, 2);
}

_vec3<float> renderable::aux_values() const
{
    aux_provider provider;
    {
        threading::scoped_lock<threading::spin_lock> hold(aux_lock);
        provider = on_aux_values;
    }
    // Decoded before the call, so a component the provider leaves alone keeps its stored value.
    _vec3<float> values = aux_decode(render_word1);
    if (provider)
        provider(values);
    return values;
}

void renderable::aux_values(const _vec3<float>& values)
{
    render_word1 = aux_encode(values, render_word1);
}

void renderable::inherit_dao(const renderable& parent)
{
    const u64 taken = dao_current_bits | dao_target_bits;
    const u64 from_parent = parent.render_word0.load(std::memory_order_acquire) & taken;
    // The blink test belongs inside the change: a retry sees the child's newest word, while the
    // parent's bits stay those loaded once above.
    change_word0([&](u64 word) { return (word & dao_blink) ? word : ((word & ~taken) | from_parent) & ~dao_request; });
}

_vector renderable::ambient_sample() const
{
    const _vec3<float> at = aux_values();
    float intensity = float((render_word0 & dao_current_bits) >> 8) / 65535.0f;
    // Not clamped afterwards: a stored 65535 gives 1, and 2 while blinking.
    if (render_word0 & dao_blink)
        intensity *= 2;
    return {at.x, at.y, at.z, intensity};
}

void renderable::run_render_job()
{
    if (render_job)
        render_job();
    if (urender::r_water* water = urender::r_water::instance())
        water->job_done();
}

