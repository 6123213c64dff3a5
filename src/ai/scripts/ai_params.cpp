#include "ai/scripts/ai_params.h"

#include <cmath>

#include "ai/cover/ucover.h"

namespace ai {

namespace {

constexpr u32 group_max = 999;
// The scaled form's number for a group of 550.
constexpr float one = 1.0f;

// floor(x) held to 0 to 999; NaN gives 0. The test is made in floating
// point, so that no value out of the integers' range is converted.
u32 clamped_floor(float x)
{
    if (!(x >= 0.0f))
        return 0;
    if (x >= float(group_max))
        return group_max;
    return u32(std::floor(x));
}

// Each step rounded to single precision on its own.
u32 scaled_group(float x)
{
    const float shifted = x + 10.0f;
    const float steps = shifted * 50.0f;
    return clamped_floor(steps);
}

u32 joined(u32 first, u32 second, u32 third)
{
    return first * 1000000u + second * 1000u + third;
}

void split(u32 value, u32& first, u32& second, u32& third)
{
    first = value / 1000000u;
    second = (value - first * 1000000u) / 1000u;
    third = value - first * 1000000u - second * 1000u;
}

float scaled_number(u32 group)
{
    const float steps = float(group) / 50.0f;
    return steps - 10.0f;
}

} // namespace

u32 combine_params(float a, float b, float c)
{
    return joined(scaled_group(a), scaled_group(b), scaled_group(c));
}

u32 combine_params(float a, float b)
{
    return combine_params(a, b, one);
}

u32 combine_params(float a)
{
    return combine_params(a, one, one);
}

u32 combine_params(float a, float b, unsigned int c)
{
    return joined(clamped_floor(a), clamped_floor(b), c < group_max ? c : group_max);
}

void unpack_params(u32 value, float& a, float& b, float& c)
{
    u32 first, second, third;
    split(value, first, second, third);
    a = scaled_number(first);
    b = scaled_number(second);
    c = scaled_number(third);
}

void uncombine_params(u32 value, unsigned int& a, unsigned int& b, ucover::e_cover_type& type)
{
    u32 third;
    split(value, a, b, third);
    type = ucover::e_cover_type(third);
}

} // namespace ai
