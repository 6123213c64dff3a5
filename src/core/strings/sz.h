#pragma once
// Small text chores on C strings: bounded formatting, item lists, trimming,
// wildcard matching, path splitting, timestamps and wide-character
// conversion.
//
// Item lists: configuration values, type tables and console arguments carry
// several items in one text, separated by one character (usually ','). Item
// n is the text after the n-th separator up to the next one or the end; item
// 0 starts at the beginning; empty items are allowed ("a,,b" has three).
//
// Every function that writes into a caller's buffer takes the buffer's size
// in bytes (in wide characters for wide buffers), writes nothing past it, and
// NUL-terminates whenever the size is at least 1; a result that does not fit
// is cut. Output buffers must not overlap the input texts unless a function
// says it works in place. Null input texts read as empty.
//
// All functions are reentrant and may be called from any thread.

#include <cstddef>
#include <cwchar>

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"

// Formats with a limit of size - 1 bytes and then writes a NUL at size - 1,
// so at most size - 2 characters remain. Returns the buffer.
char* sz_printf(char* buffer, u32 size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A main-heap copy of the text (null for null), given back with
// memory().main_realloc(copy, 0, 1, nullptr).
char* sz_dup(const char* text);

// ---- item lists ----------------------------------------------------------

// 0 for a null or empty text; otherwise the number of separators, plus 1
// when the text after the last separator is not empty ("a,b," has 2).
u32 sz_item_count(const char* text, char separator);

// Start of item `index`, null when the text has fewer than `index`
// separators.
const char* sz_item_pos(const char* text, u32 index, char separator);

// Copies item `index`, or `fallback` when the item does not exist. With
// `trim`, characters with codes 1 to 32 are removed from both ends of the
// result.
char* sz_item(const char* text, u32 index, char* buffer, u32 size, char separator,
              const char* fallback, bool trim);
const char* sz_item(const char* text, u32 index, u_string<32>& result, char separator,
                    const char* fallback, bool trim);

// Item 0.
char* sz_copy_first(const char* text, char* buffer, u32 size, char separator);

// Items first .. first + count - 1 with the separators between them (fewer
// when the text ends sooner; empty when item `first` does not exist). A count
// of 0 writes nothing: the buffer form returns null, the string form leaves
// the string as it is. The string form returns the string's text.
char* sz_items(const char* text, u32 first, u32 count, char* buffer, u32 size, char separator);
const char* sz_items(const char* text, u32 first, u32 count, u_string<32>& result,
                     char separator);

// Iterates over items: copies the text from the cursor up to the next
// separator and moves the cursor past it, or copies the rest and moves the
// cursor to the end. When the rest is empty (so a trailing separator yields
// no empty item) the output is emptied and the result is null / false.
char* sz_item_it(const char*& cursor, char separator, char* buffer, u32 size, bool trim);
bool sz_item_it(const char*& cursor, char separator, u_string<32>& result, bool trim);
// Interns the item (type 0).
bool sz_item_it(const char*& cursor, char separator, str_shared& result, bool trim);

// Replaces the list's contents by the items of the text. Interned items are
// taken as the iterator yields them: untrimmed, and no empty item after a
// trailing separator. u_string items are the sz_item_count items, each
// trimmed with u_string::trim. A 16-bit list keeps at most 65,535 items.
void sz_stream_to_list(u_vector16<str_shared>& list, const char* text, char separator);
void sz_stream_to_list(u_vector32<str_shared>& list, const char* text, char separator);
void sz_stream_to_list(u_vector16<u_string<32>>& list, const char* text, char separator);
void sz_stream_to_list(u_vector32<u_string<32>>& list, const char* text, char separator);

// Splits the caller's text in place, without allocating for the text: every
// separator becomes a NUL and the list gets a pointer to each item start,
// also the empty item after a trailing separator. A null or empty text gives
// an empty list. Past 65,535 items the last item keeps the rest unsplit.
void sz_stream_to_list(u_vector16<const char*>& list, char* text, char separator);

// The items joined by the separator; an empty list gives an empty string and
// a null handle an empty item.
u_string<32> sz_list_to_stream(const u_vector16<str_shared>& list, char separator);
u_string<32> sz_list_to_stream(const u_vector32<str_shared>& list, char separator);
u_string<32> sz_list_to_stream(const u_vector16<u_string<32>>& list, char separator);
u_string<32> sz_list_to_stream(const u_vector32<u_string<32>>& list, char separator);

// Writes the text with item `index` replaced by `item`; every separator
// stays. An index beyond the last item copies the text unchanged.
char* sz_replace_item(const char* text, u32 index, const char* item, char* buffer, u32 size,
                      char separator);

// Writes the text with items first .. last (inclusive) and the separators
// between them replaced by `replacement`; the separator after item `last`
// stays. A `last` beyond the end replaces up to the end; a `first` beyond the
// end copies the text unchanged.
char* sz_replace_items(const char* text, u32 first, u32 last, const char* replacement,
                       char* buffer, u32 size, char separator);

// Value of the row whose name equals the text (case-sensitive), 0xFFFFFFFF
// when none does. The second form looks up item `index` of a ','-list.
u32 sz_parse_item(const char* text, const u_token* table);
u32 sz_parse_item(const char* text, u32 index, const u_token* table);

// ---- in-place edits ----------------------------------------------------

// Remove characters with codes 1 to 32 from both ends, the front or the end;
// bytes of 128 and above stay. Return the text.
char* sz_trim(char* text);
char* sz_trim_left(char* text);
char* sz_trim_right(char* text);

// Replaces every `from` by `to`. Returns the text.
char* sz_change_symbol(char* text, char from, char to);

// Replaces the first occurrence of `pattern` in the text, which lives in a
// buffer of `size` bytes; a result that outgrows the buffer is cut. No
// occurrence (or an empty pattern) leaves the text unchanged.
char* sz_replace_first(char* text, u32 size, const char* pattern, const char* replacement);

// ---- matching, paths, time ----------------------------------------------

// True when the whole text matches: '*' matches any run of characters
// (also none), '?' any one character, anything else itself.
bool sz_pattern_match(const char* text, const char* pattern);

// The local time as "YYYY-MM-DD_hh-mm-ss".
char* sz_timestamp(char* buffer, u32 size);

// The path with the extension of its last component (from its last '.')
// replaced by `extension`, which includes the dot.
u_string<32> sz_replace_file_ext(const char* path, const char* extension);

// Splits "c:\data\level.bin" into "c:", "\data\", "level" and ".bin". Each
// output is optional: pass a null buffer with size 0. The folder keeps its
// trailing slash or backslash; the extension keeps its dot. A null path, a
// buffer given without a size (or a size without a buffer) or a part that
// does not fit its buffer clears every output and returns false.
bool sz_splitpath(const char* path, char* drive, u32 drive_size, char* folder, u32 folder_size,
                  char* name, u32 name_size, char* extension, u32 extension_size);

// Shortens a path for display to exactly `maximum` characters (at most
// size - 1): its first characters, "...", and its last component with the
// separator before it. A path that fits is copied whole.
char* sz_display_path(char* buffer, u32 size, const char* path, u32 maximum, char separator);

// ---- wide characters -----------------------------------------------------

// Wide copy of the text with every occurrence of `pattern` replaced; `size`
// counts wide characters.
wchar_t* wsz_replace(const wchar_t* text, wchar_t* buffer, u32 size, const wchar_t* pattern,
                     const wchar_t* replacement);

// Converts in the current locale with wcsrtombs, writing at most
// min(limit, size - 1) bytes and a NUL. Returns wcsrtombs's result
// ((size_t)-1 on a character the locale cannot encode, with an empty buffer).
// A null buffer only measures.
size_t sz_wc2mb(char* buffer, u32 size, const wchar_t* text, u32 limit, u32 flags);

// Converts with mbsrtowcs, writing at most limit - 1 wide characters and a
// NUL. Returns mbsrtowcs's result ((size_t)-1 on an invalid sequence, with
// an empty buffer).
size_t sz_mb2wc(wchar_t* buffer, u32 limit, const char* text, u32 length, u32 flags);
