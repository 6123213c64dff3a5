/*
 * Stores a vector as a three-float record without w, which loading sets to 1, or to NaN along with
 * x, y and z when a stored component is not finite.
 */
#include "animation/graph/valid_vec3.h"

#include <cmath>
#include <limits>

#include "core/archive/u_archive.h"

bool load_valid_vec3(u_archive& in, const char* name, _vector& v)
{
    const _vec3<float> stored = in.r_vec3f(0, name);
    if (std::isfinite(stored.x) && std::isfinite(stored.y) && std::isfinite(stored.z)) {
        v = {stored.x, stored.y, stored.z, 1};
        return true;
    }
    const float none = std::numeric_limits<float>::quiet_NaN();
    v = {none, none, none, none};
    return false;
}

void save_valid_vec3(u_archive& out, const char* name, const _vector& v)
{
    out.w_vec3f(0, name, "vec3f", {v.x, v.y, v.z});
}
