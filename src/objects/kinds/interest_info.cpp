/*
 * Turns an interest's level data into compact fields and back. Loading repairs the importance
 * bounds, packs speed and distance into integers and draws the importance once. Saving writes the
 * bounds but not the drawn importance, so each load draws anew.
 */
#include "objects/kinds/interest_info.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/math/urandom.h"

namespace {

// Clamped to [low, high] (NaN gives low), then q = (v - 0.001) / range x
// steps + 0.5, truncated.
u32 pack(float value, float low, float high, double range, double steps)
{
    const float v = value > low ? std::min(value, high) : low;
    // Adding 0.5 before truncation rounds to the nearest step. A speed of 0.5 gives 0.499 / 0.999
    // x 255 + 0.5 = 127.87, stored as 127 and read back as about 0.4985.
    return u32((double(v) - 0.001) / range * steps + 0.5);
}

} // namespace

void interest_info::load_dynamic(u_archive& archive)
{
    const auto section = archive.do_r_section(0, "interest");
    if (!section)
        return;
    u_archive& in = *section;
    // Clamped below 65,535 so that max_importance = min + 1 fits in 16 bits.
    min_importance = std::min<u16>(in.r_u16(0, "min_importance"), 65534);
    if (min_importance < 2)
        min_importance = 1;
    max_importance = in.r_u16(0, "max_importance");
    if (max_importance <= min_importance + 1)
        max_importance = u16(min_importance + 1);
    interest_type = in.r_u8(0, "interest_type");
    duration = in.r_u16(0, "duration");
    packed_speed = u8(pack(in.r_fp32(0, "speed"), 0.002f, 0.999f, 0.999, 255.0));
    packed_distance = u16(pack(in.r_fp32(0, "distance"), 0.002f, 19.999f, 19.999, 65535.0));
    // At least 1 after the repairs above, so the modulo never divides by zero. The upper bound is
    // exclusive: bounds 5 and 8 give 5, 6 or 7.
    const u32 span = u32(max_importance - min_importance);
    importance = u16(min_importance + urandom::game.draw() % span);
}

void interest_info::save_dynamic(u_archive& out) const
{
    out.w_u16(0, "min_importance", "u16", min_importance);
    out.w_u16(0, "max_importance", "u16", max_importance);
    out.w_u8(0, "interest_type", "u8", interest_type);
    out.w_u16(0, "duration", "u16", duration);
    out.w_fp32(0, "speed", "fp32", float(packed_speed * 0.999 / 255.0 + 0.001));
    out.w_fp32(0, "distance", "fp32", float(packed_distance * 19.999 / 65535.0 + 0.001));
}
