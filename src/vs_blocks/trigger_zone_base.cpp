/*
 * Enters a trigger in a zone's listeners or takes it out, passing over a target that is gone or no
 * zone.
 */
#include "vEdiroz/objects/uobject_zone.h"
#include "vs_blocks/itrigger_zone.h"

namespace vs {

void trigger_zone_base::do_link(const gtl::weak_ptr<uobject>& zone)
{
    uobject* object = zone.get();
    uobject_zone* as_zone = object ? object->dcast_uobject_zone() : nullptr;
    if (!as_zone)
        return;
    as_zone->add_listener(this);
    // An inactive trigger is listed but not registered with the filter.
    if (active)
        as_zone->on_filter_register(this);
}

void trigger_zone_base::do_unlink(const gtl::weak_ptr<uobject>& zone)
{
    uobject* object = zone.get();
    if (uobject_zone* as_zone = object ? object->dcast_uobject_zone() : nullptr)
        as_zone->remove_listener(this);
}

} // namespace vs
