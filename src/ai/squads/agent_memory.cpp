/*
 * Stores what a squad has seen, heard and been hit by in six locked lists, and decides which
 * members know of each record. A record carries masks with one bit per member table index: the
 * owner mask names those who perceived it, the squad mask those who may use it. share_data first
 * cuts the masks back to the owners, then gathers the living members, and share_among splits them
 * into groups close enough to pass word on. The apply passes then add each group's bits to records
 * old enough to have been passed on. Locks are taken one list at a time, so a reader can meet
 * lists at different stages of a pass.
 */
#include "ai/squads/agent_memory.h"

#include <algorithm>

#include "ai/squads/brain_unit_group.h"
#include "ai/memory/object_manager.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/igame.h"

namespace {

constexpr u32 alert_sound_type = 20, uber_sound_type = 21, danger_sound_type = 22;

// Counts every slot as used, so a list starts at full length with default records instead of
// empty.
template <class T, u32 C>
void fill_free(memory_space::objects<T, C>& list)
{
    for (T& record : list.records)
        record = T{};
    list.count = C;
}

// ---- the per-record steps of each record type ----------------------------

void keep_owner(memory_space::memory_object& r)
{
    r.squad_mask &= r.owner_mask;
}
// Sense masks are trimmed along with the squad mask, or a member told of a record in an earlier
// pass would still count as having sensed it. Hit records have no sense masks here and use the
// base overload.
void keep_owner(memory_space::visible_object& r)
{
    r.squad_mask &= r.owner_mask;
    r.los_mask &= r.owner_mask;
    r.visible_mask &= r.owner_mask;
    r.strictly_visible_mask &= r.owner_mask;
}
void keep_owner(memory_space::sound_object& r)
{
    r.squad_mask &= r.owner_mask;
    r.disturb_mask &= r.owner_mask;
    r.light_alert_mask &= r.owner_mask;
    r.alert_mask &= r.owner_mask;
    r.danger_mask &= r.owner_mask;
}

// A sense mask is shared with the group when a member of the group that
// perceived the record holds it.
void share_mask(u32& mask, u32 group, u32 owned)
{
    // All three must overlap in the same bit. Group 0110, owner 0010 and mask 0010 give mask 0110,
    // while mask 0100 stays as it is because its holder is not an owner.
    if (group & owned & mask)
        mask |= group;
}
void share(memory_space::hit_object& r, u32 group)
{
    r.squad_mask |= group;
}
// The strict mask is not spread, so being told of a record never gives a member its strict
// visibility bit.
void share(memory_space::visible_object& r, u32 group)
{
    r.squad_mask |= group;
    share_mask(r.los_mask, group, r.owner_mask);
    share_mask(r.visible_mask, group, r.owner_mask);
}
void share(memory_space::sound_object& r, u32 group)
{
    r.squad_mask |= group;
    share_mask(r.disturb_mask, group, r.owner_mask);
    share_mask(r.light_alert_mask, group, r.owner_mask);
    share_mask(r.alert_mask, group, r.owner_mask);
    share_mask(r.danger_mask, group, r.owner_mask);
}

void close_gaps(memory_space::memory_object& r, u32 bit)
{
    r.owner_mask = close_member_gap(r.owner_mask, bit);
    r.squad_mask = close_member_gap(r.squad_mask, bit);
}
void close_gaps(memory_space::visible_object& r, u32 bit)
{
    // The cast picks the base overload; without it the function would call itself without end.
    close_gaps(static_cast<memory_space::memory_object&>(r), bit);
    r.los_mask = close_member_gap(r.los_mask, bit);
    r.visible_mask = close_member_gap(r.visible_mask, bit);
    r.strictly_visible_mask = close_member_gap(r.strictly_visible_mask, bit);
}
// Every mask has to go through the same step, or its bits would no longer agree with the owner
// mask about which member they mean.
void close_gaps(memory_space::sound_object& r, u32 bit)
{
    close_gaps(static_cast<memory_space::memory_object&>(r), bit);
    r.disturb_mask = close_member_gap(r.disturb_mask, bit);
    r.light_alert_mask = close_member_gap(r.light_alert_mask, bit);
    r.alert_mask = close_member_gap(r.alert_mask, bit);
    r.danger_mask = close_member_gap(r.danger_mask, bit);
}

// Hit records add nothing to the base fields; the empty overloads let the list templates treat all
// three types alike.
void save_extra(u_archive&, const memory_space::hit_object&) {}
void save_extra(u_archive& out, const memory_space::visible_object& r)
{
    out.w_u32(0, "los_mask", "u32", r.los_mask);
    out.w_u32(0, "visible_mask", "u32", r.visible_mask);
    out.w_u32(0, "visible_strict_mask", "u32", r.strictly_visible_mask);
}
// load_extra reads these fields in the same order, so a change here needs the same change there.
void save_extra(u_archive& out, const memory_space::sound_object& r)
{
    out.w_stringz(0, r.name);
    out.w_u8(0, "type", "u8", r.type);
    out.w_u32(0, "disturb_mask", "u32", r.disturb_mask);
    out.w_u32(0, "light_alert_mask", "u32", r.light_alert_mask);
    out.w_u32(0, "alert_mask", "u32", r.alert_mask);
    out.w_u32(0, "danger_mask", "u32", r.danger_mask);
}
void load_extra(u_archive&, memory_space::hit_object&) {}
void load_extra(u_archive& in, memory_space::visible_object& r)
{
    r.los_mask = in.r_u32(0, "los_mask");
    r.visible_mask = in.r_u32(0, "visible_mask");
    r.strictly_visible_mask = in.r_u32(0, "visible_strict_mask");
}
void load_extra(u_archive& in, memory_space::sound_object& r)
{
    in.r_stringz(0, r.name, 0);
    r.type = in.r_u8(0, "type");
    r.disturb_mask = in.r_u32(0, "disturb_mask");
    r.light_alert_mask = in.r_u32(0, "light_alert_mask");
    r.alert_mask = in.r_u32(0, "alert_mask");
    r.danger_mask = in.r_u32(0, "danger_mask");
}

// ---- the list steps ----------------------------------------------------------

template <class T, u32 C>
void reset_list(memory_space::objects<T, C>& list)
{
    threading::scoped_lock hold(list.lock);
    for (T& record : list)
        keep_owner(record);
}

// Shares every record of the list a member of `group` perceived by
// `time`, when `accept` takes it.
template <class T, u32 C, class Accept>
void share_list(memory_space::objects<T, C>& list, u32 group, u32 time, const Accept& accept)
{
    threading::scoped_lock hold(list.lock);
    // The time limit models the delay in passing word on: with now 10000 and a delay of 500, a
    // record first perceived at 9600 waits until 10100. accept comes last because the threat
    // passes copy the record's base part to judge it.
    for (T& record : list)
        if ((group & record.owner_mask) != 0 && record.first_time <= time && accept(record))
            share(record, group);
}

template <class T, u32 C>
void close_list(memory_space::objects<T, C>& list, u32 bit)
{
    threading::scoped_lock hold(list.lock);
    for (T& record : list)
        close_gaps(record, bit);
}

template <class T, u32 C>
void save_list(u_archive& out, const memory_space::objects<T, C>& list, u32 now)
{
    threading::scoped_lock hold(list.lock);
    out.w_u32(0, "_items", "u32", list.count);
    for (const T& record : list) {
        // The qualified call writes just the base fields; save_extra follows with those of the
        // record's own type.
        record.memory_object::save_active(out, now);
        save_extra(out, record);
    }
}

template <class T, u32 C>
void load_list(u_archive& in, memory_space::objects<T, C>& list, u32 now)
{
    threading::scoped_lock hold(list.lock);
    const u32 count = in.r_u32(0, "_items");
    if (in.failed())
        return;
    if (count <= C) {
        // At most one of these loops runs, and either way the slots between the old and new counts
        // are blanked. Going from 10 records to 6, or from 6 to 10, resets slots 6 to 9, so no
        // stale record shows up when the list grows.
        for (u32 i = count; i < list.count; ++i)
            list.records[i] = T{};
        for (u32 i = list.count; i < count; ++i)
            list.records[i] = T{};
        list.count = u16(count);
    } else {
        rlog("! squad memory: %u saved records, more than a list holds; %u read", count, u32(list.count));
    }
    for (T& record : list) {
        record.memory_object::load_active(in, now);
        load_extra(in, record);
        if (in.failed())
            return;
    }
}

float sound_path_distance(const agent_manager_memory::share_member& a, const agent_manager_memory::share_member& b,
                          float max_distance)
{
    // With no sound manager the pair counts as being at the query limit. share_among sets that
    // above the danger and alert ranges, so those groups are cut between members more than 1 m
    // apart.
    if (!g_sound)
        return max_distance;
    return g_sound->virtual_distance_approximate(a.sector, b.sector, a.position, b.position, max_distance, 0.3f,
                                                 false);
}

float squared_distance(const _vec3<float>& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

} // namespace

agent_manager_memory::agent_manager_memory()
{
    fill_free(visible_objects);
    fill_free(sound_objects);
    fill_free(hit_objects);
    fill_free(visible_threats);
    fill_free(sound_threats);
    fill_free(hit_threats);
}

agent_manager_memory* agent_manager_memory::construct(brain_unit_group* squad)
{
    agent_manager::construct(squad);
    return this;
}

// Returns the matching bit, not 1: for the member at index 2 the answer is 4 or 0. Someone outside
// the table is given the first index past it.
u32 agent_manager_memory::visible(uobject* member, uobject* obj) const
{
    u32 index = 0;
    if (m_squad) {
        agent_manager_member& table = m_squad->members();
        index = table.index_of(member);
        if (index == agent_manager_member::no_index)
            index = table.size();
    }
    const unsigned bit = index < 32 ? 1u << index : 0;
    return visible(bit, obj);
}

u32 agent_manager_memory::visible(const unsigned& mask, uobject* obj) const
{
    if (!obj)
        return 0;
    threading::scoped_lock hold(visible_objects.lock);
    // The squad mask decides, so an object counts as visible to a member who was only told of it.
    // The first record of the object settles the answer, and the threat lists are not consulted.
    for (const memory_space::visible_object& record : visible_objects)
        if (record.object.get() == obj)
            return record.squad_mask & mask;
    return 0;
}

void agent_manager_memory::reset_squad_flags()
{
    reset_list(visible_threats);
    reset_list(sound_threats);
    reset_list(hit_threats);
    reset_list(visible_objects);
    reset_list(sound_objects);
    reset_list(hit_objects);
}

// Covers the three object lists; threats are shared separately by apply_threat_flags.
void agent_manager_memory::apply_danger_flags(u32 group, u32 time)
{
    const auto all = [](const memory_space::memory_object&) { return true; };
    share_list(visible_objects, group, time, all);
    share_list(sound_objects, group, time, all);
    share_list(hit_objects, group, time, all);
}

// A nonzero uber shares the threats that is_uber_threat accepts, and zero shares the others, so
// the two kinds can travel over different ranges and delays.
void agent_manager_memory::apply_threat_flags(u32 group, int uber, u32 time)
{
    // One info for every record of the pass, assigned in place (a fresh
    // one per record cost a third of the step).
    memory_space::memory_info info;
    const auto of_kind = [&](bool memory_space::memory_object::*flag) {
        return [this, uber, flag, &info](const memory_space::memory_object& record) {
            static_cast<memory_space::memory_object&>(info) = record;
            // The flags copied from the record are replaced by the single one of the list it came
            // from, so is_uber_threat judges it as purely seen, heard or hit.
            info.visual = info.sound = info.hit = false;
            info.*flag = true;
            return is_uber_threat(info) == (uber != 0);
        };
    };
    share_list(visible_threats, group, time, of_kind(&memory_space::memory_object::visual));
    share_list(sound_threats, group, time, of_kind(&memory_space::memory_object::sound));
    share_list(hit_threats, group, time, of_kind(&memory_space::memory_object::hit));
}

// All six lists are handled together because they share the same member indexes. A zero bit names
// no member and changes nothing.
void agent_manager_memory::update_memory_masks(const unsigned& bit)
{
    if (bit == 0)
        return;
    close_list(visible_objects, bit);
    close_list(sound_objects, bit);
    close_list(hit_objects, bit);
    close_list(visible_threats, bit);
    close_list(sound_threats, bit);
    close_list(hit_threats, bit);
}

// Groups are runs of neighbours in sorted order, which needs one distance per adjacent pair
// instead of one for every pair. The array is reordered in place, so each member's bit has to
// travel with its entry.
void agent_manager_memory::share_among(share_member* members, u32 count, const share_ranges& ranges,
                                       distance_fn distance, u32 now)
{
    if (count == 0)
        return;
    // Projects a position onto one number in which height weighs most: (2, 1, 3) gives 1 + 2 + 3 =
    // 6. Distant places can share a key, which is why neighbours are still measured below.
    for (u32 i = 0; i < count; ++i)
        members[i].key = 0.5f * members[i].position.x + 2.0f * members[i].position.y + members[i].position.z;
    std::sort(members, members + count, [](const share_member& a, const share_member& b) { return a.key < b.key; });
    // Three groups grow side by side because each kind of news has its own range, so one gap may
    // end one group and not another.
    u32 danger = members[0].bit, uber = members[0].bit, alert = members[0].bit;
    // The small margin lets a distance capped at this limit still reach both the danger and alert
    // cuts.
    const float query_range = std::max(ranges.danger, ranges.alert) + 0.001f;
    for (u32 i = 0; i + 1 < count; ++i) {
        const share_member& m = members[i];
        const share_member& n = members[i + 1];
        // Members within 1 m count as 1 apart without a sound path query.
        const float u = squared_distance(m.position, n.position) <= 1.0f ? 1.0f : distance(m, n, query_range);
        // A gap closes the group, which is shared using the delay of its last member, and the next
        // group starts with n. With bits 1, 2 and 4, gaps of 5 and 30 and a range of 20, group 3
        // is shared here and 4 is left open.
        if (u >= ranges.danger) {
            apply_danger_flags(danger, now - m.danger_delay);
            danger = 0;
        }
        danger |= n.bit;
        if (u >= ranges.uber) {
            apply_threat_flags(uber, 1, now - m.uber_delay);
            uber = 0;
        }
        uber |= n.bit;
        if (u >= ranges.alert) {
            apply_threat_flags(alert, 0, now - m.alert_delay);
            alert = 0;
        }
        alert |= n.bit;
    }
    // The loop shares a group when a gap ends it, so the groups still open at the end are shared
    // here. For a single member this is the only sharing done.
    const share_member& last = members[count - 1];
    if (danger)
        apply_danger_flags(danger, now - last.danger_delay);
    if (uber)
        apply_threat_flags(uber, 1, now - last.uber_delay);
    if (alert)
        apply_threat_flags(alert, 0, now - last.alert_delay);
}

void agent_manager_memory::share_data()
{
    if (!m_squad)
        return;
    agent_manager_member& table = m_squad->members();
    // A squad of one keeps what it has; with none there is no one to tell.
    if (table.size() <= 1)
        return;
    share_ranges ranges;
    if (g_game) {
        ranges.alert = g_game->sound_range(alert_sound_type);
        ranges.uber = g_game->sound_range(uber_sound_type);
        ranges.danger = g_game->sound_range(danger_sound_type);
    }
    // Sharing can only add bits, so without this reset members who have moved apart would keep
    // what they were told earlier.
    reset_squad_flags();
    share_member alive[agent_manager_member::max_members];
    u32 count = 0;
    for (u32 i = 0; i < table.size() && count < agent_manager_member::max_members; ++i) {
        uobject* member = table.members[i].object.get();
        if (!member || !member->is_alive())
            continue;
        share_member& m = alive[count++];
        // The bit follows the table index, not the position in alive: if the middle one of three
        // members is dead, the others keep bits 1 and 4.
        m.bit = 1u << i;
        m.object = member;
        m.position = memory_position(*member);
        m.danger_delay = member->danger_delay();
        m.uber_delay = member->uber_delay();
        m.alert_delay = member->alert_delay();
        m.sector = member->calc_spatial_sector();
    }
    share_among(alive, count, ranges, &sound_path_distance, memory_now());
}

// Every list is written under the same field names, so only the order tells them apart, and
// load_active has to read them in this same order.
void agent_manager_memory::save_active(u_archive& out, u32 now) const
{
    save_list(out, visible_objects, now);
    save_list(out, sound_objects, now);
    save_list(out, hit_objects, now);
    save_list(out, visible_threats, now);
    save_list(out, sound_threats, now);
    save_list(out, hit_threats, now);
}

void agent_manager_memory::load_active(u_archive& in, u32 now)
{
    load_list(in, visible_objects, now);
    load_list(in, sound_objects, now);
    load_list(in, hit_objects, now);
    load_list(in, visible_threats, now);
    load_list(in, sound_threats, now);
    load_list(in, hit_threats, now);
}
