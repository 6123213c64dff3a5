/*
 * Lays out entity snapshots by appending each field to a growing buffer, so the order of the calls
 * is the wire format. position_export and player_record make blobs for an entity's data and a
 * snapshot's record; snapshot_payload copies both in unchecked, and snapshot_packet puts the type
 * byte before its result.
 */
#include "network/snapshot_writer.h"


#include "core/fs/compression.h"

namespace vfx::net {

bytes position_export(const _vec3<float>& at, const _vec3<float>& origin)
{
    bytes out;
    put_value(out, at.x - origin.x);
    put_value(out, at.y - origin.y);
    put_value(out, at.z - origin.z);
    return out;
}

bytes player_record(const _vec3<float>& at, const _vec3<float>& origin, u16 entity, u32 flags)
{
    bytes out;
    put_value(out, compression::compress::float2half(at.x - origin.x));
    put_value(out, compression::compress::float2half(at.y - origin.y));
    put_value(out, compression::compress::float2half(at.z - origin.z));
    put_value(out, entity);
    put_value(out, flags);
    return out;
}

bytes snapshot_payload(const snapshot& s)
{
    bytes out;
    put_value(out, s.origin.x);
    put_value(out, s.origin.y);
    put_value(out, s.origin.z);
    // The slot fills the low five bits and the session the top three: slot 31 with session 1 gives
    // 0x3F.
    put_value(out, u8((s.slot & 0x1F) | (s.session << 5)));
    if ((s.slot & 0x1F) != 31) {
        out.insert(out.end(), s.record.begin(), s.record.end());
        if ((s.slot & 0x1F) == 0)
            put_value(out, s.host_time);
    }
    for (const entity_record& e : s.entities) {
        put_value(out, e.id);
        put_value(out, e.type);
        // One byte holds the length, so 300 data bytes are announced as 44 though all 300 follow.
        put_value(out, u8(e.length < 0 ? e.data.size() : size_t(e.length)));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

bytes snapshot_packet(const snapshot& s)
{
    bytes out{0};
    const bytes payload = snapshot_payload(s);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace vfx::net
