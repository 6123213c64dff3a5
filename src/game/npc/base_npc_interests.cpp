// The interests level graphs give a character: objects it is to look at,
// each with the trigger to tell once it has.

#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/vs/entity_triggers.h"

namespace {

void leave_interest_list(uobject* object, const vs::itrigger_interest* listener)
{
    centity* entity = object ? object->dcast_centity() : nullptr;
    if (!entity)
        return;
    // Walking from the end keeps the indices still to visit valid after an erase, and removes
    // duplicates of the listener too.
    for (u32 i = entity->interest_listeners.size(); i-- > 0;)
        if (entity->interest_listeners[i] == listener)
            entity->interest_listeners.erase(i);
}

} // namespace

bool base_npc::add_interest(const interest& wanted)
{
    uobject* object = wanted.object.get();
    if (!object || !wanted.listener)
        return false;
    if (!m_interests.push_back(wanted)) {
        rlog("! interest: no room in a character's interest list");
        return false;
    }
    centity* entity = object->dcast_centity();
    if (!entity)
        return true;
    // An entity holds the listener in its own list as well, so the two lists must agree: if this
    // one is full, the entry just pushed, which is the last, is taken out again.
    if (!entity->interest_listeners.push_back(wanted.listener)) {
        rlog("! interest: no room in an entity's interest list");
        m_interests.erase(m_interests.size() - 1);
        return false;
    }
    entity->update_flags();
    return true;
}

void base_npc::remove_interests(const vs::itrigger_interest* listener)
{
    for (u32 i = m_interests.size(); i-- > 0;)
        if (m_interests[i].listener == listener) {
            leave_interest_list(m_interests[i].object.get(), listener);
            m_interests.erase(i);
        }
}

void base_npc::looked_at(const uobject& object)
{
    // Works on a copy, since a trigger may lead to add_interest or remove_interests and change
    // m_interests in the middle of the loop.
    const u_vector16<interest> told = m_interests;
    for (const interest& each : told)
        if (each.object.get() == &object)
            each.listener->trigger();
}
