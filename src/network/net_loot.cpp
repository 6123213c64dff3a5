/*
 * Converts loot counts to and from the fourteen bytes of an event, and checks a request before it
 * is applied. Packing and unpacking share one table of fields, so they agree on where each kind
 * lies. Numbers are put together byte by byte, low byte first, whatever the machine's own order.
 */
#include "network/net_loot.h"

#include <algorithm>

#include "core/log/log.h"

namespace net_loot {

namespace {

// In kind order: knife, filter, dynamite, sdynamite, fdynamite, ldynamite,
// arrow, medkit, claymore, c4.
constexpr field fields[loot_info::count] = {
    {16, 3}, {0, 10}, {19, 3}, {22, 3}, {25, 3}, {32, 5}, {10, 5}, {37, 3}, {40, 3}, {43, 3},
};

u16 read_u16(const u8* at) { return u16(at[0] | (u16(at[1]) << 8)); }

void write_u16(u8* at, u16 value)
{
    at[0] = u8(value);
    at[1] = u8(value >> 8);
}

} // namespace

// A kind past the table gets the first field, so the index stays in range.
const field& field_of(u32 kind) { return fields[kind < loot_info::count ? kind : 0]; }

u32 field_max(u32 kind) { return (1u << field_of(kind).bits) - 1; }

void clamp_counts(loot_info& loot)
{
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        loot.counts[kind] = std::min(loot.counts[kind], field_max(kind));
}

u64 pack_counts(const loot_info& loot)
{
    u64 packed = 0;
    // Cut before the shift, or a large count would spill into the next field: 9 dynamite from bit
    // 19 would also set bit 22, where sticky dynamite starts.
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        packed |= u64(std::min(loot.counts[kind], field_max(kind))) << field_of(kind).shift;
    return packed;
}

loot_info unpack_counts(u64 packed)
{
    loot_info loot;
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        loot.counts[kind] = u32(packed >> field_of(kind).shift) & field_max(kind);
    return loot;
}

void write(const event& e, u8 (&out)[event_size])
{
    // Sequence 3 gives 15 | 96 = 111; a sequence of 8 or more keeps its low three bits.
    write_u16(out, u16(event_kind | (u16(e.sequence & 7) << 5)));
    write_u16(out + 2, e.taker);
    write_u16(out + 4, e.bundle);
    const u64 packed = pack_counts(e.loot);
    for (u32 i = 0; i < 8; ++i)
        out[6 + i] = u8(packed >> (8 * i));
}

bool read(const u8* data, u32 size, event& out)
{
    if (!data || size < event_size) {
        rlog("! net: a loot event of %u bytes, %u needed: dropped", size, event_size);
        return false;
    }
    const u16 head = read_u16(data);
    if ((head & 0x1F) != event_kind) {
        rlog("! net: event kind %u is no loot event: dropped", u32(head & 0x1F));
        return false;
    }
    u64 packed = 0;
    for (u32 i = 0; i < 8; ++i)
        packed |= u64(data[6 + i]) << (8 * i);
    out.sequence = u8((head >> 5) & 7);
    out.taker = read_u16(data + 2);
    out.bundle = read_u16(data + 4);
    out.loot = unpack_counts(packed);
    return true;
}

bool check(bool taker_found, loot_source* source, loot_info& loot)
{
    if (!taker_found || !source) {
        rlog("! net: a loot event names %s: dropped", taker_found ? "no loot source" : "no taker");
        return false;
    }
    // Cut first, so the source is asked for no more than an event can carry.
    clamp_counts(loot);
    source->net_fixup_loot(loot);
    return true;
}

} // namespace net_loot
