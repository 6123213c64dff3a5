/*
 * Holds the library's one shared random source and makes normal deviates from its uniform draws by
 * rejection within the unit disc.
 */
#include "particles/p_vec.h"

namespace upapi {

random_source random;

namespace {

// A draw in [-1, 1].
float signed_unit() { return random.unit() * 2.0f - 1.0f; }

} // namespace

pVec pNRandVec(float sd)
{
    float u, v, s;
    do {
        u = signed_unit();
        v = signed_unit();
        // A zero s is redrawn too, because log(0) / 0 would reach the result.
        s = u * u + v * v;
    } while (!(s > 0 && s <= 1));
    const float f = std::sqrt(-2.0f * std::log(s) / s);
    float a, b;
    do {
        a = signed_unit();
        b = signed_unit();
        s = b * b + a * a;
    } while (!(s > 0 && s <= 1));
    return {u * f * sd, v * f * sd, a * std::sqrt(-2.0f * std::log(s) / s) * sd};
}

} // namespace upapi
