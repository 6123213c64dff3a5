/*
 * Evaluates a looping colour curve and loads its keys from an archive. load gathers the key
 * records in a scratch vector and passes them to set_keys, whose sorting is what the binary
 * searches in find_key and coloranim_calculate depend on. The evaluation splits the time into a
 * whole part, which selects the two surrounding keys, and a fraction, which refines the position
 * between them.
 */
#include "core/math/coloranim.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/containers/u_map.h"

namespace {

using key = coloranim_base::key;

_vec4<float> blend(const _vec4<float>& a, const _vec4<float>& b, float u)
{
    const float v = 1 - u;
    return {v * a.x + u * b.x, v * a.y + u * b.y, v * a.z + u * b.z, v * a.w + u * b.w};
}

_vec4<float> minus(const _vec4<float>& a, const _vec4<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

_vec4<float> scaled(const _vec4<float>& a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }

// The tangent's factor span / (span to the neighbour); keys of equal time
// give no tangent rather than a division by zero.
float tangent_ratio(float span, float wide) { return wide != 0 ? span / wide : 0.0f; }

// n is the index of next within first, so the outer neighbours are first[n - 2] and first[n + 1].
// A side without such a key keeps a zero tangent.
_vec4<float> hermite(const key* first, u32 n, u32 count, const key& previous, const key& next, float u)
{
    const _vec4<float>& v = previous.value;
    const _vec4<float>& w = next.value;
    const float tp = float(previous.time), tn = float(next.time);
    _vec4<float> m0 = {0, 0, 0, 0}, m1 = {0, 0, 0, 0};
    if (n >= 2) {
        const key& before = first[n - 2];
        // With keys at 0, 100 and 300 and the curve between the last two, the earlier difference
        // is scaled by 200 / 300.
        const _vec4<float> d = scaled(minus(v, before.value), tangent_ratio(tn - tp, tn - float(before.time)));
        m0 = {w.x - v.x + d.x, w.y - v.y + d.y, w.z - v.z + d.z, w.w - v.w + d.w};
    }
    if (n + 1 < count) {
        const key& after = first[n + 1];
        m1 = scaled(minus(after.value, v), tangent_ratio(tn - tp, float(after.time) - tp));
    }
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0 the weights h, a and b are all 0, and at u = 1 only h is 1, so the curve meets both
    // keys exactly whatever the tangents are.
    const float h = 3 * u2 - 2 * u3;
    const float a = u3 - 2 * u2 + u, b = u3 - u2;
    const _vec4<float> base = blend(v, w, h);
    return {base.x + a * m0.x + b * m1.x, base.y + a * m0.y + b * m1.y, base.z + a * m0.z + b * m1.z,
            base.w + a * m0.w + b * m1.w};
}

} // namespace

_vec4<float> coloranim_calculate(float t, u32 length, const key* first, const key* last, u16 smooth_type)
{
    if (first == last || length <= 2)
        return {1, 1, 1, 1};
    const u32 count = u32(last - first);
    // Truncated toward zero; a time beyond the integers is taken as 0.
    const bool usable = std::isfinite(t) && std::fabs(t) < 9.2e18f;
    const s64 whole = usable ? s64(t) : 0;
    const float frac = usable ? t - float(whole) : 0.0f;
    // For a length of 1000, a whole time of 2300 gives 300, while -1 becomes 4294967295 and gives
    // 295.
    const u32 g = u32(u64(whole)) % length;
    u32 n = lower_bound_index(first, count, [g](const key& k) { return s64(k.time) < s64(g); });
    if (n < count && s64(first[n].time) == s64(g)) {
        if (std::fabs(frac) < 1e-5f)
            return first[n].value;
        // Past an exact hit the matched key becomes the previous one, and the fraction moves on
        // from it.
        ++n;
    }
    const key* previous;
    const key* next;
    float offset, span;
    if (n > 0 && n < count) {
        previous = first + n - 1;
        next = first + n;
        offset = float(s64(g) - previous->time);
        span = float(next->time - previous->time);
    } else {
        previous = first + count - 1;
        next = first;
        const float around = float(length) - float(previous->time) + float(first->time);
        // With length 1000 and keys at 200 and 800 the span is 400: time 900 lies 100 into it,
        // time 100 lies 300 into it. n must be read here before it is reset to the index of next.
        offset = n == count ? float(s64(g) - previous->time) : float(s64(g) + s64(length) - previous->time);
        span = around;
        n = 0;
    }
    // Neighbouring keys of equal time leave nothing to divide by.
    if (span == 0)
        return previous->value;
    float u = (frac + offset) / span;
    switch (smooth_type) {
    case coloranim::interp_smooth:
        u = std::clamp(3 * u * u - 2 * u * u * u, 0.0f, 1.0f);
        return blend(previous->value, next->value, u);
    case coloranim::interp_hold:
        return previous->value;
    case coloranim::interp_cubic:
        return hermite(first, n, count, *previous, *next, u);
    default:
        return blend(previous->value, next->value, u);
    }
}

bool coloranim::set_keys(const u_vector16<key>& source)
{
    // Sorting a local copy leaves keys untouched until the move, so source may even be keys
    // itself.
    u_vector16<key> sorted;
    if (!sorted.assign(source.begin(), source.end()))
        return false;
    std::sort(sorted.begin(), sorted.end(), [](const key& a, const key& b) { return a.time < b.time; });
    keys = std::move(sorted);
    return true;
}

const coloranim::key* coloranim::find_key(int time) const
{
    const u32 at = lower_bound_index(keys.begin(), keys.size(), [time](const key& k) { return k.time < time; });
    // In sorted keys at most two are looked at: the one before the bound and the bound itself.
    for (u32 i = at > 0 ? at - 1 : 0; i < keys.size() && keys[i].time <= time; ++i)
        if (keys[i].time == time)
            return keys.begin() + i;
    return keys.end();
}

void coloranim::load(u_archive& in)
{
    // The name field carries the tag ("name", "name") before the string's.
    in.r_debug_info_impl(0, "name", "name");
    name = in.r_str(0, "name");
    // Must be read before the keys, whose times are clamped against it.
    length = in.r_u32(0, "length");
    smooth_type = in.r_u16(0, "smooth_type");
    u_vector16<key> read;
    if (auto records = in.r_array(0, "keys", "key_%.4d")) {
        for (auto* record = records->next(); *record; record = records->next()) {
            u_archive& k = **record;
            const s32 time = k.r_s32(0, "time");
            // Capped so that the cast cannot turn negative and reverse the bounds given to clamp.
            const s32 top = length > 0x7FFFFFFF ? 0x7FFFFFFF : s32(length);
            const _vec4<float> value = k.r_color_vec4f(0, "value");
            // When the vector refuses a key, reading stops and the keys gathered so far are still
            // used.
            if (!read.push_back({std::clamp(time, 0, top), value}))
                break;
        }
    }
    (void)set_keys(read);
}

void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation)
{
    ar.w_str(key, name, type, animation ? animation->name : str_shared());
}
