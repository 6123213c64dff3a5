#pragma once
// A reference to a localized text: what menus, the HUD, the trade screens
// and the subtitles name to show without holding the translated text. The
// display string is made by value() when the text is drawn, so a change of
// language or of input device shows at once.
//
// Kinds:
//   0, 3  a string-table key
//   1     a key with its variants: while a gamepad is in use the key and
//         "_xbox" first; then the key; then the key, '_' and the edition id
//   2     a key with its gamepad variant: the key and "_xbox", then the key
//   4     a player's or object's name: characters the table cannot show
//         become a placeholder glyph
//   5     a number (held in `flags`), in decimal
//   6     literal text, the key as it stands
//   7     nothing
// A key the table lacks (in every variant) is the empty text, never the
// key; kinds 4 to 6 always count as found.
//
// The kind and the number are two fields here rather than one packed word:
// nothing stores a locale, and callers set the number directly.

#include "core/strings/str_shared.h"
#include "core/types.h"

struct locale {
    str_shared key;
    u32 flags = 0;
    u8 kind = 0;
    // Set by value: the string table held the key (or a variant of it).
    mutable bool found = false;

    static constexpr u8 key_kind = 0;
    static constexpr u8 variants_kind = 1;
    static constexpr u8 gamepad_kind = 2;
    static constexpr u8 plain_key_kind = 3;
    static constexpr u8 name_kind = 4;
    static constexpr u8 number_kind = 5;
    static constexpr u8 literal_kind = 6;
    static constexpr u8 none_kind = 7;
    static locale number(s32 value) { return {.key = {}, .flags = u32(value), .kind = number_kind}; }
    static locale literal(const str_shared& text) { return {.key = text, .flags = 0, .kind = literal_kind}; }
    static locale name(const str_shared& text) { return {.key = text, .flags = 0, .kind = name_kind}; }

    // The display string in the table's stored form, from the main table
    // (`table` 0) or the extended one (any other value). Any thread that
    // may read the string table.
    str_shared value(int table = 0) const;
    // An empty hook of the editor's.
    void trace(const str_shared&) const {}
};
