#include "core/math/coloranim.h"

#include <cmath>

namespace {

_vec4<float> lerp4(const _vec4<float>& a, const _vec4<float>& b, float f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
}

// Catmull-Rom through the neighbours p0 and p3 of the segment p1..p2.
float cubic(float p0, float p1, float p2, float p3, float f)
{
    const float f2 = f * f;
    return 0.5f * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f2 + (3 * p1 - p0 - 3 * p2 + p3) * f2 * f);
}

} // namespace

_vec4<float> coloranim_calculate(float time, u32 length, const coloranim_key* first, const coloranim_key* end,
                                 u16 interpolation)
{
    if (first == end || length <= 2)
        return {1, 1, 1, 1};
    const float whole = std::floor(time);
    const float t = float(u32(whole < 0 ? 0 : whole) % length) + (time - whole);
    if (t <= float(first->time))
        return first->value;
    const coloranim_key* next = first + 1;
    while (next != end && float(next->time) <= t)
        ++next;
    if (next == end)
        return (end - 1)->value;
    const coloranim_key& a = *(next - 1);
    const coloranim_key& b = *next;
    const float span = float(b.time - a.time);
    float f = span > 0 ? (t - float(a.time)) / span : 1.0f;
    switch (interpolation) {
    case coloranim::interp_hold:
        return a.value;
    case coloranim::interp_smooth:
        f = f * f * (3 - 2 * f);
        return lerp4(a.value, b.value, f);
    case coloranim::interp_cubic: {
        const coloranim_key& before = &a == first ? a : *(&a - 1);
        const coloranim_key& after = next + 1 == end ? b : *(next + 1);
        return {cubic(before.value.x, a.value.x, b.value.x, after.value.x, f),
                cubic(before.value.y, a.value.y, b.value.y, after.value.y, f),
                cubic(before.value.z, a.value.z, b.value.z, after.value.z, f),
                cubic(before.value.w, a.value.w, b.value.w, after.value.w, f)};
    }
    default:
        return lerp4(a.value, b.value, f);
    }
}

void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation)
{
    ar.w_str(key, name, type, animation ? animation->name : str_shared());
}
