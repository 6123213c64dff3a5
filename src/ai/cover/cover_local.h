#pragma once
// Shared by the cover folder's sources only.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace ucover {

// The object model's save-skip flag test: an object kept in the save base
// that is no copy is not saved, so a cover or locker writes it as no owner.
bool owner_not_saved(const uobject& object);
// The live entity with that id; empty for 0xFFFF or none.
gtl::weak_ptr<uobject> find_entity(u16 id);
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
