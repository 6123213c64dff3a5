#include "core/containers/u_hvector.h"
#include "game/level/level_objects.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/vs/itrigger_zone.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Shifts the later entries down and looks at the freed place again, so that
// every occurrence goes.
template <class T, class U>
bool erase_entries(u_vector<T*>& list, const U* item)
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

template <class T>
bool move_to_end(u_vector<T*>& list, T* item, const char* what)
{
    const bool removed = erase_entries(list, item);
    (void)grown(list.push_back(item), what);
    return removed;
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

uobject_zone* living_zone(const gtl::weak_ptr<uobject>& ref)
{
    uobject* object = living_object(ref);
    return object ? object->dcast_uobject_zone() : nullptr;
}

// The threshold T of a pass over the registry. A stored frame number that
// the engine time has run more than 20 s past becomes that time: larger than
// any frame number, it refreshes every object on each visit from then on.
u32 take_use_threshold(std::atomic<u32>& stored)
{
    const u32 threshold = stored.load(std::memory_order_relaxed);
    const u32 now = engine.timing().engine_time();
    if (u64(now) > u64(threshold) + 20000)
        stored.store(now, std::memory_order_relaxed);
    return threshold;
}

} // namespace

bool igame_level::register_zone(const uobject_zone* zone)
{
    if (!zone || zone->zone_type() == 0)
        return false;
    return move_to_end(typed_zones, zone, "level typed zones");
}

bool igame_level::unregister_zone(const uobject_zone* zone)
{
    return erase_entries(typed_zones, zone);
}

bool igame_level::register_trigger(vs::itrigger_zone* trigger)
{
    if (!trigger || trigger->zone_type() == 0)
        return false;
    return move_to_end(zone_triggers, trigger, "level zone triggers");
}

bool igame_level::unregister_trigger(vs::itrigger_zone* trigger)
{
    return erase_entries(zone_triggers, trigger);
}

void igame_level::process_triggers_enter(const gtl::weak_ptr<uobject>& object, u8 type) const
{
    for_each_trigger_of(zone_triggers, type, [&](vs::itrigger_zone& trigger) { trigger.on_enter(object); });
}

void igame_level::process_triggers_leave(const gtl::weak_ptr<uobject>& object, u8 type) const
{
    for_each_trigger_of(zone_triggers, type, [&](vs::itrigger_zone& trigger) { trigger.on_leave(object); });
}

bool igame_level::process_zone_check(const gtl::weak_ptr<uobject>& object, u8 type) const
{
    for (const uobject_zone* zone : typed_zones)
        if (zone->zone_type() == type && zone->is_in_zone(object) != 0)
            return true;
    return false;
}

bool igame_level::change_zone_type(const gtl::weak_ptr<uobject>& zone, u8 type)
{
    uobject_zone* found = living_zone(zone);
    if (!found)
        return false;
    found->zone_type(type);
    return true;
}

bool igame_level::check_obj_in_zone(const gtl::weak_ptr<uobject>& zone, const gtl::weak_ptr<uobject>& object) const
{
    const uobject_zone* found = living_zone(zone);
    return found && living_object(object) && found->is_in_zone(object) != 0;
}

// ---- use flags ----------------------------------------------------------------------

void try_update_use_flags(const gtl::weak_ptr<uobject>& object, u32 threshold, u32& visited)
{
    uobject* found = living_object(object);
    if (!found)
        return;
    ++visited;
    found->try_update_use_flags(threshold);
    for (const gtl::weak_ptr<uobject>& child : found->children)
        try_update_use_flags(child, threshold, visited);
}

void igame_level::mt_update_use()
{
    if (!g_entities)
        return;
    constexpr u32 budget = 100;
    const u32 threshold = take_use_threshold(use_refresh_threshold);
    u32 visited = 0;
    use_refresh_cursor = g_entities->e_walk(use_refresh_cursor, [&](uobject* object) {
        try_update_use_flags(gtl::weak_ptr<uobject>(object), threshold, visited);
        return visited < budget;
    });
}

// Queued and run within one game frame (its end waits for the pool), so
// the registry that took the share is still the one here.
void igame_level::mt_update_use_job()
{
    mt_update_use();
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

bool friend_npc_test(const gtl::weak_ptr<uobject>& object, uobject* other, int force)
{
    if (force == 0 && engine.network_mode != 0)
        return false;
    for (uobject* link = object.get(); link; link = link->parent.get()) {
        if (!link->is_alive())
            return false;
        if (link->dcast_base_npc() && link->is_friend(other))
            return true;
    }
    return false;
}
