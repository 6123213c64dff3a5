#pragma once
// sector_server: the level's sectors and portals, a member of crender.
// initialize at start-up, destroy at tear-down; update once a frame with a
// level finds the camera's sector. The sectors come with the level's
// sector data; until then there are none, and the frame runs without a
// current sector only while no_sector is set.
//
// Threads: main thread.

#include "core/containers/u_svector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/front/render_settings.h"

namespace urender {

// One portal of the level as other subsystems see it (the sound's
// occlusion): its points, the sectors behind and in front, its name and
// flag (0 or 1).
struct portal_def {
    u_svector<_vector, 8> points;
    u16 back_sector = 0xFFFF;
    u16 front_sector = 0xFFFF;
    str_shared name;
    u32 flag = 0;
};

class sector_server {
public:
    static constexpr u16 none = 0xFFFF;

    void initialize() {}
    void destroy() {}
    // Every frame with a level: the no-sector switch from r_flags, the
    // camera's sector.
    void update() { no_sector = (r_flags & r_flags_no_sector) ? 1 : 0; }
    u16 current_sector() const { return none; }
    u16 count() const { return 0; }
    int linked() const { return 0; }
    // Draws a level without a current sector.
    u32 no_sector = 0;
};

} // namespace urender
