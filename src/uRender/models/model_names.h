#pragma once
// Model names with a preset choice: "base@preset,modifier". The part after
// the last at-sign is a comma-separated list whose first item names the
// preset and whose second names the modifier; a name without an at-sign is
// the base alone. The script actions and the renderer's model_create both
// read and build names this way.
//
// Threads: any; pure functions over the caller's buffers.

#include "core/strings/str_shared.h"
#include "core/types.h"

// The longest item kept (with its NUL); longer items are cut.
inline constexpr u32 model_name_item = 260;

// Splits `name` into the three buffers of model_name_item bytes each; an
// absent part is "".
void sz_split_model_name(const char* name, char* base, char* preset, char* modifier);
// The base, '@' and the preset, then ',' and the modifier when the
// modifier is not empty; the base and the preset alone when only the
// modifier is empty; the base alone when both are.
str_shared sz_build_model_name(const char* base, const char* preset, const char* modifier);

// `text` lower-cased (A to Z only), cut to model_name_item - 1 characters
// and interned: the form material keys and preset items are compared in.
str_shared lower_interned(const char* text);
