/*
 * Loads and saves four small record types, each handling the shared head first and then its own
 * fields in one fixed order. Each load ends with the check for cut data, which must follow the
 * last read to cover every field.
 */
#include "game/records/sound_type_rec.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "vEdiroz/types/record_defaults.h"

void sound_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    // The minimum first: a NaN range compares false and gives the minimum.
    range = std::max(min_range, in.r_fp32(0, "range"));
    feel2real = in.r_u32(0, "feel2real");
    type = in.r_u8(0, "type");
    keep_defaults_if_cut(*this, in);
}

void sound_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_fp32(0, "range", "fp32", range);
    out.w_u32(0, "feel2real", "u32", feel2real);
    // Loading gives 0 to 255, which fits the byte; a larger value set in memory would lose its
    // upper bits, 300 being written as 44.
    out.w_u8(0, "type", "u8", u8(type));
}

void hit_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    blood = in.r_bool(0, "blood");
    keep_defaults_if_cut(*this, in);
}

void hit_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_bool(0, "blood", "bool", blood);
}

void inner_shape_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    radius = in.r_fp32(0, "radius");
    keep_defaults_if_cut(*this, in);
}

void inner_shape_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_fp32(0, "radius", "fp32", radius);
}

void shape_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    // Kept as read, without a look at the inner table; adding an inner shape with a lower id there
    // shifts the positions after it.
    inner_type = in.r_u32(0, "inner_type");
    keep_defaults_if_cut(*this, in);
}

void shape_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_u32(0, "inner_type", "u32", inner_type);
}
