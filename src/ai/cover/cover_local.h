#pragma once
// Shared by the cover folder's sources only.

#include "ai/entity_saves.h"
#include "core/types.h"

class uobject;

namespace ucover {

// A cover or locker writes an owner that is not saved as no owner.
using uai::find_entity;
using uai::owner_not_saved;
// The engine's game time in ms.
u32 now_ms();
// now + delay, 0xFFFFFFFF when that does not fit.
u32 saturated_deadline(u32 now, u32 delay);
// x limited to 0..1 (the evaluators' terms).
inline float clamp01(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

} // namespace ucover
