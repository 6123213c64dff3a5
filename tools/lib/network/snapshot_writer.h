#pragma once
// Writers of entity snapshots as they travel in packet type 0 (the payload
// after the type byte): the origin, the header, an optional player record
// and the host's clock, then entity records. Tests and the snapshot fuzz
// seeds build their snapshots with them; a record's length byte may be
// set apart from its data, to write the broken framings a reader meets.

#include <vector>

#include "core/math/vector.h"
#include "network/packet_writer.h"

namespace vfx::net {

// Appends a value's little-endian bytes.
template <class T>
void put_value(bytes& out, T value)
{
    const u8* at = reinterpret_cast<const u8*>(&value);
    out.insert(out.end(), at, at + sizeof(value));
}

struct entity_record {
    u16 id = 0xFFFF;
    u8 type = 0;
    bytes data;
    // The length byte as written; -1: the data's size.
    s32 length = -1;
};

// The 12 bytes an object of the test worlds exports (its position less
// the origin, three floats).
bytes position_export(const _vec3<float>& at, const _vec3<float>& origin);
// A player record: three half floats of `at` less the origin, the entity
// id, the flags word.
bytes player_record(const _vec3<float>& at, const _vec3<float>& origin, u16 entity, u32 flags);

struct snapshot {
    _vec3<float> origin = {0, 0, 0};
    // 31: no player record.
    u8 slot = 31;
    u8 session = 1;
    // Written when slot is not 31; the host time after slot 0's.
    bytes record;
    u32 host_time = 0;
    std::vector<entity_record> entities;
};
bytes snapshot_payload(const snapshot& s);
// The type byte 0, then the payload.
bytes snapshot_packet(const snapshot& s);

} // namespace vfx::net
