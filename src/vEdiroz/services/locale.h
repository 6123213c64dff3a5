#pragma once
// A reference to a localized text: the key the string table resolves (such
// as the "$" names of the engine's name table) and a word of flags. An empty
// key is the empty text.
//
// Kind 0 looks the key up as it stands. Kind 1 first tries the key's
// gamepad variant (the key and "_xbox") while a gamepad is in use, then the
// key, then its edition variant (the key, '_' and the edition id). Kind 5
// is a number, held in the flag word, shown in decimal; kind 6 is the key
// as literal text, never looked up (both count as found).

#include "core/strings/str_shared.h"
#include "core/types.h"

struct locale {
    str_shared key;
    u32 flags = 0;
    u8 kind = 0;
    // Set by value: the string table held the key (or a variant of it).
    mutable bool found = false;

    static constexpr u8 number_kind = 5;
    static constexpr u8 literal_kind = 6;
    static locale number(s32 value) { return {.key = {}, .flags = u32(value), .kind = number_kind}; }
    static locale literal(const str_shared& text) { return {.key = text, .flags = 0, .kind = literal_kind}; }

    // The display string in the table's stored form: the table's text, or
    // the key itself when the table lacks it (found false), or with no
    // table. Any thread that may read the string table.
    str_shared value() const;
};
