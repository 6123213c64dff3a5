/*
 * Records a crack in breakable ice, choosing its variant at random when the point equals
 * vec_invalid and toward_point otherwise.
 */
#include "game/world/stretchy_kinds.h"

#include "core/math/constants.h"
#include "core/math/urandom.h"

void breakable_ice::vs_crack(const _vector& point)
{
    cracked = true;
    crack_point = point;
    const bool invalid = point.x == vec_invalid.x && point.y == vec_invalid.y && point.z == vec_invalid.z;
    crack_variant = invalid ? u8(urandom::game.range(0, s32(variant_count))) : toward_point;
}
