#include "objects/vs/entity_link_field.h"

#include "core/archive/u_archive.h"
#include "objects/base/uobject.h"

namespace vs {

// The writers name the field "entity_link" on top of the link's own type:
// with debug tags that is one more tag, read here first.
u_link read_entity_link(u_archive& in, const char* name)
{
    in.r_debug_info_impl(0, name, "entity_link");
    return u_link(in.r_entity_link(0, name).id);
}

// A link whose lookup failed keeps its id: the object may be spawned later,
// and a save must not lose what the level data named.
void write_entity_link(u_archive& out, const char* name, u_link& link)
{
    if (link.try_link())
        link.validate_id();
    out.w_entity_link(0, name, "entity_link", link.id());
}

} // namespace vs
