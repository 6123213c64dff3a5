#pragma once
// Entering and leaving a gameplay entity's listener lists (centity.h), for
// the triggers that listen to entities: each noted in the trigger's
// listed_in so that its destructor can withdraw it. Game thread.

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject.h"
#include "vs_blocks/triggers/listed_in.h"

namespace vs {

inline centity* entity_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_centity() : nullptr;
}

// Enters the list and notes the entity; leaves again, with one "!" line,
// when either has no room.
template <class T>
void join_list(u_vector16<T*>& list, T* listener, listed_in& listed, const gtl::weak_ptr<uobject>& object)
{
    if (!list.push_back(listener)) {
        rlog("! script trigger: no room in an entity's listener list");
        return;
    }
    if (!listed.note(object))
        (void)list.erase_fast_every(listener);
}

// Every occurrence, the order of the others kept (use and hit listeners
// are asked first to last).
template <class T>
void leave_list(u_vector16<T*>& list, const T* listener)
{
    for (u32 i = list.size(); i-- > 0;)
        if (list[i] == listener)
            list.erase(i);
}

} // namespace vs
