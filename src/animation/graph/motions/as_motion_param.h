#pragma once
// The motion a graph parameter names, as the parametric and gesture motions
// read it: a parameter of kind 10 (u16), 12 (the packed record) or 13 (the
// attachment-point record) names the motion of its 16-bit value; any other
// kind, or no parameter, names none (0xFFFF). Only the packed record holds
// the play options: X ("v16_ext", frames or the looping mode), K ("v8",
// the blend kind), M ("v8_ext", the mode) and V ("vfp32", a speed). The
// other two kinds give them as 0: one play at the motions' own fade rates.

#include "animation/graph/as_context.h"
#include "animation/skeleton/variant.h"

namespace as {

struct motion_param {
    uskeleton::motion_id motion = 0xFFFF;
    u16 x = 0;
    u8 k = 0;
    u8 m = 0;
    float v = 0;
};

inline motion_param read_motion_param(const update_context& context, u16 index)
{
    motion_param out;
    if (!context.params || index >= context.params->size())
        return out;
    const uskeleton::variant_t<6>& value = (*context.params)[index];
    switch (value.kind()) {
    case uskeleton::variant_u16:
        out.motion = value.as_u16();
        break;
    case uskeleton::variant_packed: {
        const uskeleton::variant_packed_record packed = value.as_packed();
        out = {packed.v16, packed.v16_ext, packed.v8, packed.v8_ext, packed.vfp32};
        break;
    }
    case uskeleton::variant_attp:
        out.motion = value.v16();
        break;
    default:
        break;
    }
    return out;
}

} // namespace as
