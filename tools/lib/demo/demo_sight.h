#pragma once
// What the demo player sees ahead: the level's player is turned towards
// the hall's west wall and, after a few frames, its crosshair ray names
// the object it meets, the distance the HUD shows and whether an enemy is
// under the crosshair.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

class cplayer;

namespace vfx {

struct demo_sight_report {
    // The object under the crosshair (empty for none) and its owner's
    // name; the distance the crosshair shows (m).
    std::string target;
    float distance = 0;
    bool enemy = false;
    // The crosshair point was set by a hit.
    bool hit = false;
};

demo_sight_report demo_sight(cplayer& player, void (*frame)());
// "demo_walk: crosshair: ..."; true when the ray met something within the
// crosshair's reach and no enemy stands there.
bool print_demo_sight(const demo_sight_report& report);

} // namespace vfx
