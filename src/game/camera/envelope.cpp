/*
 * Loads an envelope's keys and turns a time into a value. evaluate() settles the cases that need
 * no segment, folds repeating times back with wrap(), asks find_segment() for the later key of the
 * enclosing pair and lets segment() interpolate. The later key's shape picks the formula, while
 * outgoing() and incoming() give the tangents, each by the shape of its own key. Key times must
 * ascend, because the search walks forward and compares neighbours. find_segment() stores its
 * result in m_cache even on const calls.
 */
#include "game/camera/envelope.h"

#include <cmath>

namespace {

// Two-dimensional Bezier segments stop halving once the curve's time is
// this close to the asked time.
constexpr float bisection_tolerance = 0.0001f;
// A time handle this short is multiplied by 100000 instead of divided by.
constexpr float least_handle = 1e-5f;

// The cubic Bezier through a, b, c, d at s, in power form.
float bezier(float a, float b, float c, float d, float s)
{
    const float c1 = 3 * (b - a);
    const float c2 = 3 * (c - b) - c1;
    const float c3 = d - a - c1 - c2;
    return a + s * (c1 + s * (c2 + s * c3));
}

float tangent_over_handle(float value, float handle, float span)
{
    // value / handle is a slope, and span turns it into a tangent for a segment whose parameter
    // runs from 0 to 1: value -1 and handle -0.5 over a span of 2 give 4.
    return std::fabs(handle) > least_handle ? value * span / handle : value * span * 100000.0f;
}

} // namespace

void st_key::load(u_archive& in, float divisor)
{
    value = in.r_fp32(0, "value");
    time = in.r_fp32(0, "time") / divisor;
    shape = in.r_u8(0, "shape");
    if (shape == stepped)
        return;
    tension = in.r_fp32_q16(0, "tension", -32, 32);
    continuity = in.r_fp32_q16(0, "continuity", -32, 32);
    bias = in.r_fp32_q16(0, "bias", -32, 32);
    // Each word packs two parameters, the first of them in its high half.
    const u32 q0 = in.r_u32(0, "qp_0");
    const u32 q1 = in.r_u32(0, "qp_1");
    p[0] = u16(q0 >> 16);
    p[1] = u16(q0);
    p[2] = u16(q1 >> 16);
    p[3] = u16(q1);
}

void cenvelope::load(u_archive& in, float divisor)
{
    pre = in.r_u8(0, "b0");
    post = in.r_u8(0, "b1");
    m_keys.clear();
    m_cache = 0;
    auto records = in.r_array(0, "keys", "rec_%04d");
    if (!records)
        return;
    // The archive has checked the count against the bytes left.
    if (!grown(m_keys.reserve(records->count() < max_keys ? records->count() : max_keys), "envelope keys"))
        return;
    // Records past max_keys are still read, so the loop walks the whole array; a failed push ends
    // it and leaves the keys stored so far.
    for (auto* record = records->next(); *record; record = records->next()) {
        st_key key;
        key.load(**record, divisor);
        if (m_keys.size() < max_keys && !grown(m_keys.push_back(key), "envelope keys"))
            return;
    }
}

float cenvelope::wrap(float t, u8 how, float& offset) const
{
    const st_key& first = m_keys[0];
    const st_key& last = m_keys.back();
    const float r = last.time - first.time;
    if (r == 0) {
        offset = 0;
        return first.time;
    }
    // Keys from 0 to 2 and t = 5 give mapped = 1 and periods = 2. The half added before trunc
    // rounds to the nearest whole period, so a small float error cannot lose one.
    const float mapped = first.time + t - r * std::floor(t / r);
    const float periods = -std::trunc((mapped - t) / r + (mapped > t ? 0.5f : -0.5f));
    switch (how) {
    case oscillate:
        // Odd periods run backwards: with keys from 0 to 2, t = 2.5 maps to 0.5 in period 1 and is
        // read at 1.5.
        return std::fmod(periods, 2.0f) != 0 ? r - mapped : mapped;
    case offset_repeat:
        offset = periods * (last.value - first.value);
        return mapped;
    default:
        return mapped;
    }
}

float cenvelope::evaluate(float t, float fallback) const
{
    const u32 n = m_keys.size();
    if (n == 0)
        return fallback;
    const st_key& first = m_keys[0];
    if (n == 1)
        return first.value;
    const st_key& last = m_keys.back();
    float offset = 0;
    if (t < first.time) {
        switch (pre) {
        case reset: return 0;
        case constant: return first.value;
        case repeat:
        case oscillate:
        case offset_repeat: t = wrap(t, pre, offset); break;
        // outgoing() gives a change over the whole first segment, so it is divided by that
        // segment's span to get a slope per unit of time.
        case extend_linear: return first.value + (t - first.time) * outgoing(0, 1) / (m_keys[1].time - first.time);
        default: break;
        }
    } else if (t > last.time) {
        switch (post) {
        case reset: return 0;
        case repeat:
        case oscillate:
        case offset_repeat: t = wrap(t, post, offset); break;
        case extend_linear:
            return last.value + (t - last.time) * incoming(n - 2, n - 1) / (last.time - m_keys[n - 2].time);
        // Constant, and codes the format does not define: the search
        // would run past the last key.
        default: return last.value;
        }
    }
    return segment(find_segment(t), t, offset);
}

u32 cenvelope::find_segment(float t) const
{
    const u32 n = m_keys.size();
    // The hint is used only if it still names the first key of a segment and t lies beyond it; a
    // time that jumped back is searched from key 0.
    u32 k0 = m_cache + 1u < n && t > m_keys[m_cache].time ? m_cache : 0;
    // k0 stops at n - 2, so the result is a valid later key. Keys at 0, 1, 2, 3 with hint 1 and t
    // = 2.5 give 3.
    while (k0 + 2 < n && t > m_keys[k0 + 1].time)
        ++k0;
    m_cache = u16(k0);
    return k0 + 1;
}

float cenvelope::segment(u32 i, float t, float offset) const
{
    const st_key& k0 = m_keys[i - 1];
    const st_key& k1 = m_keys[i];
    // Exact key times return the stored value without rounding. A stepped key relies on this: the
    // earlier value holds until t reaches k1.time.
    if (t == k0.time)
        return k0.value + offset;
    if (t == k1.time)
        return k1.value + offset;
    const float u = (t - k0.time) / (k1.time - k0.time);
    switch (k1.shape) {
    case st_key::tcb:
    case st_key::hermite:
    case st_key::bezier: {
        const float u2 = u * u, u3 = u2 * u;
        return k0.value * (2 * u3 - 3 * u2 + 1) + k1.value * (3 * u2 - 2 * u3) + outgoing(i - 1, i) * (u3 - 2 * u2 + u) +
               incoming(i - 1, i) * (u3 - u2) + offset;
    }
    case st_key::linear: return k0.value + u * (k1.value - k0.value) + offset;
    case st_key::stepped: return k0.value + offset;
    case st_key::bezier_2d: return bezier_2d(i - 1, i, t) + offset;
    default: return offset;
    }
}

float cenvelope::outgoing(u32 i0, u32 i1) const
{
    const st_key& k0 = m_keys[i0];
    const st_key& k1 = m_keys[i1];
    const float d = k1.value - k0.value;
    const st_key* prev = i0 > 0 ? &m_keys[i0 - 1] : nullptr;
    // The part of the time from prev to k1 that this segment covers, which gives unevenly spaced
    // keys one slope on both sides. Linear keys at times 0, 1, 3 with values 0, 1, 5 get 2/3 * 5
    // here at the middle key and 1/3 * 5 in incoming(), both 5/3 per unit of time.
    const float s = prev ? (k1.time - k0.time) / (k1.time - prev->time) : 1.0f;
    switch (k0.shape) {
    case st_key::tcb: {
        const float a = (1 - k0.tension) * (1 + k0.continuity) * (1 + k0.bias);
        const float b = (1 - k0.tension) * (1 - k0.continuity) * (1 - k0.bias);
        return prev ? s * (a * (k0.value - prev->value) + b * d) : b * d;
    }
    case st_key::hermite:
    case st_key::bezier: return k0.param(1) * s;
    case st_key::linear: return prev ? s * (k0.value - prev->value + d) : d;
    case st_key::bezier_2d: return tangent_over_handle(k0.param(3), k0.param(2), k1.time - k0.time);
    default: return 0;
    }
}

float cenvelope::incoming(u32 i0, u32 i1) const
{
    const st_key& k0 = m_keys[i0];
    const st_key& k1 = m_keys[i1];
    const float d = k1.value - k0.value;
    const st_key* next = i1 + 1 < m_keys.size() ? &m_keys[i1 + 1] : nullptr;
    const float s = next ? (k1.time - k0.time) / (next->time - k0.time) : 1.0f;
    switch (k1.shape) {
    case st_key::tcb: {
        const float a = (1 - k1.tension) * (1 - k1.continuity) * (1 + k1.bias);
        const float b = (1 - k1.tension) * (1 + k1.continuity) * (1 - k1.bias);
        return next ? s * (b * (next->value - k1.value) + a * d) : a * d;
    }
    case st_key::hermite:
    case st_key::bezier: return k1.param(0) * s;
    case st_key::linear: return next ? s * (next->value - k1.value + d) : d;
    case st_key::bezier_2d: return tangent_over_handle(k1.param(1), k1.param(0), k1.time - k0.time);
    default: return 0;
    }
}

float cenvelope::bezier_2d(u32 i0, u32 i1, float t) const
{
    const st_key& k0 = m_keys[i0];
    const st_key& k1 = m_keys[i1];
    const bool shaped = k0.shape == st_key::bezier_2d;
    // Handles are offsets from their keys. A k0 of another shape has no outgoing time handle, so a
    // third of the span stands in.
    const float x1 = k0.time + (shaped ? k0.param(2) : (k1.time - k0.time) / 3);
    const float x2 = k1.time + k1.param(0);
    const float h1 = k0.value + (shaped ? k0.param(3) : k0.param(1) / 3);
    const float h2 = k1.value + k1.param(1);
    // The curve's time runs from k0 to k1 through the handles: halve the
    // parameter range until the time is close enough or stops shrinking.
    float lo = 0, hi = 1, s = 0.5f;
    for (;;) {
        // Halving relies on the curve's time rising with s. Once lo and hi are neighbouring
        // floats, s equals one of them and the loop ends even if the tolerance was not met.
        s = lo + (hi - lo) / 2;
        const float x = bezier(k0.time, x1, x2, k1.time, s);
        if (std::fabs(t - x) <= bisection_tolerance || s == lo || s == hi)
            break;
        (t < x ? hi : lo) = s;
    }
    return bezier(k0.value, h1, h2, k1.value, s);
}

void cenvelope::find_nearest(u32& prev, u32& next, float t, float eps) const
{
    const u32 n = m_keys.size();
    for (u32 i = 0; i < n; ++i) {
        const float time = m_keys[i].time;
        if (time < t - eps)
            continue;
        prev = i > 0 ? i - 1 : 0;
        // next equals the key count when t sits on the last key, so check it before indexing: keys
        // at 0, 1, 2 with eps 0.1 and t = 2 give 1 and 3.
        next = std::fabs(time - t) < eps ? i + 1 : i;
        return;
    }
    prev = n > 0 ? n - 1 : 0;
    next = n;
}
