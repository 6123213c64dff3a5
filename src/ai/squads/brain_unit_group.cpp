/*
 * Runs one squad: a table of members whose index is also their bit in several masks, five managers
 * made and deleted together, and an obstacle set with five collision contexts made on demand.
 * Members leaving during the game frame wait in a locked queue until pre_update takes them out;
 * update then runs the due steps as a job and lowers the pending-job counter last. Obstacle ids go
 * through obstacle_update to the graph's queues and then to the members' brains, and loading
 * replays the saved closed ids along the same path.
 */
#include "ai/squads/brain_unit_group.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ai/ground/ground_graph.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/memory/object_manager.h"
#include "ai/nav/nav_kit.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/ai_engine.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

constexpr u32 saved_words = 8;

void save_bits(u_archive& out, const char* key, const brain_unit_group::id_bits& bits)
{
    u_vector<u32> words;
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
    // All eight words are written, so no bit from before the load survives; words past the eighth
    // are ignored.
    for (u32 i = 0; i < saved_words; ++i)
        bits.set_word(i, i < words.size() ? words[i] : 0);
}

} // namespace

bool agent_manager_member::add(uobject* owner, squad_unit* unit)
{
    // The limit keeps 1u << index valid for a 32-bit mask. A new member's combat bit starts clear:
    // combat_member sets bits only for members in the table, and a removal shifts a 0 in from the
    // top.
    if (!owner || index_of(owner) != no_index || members.size() >= max_members)
        return false;
    squad_member record;
    record.object = owner;
    record.unit = unit;
    return members.push_back(std::move(record));
}

u32 agent_manager_member::index_of(const uobject* owner) const
{
    // Without the test of owner, a null argument would match a record whose object is gone.
    for (u32 i = 0; i < members.size(); ++i)
        if (owner && members[i].object.get() == owner)
            return i;
    return no_index;
}

squad_member* agent_manager_member::find(const uobject* owner)
{
    const u32 at = index_of(owner);
    // This points into the table itself, so it holds only until a member is added or removed.
    return at == no_index ? nullptr : &members[at];
}

void agent_manager_member::remove_member(const uobject* owner)
{
    const u32 at = index_of(owner);
    if (at == no_index)
        return;
    // With combat bits 1011 and member 1 leaving, bit is 10: clearing it leaves 1001 and closing
    // the gap gives 101, so the old members 0 and 3 are now 0 and 2.
    const u32 bit = 1u << at;
    combat_mask &= ~bit;
    // The pooled memory and the corpses number members by the same index, so their masks must
    // close the gap along with the table, or a bit would stand for the wrong member.
    if (m_squad)
        m_squad->memory().update_memory_masks(bit);
    combat_mask = close_member_gap(combat_mask, bit);
    if (m_squad)
        m_squad->corpses().update_masks(bit);
    members.erase(at);
    combat_members_valid = false;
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

brain_unit_group* brain_unit_group::construct()
{
    destroy();
    m_memory = create_memory_manager();
    m_members = create_member_manager();
    m_locations = create_location_manager();
    m_corpses = create_corpse_manager();
    m_explosives = create_explosive_manager();
    last_slow_update = last_fast_update = 0;
    allowed_cover_groups = {};
    forbidden_cover_groups = {};
    return this;
}

namespace {

// Clears the squad's pointer before the manager's own destroy runs, so nothing called from there
// can reach the dying manager through the squad.
template <class manager>
void delete_manager(manager*& pointer)
{
    manager* gone = pointer;
    pointer = nullptr;
    if (gone)
        gone->destroy();
    delete gone;
}

} // namespace

void brain_unit_group::destroy()
{
    release();
}

void brain_unit_group::release()
{
    delete_manager(m_memory);
    delete_manager(m_members);
    delete_manager(m_locations);
    delete_manager(m_corpses);
    delete_manager(m_explosives);
    // A graph no longer current is gone or going and frees what it made.
    if (m_cc_graph && g_uai_server && g_uai_server->get_ground_holder() == m_cc_graph)
        destroy_ccs();
}

brain_unit_group::~brain_unit_group()
{
    // The squad brain's part is gone by now: no virtual destroy.
    release();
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
    // An unchanged size means the object was no member: nobody is told and the squad stays
    // registered.
    const u32 before = m_members->size();
    m_members->remove_member(member);
    if (m_members->size() == before)
        return;
    if (m_members->size())
        m_members->notify_members_removed();
    else
        (void)group_storage().remove(name);
}

void brain_unit_group::remove_member(uobject* member)
{
    const bool destroying = g_entities && g_entities->destroying_all.load(std::memory_order_acquire) != 0;
    if (destroying || engine.frame_halves_met()) {
        // The last member's leaving may let go of the registry's reference.
        gtl::intrusive_ptr<brain_unit_group> keep(this);
        remove_now(member);
        return;
    }
    // While the frame runs, the squad's job may be reading the table on a worker, so the member is
    // only queued. The queue holds plain pointers, which pre_update merely compares with the
    // table's objects.
    threading::scoped_lock hold(m_removal_lock);
    if (!m_removals.push_back(member))
        rlog("!G squad %s: a leaving member could not be queued", name.c_str());
}

bool brain_unit_group::pre_update()
{
    u_vector<uobject*> leaving;
    {
        // The list is swapped out so that the removals and the members' on_members_removed run
        // without the lock; a removal queued meanwhile waits for the next call.
        threading::scoped_lock hold(m_removal_lock);
        std::swap(leaving, m_removals);
    }
    if (!leaving.empty()) {
        for (uobject* member : leaving)
            m_members->remove_member(member);
        // One notice covers the whole batch. If nobody is left, the storage's update erases the
        // squad right after this call.
        if (m_members->size())
            m_members->notify_members_removed();
    }
    const u32 now = memory_now();
    return now >= last_fast_update + fast_period || now >= last_slow_update + slow_period;
}

void brain_unit_group::update()
{
    const u32 now = memory_now();
    // Tested again because pre_update tells only that at least one step is due. A late step counts
    // on from its own time: run at 1,230 instead of 1,200, the next is due at 1,430.
    if (now >= last_fast_update + fast_period) {
        update5();
        last_fast_update = now;
    }
    if (now >= last_slow_update + slow_period) {
        update1();
        last_slow_update = now;
    }
    // This comes last: once the count drops, the game thread may go on and change the member
    // table. The release order makes the job's writes visible to a thread that acquires the
    // counter.
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void brain_unit_group::update1()
{
    m_locations->update();
    m_members->update();
}

const ground::holder* brain_unit_group::first_member_holder() const
{
    // Only member 0 is asked: if it has no brain or no graph the answer is null, whatever the
    // later members stand on.
    const squad_unit* first = m_members->members.empty() ? nullptr : m_members->members[0].unit;
    return first ? first->squad_ground_holder() : nullptr;
}

int brain_unit_group::cover_group(id_bits& set, u8 id, int on, bool allowed)
{
    if (!first_member_holder())
        return 0;
    if (on)
        set.set(id);
    else
        set.reset(id);
    for (squad_member& each : m_members->members) {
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

// ---- obstacles and collision contexts ---------------------------------------

namespace {

struct flat_point {
    float x = 0, z = 0;
};

// Corner `k` of the record in metres, about the record's kit position (the
// graph places the obstacle there).
flat_point corner(const uai::obstacle_record& record, u32 k)
{
    // Position and offset are summed in thousandths of a metre, and the record's y becomes the
    // world's z: x 12,000 with offset -500 gives 11.5 m.
    return {float(record.x + record.corners[2 * k]) * 0.001f, float(record.y + record.corners[2 * k + 1]) * 0.001f};
}

bool has_id(const uai::obstacle_record& record, u8 id)
{
    for (u8 each : record.obstacle_ids)
        if (each == id)
            return true;
    return false;
}

// The unit direction from `from` to `to` and its length; a zero length
// gives a zero direction.
flat_point direction(flat_point from, flat_point to, float& length)
{
    const flat_point d{to.x - from.x, to.z - from.z};
    length = std::sqrt(d.x * d.x + d.z * d.z);
    return length > 0 ? flat_point{d.x / length, d.z / length} : flat_point{};
}

// Whether a body of radius r at `at` stands in the record's obstacle grown
// by 0.5 m on every side.
bool stands_in(const uai::obstacle_record& record, flat_point at, float r)
{
    // The two measured sides meet at corner 1, and the fourth corner is not read. The origin moves
    // out 0.5 m along both sides, hence the 1 added to each length. Sides of 2 m and 1 m with r
    // 0.3 accept s1 from -0.3 to 3.3 and s2 from -0.3 to 2.3.
    const flat_point p = corner(record, 0), q = corner(record, 1), s = corner(record, 2);
    float l1 = 0, l2 = 0;
    const flat_point d1 = direction(q, p, l1), d2 = direction(q, s, l2);
    const flat_point origin{q.x - 0.5f * d1.x - 0.5f * d2.x, q.z - 0.5f * d1.z - 0.5f * d2.z};
    const flat_point v{at.x - origin.x, at.z - origin.z};
    const float s1 = v.x * d1.x + v.z * d1.z, s2 = v.x * d2.x + v.z * d2.z;
    return -r <= s1 && s1 <= l1 + 1 + r && -r <= s2 && s2 <= l2 + 1 + r;
}

} // namespace

void brain_unit_group::create_ccs(const ground::graph& graph)
{
    if (m_obstacle_set || !graph.mesh)
        return;
    // Members see their graph as const (they only query it); making a set
    // or a context changes nothing they query, only the graph's lists.
    ground::graph& kit = const_cast<ground::graph&>(graph);
    m_obstacle_set = kit.create_os();
    if (!m_obstacle_set)
        return;
    // The new set is empty, so both bit sets must start empty with it. A caller that still needs
    // the closed ids copies them first, as reclose_obstacles does.
    obstacle_agents = id_bits{};
    closed_obstacles = id_bits{};
    m_cc_graph = &graph;
    m_static_cc = kit.create_cc(1, 0);
    m_move_cc = kit.create_cc(1, 0);
    m_pathfind_cc = kit.create_cc(1, 1);
    m_scripted_cc = kit.create_cc(1, 1);
    m_direction_cc = kit.create_cc(1, 0);
    // The static context holds nothing but this set. The others also get sets of the graph, since
    // the getters below return a squad context in place of the graph's.
    for (nav::iCollisionContext* cc : {m_move_cc, m_pathfind_cc, m_scripted_cc, m_direction_cc, m_static_cc})
        graph.register_os_add(m_obstacle_set, cc);
    graph.register_os_add(graph.thing_path_os, m_pathfind_cc);
    graph.register_os_add(graph.thing_path_os, m_scripted_cc);
    graph.register_os_add(graph.thing_move_os, m_move_cc);
    graph.register_os_add(graph.thing_move_os, m_direction_cc);
    graph.register_os_add(graph.avoid_os, m_pathfind_cc);
    graph.register_os_add(graph.npc_os, m_move_cc);
    if (graph.static_obstacles.size() > max_obstacle_records)
        rlog("!G squad %s: the graph has %u obstacle records; those past %u cannot be closed", name.c_str(),
             u32(graph.static_obstacles.size()), max_obstacle_records);
}

void brain_unit_group::destroy_ccs()
{
    if (!m_obstacle_set)
        return;
    // The contexts go before the set registered with them, and m_cc_graph is cleared last because
    // the destructions are queued on it.
    for (nav::iCollisionContext** cc : {&m_static_cc, &m_move_cc, &m_pathfind_cc, &m_scripted_cc, &m_direction_cc}) {
        m_cc_graph->register_destroy(nullptr, nullptr, *cc);
        *cc = nullptr;
    }
    m_cc_graph->register_destroy(nullptr, m_obstacle_set, nullptr);
    m_obstacle_set = nullptr;
    m_cc_graph = nullptr;
}

void brain_unit_group::check_ground_holder(const ground::holder* holder)
{
    // The mesh decides, not the holder: another holder with the same mesh keeps the contexts, a
    // null one drops them.
    if (m_obstacle_set && holder && m_obstacle_set->getMesh() == holder->mesh)
        return;
    destroy_ccs();
}

nav::iCollisionContext* brain_unit_group::static_cc(const ground::holder* holder) const
{
    (void)holder;
    return m_static_cc;
}

nav::iCollisionContext* brain_unit_group::move_cc(const ground::holder* holder) const
{
    if (m_move_cc)
        return m_move_cc;
    return holder ? holder->move_cc : nullptr;
}

nav::iCollisionContext* brain_unit_group::pathfind_cc(const ground::holder* holder) const
{
    if (m_pathfind_cc)
        return m_pathfind_cc;
    return holder ? holder->pathfind_cc : nullptr;
}

nav::iCollisionContext* brain_unit_group::pathfind_scripted_cc(const ground::holder* holder) const
{
    // The squad's context was given thing_path_os when it was made, so the agent count matters
    // only for the graph's.
    if (m_scripted_cc)
        return m_scripted_cc;
    const bool any = holder && holder->thing_path_os && holder->thing_path_os->getNumberOfAgents();
    return any ? holder->thing_path_cc : nullptr;
}

nav::iCollisionContext* brain_unit_group::pathfind_direction_cc(const ground::holder* holder) const
{
    if (m_direction_cc)
        return m_direction_cc;
    const bool any = holder && holder->thing_move_os && holder->thing_move_os->getNumberOfAgents();
    return any ? holder->thing_move_cc : nullptr;
}

bool brain_unit_group::obstacle_blocked(const ground::holder& holder, u8 id) const
{
    for (const uai::obstacle_record& record : holder.static_obstacles) {
        if (!has_id(record, id))
            continue;
        for (const squad_member& each : m_members->members) {
            const uobject* member = each.object.get();
            ground::pos at;
            int region = -1;
            // A member without a body, a ground position or a shape cannot block. Here at and
            // region serve only this test; the position used below is the body's own, and its
            // height plays no part.
            if (!member || !member->ground_data_light(at, region))
                continue;
            const u32 shape = member->pathfind_inner_shape_type();
            if (shape == 0xFFFFFFFF)
                continue;
            const float r = g_game ? g_game->inner_shape_type_radius(shape) : 0.0f;
            if (stands_in(record, {member->xform.c.x, member->xform.c.z}, r))
                return true;
        }
    }
    return false;
}

void brain_unit_group::obstacle_agents_update(const ground::holder& holder, u8 id, bool add)
{
    const u32 count = std::min<u32>(u32(holder.static_obstacles.size()), max_obstacle_records);
    for (u32 i = 0; i < count; ++i) {
        const uai::obstacle_record& record = holder.static_obstacles[i];
        // A record already in the wanted state is skipped, so closing an id twice does not queue
        // its agent a second time.
        if (!has_id(record, id) || obstacle_agents.test(i) == add)
            continue;
        if (add) {
            holder.register_agent_add(record.agent, m_obstacle_set);
            obstacle_agents.set(i);
        } else {
            holder.register_agent_remove(record.agent, m_obstacle_set);
            obstacle_agents.reset(i);
        }
    }
}

int brain_unit_group::obstacle_update(const ground::holder* holder, u8 id, int add, int check)
{
    if (!holder || holder->static_obstacles.empty())
        return 0;
    // Must come before the id's bit is set, because making the set clears closed_obstacles. The
    // contexts stay even when the blocking test then refuses the closing.
    create_ccs(*holder);
    if (!m_obstacle_set)
        return 0;
    // Tested before a bit or an agent changes, so a refusal leaves both as they were.
    if (add && check && obstacle_blocked(*holder, id))
        return 0;
    if (add)
        closed_obstacles.set(id);
    else
        closed_obstacles.reset(id);
    obstacle_agents_update(*holder, id, add != 0);
    return 1;
}

void brain_unit_group::tell_obstacle(u8 id, bool add)
{
    for (squad_member& each : m_members->members) {
        if (!each.unit)
            continue;
        if (add)
            each.unit->squad_obstacle_add(id);
        else
            each.unit->squad_obstacle_remove(id);
    }
}

int brain_unit_group::add_obstacle(u8 id, int check)
{
    const ground::holder* holder = first_member_holder();
    if (!holder || !obstacle_update(holder, id, 1, check))
        return 0;
    tell_obstacle(id, true);
    return 1;
}

int brain_unit_group::remove_obstacle(u8 id)
{
    const ground::holder* holder = first_member_holder();
    if (!holder)
        return 0;
    (void)obstacle_update(holder, id, 0, 0);
    // The brains are told even if the step above changed nothing, as on a graph without fixed
    // obstacle records.
    tell_obstacle(id, false);
    return 1;
}

// load_active reads these blocks in the same order, so a change here needs the same change there.
// Both need the managers that construct made.
void brain_unit_group::save_active(u_archive& out)
{
    save_bits(out, "_allow_group_set", allowed_cover_groups);
    save_bits(out, "_forbid_group_set", forbidden_cover_groups);
    save_bits(out, "_obstacle_items_set", closed_obstacles);
    m_memory->save_active(out, memory_now());
    m_locations->save_active(out);
    m_corpses->save_active(out);
    m_explosives->save_active(out);
}

void brain_unit_group::load_active(u_archive& in, u16 version)
{
    load_bits(in, "_allow_group_set", allowed_cover_groups);
    load_bits(in, "_forbid_group_set", forbidden_cover_groups);
    load_bits(in, "_obstacle_items_set", closed_obstacles);
    reclose_obstacles();
    m_memory->load_active(in, memory_now());
    m_locations->load_active(in, version);
    m_corpses->load_active(in, version);
    m_explosives->load_active(in, version);
}

void brain_unit_group::reclose_obstacles()
{
    // A copy, because the first obstacle_update may make the set and so clear closed_obstacles.
    // With 3 and 7 saved, closing 3 can wipe both bits and set only 3 again; the copy still yields
    // 7.
    const id_bits saved = closed_obstacles;
    const ground::holder* holder = first_member_holder();
    // Without a graph the loaded ids stay in closed_obstacles, but no agent is added and no brain
    // is told.
    if (!holder)
        return;
    // 255 is no id.
    for (u32 id = 0; id < uai::no_obstacle; ++id)
        if (saved.test(id) && obstacle_update(holder, u8(id), 1, 0))
            tell_obstacle(u8(id), true);
}
