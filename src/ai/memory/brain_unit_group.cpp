/*
 * Keeps a squad's member table, its combat mask and its cover group sets, and passes member
 * changes on to the pooled memory. A leaving member is either removed at once or queued under
 * m_removal_lock, and pre_update drains that queue before it says whether an update is due. update
 * then runs the fast and slow work, each on its own timer, and counts itself off ser_jobs. A
 * member's index ties together its record, its combat bit and its bit in the memory's masks, so a
 * removal has to change all of them together.
 */
#include "ai/memory/brain_unit_group.h"

#include <atomic>

#include "ai/memory/brain_group_storage.h"
#include "ai/memory/object_manager.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// load_bits indexes bits.words up to this count, so it must not exceed the array's length.
constexpr u32 saved_words = 8;

void save_bits(u_archive& out, const char* key, const brain_unit_group::id_bits& bits)
{
    u_vector<u32> words;
    // When the reserve fails, nothing is written under this key.
    if (!words.reserve(saved_words))
        return;
    for (u32 word : bits.words)
        (void)words.push_back(word);
    out.w_u32_array(0, key, "u32_array", words);
}

void load_bits(u_archive& in, const char* key, brain_unit_group::id_bits& bits)
{
    u_vector<u32> words;
    in.r_u32_array(0, key, words);
    if (words.size() != saved_words)
        rlog("! squad: \"%s\" holds %u words, not %u; the missing ones are 0", key, words.size(), saved_words);
    // All eight words are overwritten, so no earlier bit survives a load. With 5 words read, 0 to
    // 4 are copied and 5 to 7 become 0; words past the eighth are ignored.
    for (u32 i = 0; i < saved_words; ++i)
        bits.words[i] = i < words.size() ? words[i] : 0;
}

} // namespace

bool agent_manager_member::add(uobject* owner, squad_unit* unit)
{
    // The limit of 32 keeps 1u << index inside the 32-bit masks.
    if (!owner || index_of(owner) != no_index || members.size() >= max_members)
        return false;
    squad_member record;
    record.object = owner;
    record.unit = unit;
    return members.push_back(std::move(record));
}

u32 agent_manager_member::index_of(const uobject* owner) const
{
    // Without the test of owner, a null argument would match the first record whose object is
    // gone.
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
    // With members 1, 2 and 4 in combat (0b10110), removing index 2 leaves 0b01010: 1 stays and 4
    // becomes 3, just as the records move in the erase below.
    const u32 mask = close_member_gap(combat_mask, bit);
    if (memory)
        memory->update_memory_masks(bit);
    members.erase(at);
    // The mask stays the same when no combat bit was set at or above the leaver's index; the
    // combat list then still holds.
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
    // The table's raw pointer goes first, so that no removal can reach the memory once it is being
    // destroyed.
    m_members.memory = nullptr;
    m_memory->destroy();
}

void agent_manager_member::notify_members_removed()
{
    for (squad_member& each : members)
        if (uobject* member = each.object.get())
            member->on_members_removed();
}

u32 brain_unit_group::queued_removals()
{
    threading::scoped_lock hold(m_removal_lock);
    return m_removals.size();
}

void brain_unit_group::remove_now(uobject* member)
{
    // The table's remove_member returns nothing, so the size tells whether the object was a
    // member. For a stranger nobody is notified and the group stays in storage.
    const u32 before = m_members.size();
    m_members.remove_member(member);
    if (m_members.size() == before)
        return;
    if (m_members.size())
        m_members.notify_members_removed();
    else
        (void)group_storage().remove(name);
}

void brain_unit_group::remove_member(uobject* member)
{
    // Without g_entities this counts as not destroying, and frame_halves_met alone decides between
    // removing now and queueing.
    const bool destroying = g_entities && g_entities->destroying_all.load(std::memory_order_acquire) != 0;
    if (destroying || engine.frame_halves_met()) {
        // The last member's leaving may let go of the registry's reference.
        gtl::intrusive_ptr<brain_unit_group> keep(this);
        remove_now(member);
        return;
    }
    threading::scoped_lock hold(m_removal_lock);
    if (!m_removals.push_back(member))
        rlog("!G squad %s: a leaving member could not be queued", name.c_str());
}

bool brain_unit_group::pre_update()
{
    u_vector<uobject*> leaving;
    {
        threading::scoped_lock hold(m_removal_lock);
        // The swap leaves m_removals empty and lets the removals run without the lock; a member
        // queued meanwhile waits for the next pre_update.
        std::swap(leaving, m_removals);
    }
    if (!leaving.empty()) {
        // The whole batch leaves before the remaining members are notified, once. A member queued
        // twice is harmless, as its second removal finds no record.
        for (uobject* member : leaving)
            m_members.remove_member(member);
        if (m_members.size())
            m_members.notify_members_removed();
    }
    const u32 now = memory_now();
    return now >= last_fast_update + fast_period || now >= last_slow_update + slow_period;
}

void brain_unit_group::update()
{
    const u32 now = memory_now();
    if (now >= last_fast_update + fast_period) {
        update5();
        // The timer restarts from now, not from the time the work was due, so a late update does
        // not make up missed periods.
        last_fast_update = now;
    }
    if (now >= last_slow_update + slow_period) {
        update1();
        last_slow_update = now;
    }
    // Runs on each call, even when neither period was due. The release order makes the work above
    // visible to a thread that reads the lowered count with acquire.
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void brain_unit_group::update5()
{
    m_memory->share_data();
}

int brain_unit_group::cover_group(id_bits& set, u8 id, int on, bool allowed)
{
    const squad_unit* first = m_members.size() ? m_members.members[0].unit : nullptr;
    // The first member's unit answers for the whole squad; with no members, no unit or a refusal,
    // nothing changes and the result is 0.
    if (!first || !first->squad_on_ground_holder())
        return 0;
    if (on)
        set.set(id);
    else
        set.reset(id);
    for (squad_member& each : m_members.members) {
        if (!each.unit)
            continue;
        if (allowed)
            each.unit->squad_cover_group_add(id);
        else
            each.unit->squad_cover_group_remove(id);
    }
    return 1;
}

int brain_unit_group::allow_cover_group(u8 id, int on)
{
    return cover_group(allowed_cover_groups, id, on, true);
}

int brain_unit_group::forbid_cover_group(u8 id, int on)
{
    return cover_group(forbidden_cover_groups, id, on, false);
}

void brain_unit_group::save_active(u_archive& out)
{
    // load_active reads these same three keys, so a key renamed here must be renamed there too.
    save_bits(out, "_allow_group_set", allowed_cover_groups);
    save_bits(out, "_forbid_group_set", forbidden_cover_groups);
    save_bits(out, "_obstacle_items_set", closed_obstacles);
    m_memory->save_active(out, memory_now());
}

void brain_unit_group::load_active(u_archive& in, u16 version)
{
    (void)version;
    load_bits(in, "_allow_group_set", allowed_cover_groups);
    load_bits(in, "_forbid_group_set", forbidden_cover_groups);
    load_bits(in, "_obstacle_items_set", closed_obstacles);
    m_memory->load_active(in, memory_now());
}
