/*
 * Packs an NPC's snapshot fields into a fixed 16-byte record, appending them to an in-memory
 * stream in wire order, so moving a write moves every field after it.
 */
#include "formats/npc_snapshot_writer.h"

#include <algorithm>

#include "core/fs/compression.h"
#include "core/fs/storage.h"

namespace vfx {

namespace {

// An angle within +-limit as a byte over [-(limit + 0.002), limit + 0.002]
// (limit pi - 0.001 or pi/2 - 0.001), rounded.
u8 snapshot_angle_code(float angle, float limit)
{
    const float half = limit + 0.002f;
    const float clamped = std::clamp(angle, -limit, limit);
    // Adding 0.5 before truncation rounds to nearest: an angle of 0 gives 0.5 * 255 + 0.5 = 128.
    // The 0.001 margin beyond the clamp keeps the result within 0 to 255.
    return u8(int((clamped + half) / (2 * half) * 255.0f + 0.5f));
}

} // namespace

bytes npc_snapshot_record(const npc_snapshot_fields& fields)
{
    vfs::istorage out;
    out.w_u16(compression::compress::float2half(fields.position.x));
    out.w_u16(compression::compress::float2half(fields.position.y));
    out.w_u16(compression::compress::float2half(fields.position.z));
    out.w_u8(snapshot_angle_code(fields.yaw, 3.14159265f - 0.001f));
    out.w_u8(snapshot_angle_code(fields.pitch, 1.57079633f - 0.001f));
    out.w_u32(u32(fields.state));
    out.w_u32(u32(fields.state >> 32));
    return bytes(out.begin(), out.begin() + out.size());
}

} // namespace vfx
