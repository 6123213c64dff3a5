/*
 * Keeps a locked list of corpses, each with its time and a mask of the members that have reacted,
 * and turns it into one-time news in the members' entries. Entries come in by registration or
 * loading and leave by unregistration or when their object is gone. The reaction pass asks for
 * each member's nearest corpse, then claims that member's bit in the mask; only a newly claimed
 * bit writes to the member. Because bits stand for positions in the member table, masks and table
 * must change together.
 */
#include "ai/squads/agent_corpse.h"

#include "ai/memory/object_manager.h"
#include "ai/squads/brain_unit_group.h"
#include "ai/squads/squad_local.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

namespace {

// "_corpse" u16, "_time" u32, "_mask" u32.
constexpr u64 least_corpse_bytes = 2 + 4 + 4;

} // namespace

// A null object is ignored. There is no check for an object already listed, so registering twice
// gives two entries.
void agent_manager_corpse::register_corpse(uobject* object)
{
    if (!object)
        return;
    member_corpse corpse;
    corpse.corpse = object;
    corpse.time = memory_now();
    threading::scoped_lock hold(m_lock);
    (void)m_corpses.push_back(std::move(corpse));
}

void agent_manager_corpse::unregister_corpse(uobject* object)
{
    threading::scoped_lock hold(m_lock);
    for (u32 i = 0; i < m_corpses.size(); ++i) {
        if (m_corpses[i].corpse.get() == object) {
            // The last entry now sits at index i, so the loop must not go on as if nothing had
            // moved; the return ends it.
            m_corpses.erase_fast(i);
            return;
        }
    }
}

// Gives an empty corpse for a member that is gone or dead, without a squad, or if memory for the
// copy runs out.
member_corpse agent_manager_corpse::process_corpse(const squad_member& member) const
{
    uobject* body = member.object.get();
    if (!body || !body->is_alive() || !m_squad)
        return {};
    u_vector<member_corpse> corpses;
    {
        threading::scoped_lock hold(m_lock);
        if (!corpses.reserve(m_corpses.size()))
            return {};
        for (const member_corpse& each : m_corpses)
            (void)corpses.push_back(each);
    }
    const _vec3<float> at = squad_position(*body);
    member_corpse best;
    float best_distance = 0;
    for (const member_corpse& each : corpses) {
        uobject* corpse = each.corpse.get();
        // The copy holds weak pointers too, so an object may have gone since the lock was
        // released.
        if (!corpse || m_squad->alive(member, corpse))
            continue;
        if (!m_squad->visible(member, corpse) && !m_squad->force_detect_corpse(member, corpse))
            continue;
        const float distance = squad_squared(at, squad_position(*corpse));
        // An empty best means nothing is chosen yet, so the starting distance of 0 is not
        // compared. With 9, 4 and 4 the second is taken and the third, being equal, does not
        // replace it.
        if (!best.corpse.get() || distance < best_distance) {
            best = each;
            best_distance = distance;
        }
    }
    return best;
}

// Works in short locked steps, because process_corpse takes m_lock itself and is called with it
// free.
void agent_manager_corpse::react_on_member_death()
{
    {
        threading::scoped_lock hold(m_lock);
        // The index stays put after an erase, as the last entry has moved into the slot: gone, A,
        // gone becomes gone, A, then A.
        for (u32 i = 0; i < m_corpses.size();)
            if (m_corpses[i].corpse.get())
                ++i;
            else
                m_corpses.erase_fast(i);
    }
    if (!m_squad)
        return;
    u_vector<squad_member>& members = m_squad->members().members;
    for (u32 i = 0; i < members.size(); ++i) {
        const member_corpse found = process_corpse(members[i]);
        uobject* corpse = found.corpse.get();
        if (!corpse)
            continue;
        // Member 2 gets mask 4; the u32 mask has room for indices 0 to 31.
        const u32 bit = 1u << i;
        bool news = false;
        {
            threading::scoped_lock hold(m_lock);
            for (member_corpse& each : m_corpses) {
                // Looked up again by object, since the list may have changed while the lock was
                // free and no index from the copy can be relied on.
                if (each.corpse.get() != corpse || (each.mask & bit))
                    continue;
                each.mask |= bit;
                news = true;
                break;
            }
        }
        if (!news)
            continue;
        members[i].corpse = corpse;
        members[i].corpse_time = found.time;
        members[i].corpse_news = 1;
    }
}

// If member 1 leaves, a mask of 1011 in binary becomes 101: old member 3 is now member 2.
void agent_manager_corpse::update_masks(const unsigned& bit)
{
    threading::scoped_lock hold(m_lock);
    for (member_corpse& each : m_corpses)
        each.mask = close_member_gap(each.mask, bit);
}

u32 agent_manager_corpse::size() const
{
    threading::scoped_lock hold(m_lock);
    return m_corpses.size();
}

// An index past the end gives an empty corpse, so the list may shrink between size() and this
// call.
member_corpse agent_manager_corpse::at(u32 index) const
{
    threading::scoped_lock hold(m_lock);
    return index < m_corpses.size() ? m_corpses[index] : member_corpse{};
}

void agent_manager_corpse::save_active(u_archive& out) const
{
    const u32 now = memory_now();
    threading::scoped_lock hold(m_lock);
    u32 saved = 0;
    // The count precedes the entries in the archive, hence a first pass with the same test as the
    // second.
    for (const member_corpse& each : m_corpses)
        saved += squad_saved(each.corpse.get()) ? 1 : 0;
    out.w_u32(0, "_corpses", "u32", saved);
    for (const member_corpse& each : m_corpses) {
        const uobject* corpse = each.corpse.get();
        if (!squad_saved(corpse))
            continue;
        out.w_u16(0, "_corpse", "u16", corpse->id);
        save_time(out, "_time", each.time, now);
        out.w_u32(0, "_mask", "u32", each.mask);
    }
}

void agent_manager_corpse::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u32 now = memory_now();
    threading::scoped_lock hold(m_lock);
    m_corpses.clear();
    const u32 count = in.r_u32(0, "_corpses");
    if (in.failed())
        return;
    // Each entry needs at least 10 bytes, so a count of 3 with 25 unread is refused. The product
    // is taken in 64 bits so that a huge count cannot wrap.
    if (u64(count) * least_corpse_bytes > u64(in.unread() > 0 ? in.unread() : 0)) {
        rlog("! squad corpses: %u saved corpses, more than the data holds; none loaded", count);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        member_corpse corpse;
        corpse.corpse = uai::find_entity(in.r_u16(0, "_corpse"));
        corpse.time = load_time(in, "_time", now);
        corpse.mask = in.r_u32(0, "_mask");
        if (!m_corpses.push_back(std::move(corpse)))
            break;
    }
    // A read that fails midway drops the entries already loaded as well.
    if (in.failed())
        m_corpses.clear();
}
