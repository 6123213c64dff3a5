#pragma once
// How the AI's saved records name objects: by entity id, and only objects
// that are saved with the level (the object model's save-skip rule).
// Covers, lockers and squads write an object that is not saved as none and
// read an id no entity has as none.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace uai {

// The object model's save-skip flag test: an object kept in the save base
// that is no copy is not saved.
bool owner_not_saved(const uobject& object);
// The live entity with that id; empty for 0xFFFF or none.
gtl::weak_ptr<uobject> find_entity(u16 id);

} // namespace uai
