#pragma once
// A vector field that may hold no value (an unset goal, a point not yet
// seen): written as it stands, unset as NaN components. Reading accepts a
// vector only when every component is finite; anything else (NaN, an
// infinity, a damaged record) reads as unset, so no caller moves toward a
// point that is not one.
//
//   load_valid_vec3(in, "_last_point", point);   // point.w: 1 set, NaN unset
//
// Any thread, one archive at a time (as the archive).

#include "core/math/vector.h"

class u_archive;

// True and `v` the stored point (w = 1) when it is finite; else false and
// `v` unset (all four components NaN).
bool load_valid_vec3(u_archive& in, const char* name, _vector& v);
void save_valid_vec3(u_archive& out, const char* name, const _vector& v);
