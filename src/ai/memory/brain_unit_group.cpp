#include "ai/memory/brain_unit_group.h"

#include "objects/base/uobject.h"

bool agent_manager_member::add(uobject* owner)
{
    if (!owner || index_of(owner) != no_index || members.size() >= max_members)
        return false;
    squad_member record;
    record.object = owner;
    return members.push_back(std::move(record));
}

u32 agent_manager_member::index_of(const uobject* owner) const
{
    for (u32 i = 0; i < members.size(); ++i)
        if (owner && members[i].object.get() == owner)
            return i;
    return no_index;
}

squad_member* agent_manager_member::find(const uobject* owner)
{
    const u32 at = index_of(owner);
    return at == no_index ? nullptr : &members[at];
}

void agent_manager_member::remove_member(const uobject* owner)
{
    const u32 at = index_of(owner);
    if (at == no_index)
        return;
    const u32 last = members.size() - 1;
    const u32 last_bit = (combat_mask >> last) & 1u;
    u32 mask = combat_mask & ~(1u << at) & ~(1u << last);
    if (at != last) {
        members[at] = std::move(members[last]);
        mask |= last_bit << at;
    }
    members.pop_back();
    if (mask != combat_mask) {
        combat_mask = mask;
        combat_members_valid = false;
    }
}

void agent_manager_member::combat_member(const uobject* owner, bool on)
{
    const u32 at = index_of(owner);
    if (at == no_index)
        return;
    const u32 mask = on ? combat_mask | (1u << at) : combat_mask & ~(1u << at);
    if (mask == combat_mask)
        return;
    combat_mask = mask;
    combat_members_valid = false;
}
