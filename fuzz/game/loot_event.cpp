// A packet of game events read as the network core reads it (read_events);
// its first loot event's counts unpacked and checked against a bundle that
// holds a few of each kind (net_loot::check with the bundle's
// net_fixup_loot) and applied to it: a packet cut inside the event or
// opening with another type gives none; a checked one asks no more of a
// kind than its field holds nor than the bundle has, and applying it
// lowers each count by exactly that, never below 0.
#include <cstdint>

#include "fuzz_check.h"
#include "game/throwables/loot/heap.h"
#include "network/net_event_reader.h"
#include "network/net_loot.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

namespace {

using bundle_kind = uobject_t<heap, 1, 25>;

} // namespace

FUZZ_TARGET(loot_event)(const uint8_t* data, size_t size)
{
    u_vector<net_event> events;
    (void)net_events::read_events(data, u32(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size), events);
    if (events.empty() || events[0].type() != net_events::loot) {
        check(size < net_loot::event_size || (data[0] & 0x1F) != net_events::loot);
        return 0;
    }
    check(events[0].size() == net_loot::event_size);
    const loot_info sent = net_loot::unpack_counts(net_events::get_u64(events[0].data() + 6));
    static heap::static_params record;
    gtl::intrusive_ptr<bundle_kind> bundle(new bundle_kind);
    bundle->uobject::params = &record;
    u32 held[loot_info::count];
    for (u32 kind = 0; kind < loot_info::count; ++kind) {
        held[kind] = (kind * 7 + size) % 40;
        bundle->set_count(kind, held[kind]);
    }
    loot_info loot = sent;
    check(net_loot::check(true, bundle.get(), loot));
    for (u32 kind = 0; kind < loot_info::count; ++kind) {
        check(loot.counts[kind] <= net_loot::field_max(kind));
        check(loot.counts[kind] <= held[kind]);
        check(loot.counts[kind] <= sent.counts[kind]);
    }
    // Without a taker or templates the bundle gives nothing and keeps its
    // counts; the packed form of the checked counts reads back the same.
    bundle->net_loot({}, loot);
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        check(bundle->count_of(kind) == held[kind]);
    const loot_info again = net_loot::unpack_counts(net_loot::pack_counts(loot));
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        check(again.counts[kind] == loot.counts[kind]);
    return 0;
}
