#pragma once
// The vocabulary of the tagged archive: option bits, key attributes, chunk
// ids and the small value records that fields carry.
//
// Every data file and save is a tagged archive: one options byte, then raw
// little-endian fields with no framing, read back in exactly the order in
// which they were written (archive_stream.h). Plain values; any thread.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace archive_def {

// Bits of the options byte that opens every root archive (and every section
// stored as a chunk, unless the archive is chunked).
enum option_bits : u8 {
    // A debug tag (field name, type name) precedes every field.
    debug_info = 0x01,
    // Entity and cover links carry 16 more bytes after their id.
    long_links = 0x02,
    // Strings are u32 indices into the string table stored after the data.
    string_table = 0x04,
    // Sections and array elements lie in place with no tag and no end test.
    // A root archive whose options carry this bit before reading has no
    // options byte in its data.
    no_header = 0x08,
    // Sections and array elements lie in place; a section exists while
    // unread bytes remain.
    inline_sections = 0x10,
    // The root's fields lie in one chunk with the id chunked_id; sections
    // stored as chunks then carry no options byte of their own.
    chunked = 0x20,
};

// Field key attribute: string fields store the CRC-32 of the text. The
// other attribute bits callers pass do not change the stream.
inline constexpr u64 key_crc = 2;

// CRC-32 of "arch_chunk_0", the id of the data chunk of a chunked archive.
inline constexpr u32 chunked_id = 0xD44B11A9u;

// The id an entity or cover link stores when it points nowhere.
inline constexpr u16 no_link = 0xFFFF;

} // namespace archive_def

// An entity or cover link as the archive stores it: the 16-bit id of the
// object, resolved to the object by its registry after loading.
struct archive_link {
    u16 id = archive_def::no_link;

    bool valid() const { return id != archive_def::no_link; }
};
