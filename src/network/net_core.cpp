#include "network/net_core.h"

#include "vEdiroz/objects/uobject.h"

net_core* unet = nullptr;
net_server* net_server::s_instance = nullptr;

void net_core::relevant_register(const gtl::weak_ptr<uobject>& ref)
{
    uobject* object = ref.get();
    if (!object || (object->object_flags & (object_flag::net_relevant | object_flag::destroy_requested)) !=
                       object_flag::net_relevant)
        return;
    if (object->parent.get() && !object->dcast_base_npc())
        return;
    object->object_flags |= object_flag::net_registered;
}

void net_core::relevant_unregister(const gtl::weak_ptr<uobject>& ref)
{
    if (uobject* object = ref.get())
        object->object_flags &= ~object_flag::net_registered;
}
