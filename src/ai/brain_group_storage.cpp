/*
 * Keeps the squads in one list, built on first use, and searches it from the front, so of two with
 * one name the earlier answers.
 */
#include "ai/brain_group_storage.h"

brain_group_storage& group_storage()
{
    static brain_group_storage storage;
    return storage;
}

brain_unit_group* brain_group_storage::brain(const str_shared& name) const
{
    for (const gtl::intrusive_ptr<brain_unit_group>& group : m_groups)
        if (group->name == name)
            return group.get();
    return nullptr;
}

bool brain_group_storage::add(const gtl::intrusive_ptr<brain_unit_group>& group)
{
    return group && m_groups.push_back(group);
}
