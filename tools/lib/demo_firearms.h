#pragma once
// The demo level's ammunition box ("demo_ammo") and firearm ("demo_abzac"),
// which the class registry made from the demo configuration's "AMMO" and
// "WEAPON_ABZAC" records: a line each with their counts, as
//   "demo_walk: ammo: demo_ammo holds 30 of 100"
//   "demo_walk: firearm: demo_abzac (WEAPON_ABZAC) loaded 0 of 30"
// tools/demo_walk prints them and scripts/run.sh checks them.
//
// Tools code: the game thread of a running engine whose level has loaded.

namespace vfx {

// False, with a line saying what is missing, when either is not in the
// level as its class.
bool print_demo_firearms();

} // namespace vfx
