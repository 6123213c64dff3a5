/*
 * Turns each reported hit into records in the squad's shared hit lists. on_hit works out the
 * expiry time, then update_threat and update_hit filter the attacker, find its record under the
 * list's lock and let write_hit fill it. The list pointers are taken from the pool in construct,
 * so pool must be set before that; without a pool they are null and both updates do nothing.
 */
#include "ai/memory/hit_memory.h"

#include <algorithm>

#include "ai/squads/agent_memory.h"
#include "ai/memory/object_manager.h"
#include "objects/base/uobject.h"

namespace {

// Steps 4 to 7 of a write: the slot, its times, the attacker's data (the
// masks cleared when it died since) and the member's bit.
void write_hit(memory_space::objects<memory_space::hit_object>& list, memory_space::hit_object* found,
               const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, u32 valid_until, u32 mask, u32 now)
{
    // The caller holds the list's lock from the search for found until the last mask is written,
    // so two members hit by the same attacker cannot both take a new slot for it.
    memory_space::hit_object& record = found ? *found : memory_space::take_slot(list, now);
    // The clock is read again after on_hit set the expiry, so a very short duration may already be
    // over: with valid_until 5000 and now 5003, the level time is 5000.
    record.level_time = std::min(now, valid_until);
    record.valid_time = valid_until;
    // Clearing must come before the member's bit is added, or the writer would lose its own. With
    // masks 0b0110 and writer 0b0001, the result is 0b0001 after a clear and 0b0111 otherwise.
    if (record.fill(who, &position, position, 0, now))
        record.owner_mask = record.squad_mask = 0;
    record.owner_mask |= mask;
    record.squad_mask |= mask;
}

} // namespace

void hit_memory_manager::construct(memory_manager* memory)
{
    feel_manager::construct(memory);
    object_list = create_hits();
    threat_list = create_threats();
}

void hit_memory_manager::destroy()
{
    feel_manager::destroy();
    destroy_hits();
    object_list = nullptr;
    destroy_threats();
    threat_list = nullptr;
}

void hit_memory_manager::on_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, float amount,
                                u32 type)
{
    on_hit(who, position, amount, type, valid_ms);
}

void hit_memory_manager::on_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, float amount,
                                u32 type, u32 duration)
{
    (void)type;
    const u32 until = memory_now() + duration;
    update_threat(who, position, until);
    // The threat record is written first and whatever the amount; an attacker that no longer
    // exists gets no object record.
    if (who.get() && amount > token_amount)
        update_hit(who, position, until);
}

void hit_memory_manager::update_threat(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position,
                                       u32 valid_until)
{
    const uobject* npc = owner();
    const uobject* live = who.get();
    // An attacker that is gone passes this filter, and its record is then looked up with the
    // position as well. A live one needs an owner to judge it.
    if (!threat_list || (live && (!npc || !live->is_valid_for_ai(npc) || !npc->is_threat(live))))
        return;
    const u32 now = memory_now();
    threading::scoped_lock hold(threat_list->lock);
    memory_space::hit_object* found = memory_space::find_threat_record(*threat_list, who, position);
    write_hit(*threat_list, found, who, position, valid_until, member_mask, now);
}

void hit_memory_manager::update_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position,
                                    u32 valid_until)
{
    const uobject* npc = owner();
    const uobject* live = who.get();
    // This list asks whether the attacker is a target, not whether it is a threat, so one hit may
    // enter either list without the other.
    if (!object_list || (live && (!live->is_valid_for_ai(npc) || !live->is_target())))
        return;
    const u32 now = memory_now();
    threading::scoped_lock hold(object_list->lock);
    memory_space::hit_object* found = memory_space::find_sender_record(*object_list, who);
    write_hit(*object_list, found, who, position, valid_until, member_mask, now);
}

base_hit_memory_manager::list* base_hit_memory_manager::create_hits()
{
    return pool ? &pool->hit_objects : nullptr;
}

base_hit_memory_manager::list* base_hit_memory_manager::create_threats()
{
    return pool ? &pool->hit_threats : nullptr;
}
