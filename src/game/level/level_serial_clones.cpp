// Serial clones: the level reserves ids for copies and queues them with the
// network core, whose serial step hands them back to do_serial_clone.
//
// The item list crosses the network (a clone event), so do_serial_clone
// checks it before it copies anything: runs separated by single markers
// (all three ids 0xFFFF), every new id used once and reserved (on the
// host) or free (on a client, which takes the host's ids), every parent
// inside a run a later item of that run (children come before their
// parent, the run's root last).

#include "ai/cover/ucover.h"
#include "core/containers/u_map.h"
#include "core/log/log.h"
#include "game/level/level_objects.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using clone_item = entities_core::clone_item;
using clone_items = u_vector<clone_item>;
constexpr u16 no_id = entities_core::no_id;

bool is_separator(const clone_item& item)
{
    return item.source_id == no_id && item.clone_id == no_id && item.parent_clone_id == no_id;
}

// Why the run [begin, end) is malformed; null when it is sound. `seen`
// collects the new ids of the whole list.
const char* run_fault(const clone_items& items, u32 begin, u32 end, u_map<u16, u32>& seen, bool host_side)
{
    if (begin == end)
        return "an empty run";
    for (u32 i = begin; i < end; ++i) {
        const clone_item& item = items[i];
        if (item.source_id == no_id || item.clone_id == no_id)
            return "an item without source or new id";
        if (seen.find(item.clone_id) != seen.end())
            return "a new id used twice";
        // The host reserved its ids; a client takes the host's, which must
        // be free here.
        if (host_side ? !g_entities->e_id_reserved(item.clone_id) : g_entities->e_find(item.clone_id).get() != nullptr)
            return host_side ? "a new id that was not reserved" : "a new id taken here";
        seen.get(item.clone_id) = i;
    }
    // A child names the copy of its parent, which follows it in the run.
    for (u32 i = begin; i + 1 < end; ++i) {
        const auto* parent = seen.find(items[i].parent_clone_id);
        if (parent == seen.end() || parent->second <= i || parent->second >= end)
            return "a child whose parent is not later in its run";
    }
    return nullptr;
}

const char* list_fault(const clone_items& items)
{
    const bool host_side = !unet || !unet->is_client();
    u_map<u16, u32> seen;
    u32 begin = 0;
    for (u32 i = 0; i <= items.size(); ++i) {
        if (i < items.size() && !is_separator(items[i]))
            continue;
        if (const char* fault = run_fault(items, begin, i, seen, host_side))
            return fault;
        begin = i + 1;
    }
    return nullptr;
}

// Gives back the ids of the list that are still reserved, each once: a
// malformed list may name ids that live objects hold.
void give_back_reserved(const clone_items& items)
{
    clone_items reserved;
    u_map<u16, bool> given;
    for (const clone_item& item : items) {
        if (item.clone_id == no_id || given.find(item.clone_id) != given.end() ||
            !g_entities->e_id_reserved(item.clone_id))
            continue;
        given.get(item.clone_id) = true;
        // As an ordinary item, so that a half marker's id goes back too.
        if (!grown(reserved.push_back(clone_item{0, item.clone_id, no_id}), "clone ids to give back"))
            break;
    }
    g_entities->e_clone_unprepare(reserved);
}

} // namespace

void igame_level::add_serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& holder,
                                   u32 count, int clone_flag, int place_at_holder)
{
    uobject* original = source.get();
    if (!unet || unet->is_client() || !g_entities || !original || count == 0)
        return;
    uobject* holding = living_object(holder);
    const u16 parent_id = holding ? holding->id : no_id;
    clone_items items;
    if (2 * u64(count) - 1 <= 0xFFFF)
        (void)items.reserve(2 * count - 1);
    for (u32 i = 0; i < count; ++i) {
        if (i > 0 && !grown(items.push_back(clone_item{no_id, no_id, no_id}), "clone items"))
            break;
        g_entities->e_clone_prepare(*original, items, parent_id);
    }
    const gtl::weak_ptr<uobject> place = place_at_holder && holding ? holder : source;
    unet->send_clone(source, items, place, {}, holder, clone_flag);
    // Whatever the network core did not take over goes back.
    g_entities->e_clone_unprepare(items);
}

void igame_level::do_serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& place,
                                  const gtl::weak_ptr<ucover::cover>& cover, clone_items& items,
                                  u_vector<gtl::weak_ptr<uobject>>& sources,
                                  u_vector<gtl::weak_ptr<uobject>>& clones, int clone_flag) const
{
    (void)source;
    if (!g_entities)
        return;
    uobject* placing = living_object(place);
    const ucover::cover* at_cover = cover.get();
    if (items.empty() || (!placing && !at_cover)) {
        g_entities->e_clone_unprepare(items);
        return;
    }
    if (const char* fault = list_fault(items)) {
        rlog("! level: a clone request of %u items is refused: %s", items.size(), fault);
        give_back_reserved(items);
        return;
    }
    g_entities->e_clone_recursive(items, sources, clones, true, clone_flag != 0);
    if (clones.empty())
        return;
    for (u32 i = 0; i < clones.size() && i < sources.size(); ++i) {
        uobject* copy = clones[i].get();
        const uobject* original = sources[i].get();
        if (copy && original)
            copy->base_id = original->base_id;
    }
    if (uobject* first = living_object(clones[0]))
        first->force_transform(placing ? placing->xform : at_cover->create_xform(), 0);
}
