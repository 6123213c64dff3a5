#pragma once
// String helpers of the action blocks.
//
// sz_lwr replaces an interned text by its lower-case form: A to Z become a
// to z, every other byte stays. The result is interned again as an
// ordinary string (type 0); an empty text gives the table's empty text and
// a null handle stays null. The environment-layer action reads its names
// through it.
//
// Any thread (the string table locks itself).

#include "core/strings/str_shared.h"

namespace vs {

void sz_lwr(str_shared& text);

} // namespace vs
