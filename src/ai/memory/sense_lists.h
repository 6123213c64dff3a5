#pragma once
// The steps every sense takes on its squad lists (memory_space::objects of
// its records): the merge of an object's record into a memory_info, the
// threat lookup, the emptying. Shared by the visual, sound and hit
// memories, whose lists differ only in their record type.
//
// Threads: merge_object and clear_list take the list's lock; find_threat
// expects its caller to hold it.

#include <cmath>

#include "ai/memory/feel_manager.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/object_manager.h"
#include "core/types.h"

namespace memory_space {

// A record is newer than the info's when the info is empty (level time 0)
// or its level time is more than `margin` ms later (no wrap-around: a
// record younger than the margin never counts as newer for that reason).
inline bool newer(u32 record_time, u32 info_time, u32 margin)
{
    return info_time == 0 || u64(record_time) > u64(info_time) + margin;
}

// The record's memory_object fields into the info, the info's sense flags
// kept, then the sense's own flag set.
inline void take_record(memory_info& info, const memory_object& record, bool memory_object::*flag)
{
    const bool visual = info.visual, sound = info.sound, hit = info.hit;
    copy_record(info, record);
    info.visual = visual;
    info.sound = sound;
    info.hit = hit;
    info.*flag = true;
}

// The first record of the object in the list; the caller holds the lock.
template <class T, u32 C>
T* find_object(objects<T, C>& list, const gtl::weak_ptr<uobject>& obj)
{
    if (!obj.has_part())
        return nullptr;
    for (T& record : list)
        if (record.object == obj)
            return &record;
    return nullptr;
}

// Whether the list holds a record of the object known to `mask`: the test
// that makes merge_object take the first record into an empty info, without
// copying it. Takes the list's lock.
template <class T, u32 C>
bool knows_object(objects<T, C>* list, u32 mask, const gtl::weak_ptr<uobject>& obj)
{
    if (!list)
        return false;
    threading::scoped_lock hold(list->lock);
    const T* record = find_object(*list, obj);
    return record && (record->squad_mask & mask) != 0;
}

// The sense step of a per-object query: under the list's lock, the first
// record of the object, when known to `mask` and (with only_valid) still
// valid, is merged when newer; the sense's flag is set for it either way.
template <class T, u32 C>
void merge_object(memory_info& info, objects<T, C>* list, u32 mask, const gtl::weak_ptr<uobject>& obj,
                  bool memory_object::*flag, u32 margin, int only_valid)
{
    if (!list)
        return;
    const u32 now = memory_now();
    threading::scoped_lock hold(list->lock);
    const T* record = find_object(*list, obj);
    if (!record || (record->squad_mask & mask) == 0)
        return;
    if (only_valid && record->valid_time < now)
        return;
    if (newer(record->level_time, info.level_time, margin))
        take_record(info, *record, flag);
    info.*flag = true;
}

// The threat record of the list matching `data` by the threat identity
// rule that `mask` knows; the caller holds the list's lock.
template <class T, u32 C>
const T* find_threat(const objects<T, C>* list, u32 mask, const object_data& data)
{
    if (!list)
        return nullptr;
    for (const T& record : *list)
        if ((record.squad_mask & mask) != 0 && threat_comparer()(record, data))
            return &record;
    return nullptr;
}

// A record for a new entry, the caller holding the lock: the first free
// one (level time 0), else a new one while the list has room, else the one
// with the oldest level time (the first of equals); reset, its first and
// level times now.
template <class T, u32 C>
T& take_slot(objects<T, C>& list, u32 now)
{
    T* taken = nullptr;
    for (T& record : list)
        if (record.level_time == 0) {
            taken = &record;
            break;
        }
    if (!taken && list.count < C)
        taken = &list.records[list.count++];
    if (!taken) {
        taken = list.begin();
        for (T& record : list)
            if (record.level_time < taken->level_time)
                taken = &record;
    }
    *taken = T{};
    taken->first_time = taken->level_time = now;
    return *taken;
}

// Two points within 0.001 m on each axis: one place for a record.
inline bool near_point(const _vec3<float>& a, const _vec3<float>& b)
{
    constexpr float same_point = 0.001f;
    return std::fabs(a.x - b.x) < same_point && std::fabs(a.y - b.y) < same_point && std::fabs(a.z - b.z) < same_point;
}

// The threat list's record of `who`, or one without object where `who`
// stands; for no object, the record at `where`. The caller holds the lock.
template <class T, u32 C>
T* find_threat_record(objects<T, C>& list, const gtl::weak_ptr<uobject>& who, const _vec3<float>& where)
{
    const uobject* live = who.get();
    const _vec3<float> at = live ? memory_position(*live) : where;
    for (T& record : list) {
        if (live && record.object == who)
            return &record;
        if ((!live || !record.object.has_part()) && near_point(record.real_pos, at))
            return &record;
    }
    return nullptr;
}

// The object list's record of `who` (for no object, the first record
// without one, which may be a free slot). The caller holds the lock.
template <class T, u32 C>
T* find_sender_record(objects<T, C>& list, const gtl::weak_ptr<uobject>& who)
{
    for (T& record : list)
        if (who.has_part() ? record.object == who : !record.object.has_part())
            return &record;
    return nullptr;
}

// Every record back to empty, for every member.
template <class T, u32 C>
void clear_list(objects<T, C>* list)
{
    if (!list)
        return;
    threading::scoped_lock hold(list->lock);
    for (T& record : *list)
        record = T{};
    list->count = 0;
}

} // namespace memory_space

// What hearing and hits add to the memory hub: the member bit and the two
// squad lists (null until the squad's pool gives them).
template <class T, u32 Margin>
class sense_memory : public feel_manager {
public:
    using list = memory_space::objects<T>;
    // How much newer (ms) a record must be to override another sense's.
    static constexpr u32 margin = Margin;

    u32 member_mask = 0;
    list* object_list = nullptr;
    list* threat_list = nullptr;

    // Empties both lists for every member.
    void clear()
    {
        memory_space::clear_list(object_list);
        memory_space::clear_list(threat_list);
    }
};
