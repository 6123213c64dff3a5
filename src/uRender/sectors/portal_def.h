#pragma once
// portal_def: one portal of the level as other subsystems see it (the
// sound's occlusion reads the list through crender::get_level_portals).

#include "core/containers/u_svector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace urender {

// Its points, the sectors behind and in front (0xFFFF for a side that is
// not linked), its name and flag (0 or 1).
struct portal_def {
    u_svector<_vector, 8> points;
    u16 back_sector = 0xFFFF;
    u16 front_sector = 0xFFFF;
    str_shared name;
    u32 flag = 0;
};

} // namespace urender
