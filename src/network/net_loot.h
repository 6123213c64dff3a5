#pragma once
// The loot event of the network core: a taker asks a loot source (a bundle
// of loot, heap.h) for counts of ten kinds of items. The event travels in
// 14 bytes:
//
//   u16  kind 15 in the low 5 bits, a 3-bit sequence above them
//   u16  taker entity id (0xFFFF none)
//   u16  bundle entity id (0xFFFF none)
//   u64  the counts: filter bits 0-9, arrow 10-14, knife 16-18, dynamite
//        19-21, sticky dynamite 22-24, fire dynamite 25-27, light dynamite
//        32-36, medkit 37-39, trip mine 40-42, remote charge 43-45
//
// A count wider than its field is cut to the field's maximum when packed,
// never to its low bits (9 knives give 7, not 1): the rest stays in the
// bundle for a later use. The server checks an event (check_loot) against
// the bundle before it applies it: the bundle lowers each count to what it
// holds (net_fixup_loot).
//
// Threads: plain functions on the caller's thread.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

// The ten counts of a loot transfer in kind order.
struct loot_info {
    enum kind : u32 { knife, filter, dynamite, sdynamite, fdynamite, ldynamite, arrow, medkit, claymore, c4, count };
    u32 counts[count] = {};

    bool any() const
    {
        for (u32 each : counts)
            if (each != 0)
                return true;
        return false;
    }
};

// An object that answers loot events (the network core finds it through
// uobject::dcast_loot_source).
class loot_source {
public:
    virtual ~loot_source() = default;
    // Applies a checked event on this machine: the taker gets the counts.
    virtual void net_loot(const gtl::weak_ptr<uobject>& taker, const loot_info& loot) = 0;
    // Lowers each count to what the source holds.
    virtual void net_fixup_loot(loot_info& loot) = 0;
};

namespace net_loot {

inline constexpr u32 event_size = 14;
inline constexpr u16 event_kind = 15;
inline constexpr u16 no_entity = 0xFFFF;

// One event as it travels.
struct event {
    u8 sequence = 0;
    u16 taker = no_entity;
    u16 bundle = no_entity;
    loot_info loot;
};

// The field of each kind: its first bit and its width.
struct field {
    u32 shift;
    u32 bits;
};
const field& field_of(u32 kind);
// The largest count the kind's field holds.
u32 field_max(u32 kind);

// Packs the counts, each cut to its field's maximum.
u64 pack_counts(const loot_info& loot);
loot_info unpack_counts(u64 packed);
// Every count cut to its field's maximum (what a packed event carries).
void clamp_counts(loot_info& loot);

void write(const event& e, u8 (&out)[event_size]);
// False, with one "!" line, for fewer than event_size bytes or another
// event kind; `out` is then left as it was.
bool read(const u8* data, u32 size, event& out);

// The server's check: a source that is not there refuses the event (one
// "!" line naming `what`), else the counts are cut to the fields and to
// what the source holds. True when the event may be applied.
bool check(bool taker_found, loot_source* source, loot_info& loot);

} // namespace net_loot
