/*
 * Tracks explosives about to go off near the squad and works out which of them each member can
 * see. The first registration of an explosive stores it, pushes the squad's safe time out, and
 * passes a matching object location to the location manager. The squad's reaction step drops
 * entries whose object is gone, then writes the nearest visible explosive into the members' own
 * entries. That step and process_explosive share nearest_seen, which takes no lock and relies on
 * its caller holding m_lock.
 */
#include "ai/squads/agent_explosive.h"

#include "ai/memory/object_manager.h"
#include "ai/squads/agent_location.h"
#include "ai/squads/brain_unit_group.h"
#include "ai/squads/squad_local.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {

// "_object" u16, "_time" u32.
constexpr u64 least_explosive_bytes = 2 + 4;

} // namespace

void agent_manager_explosive::register_explosive(uobject* explosive, u32 fuse_end, unsigned delay, float radius,
                                                 float weight)
{
    if (!explosive)
        return;
    // Added in 64 bits and clamped: 0xFFFFFFF0 ms left plus a delay of 0x20 would wrap to 16 ms in
    // 32 bits.
    const u64 wide = u64(calc_interval(explosive, fuse_end)) + delay;
    const u32 interval = wide > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(wide);
    const u32 now = memory_now();
    {
        threading::scoped_lock hold(m_lock);
        // The search and the insertion share one lock, so two memory jobs reporting the same
        // explosive cannot both add it. A duplicate leaves the safe time and the locations
        // untouched.
        for (const danger_explosive& each : m_explosives)
            if (each.explosive.get() == explosive)
                return;
        danger_explosive entry;
        entry.explosive = explosive;
        entry.time = now;
        if (!m_explosives.push_back(std::move(entry)))
            return;
        // Extensions stack while the safe time is still ahead: at now 1000 with safe time 4000, an
        // interval of 2000 gives 6000. Had the safe time been 500, the result would be 3000.
        const u64 until = now < m_safe_time ? u64(m_safe_time) + interval : u64(now) + interval;
        m_safe_time = until > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(until);
    }
    if (m_squad)
        m_squad->locations().add(gtl::intrusive_ptr<danger_location>(
            new danger_object_location(now, interval, radius, weight, 0xFFFFFFFF, 0, explosive)));
}

danger_explosive agent_manager_explosive::nearest_seen(const squad_member& member) const
{
    uobject* body = member.object.get();
    if (!body || !body->is_alive() || !m_squad)
        return {};
    const _vec3<float> at = squad_position(*body);
    danger_explosive best;
    float best_distance = 0;
    for (const danger_explosive& each : m_explosives) {
        uobject* explosive = each.explosive.get();
        if (!explosive || !m_squad->visible(member, explosive))
            continue;
        const float distance = squad_squared(at, squad_position(*explosive));
        // An empty best accepts the first candidate, so the initial distance of 0 is never
        // compared.
        if (!best.explosive.get() || distance < best_distance) {
            best = each;
            best_distance = distance;
        }
    }
    return best;
}

danger_explosive agent_manager_explosive::process_explosive(const squad_member& member) const
{
    threading::scoped_lock hold(m_lock);
    return nearest_seen(member);
}

void agent_manager_explosive::react_on_explosives()
{
    threading::scoped_lock hold(m_lock);
    // The index stays put after an erase, because another entry may have taken that slot.
    for (u32 i = 0; i < m_explosives.size();)
        if (m_explosives[i].explosive.get())
            ++i;
        else
            m_explosives.erase_fast(i);
    if (!m_squad || m_explosives.empty())
        return;
    for (squad_member& member : m_squad->members().members) {
        const danger_explosive seen = nearest_seen(member);
        // A member that sees nothing keeps the values of an earlier pass.
        if (!seen.explosive.get())
            continue;
        member.explosive = seen.explosive;
        member.explosive_time = seen.time;
        member.explosive_news = 1;
    }
}

u32 agent_manager_explosive::size() const
{
    threading::scoped_lock hold(m_lock);
    return m_explosives.size();
}

u32 agent_manager_explosive::safe_time() const
{
    threading::scoped_lock hold(m_lock);
    return m_safe_time;
}

void agent_manager_explosive::save_active(u_archive& out) const
{
    const u32 now = memory_now();
    threading::scoped_lock hold(m_lock);
    save_timer(out, "_explosives_safe_time", m_safe_time, now);
    out.w_u32(0, "_explosives", "u32", m_explosives.size());
    for (const danger_explosive& each : m_explosives) {
        const uobject* explosive = each.explosive.get();
        // An explosive that is not saved still writes an entry, with no_id, so the entries match
        // the count written before them.
        out.w_u16(0, "_object", "u16", squad_saved(explosive) ? explosive->id : uobject::no_id);
        save_time(out, "_time", each.time, now);
    }
}

void agent_manager_explosive::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u32 now = memory_now();
    threading::scoped_lock hold(m_lock);
    m_explosives.clear();
    load_timer(in, "_explosives_safe_time", now, m_safe_time);
    const u32 count = in.r_u32(0, "_explosives");
    if (in.failed())
        return;
    // Each entry needs at least 6 bytes, so a count of 1000 is refused with fewer than 6000
    // unread. The 64-bit product cannot wrap.
    if (u64(count) * least_explosive_bytes > u64(in.unread() > 0 ? in.unread() : 0)) {
        rlog("! squad explosives: %u saved explosives, more than the data holds; none loaded", count);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        danger_explosive entry;
        entry.explosive = uai::find_entity(in.r_u16(0, "_object"));
        entry.time = load_time(in, "_time", now);
        if (!m_explosives.push_back(std::move(entry)))
            break;
    }
    // A read that fails partway discards the entries already loaded.
    if (in.failed())
        m_explosives.clear();
}
