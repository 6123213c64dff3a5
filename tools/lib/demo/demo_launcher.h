#pragma once
// The demo level's grenade launcher "demo_medved" ("WEAPON_MEDVED") in the
// hands of a player who carries three grenades of its kind (the
// configuration's "demo_launcher_grenade", placed in the level beside it):
// drawn, reloaded through its reload key (the reload motion's tag loads one
// grenade at a time), fired through its fire key and state steps; the
// grenade leaves as a throw event that the network core applies at the
// next serial step, and flies. A line each:
//   "demo_walk: medved loaded 1 of 2 by its reload, 2 grenades left"
//   "demo_walk: medved fired: the throw is queued, the grenade stamped WEAPON_NOOB_LAUNCHER, launch timer +150 ms"
//   "demo_walk: medved grenade: thrown at the serial step (state 70), fuse 2900 ms"
// (fired with the player's view model, the launch is the view model's
// fire event, which stamps the under-barrel class id; the fuse is the
// block's 3000 ms less the frame that applied the throw, to 100 ms; a throw
// the grenade refuses says "refused its throw" and fails); then,
// holstered once its holder is no longer the level's player, it ends hidden
// (a line says so when it does not, and the run fails).
// tools/demo_walk prints them and scripts/run.sh checks them.
//
// Tools code: the game thread of a running engine whose level has loaded.

namespace vfx {

// False, with a line saying what went wrong, when the launcher or its
// grenade is missing or a step does not do what the line says.
bool demo_launcher_fire(void (*frame)(), int frame_limit);

} // namespace vfx
