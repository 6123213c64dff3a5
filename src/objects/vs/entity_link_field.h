#pragma once
// Entity links in block settings: a u16 entity id under the field's name
// ("entity_link, uobject_link"), 0xFFFF for none.

#include "objects/base/u_link.h"

class u_archive;

namespace vs {

// Unresolved: looked up when first used.
u_link read_entity_link(u_archive& in, const char* name);
// The id of the object the link resolves to now; else the stored id (0xFFFF
// for none).
void write_entity_link(u_archive& out, const char* name, u_link& link);

} // namespace vs
