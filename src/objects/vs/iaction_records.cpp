// The level fields of the explosion and camera-effect records.

#include <iterator>

#include "core/archive/u_archive.h"
#include "objects/vs/entity_link_field.h"
#include "objects/vs/iaction_explode.h"
#include "objects/vs/iaction_play_cameraeffect.h"

namespace vs {

// Both values go into locals first, and the archive is tested once after the last read, so a
// failed read leaves neither member half updated.
bool iaction_explode::load_fields(u_archive& in)
{
    const float read_amount = in.r_fp32(0, "amount");
    const u8 read_type = in.r_u8(0, "hit_type");
    if (in.failed())
        return false;
    amount = read_amount;
    hit_type = read_type;
    return true;
}

void iaction_explode::save_fields(u_archive& out) const
{
    out.w_fp32(0, "amount", "fp32", amount);
    out.w_u8(0, "hit_type", "u8", u8(hit_type));
}

namespace {

// The camera effect's numbers in their stored order.
struct cameraeffect_field {
    const char* name;
    // A pointer to member lets one loop reach any of these floats through `this->*`.
    float iaction_play_cameraeffect::*field;
};
// Loading and saving both walk this table, so moving, adding or removing a row changes the stored
// layout for both at once.
constexpr cameraeffect_field cameraeffect_fields[] = {
    {"value", &iaction_play_cameraeffect::value},         {"accrue", &iaction_play_cameraeffect::accrue},
    {"falloff", &iaction_play_cameraeffect::falloff},     {"inc_delta", &iaction_play_cameraeffect::inc_delta},
    {"inc_speed", &iaction_play_cameraeffect::inc_speed}, {"dec_delta", &iaction_play_cameraeffect::dec_delta},
    {"dec_speed", &iaction_play_cameraeffect::dec_speed}, {"max_dist", &iaction_play_cameraeffect::max_dist},
    {"min_fade", &iaction_play_cameraeffect::min_fade},
};
// Sizes the temporary array and bounds the loops in load_fields, so a new row needs no other edit
// there.
constexpr size_t cameraeffect_field_count = std::size(cameraeffect_fields);

} // namespace

bool iaction_play_cameraeffect::load_fields(u_archive& in)
{
    const str_shared read_name = in.r_str(0, "cameraeffect");
    float read[cameraeffect_field_count];
    for (size_t i = 0; i < cameraeffect_field_count; ++i)
        read[i] = in.r_fp32(0, cameraeffect_fields[i].name);
    const u8 read_flags = in.r_bool8(0, "flags0");
    const u_link link = read_entity_link(in, "max_value_point");
    if (in.failed())
        return false;
    cameraeffect = read_name;
    // The index pairs each number with its row: read[0] goes to `value`, read[3] to `inc_delta`,
    // read[8] to `min_fade`.
    for (size_t i = 0; i < cameraeffect_field_count; ++i)
        this->*cameraeffect_fields[i].field = read[i];
    flags0 = read_flags;
    max_value_link = link;
    return true;
}

void iaction_play_cameraeffect::save_fields(u_archive& out) const
{
    out.w_str(0, "cameraeffect", "stringz", cameraeffect);
    for (const cameraeffect_field& each : cameraeffect_fields)
        out.w_fp32(0, each.name, "fp32", this->*each.field);
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
    // Comes last because load_fields reads the link after the switches; it takes a non-const link,
    // so `max_value_link` has to be mutable.
    write_entity_link(out, "max_value_point", max_value_link);
}

} // namespace vs
