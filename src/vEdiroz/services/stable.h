#pragma once
// The localized string table: every text the player reads is stored as a key
// and resolved here to the text of the current language.
//
// A table file "stable_<language>.lng" is a chunk file: chunk 0 a 32-bit
// value, chunk 1 the character map (16-bit characters in index order),
// chunk 2 pairs of NUL-terminated strings, key then stored text. A stored
// text is a string of map indices: one byte for indices below 224, else a
// lead byte 224..255 and a second byte 1..255. `decode` turns a stored text
// into wide characters for drawing, `encode` turns wide text into the stored
// form so that names and numbers are drawn through the same path.
//
// Threads: `translate` runs on the main and secondary threads and takes the
// bucket spin lock; `load` fills a table that is not yet current, usually on
// a streaming thread; the engine swaps `g_stable` on the main thread. The
// character map is written only while a table loads and is read unlocked.
//
// Damaged files are refused or read as far as they make sense, with a log
// line; decoding never reads past a text and never indexes past the map.

#include "core/containers/u_vector.h"
#include "core/memory/segregated_storage.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"

namespace vfs {
class reader_base;
}

namespace localization {

struct entry {
    str_shared key;
    str_shared text;  // stored form
    entry* next;
};

class stable {
public:
    static constexpr u32 bucket_count = 1021;
    // Map indices below this take one byte; the others a lead byte and one more.
    static constexpr u32 single_byte_limit = 224;
    static constexpr u32 second_byte_span = 255;
    // Lead bytes run up to 255, so indices from here on cannot be stored.
    static constexpr u32 encodable_limit = single_byte_limit + (256 - single_byte_limit) * second_byte_span;
    static constexpr wchar_t missing_char = 0xF8FF;

    // Registers "lang_text" and "retranslate" and makes an empty g_stable.
    static void initialize();
    static void destroy();

    stable() = default;
    ~stable();
    stable(const stable&) = delete;
    stable& operator=(const stable&) = delete;

    // Reads folder + "stable_" + language + ".lng" from the packed content.
    // False (logged) when the file is missing or refused.
    bool load(const char* language, const char* folder = "content\\localization\\");
    // Reads a table file; false (logged) when it is refused as a whole. A
    // refused file leaves the table as it was, apart from the language name.
    bool load(vfs::reader_base& reader, const str_shared& language);
    void append(const str_shared& key, const str_shared& text);
    void assign_cmap(const u_vector<wchar_t>& map);
    // Entries back to the pool; the map and the language name stay.
    void unload();

    // The stored text of `key`, or `key` itself when it is empty or absent.
    // A hit moves to the front of its bucket.
    const str_shared& translate(const str_shared& key, int* found = nullptr);

    // Writes at most size - 1 characters and a terminating zero (size > 0).
    // Indices outside the map are dropped.
    void decode(const str_shared& stored, wchar_t* out, u32 size) const;
    // The character a stored text starts with and the bytes it takes: bytes
    // 0 at the text's end or at a lead byte without its second byte; an
    // index outside the map reads as character 0 and keeps its bytes.
    struct stored_char {
        wchar_t c;
        u32 bytes;
    };
    stored_char decode_char(const char* stored) const;
    // The stored form of `text`, interned (empty when nothing was written).
    // A character outside the map, or whose index cannot be stored, takes
    // U+F8FF's index; when that is unusable too, the character is dropped.
    str_shared encode(const wchar_t* text) const;
    bool valid_string(const wchar_t* text) const;
    bool valid_char(wchar_t c) const;
    // Copies one stored character's bytes (1 or 2) to out and a zero; returns
    // the bytes copied, 0 at the end of the text or when out is too small.
    static u32 extract_char(const char* stored, char* out, u32 size);

    const str_shared& language() const { return m_language; }
    const u_vector<wchar_t>& cmap() const { return m_cmap; }

private:
    entry*& bucket(const str_shared& key) { return m_buckets[key.crc() % bucket_count]; }
    // First index of c in the map, or -1.
    s32 find_index(wchar_t c) const;
    bool read_cmap(vfs::reader_base& reader);
    void read_entries(vfs::reader_base& reader);

    threading::spin_lock m_lock;
    u_vector<wchar_t> m_cmap;
    segregated_storage<entry, 256, threading::spin_lock> m_pool;
    entry* m_buckets[bucket_count] = {};
    str_shared m_language;
};

// The table of the current language; null before initialize().
extern stable* g_stable;
// The font library's own table.
extern stable* g_stable_ext;

// How "lang_text <language>" asks the engine to switch languages; the
// engine sets it when it starts. While it is null the command only logs.
using language_switch_fn = void (*)(const char* language, bool force);
extern language_switch_fn g_language_switch;

} // namespace localization
