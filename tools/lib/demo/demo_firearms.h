#pragma once
// The demo level's ammunition box ("demo_ammo") and firearm ("demo_abzac"),
// which the class registry made from the demo configuration's "AMMO" and
// "WEAPON_ABZAC" records: a line each with their counts, as
//   "demo_walk: ammo: demo_ammo holds 30 of 100"
//   "demo_walk: firearm: demo_abzac (WEAPON_ABZAC) loaded 0 of 30"
// tools/demo_walk prints them and scripts/run.sh checks them.
//
// And the level's rifle ("demo_ak74", "WEAPON_AK_74") in the hands of a
// player who carries the level's box: drawn, aimed and lowered, reloaded
// while empty and holstered through its actions, a line a change of its
// state ("demo_walk: rifle: e_idle -> e_aiming"), then "demo_walk: the
// rifle answered aim and reload".
//
// Tools code: the game thread of a running engine whose level has loaded.

namespace vfx {

// False, with a line saying what is missing, when either is not in the
// level as its class.
bool print_demo_firearms();

// The rifle's run, `frame` after each step while a state motion plays (at
// most `frame_limit` frames each); false, with a line saying why, when the
// rifle or the box is missing or the changes are not the expected ones.
bool demo_rifle_actions(void (*frame)(), int frame_limit);

// Then, carried by the level's player with a box of 60 of its own, the
// rifle is loaded at once, fires a burst of bounds (3, 5) through its fire
// key and state steps and is loaded again, a line each:
//   "demo_walk: rifle loaded: 30 (chamber 1), its box 30 of 60"
//   "demo_walk: rifle burst: 3 shots of a burst of 3, loaded 27 of 30"
//   "demo_walk: rifle reload: loaded 31 (chamber 1), its box 26 of 60"
// false, with a line, when the burst is not of 3 or 4 shots or the reload
// does not fill the magazine from the box.
bool demo_rifle_burst(void (*frame)(), int frame_limit);

// Then the golden-loot rifle ("demo_golden_ak74"), carried with a box of
// its normal and one of its golden cartridges ("demo_golden_ammo"), holds
// the reload key with 5 normal ones loaded:
// the key's timer asks for golden cartridges and the empty reload loads
// them, a line
//   "demo_walk: rifle ammunition: normal -> golden (kind 3), loaded 30, the golden box 10 of 40"
// false, with a line, when the rifle did not switch and fill from the
// golden box.
bool demo_rifle_golden(void (*frame)(), int frame_limit);

} // namespace vfx
