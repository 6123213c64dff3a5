/*
 * Moves the six screen fields between the struct and an archive, with load and save naming them
 * alike and in the same order.
 */
#include "game/items/ui_entity_params.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

void ui_entity_params::load(u_archive& in)
{
    ui_type = in.r_u32(0, "id");
    font_pos = in.r_vec2f(0, "font_pos");
    description = archive_fields::r_reference(in, 0, "description", "choose");
    long_description = archive_fields::r_reference(in, 0, "long_description", "choose");
    base_scale = in.r_fp32(0, "base_scale");
    base_offset = in.r_vec2f(0, "base_offset");
}

void ui_entity_params::save(u_archive& out) const
{
    // The member ui_type is stored under the name "id", the one load asks for, so the two names
    // must change together.
    out.w_u32(0, "id", "u32", ui_type);
    out.w_vec2f(0, "font_pos", "vec2f", font_pos);
    out.w_str(0, "description", "choose", description);
    out.w_str(0, "long_description", "choose", long_description);
    out.w_fp32(0, "base_scale", "fp32", base_scale);
    out.w_vec2f(0, "base_offset", "vec2f", base_offset);
}
