#pragma once
// Whether a way across the hall is free. The fights before the throws and
// the burst leave their dead where they fell (the watchmen round their
// corner by the west wall, and anywhere their hunt took them), and a
// charge, a shot or a bullet that meets a body stops in it: the steps that
// throw or shoot across the hall ask these first and pick a free way.
// The rays are the spatial database's, as the missiles' flight and the
// bullets ask them (body and static forms).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/math/vector.h"

class uobject;

namespace vfx {

// The object whose form the ray from `from` through `to` (and `past` m
// beyond it) meets first, `skip` and what hangs on it aside; null when it
// meets none, or only the level's own walls and floor.
uobject* demo_first_met(const _vec3<float>& from, const _vec3<float>& to, float past, const uobject* skip);

// True when no form but `skip`'s meets the line from `from` to `to`, nor
// the four lines beside it shifted `spread` m up, down, left and right:
// a bundle as wide as what flies along it.
bool demo_way_clear(const _vec3<float>& from, const _vec3<float>& to, float spread, const uobject* skip);

} // namespace vfx
