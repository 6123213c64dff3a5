/*
 * Reads an entity link as a bare id, and writes one with its id refreshed when the link resolves.
 */
#include "vs_blocks/entity_link_field.h"

#include "core/archive/u_archive.h"

namespace vs {

u_link read_entity_link(u_archive& in, const char* name)
{
    return u_link(in.r_entity_link(0, name).id);
}

void write_entity_link(u_archive& out, const char* name, u_link& link)
{
    // Taken before try_link, which can change it; a link that was already invalid is written as
    // no_id.
    const bool may_resolve = link.valid_link();
    u16 id = u_link::no_id;
    if (link.try_link()) {
        link.validate_id();
        id = link.id();
    } else if (may_resolve) {
        // A failed lookup stops further ones; saving must not.
        link.validate_link();
        id = link.id();
    }
    out.w_entity_link(0, name, "entity_link", id);
}

} // namespace vs
