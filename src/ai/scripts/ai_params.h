#pragma once
// Packed part arguments: three small numbers in one u32 parameter of a
// script part, as three groups of three decimal digits,
//
//     value = first * 1,000,000 + second * 1,000 + third.
//
// Two forms, told apart only by who reads them (a parameter is read in the
// form it was written in):
// - scaled: reals from -10 to 9.98 in steps of 0.02, a group holding
//   floor((x + 10) * 50); the three numbers a cover search hands to its
//   evaluator's set_params. Unpacked by unpack_params.
// - whole: two whole numbers 0 to 999 (a cover search's lower and upper
//   distance) and an integer, a cover type. Unpacked by uncombine_params.
//
// Everything is computed in single precision, step by step, so that packing
// gives the same groups everywhere: (-0.1 + 10) * 50 lies just below 495
// and packs as 494. Each group is clamped to 0 to 999: a group below 0
// would borrow from the groups above it.
//
// Threads: pure functions.

#include "core/types.h"

namespace ucover {
enum e_cover_type : u32;
}

namespace ai {

// Scaled: the groups of a, b and c; the two-argument form packs 1.0 as c,
// the one-argument form 1.0 as b and c.
u32 combine_params(float a, float b, float c);
u32 combine_params(float a, float b);
u32 combine_params(float a);
// Whole: floor(a), floor(b) (at most 999; below 0 as the scaled form
// clamps) and min(c, 999).
u32 combine_params(float a, float b, unsigned int c);

// The three numbers of a scaled value: group / 50 - 10 each (group 550
// reads 1.0, 500 reads 0.0, 0 reads -10).
void unpack_params(u32 value, float& a, float& b, float& c);
// The three groups of a whole value, the third as a cover type.
void uncombine_params(u32 value, unsigned int& a, unsigned int& b, ucover::e_cover_type& type);

} // namespace ai
