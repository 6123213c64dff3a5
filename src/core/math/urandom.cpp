#include "core/math/urandom.h"

#include <cmath>

namespace urandom {

constinit simple primary{1};
constinit simple game{1};

float normal::f()
{
    // Just below e^-1/2: every accepted s keeps |d| under about 1.00014.
    constexpr float cut = 0.6064453125f;
    float x;
    float s;
    do {
        x = 2.0f * unit() - 1.0f;
        const float y = 2.0f * unit() - 1.0f;
        s = y * y + x * x;
    } while (s <= cut || s > 1.0f);

    const float d = x * std::sqrt(-2.0f * std::log(s) / s);
    float value = 0.5f + 0.5f * d;
    if (value > 1.0f)
        value = 1.0f;
    if (value < 0.0f)
        value = 0.0f;
    return value;
}

} // namespace urandom
