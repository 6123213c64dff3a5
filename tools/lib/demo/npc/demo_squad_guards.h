#pragma once
// The level's squad "demo_squad" (tools/lib/level/demo/demo_squad.h) as the
// demo meets it: its two guards joined it by their level data as the level
// loaded (bits 1 and 2).
//
// The shot: the first guard hears the player's shot at the alert grade (as
// the body's hearing hands a sound to its brain) and the squad's sharing
// step has the second, which never saw the player, know where the player
// is.
//
// The hit and the body: the player's bullet hits the first guard through
// the registry's hit queue (its capsule meets no bullet): its hit memory
// keeps a hit threat of type 4 (felt, from an enemy) and a hit record,
// which the sharing step gives its mate; a second bullet kills it, its
// brain registers its corpse with the squad, and the mate, which has it in
// view, records the corpse in its member entry within the squad's next
// fast step.
//
// Tools code: the game thread of a running engine whose level has loaded.

namespace vfx {

// "demo_ai: demo_squad heard the shot and both guards know where the
// player is" (and true), or a line saying what it did not.
bool demo_squad_hears_the_shot();
// "demo_ai: the guard felt the hit; its squad mate found the body" (and
// true), or a line saying what it did not.
bool demo_squad_finds_the_body();

} // namespace vfx
