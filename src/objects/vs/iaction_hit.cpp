/*
 * Moves a script hit's settings between level data and the record, and finds the initiator's
 * object from its link. Loading and saving go through the same five fields in one order, so both
 * must change together.
 */
#include "objects/vs/iaction_hit.h"

#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"

namespace vs {

gtl::weak_ptr<uobject> iaction_hit::get_initiator() const
{
    return initiator.object();
}

bool iaction_hit::load_fields(u_archive& in)
{
    const u_link link = read_entity_link(in, "initiator");
    const float read_amount = in.r_fp32(0, "amount");
    const str_shared read_bones = in.r_str(0, "bone");
    const u8 read_type = in.r_u8(0, "hit_type");
    const u8 read_flags = in.r_bool8(0, "flags");
    if (in.failed())
        return false;
    initiator = link;
    amount = read_amount;
    bones = read_bones;
    hit_type = read_type;
    flags = read_flags;
    return true;
}

void iaction_hit::save_fields(u_archive& out) const
{
    // Resolving can refresh the link's id even in this const method, which is why `initiator` is
    // mutable.
    write_entity_link(out, "initiator", initiator);
    out.w_fp32(0, "amount", "fp32", amount);
    out.w_str(0, "bone", "stringz", bones);
    out.w_u8(0, "hit_type", "u8", u8(hit_type));
    out.w_bool8_bits(0, "flags", "bool8", flags);
}

} // namespace vs
