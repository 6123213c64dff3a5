#include "game/level/igame_level.h"

#include "core/containers/u_hvector.h"
#include "vEdiroz/objects/uobject_zone.h"
#include "vs_blocks/itrigger_zone.h"

namespace {

template <class T>
bool erase_entries(u_vector<T*>& list, const T* item)
{
    bool found = false;
    for (u32 i = 0; i < list.size();) {
        if (list[i] == item) {
            list.erase(i);
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

// Triggers may register or unregister from inside their calls: the event
// goes to those registered when it began.
template <class Call>
void for_each_trigger_of(const u_vector<vs::itrigger_zone*>& triggers, u8 type, Call call)
{
    u_hvector<vs::itrigger_zone*, 16> current;
    for (vs::itrigger_zone* trigger : triggers)
        if (!grown(current.push_back(trigger), "level zone triggers"))
            break;
    for (vs::itrigger_zone* trigger : current)
        if (trigger->zone_type() == type)
            call(*trigger);
}

} // namespace

bool igame_level::register_zone(uobject_zone* zone)
{
    if (!zone || zone->zone_type() == 0)
        return false;
    const bool removed = erase_entries(typed_zones, zone);
    (void)grown(typed_zones.push_back(zone), "level typed zones");
    return removed;
}

bool igame_level::unregister_zone(uobject_zone* zone)
{
    return erase_entries(typed_zones, zone);
}

void igame_level::register_trigger(vs::itrigger_zone* trigger)
{
    (void)grown(zone_triggers.push_back(trigger), "level zone triggers");
}

void igame_level::unregister_trigger(vs::itrigger_zone* trigger)
{
    erase_entries(zone_triggers, trigger);
}

void igame_level::process_triggers_enter(const gtl::weak_ptr<uobject>& object, u8 type)
{
    for_each_trigger_of(zone_triggers, type, [&](vs::itrigger_zone& trigger) { trigger.on_enter(object); });
}

void igame_level::process_triggers_leave(const gtl::weak_ptr<uobject>& object, u8 type)
{
    for_each_trigger_of(zone_triggers, type, [&](vs::itrigger_zone& trigger) { trigger.on_leave(object); });
}

bool igame_level::process_zone_check(const gtl::weak_ptr<uobject>& object, u8 type) const
{
    for (uobject_zone* zone : typed_zones)
        if (zone->zone_type() == type && zone->is_in_zone(object) != 0)
            return true;
    return false;
}

bool igame_level::change_zone_type(const gtl::weak_ptr<uobject>& zone, u8 type)
{
    uobject* object = zone.get();
    uobject_zone* as_zone = object ? object->dcast_uobject_zone() : nullptr;
    if (!as_zone)
        return false;
    as_zone->zone_type(type);
    return true;
}

int igame_level::check_obj_in_zone(const gtl::weak_ptr<uobject>& zone, const gtl::weak_ptr<uobject>& object) const
{
    uobject* found = zone.get();
    uobject_zone* as_zone = found ? found->dcast_uobject_zone() : nullptr;
    return as_zone && object.get() ? as_zone->is_in_zone(object) : 0;
}

void igame_level::mt_update_use() {}
