#pragma once
// u_link: a weak reference to a world object that remembers the object's
// entity id, so that it finds the object again by id after a save was
// loaded, the object was cloned or respawned.
//
//   u_link target(saved_id);          // unresolved: nothing looked up yet
//   if (uobject* object = target.object().get())
//       ...                           // looked up once, then cached
//
// A link that has found a living object costs one check of its weak
// reference per use; it asks the entity registry (g_entities, through
// uobject_link_base::link) only while the reference is empty or dead. A
// lookup that finds nothing switches lookup off until validate_link or a
// new assignment: a link to an id that is gone does not search every frame.
//
// Links are plain values for one thread at a time, like the weak reference
// inside them; the registry's lookup is what takes a lock.

#include <cstring>

#include "core/memory/intrusive_ptr.h"
#include "core/memory/u_link_t.h"
#include "core/types.h"

class uobject;

// 16 bytes that archives may carry beside an entity link. The registry
// accepts them and never compares them: lookup is by id alone.
struct guid {
    u8 bytes[16] = {};

    static const guid zero;

    friend bool operator==(const guid& a, const guid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
};

struct uobject_link_base {
    static constexpr u16 no_id = 0xFFFF;

    // The object with the id in g_entities (entities_core::e_find's rules);
    // empty without a registry.
    static gtl::weak_ptr<uobject> link(u16 id, const guid* identity);
    // The entity id of a living object.
    static u16 id_of(const uobject& object);
};

using u_link = u_link_t<uobject_link_base, uobject>;
