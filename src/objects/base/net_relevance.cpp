#include "objects/base/net_relevance.h"

#include "network/net_core.h"
#include "objects/base/uobject.h"

void net_relevant_register(const gtl::weak_ptr<uobject>& ref)
{
    if (!unet)
        return;
    uobject* object = ref.get();
    if (!object || (object->object_flags & (object_flag::net_relevant | object_flag::destroy_requested)) !=
                       object_flag::net_relevant)
        return;
    if (object->parent.get() && !object->dcast_base_npc())
        return;
    // Unmarked while the core may take it later (the level still loads):
    // its next update asks again.
    if (unet->relevant_register(ref))
        object->object_flags |= object_flag::net_registered;
}

void net_relevant_unregister(const gtl::weak_ptr<uobject>& ref)
{
    if (!unet)
        return;
    if (uobject* object = ref.get())
        object->object_flags &= ~object_flag::net_registered;
    unet->relevant_unregister(ref);
}
