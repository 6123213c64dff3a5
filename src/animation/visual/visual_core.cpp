/*
 * Reads and writes an editor group's four fields under matching names and in one order, which
 * records read in place depend on.
 */
#include "animation/visual/visual_core.h"

#include "core/archive/u_archive.h"

namespace visual {

// ---- groups ----------------------------------------------------------------

void group::load_dynamic(u_archive& in)
{
    name = in.r_str(0, "name");
    position = in.r_vec4i(0, "position");
    entity_ref_behaviour = in.r_bool(0, "entity_ref_behaviour");
    block_container = in.r_u32(0, "block_container");
}

void group::save_dynamic(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    out.w_vec4i(0, "position", "vec4i", position);
    out.w_bool(0, "entity_ref_behaviour", "bool", entity_ref_behaviour);
    // A number load_dynamic stored came from a u32, so the cast keeps it whole, 0xFFFFFFFF
    // included.
    out.w_u32(0, "block_container", "u32", u32(block_container));
}

} // namespace visual
