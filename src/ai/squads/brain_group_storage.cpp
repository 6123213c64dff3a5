/*
 * Keeps the squads in one list sorted by name and drives their frame step, save and load. Lookup,
 * insertion and removal share one halving search, so the list must stay sorted and free of double
 * names. The frame step lets a squad apply its queued removals, then erases it if empty or queues
 * its job if a step is due. Loading must consume a squad's data even when no squad has its name,
 * so a memberless squad reads it then.
 */
#include "ai/squads/brain_group_storage.h"

#include <atomic>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/threading/taskpool.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Network mode 3 saves its squads as a game of one player does.
constexpr s32 saves_every_squad = 3;

// Only record 0 decides: a player further down the table does not count, and an empty table or a
// first object that is gone means no player.
bool led_by_player(brain_unit_group& group)
{
    agent_manager_member& table = group.members();
    uobject* first = table.size() ? table.members[0].object.get() : nullptr;
    return first && first->dcast_cplayer();
}

bool saved(brain_unit_group& group)
{
    const s32 mode = engine.network_mode;
    return mode == 0 || mode == saves_every_squad || !led_by_player(group);
}

// A saved squad whose members did not load: its data is read into one of
// these, which no one keeps, so that the next squad's is found.
class dropped_squad final : public brain_unit_group {
public:
    // load_active reaches through the managers, so they must exist from the start. The factories
    // called are the ones below, because this class's constructor body is already running.
    explicit dropped_squad(const str_shared& name) : brain_unit_group(name) { construct(); }
    bool visible(const squad_member&, uobject*) const override { return false; }
    bool alive(const squad_member&, uobject*) const override { return false; }
    bool force_detect_corpse(const squad_member&, uobject*) const override { return false; }

private:
    class timeless_explosives final : public agent_manager_explosive {
    public:
        u32 calc_interval(uobject*, u32) const override { return 0; }
    };
    agent_manager_memory* create_memory_manager() override { return made_for(this, new plain_squad_memory); }
    agent_manager_member* create_member_manager() override { return made_for(this, new agent_manager_member); }
    agent_manager_location* create_location_manager() override { return made_for(this, new agent_manager_location); }
    agent_manager_corpse* create_corpse_manager() override { return made_for(this, new agent_manager_corpse); }
    agent_manager_explosive* create_explosive_manager() override { return made_for(this, new timeless_explosives); }
};

} // namespace

brain_group_storage& group_storage()
{
    static brain_group_storage storage;
    return storage;
}

// Answers the size when every name sorts below. With three entries and the name of entry 1, mid 1
// gives high 1, then mid 0 gives low 1: the answer is 1.
u32 brain_group_storage::lower_bound(const str_shared& name) const
{
    u32 low = 0, high = m_groups.size();
    while (low < high) {
        const u32 mid = low + (high - low) / 2;
        if (m_groups[mid].name < name)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

brain_unit_group* brain_group_storage::brain(const str_shared& name) const
{
    const u32 at = lower_bound(name);
    return at < m_groups.size() && m_groups[at].name == name ? m_groups[at].group.get() : nullptr;
}

bool brain_group_storage::add(const gtl::intrusive_ptr<brain_unit_group>& group)
{
    if (!group)
        return false;
    const u32 at = lower_bound(group->name);
    // In a sorted list a double can only sit at the insertion place, so one comparison finds it.
    if (at < m_groups.size() && m_groups[at].name == group->name)
        return false;
    return m_groups.insert(at, entry{group->name, group});
}

gtl::intrusive_ptr<brain_unit_group> brain_group_storage::remove(const str_shared& name)
{
    const u32 at = lower_bound(name);
    if (at >= m_groups.size() || !(m_groups[at].name == name))
        return {};
    gtl::intrusive_ptr<brain_unit_group> taken = m_groups[at].group;
    m_groups.erase(at);
    return taken;
}

void brain_group_storage::update()
{
    for (u32 i = 0; i < m_groups.size();) {
        gtl::intrusive_ptr<brain_unit_group> group = m_groups[i].group;
        const bool due = group->pre_update();
        if (group->members().size() == 0) {
            // The next entry slides into slot i, so i is not raised.
            m_groups.erase(i);
            continue;
        }
        if (due && g_entities) {
            // Raised before the job is queued, because a worker may finish the job and lower the
            // counter before add returns.
            g_entities->ser_jobs.fetch_add(1, std::memory_order_acq_rel);
            engine.pool().add(fastdelegate::MakeDelegate<&brain_unit_group::update>(group.get()));
        }
        ++i;
    }
}

void brain_group_storage::save_active(u_archive& out)
{
    // Both passes must apply the same test: a count that differs from the squads written would
    // shift what load_active reads.
    u32 count = 0;
    for (entry& each : m_groups)
        count += saved(*each.group);
    out.w_u32(0, "groups", "u32", count);
    for (entry& each : m_groups) {
        if (!saved(*each.group))
            continue;
        out.w_stringz(0, each.name);
        each.group->save_active(out);
    }
}

void brain_group_storage::load_active(u_archive& in, u16 version)
{
    const u32 count = in.r_u32(0, "groups");
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        str_shared name;
        in.r_stringz(0, name, 0);
        if (brain_unit_group* group = brain(name)) {
            group->load_active(in, version);
            continue;
        }
        rlog("! squad %s in the save has no members in the level; its data is dropped", name.c_str());
        gtl::intrusive_ptr<brain_unit_group> orphan(new dropped_squad(name));
        orphan->load_active(in, version);
    }
}
