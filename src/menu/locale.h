#pragma once
// A reference to a localized text: the key the string table resolves (such
// as the "$" names of the engine's name table) and a word of flags. An empty
// key is the empty text.

#include "core/strings/str_shared.h"
#include "core/types.h"

struct locale {
    str_shared key;
    u32 flags = 0;
};
