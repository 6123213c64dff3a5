// The relevance set: the entities the host's snapshots carry, each with an
// accumulated send priority per player. Two sorted arrays searched by
// binary search; the key (slot << 16) | id lets one array serve every
// player.

#include <algorithm>
#include <cmath>

#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_event_local.h"

using namespace net_event_world;

namespace {

// Keeps the entity set sorted by id and the send priorities sorted by slot and id; the member
// functions hold relevance_lock while they use either array, and the helpers rely on that hold.
// Registration adds a key for each player slot, and a new slot adds a key for each registered
// entity. A call of relevant_select raises one slot's priorities and lists the entities in falling
// order. The caller then passes the entries it dealt with to relevant_reset_prio, so an entity
// left out keeps what it has gathered for the next selection.
template <class T>
using lock = threading::scoped_lock<T>;

net_core::relevant_entry* find_relevant(u_vector<net_core::relevant_entry>& set, u16 id)
{
    auto* at = std::lower_bound(set.begin(), set.end(), id,
                                [](const net_core::relevant_entry& e, u16 wanted) { return e.id < wanted; });
    return at != set.end() && at->id == id ? at : nullptr;
}

// The index where the id stands or belongs: among ids 3, 7 and 9, an id of 8 gives 2 and an id of
// 10 gives 3, the end.
u32 relevant_place(const u_vector<net_core::relevant_entry>& set, u16 id)
{
    return u32(std::lower_bound(set.begin(), set.end(), id,
                                [](const net_core::relevant_entry& e, u16 wanted) { return e.id < wanted; }) -
               set.begin());
}

// The slot in the upper half groups the keys: slot 1's lie from 0x10000 to 0x1FFFF, before all of
// slot 2's, so the place of priority_key(slot, 0) starts a slot's run.
u32 key_place(const u_vector<net_core::priority_entry>& keys, u32 key)
{
    return u32(std::lower_bound(keys.begin(), keys.end(), key,
                                [](const net_core::priority_entry& e, u32 wanted) { return e.key < wanted; }) -
               keys.begin());
}

// A key at priority 0 unless there; false when the memory is not there.
bool add_key(u_vector<net_core::priority_entry>& keys, u32 key)
{
    const u32 at = key_place(keys, key);
    if (at < keys.size() && keys[at].key == key)
        return true;
    return keys.insert(at, net_core::priority_entry{key, 0.0f});
}

void drop_key(u_vector<net_core::priority_entry>& keys, u32 key)
{
    const u32 at = key_place(keys, key);
    if (at < keys.size() && keys[at].key == key)
        keys.erase(at);
}

// The pointer leads into the array itself: use it under the lock and before the next insert or
// erase, which may move the entries.
float* priority_of(u_vector<net_core::priority_entry>& keys, u32 key)
{
    const u32 at = key_place(keys, key);
    return at < keys.size() && keys[at].key == key ? &keys[at].value : nullptr;
}

float length(const _vec3<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace

// True means the matter is settled, also for an object the set does not take (no candidate,
// negative priority, set full). False means it was not possible now: no network game, a dead
// object, a level still loading or no memory.
bool net_core::relevant_register(const gtl::weak_ptr<uobject>& object)
{
    const net_world* w = world();
    if (!network_game() || !w || !w->alive(object))
        return false;
    if (!w->relevance_candidate(object))
        return true;
    const float priority = w->net_priority(object);
    // Written as a negation so that a NaN priority is turned away too.
    if (!(priority >= 0.0f))
        return true;
    const u16 id = w->entity_id(object);
    // A priority above 1 passes both the wait for the level and the size limit: an object at 1.5
    // enters during the load and into a full set.
    const bool ordinary = priority <= 1.0f;
    if (ordinary && !w->level_loaded())
        return false;
    lock<threading::spin_lock> hold(relevance_lock);
    if (find_relevant(relevant, id))
        return true;
    if (ordinary && relevant.size() >= relevant_limit) {
        rlog("!too many network synch entities [more than 256] [%s]", w->object_name(object).c_str());
        return true;
    }
    if (!relevant.insert(relevant_place(relevant, id), relevant_entry{id, object}))
        return false;
    for (u32 slot = 0; slot < players.size(); ++slot)
        if (!add_key(priorities, priority_key(slot, id)))
            rlog("! net: no memory for the send priority of entity %u", u32(id));
    return true;
}

// The object must still be alive, since its id is read from it; relevant_select removes the
// entries of those that died first.
bool net_core::relevant_unregister(const gtl::weak_ptr<uobject>& object)
{
    const net_world* w = world();
    if (!w || !w->alive(object) || !w->relevance_candidate(object))
        return false;
    const u16 id = w->entity_id(object);
    lock<threading::spin_lock> hold(relevance_lock);
    relevant_entry* entry = find_relevant(relevant, id);
    if (!entry)
        return false;
    relevant.erase(u32(entry - relevant.begin()));
    for (u32 slot = 0; slot < players.size(); ++slot)
        drop_key(priorities, priority_key(slot, id));
    return true;
}

void net_core::relevant_clear()
{
    lock<threading::spin_lock> hold(relevance_lock);
    relevant.clear(true);
    priorities.clear(true);
}

void net_core::relevant_new_pid(u32 slot)
{
    lock<threading::spin_lock> hold(relevance_lock);
    for (const relevant_entry& entry : relevant)
        if (!add_key(priorities, priority_key(slot, entry.id)))
            rlog("! net: no memory for the send priorities of slot %u", slot);
}

void net_core::relevant_drop_pid(u32 slot)
{
    lock<threading::spin_lock> hold(relevance_lock);
    const u32 first = key_place(priorities, priority_key(slot, 0));
    u32 last = first;
    while (last < priorities.size() && (priorities[last].key >> 16) == slot)
        ++last;
    // Erasing from the back leaves the indexes of the keys still to go unchanged.
    while (last > first)
        priorities.erase(--last);
}

void net_core::relevant_select(u_vector<selection_entry>& selection, u32 slot)
{
    const _vec3<float> origin = slot < players.size() ? players[slot].origin : _vec3<float>{0, 0, 0};
    relevant_select(selection, slot, origin, player_entity(slot));
}

void net_core::relevant_select(u_vector<selection_entry>& selection, u32 slot, const _vec3<float>& origin,
                               const gtl::weak_ptr<uobject>& body)
{
    const net_world* w = world();
    selection.clear();
    if (!w)
        return;
    // Without a body or a look direction the view stays zero, so facing is 0 for each entity and
    // distance and net priority alone decide.
    _vec3<float> view{0, 0, 0};
    if (!exists(body) || !w->eye_direction(body, view))
        view = {0, 0, 0};
    lock<threading::spin_lock> hold(relevance_lock);
    if (!selection.reserve(relevant.size()))
        return;
    // The slot's keys run in the set's id order: one forward walk finds
    // each entity's key.
    u32 key_at = key_place(priorities, priority_key(slot, 0));
    for (u32 i = 0; i < relevant.size();) {
        const relevant_entry& entry = relevant[i];
        _vec3<float> at;
        // An object that died without leaving the set: out with its keys.
        if (!w->alive(entry.object) || !w->position(entry.object, at)) {
            // The keys go first: entry refers into the set, and its id is gone once the set's
            // element is erased.
            for (u32 each = 0; each < players.size(); ++each)
                drop_key(priorities, priority_key(each, entry.id));
            relevant.erase(i);
            // The erased keys may have stood before key_at, so the place is searched again; i
            // stays, as the next entity has moved into it.
            key_at = key_place(priorities, priority_key(slot, 0));
            continue;
        }
        const _vec3<float> d{at.x - origin.x, at.y - origin.y, at.z - origin.z};
        const float distance = length(d);
        const float facing =
            distance > 0.0f ? std::clamp((d.x * view.x + d.y * view.y + d.z * view.z) / distance, 0.0f, 1.0f) : 0.0f;
        // With net priority 1 at distance 3, an entity straight ahead gains 1 * 0.5 * 1 = 0.5 and
        // one behind gains 0.25. The 1 added to the distance keeps the division valid at distance
        // 0.
        const float increment =
            w->net_priority(entry.object) * std::sqrt(1.0f / (distance + 1.0f)) * (0.5f + 0.5f * facing);
        const u32 key = priority_key(slot, entry.id);
        while (key_at < priorities.size() && priorities[key_at].key < key)
            ++key_at;
        float* accumulated =
            key_at < priorities.size() && priorities[key_at].key == key ? &priorities[key_at].value : nullptr;
        if (accumulated && increment > 0.0f)
            *accumulated += increment;
        (void)selection.push_back(selection_entry{entry.id, entry.object, accumulated ? *accumulated : 0.0f});
        ++i;
    }
    std::sort(selection.begin(), selection.end(),
              [](const selection_entry& a, const selection_entry& b) { return a.priority > b.priority; });
}

// Looks each key up by id again, because the lock was released after the selection and entities
// may have left since; a missing key is passed over.
void net_core::relevant_reset_prio(const u_vector<selection_entry>& selection, u32 slot)
{
    lock<threading::spin_lock> hold(relevance_lock);
    for (const selection_entry& entry : selection)
        if (float* accumulated = priority_of(priorities, priority_key(slot, entry.id)))
            *accumulated = 0.0f;
}
