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
    const u32 bit = 1u << at;
    const u32 mask = close_member_gap(combat_mask, bit);
    if (memory)
        memory->update_memory_masks(bit);
    members.erase(at);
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

brain_unit_group::brain_unit_group(const str_shared& name) : name(name), m_memory(new plain_squad_memory)
{
    m_memory->construct(this);
    m_members.memory = m_memory.get();
}

brain_unit_group::~brain_unit_group()
{
    m_members.memory = nullptr;
    m_memory->destroy();
}
