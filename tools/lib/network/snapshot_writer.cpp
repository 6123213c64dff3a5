#include "network/snapshot_writer.h"


#include "core/fs/compression.h"

namespace vfx::net {

namespace {

void put(bytes& out, const void* value, size_t size)
{
    const u8* at = static_cast<const u8*>(value);
    out.insert(out.end(), at, at + size);
}

template <class T>
void put(bytes& out, T value)
{
    put(out, &value, sizeof(value));
}

} // namespace

bytes position_export(const _vec3<float>& at, const _vec3<float>& origin)
{
    bytes out;
    put(out, at.x - origin.x);
    put(out, at.y - origin.y);
    put(out, at.z - origin.z);
    return out;
}

bytes player_record(const _vec3<float>& at, const _vec3<float>& origin, u16 entity, u32 flags)
{
    bytes out;
    put(out, compression::compress::float2half(at.x - origin.x));
    put(out, compression::compress::float2half(at.y - origin.y));
    put(out, compression::compress::float2half(at.z - origin.z));
    put(out, entity);
    put(out, flags);
    return out;
}

bytes snapshot_payload(const snapshot& s)
{
    bytes out;
    put(out, s.origin.x);
    put(out, s.origin.y);
    put(out, s.origin.z);
    put(out, u8((s.slot & 0x1F) | (s.session << 5)));
    if ((s.slot & 0x1F) != 31) {
        out.insert(out.end(), s.record.begin(), s.record.end());
        if ((s.slot & 0x1F) == 0)
            put(out, s.host_time);
    }
    for (const entity_record& e : s.entities) {
        put(out, e.id);
        put(out, e.type);
        put(out, u8(e.length < 0 ? e.data.size() : size_t(e.length)));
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
