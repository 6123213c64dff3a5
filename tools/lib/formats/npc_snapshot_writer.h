#pragma once
// The network snapshot record of an NPC body, as the host writes it for
// each body in a snapshot (the network core frames it with the object id,
// the net type 2 and the length), 16 bytes little-endian:
//   0  x, y, z less the snapshot's origin as half floats (2 bytes each)
//   6  yaw code: yaw within +-(pi - 0.001) over [-(pi + 0.001), pi + 0.001]
//      in 255 steps, rounded
//   7  pitch code: pitch within +-(pi/2 - 0.001) over
//      [-(pi/2 + 0.001), pi/2 + 0.001] in 255 steps, rounded
//   8  the brain's state, low u32 then high u32

#include "core/math/vector.h"
#include "formats/content_writers.h"

namespace vfx {

struct npc_snapshot_fields {
    _vec3<float> position = {0, 0, 0};  // relative to the snapshot's origin
    float yaw = 0, pitch = 0;           // radians
    u64 state = 0xFFFF000000000000ull;  // no object in the top 16 bits
};

bytes npc_snapshot_record(const npc_snapshot_fields& fields);

} // namespace vfx
