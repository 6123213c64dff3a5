#include "ai/memory/memory_manager.h"

#include <utility>

#include "ai/memory/visual_memory.h"
#include "objects/base/uobject.h"

namespace {

// One list's candidates as copied under its lock: at most a list's worth.
struct candidates {
    memory_space::memory_info infos[memory_space::objects<memory_space::visible_object>::capacity];
    u32 count = 0;
};

// The records of a list that this member may offer, copied under the
// list's lock (each a default info with this one record merged and only
// this sense's flag set), so that the offers run without the lock while
// the squad mates' updates write the list.
template <class T, class Accept>
void copy_candidates(memory_space::objects<T>& list, u32 mask, bool memory_space::memory_object::*flag, u32 now,
                     candidates& out, const Accept& accept)
{
    out.count = 0;
    threading::scoped_lock hold(list.lock);
    for (const T& record : list) {
        if (record.valid_time < now || (record.squad_mask & mask) == 0 || !accept(record))
            continue;
        memory_space::memory_info& info = out.infos[out.count++];
        info = memory_space::memory_info{};
        memory_space::take_record(info, record, flag);
    }
}

template <class Records>
void offer_objects(Records& memory, const candidates& from)
{
    for (u32 i = 0; i < from.count; ++i)
        (void)memory.add(from.infos[i].object, from.infos[i], from.infos[i].valid_time);
}

} // namespace

// ---- the object and threat memories ------------------------------------------------

void object_memory_manager::construct(memory_manager* memory)
{
    m_memory = memory;
    m_owner = memory ? memory->owner() : nullptr;
}

void object_memory_manager::destroy()
{
    m_owner = nullptr;
}

bool object_memory_manager::useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const
{
    (void)info;
    return key.get() != nullptr;
}

float object_memory_manager::evaluate(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const
{
    (void)key, (void)info;
    return 0;
}

void object_memory_manager::update_data(gtl::weak_ptr<uobject>& key, memory_space::memory_info& info) const
{
    if (m_memory)
        m_memory->update_object_data(key, info);
}

bool object_memory_manager::on_changing(const gtl::weak_ptr<uobject>& new_key, const gtl::weak_ptr<uobject>& old_key,
                                        const memory_space::memory_info& new_info,
                                        const memory_space::memory_info& old_info) const
{
    (void)new_key, (void)old_key, (void)new_info, (void)old_info;
    return false;
}

bool object_memory_manager::should_remove(const gtl::weak_ptr<uobject>& key, u32 time,
                                          const memory_space::memory_info& info) const
{
    (void)time;
    return !useful(key, info);
}

void threat_memory_manager::update_data(memory_space::object_data& key, memory_space::memory_info& info) const
{
    if (m_memory)
        m_memory->update_threat_data(key, info);
}

// ---- the hub ----------------------------------------------------------------------

memory_manager* memory_manager::construct(uobject* owner)
{
    m_owner = owner;
    m_visual = create_visual_memory_manager(this);
    m_sound = create_sound_memory_manager(this);
    m_hit = create_hit_memory_manager(this);
    m_enemy = create_enemy_memory_manager(this);
    m_threat = create_threat_memory_manager(this);
    m_object = create_object_memory_manager(this);
    return this;
}

void memory_manager::destroy()
{
    m_owner = nullptr;
    m_visual = nullptr;
    m_sound = nullptr;
    m_hit = nullptr;
    m_enemy = nullptr;
    m_threat = nullptr;
    m_object = nullptr;
}

void memory_manager::mask(const unsigned& m)
{
    m_memory_mask = m;
    if (m_visual)
        m_visual->member_mask = m;
    if (m_sound)
        m_sound->member_mask = m;
    if (m_hit)
        m_hit->member_mask = m;
}

template <class T>
void memory_manager::offer(memory_space::objects<T>* objects, memory_space::objects<T>* threats,
                           bool memory_space::memory_object::*flag, u32 now)
{
    // The object list is copied once for its two passes (enemy, then
    // object memory): both see the list as it stood at the copy.
    candidates seen, felt;
    if (objects)
        copy_candidates(*objects, m_memory_mask, flag, now, seen,
                        [](const T& record) { return record.object.get() != nullptr; });
    offer_objects(*m_enemy, seen);
    if (threats) {
        const uobject* self = m_owner;
        copy_candidates(*threats, m_memory_mask, flag, now, felt,
                        [self](const T& record) { return !self || record.object.get() != self; });
        for (u32 i = 0; i < felt.count; ++i) {
            const memory_space::object_data& key = felt.infos[i];
            (void)m_threat->add(key, felt.infos[i], felt.infos[i].valid_time);
        }
    }
    offer_objects(*m_object, seen);
}

void memory_manager::update(unsigned delta, u_hvector<serializable_callback, 2>& callbacks, int flags)
{
    if (!attached())
        return;
    (void)m_visual->update(delta, callbacks, flags);
    const u32 now = memory_now();
    offer(m_visual->visibles, m_visual->threats, &memory_space::memory_object::visual, now);
    offer(m_sound->object_list, m_sound->threat_list, &memory_space::memory_object::sound, now);
    offer(m_hit->object_list, m_hit->threat_list, &memory_space::memory_object::hit, now);
    m_enemy->clear();
    m_threat->clear();
    // The object memory is not chosen from; its records of objects gone
    // are pruned here so that the list does not keep every object ever
    // perceived.
    m_object->clear();
    m_enemy->update(delta);
    memory_space::assign_mt(m_enemy_info, m_enemy->selected());
    m_threat->update(delta);
    memory_space::assign_mt(m_threat_info, m_threat->selected());
}

memory_space::memory_info memory_manager::memory_object(const gtl::weak_ptr<uobject>& obj, int no_cache,
                                                        int only_valid) const
{
    if (!no_cache && obj.has_part() && m_enemy_info.object == obj)
        return m_enemy_info;
    memory_space::memory_info info;
    merge_senses(info, obj, only_valid);
    return info;
}

void memory_manager::merge_senses(memory_space::memory_info& info, const gtl::weak_ptr<uobject>& obj,
                                  int only_valid) const
{
    if (m_visual)
        m_visual->update_object(info, obj, only_valid);
    if (m_sound)
        m_sound->update_object(info, obj, only_valid);
    if (m_hit)
        m_hit->update_object(info, obj, only_valid);
}

bool memory_manager::knows_object(const gtl::weak_ptr<uobject>& obj) const
{
    if (!obj.get())
        return false;
    return (m_visual && memory_space::knows_object(m_visual->visibles, m_visual->member_mask, obj)) ||
           (m_sound && memory_space::knows_object(m_sound->object_list, m_sound->member_mask, obj)) ||
           (m_hit && memory_space::knows_object(m_hit->object_list, m_hit->member_mask, obj));
}

namespace {

// The threat step of one sense: under its threat list's lock, the matching
// record (valid, when asked) marks the sense present and is taken when the
// result is empty or the record newer.
template <class T, class Lookup>
void merge_threat(memory_space::memory_info& result, bool& present, memory_space::objects<T>* list,
                  const Lookup& lookup, int only_valid, u32 margin, u32 now)
{
    if (!list)
        return;
    threading::scoped_lock hold(list->lock);
    const T* record = lookup();
    if (!record || (only_valid && record->valid_time < now))
        return;
    present = true;
    if (memory_space::newer(record->level_time, result.level_time, margin))
        memory_space::copy_record(result, *record);
}

} // namespace

memory_space::memory_info memory_manager::memory_threat(const memory_space::object_data& threat, int no_cache,
                                                        int only_valid) const
{
    if (!no_cache && memory_space::threat_comparer()(m_threat_info, threat))
        return m_threat_info;
    const u32 now = memory_now();
    memory_space::memory_info result;
    bool seen = false, heard = false, felt = false;
    if (m_visual)
        merge_threat(result, seen, m_visual->threats, [&] { return m_visual->threat(threat); }, only_valid, 0, now);
    if (m_sound)
        merge_threat(result, heard, m_sound->threat_list, [&] { return m_sound->threat(threat); }, only_valid,
                     sound_memory_manager::margin, now);
    if (m_hit)
        merge_threat(result, felt, m_hit->threat_list, [&] { return m_hit->threat(threat); }, only_valid,
                     hit_memory_manager::margin, now);
    result.visual = seen;
    result.sound = heard;
    result.hit = felt;
    return result;
}

namespace {

// memory_is_alive's look at one object list, under its lock: the record,
// when known and valid, replaces the answer when the kept level time is 0
// or older.
template <class T>
void alive_step(const memory_space::objects<T>* list, u32 mask, const gtl::weak_ptr<uobject>& obj, int only_valid,
                u32 now, bool& alive, u32& level_time)
{
    if (!list)
        return;
    threading::scoped_lock hold(list->lock);
    for (const T& record : *list) {
        if (!(record.object == obj))
            continue;
        if ((record.squad_mask & mask) != 0 && (!only_valid || record.valid_time >= now) &&
            (level_time == 0 || record.level_time > level_time)) {
            alive = record.life_state == memory_space::object_data::alive;
            level_time = record.level_time;
        }
        return;
    }
}

} // namespace

bool memory_manager::memory_is_alive(const gtl::weak_ptr<uobject>& obj, int no_cache, int only_valid) const
{
    if (!no_cache && obj.has_part() && m_enemy_info.object == obj)
        return m_enemy_info.life_state == memory_space::object_data::alive;
    if (!obj.has_part())
        return false;
    const u32 now = memory_now();
    bool alive = false;
    u32 level_time = 0;
    if (m_visual)
        alive_step(m_visual->visibles, m_visual->member_mask, obj, only_valid, now, alive, level_time);
    if (m_sound)
        alive_step(m_sound->object_list, m_sound->member_mask, obj, only_valid, now, alive, level_time);
    if (m_hit)
        alive_step(m_hit->object_list, m_hit->member_mask, obj, only_valid, now, alive, level_time);
    return alive;
}

void memory_manager::update_object_data(const gtl::weak_ptr<uobject>& obj, memory_space::memory_info& info) const
{
    // The merge starts from the default info holding the candidate's own
    // reference (moved, not counted again), so that the records' copies of
    // the same object change no count: memory_object(obj, 1, 1) otherwise.
    memory_space::memory_info result;
    result.object = std::move(info.object);
    merge_senses(result, obj, 1);
    if (result.object.get() && result.remembered()) {
        info = std::move(result);
        return;
    }
    info.object = std::move(result.object);
    info.visual = info.sound = info.hit = false;
}

void memory_manager::update_threat_data(memory_space::object_data& threat, memory_space::memory_info& info) const
{
    memory_space::memory_info result = memory_threat(threat, 1, 1);
    if (result.remembered())
        info = std::move(result);
    else
        info.visual = info.sound = info.hit = false;
    threat = static_cast<const memory_space::object_data&>(info);
}
