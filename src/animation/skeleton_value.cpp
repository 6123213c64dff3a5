/*
 * Turns names into 16-bit ids, answering no_id for a miss. Attachment points go through find_nb's
 * binary search of the sorted indexes, motions through the motion set's name map, and partitions
 * through a scan in list order.
 */
#include "animation/skeleton_value.h"

namespace uskeleton {

const nb_pair* find_nb(const u_vector<nb_pair>& index, const str_shared& name)
{
    // The search gives the first entry not below `name`, which may be the end or a different name,
    // so both are tested, the end first.
    const u32 at = lower_bound_index(index.data(), index.size(),
                                     [&](const nb_pair& entry) { return entry.name < name; });
    return at != index.size() && index[at].name == name ? &index[at] : nullptr;
}

u16 skeleton_value::attp_id(const str_shared& name) const
{
    const nb_pair* entry = find_nb(bone_index, name);
    if (!entry)
        entry = find_nb(locator_index, name);
    // An entry id of 0x8003 answers 3.
    return entry ? u16(entry->id & ~nb_flag) : no_id;
}

motion_id skeleton_value::motion_id_ex(const str_shared& name, u32*) const
{
    if (!motions)
        return no_id;
    const auto* entry = motions->names.find(name);
    return entry != motions->names.end() ? entry->second : no_id;
}

motion_id skeleton_value::find_motion(const str_shared& name) const
{
    if (!motions || name.size() == 0)
        return no_id;
    const auto* entry = motions->names.find(name);
    if (entry != motions->names.end() && entry->second != no_id)
        return entry->second;
    return motion_id_ex(name, nullptr);
}

u16 skeleton_value::partition_id(const str_shared& name) const
{
    if (name.size() == 0)
        return no_id;
    for (u32 i = 0; i < partitions.size(); ++i)
        if (partitions[i].name == name)
            return u16(i);
    return no_id;
}

} // namespace uskeleton
