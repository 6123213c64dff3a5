#pragma once
// Names and numbers in the string table's stored form, so that they are
// drawn through the same fonts as translated texts: a player's or object's
// name, whose characters the table may lack, and decimal numbers, kept in a
// cache because counters and timers show the same few numbers each frame.
//
// Without a character map (no table loaded) texts are plain bytes: wide
// characters below 256 narrowed, the others as '?'.
//
// Threads: any thread that may read the string table; the number cache is
// kept under its own spin lock.

#include "core/strings/str_shared.h"
#include "core/types.h"

namespace localization {

class stable;

// The placeholder shown for a character the table cannot show.
inline constexpr wchar_t placeholder_char = 0xF8FF;

// Each character of `name` the table accepts is kept, each other one
// becomes U+F8FF (logged "![P] Invalid name : translate_name(%s)" once per
// name); null table: the main one.
str_shared translate_name(const char* name, const stable* table = nullptr);
// Encodes a wide text as it stands.
str_shared translate_name(const wchar_t* name, const stable* table = nullptr);
// The decimal number through the main table, from the cache.
str_shared translate_number(int number);
// Empties the number cache (a language change).
void clear_number_cache();

// The table's character set: whether the character can be shown (any
// character below 256 without a map).
bool valid_char(const stable* table, wchar_t c);

} // namespace localization
