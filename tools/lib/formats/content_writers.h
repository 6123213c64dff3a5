#pragma once
// Writers of the engine's small content formats, for tests and the demo
// content:
//
//   chunk_file          {u32 id, u32 size, data} chunks one after the other
//                       ("content\config.bin", ".lng" string tables)
//   lng_file            a string table: version, character map, entries
//   language_table      the "language_type" table of "content\config.bin"
//   typed_strings_file  the typed-strings file ("typed_strings.bin")
//   config_chunk_id     the id under which cengine::load_config finds a name
//   write_demo_content  the demo content's source tree, on disk
//
// Plain byte vectors in, byte vectors out; only write_demo_content touches
// the disk.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

class u_archive;

namespace vfx {

using bytes = std::vector<u8>;

// The bytes of a root archive of the options that `write` fills; final
// once the archive is released, which happens before this returns.
bytes archive_bytes(u8 options, const std::function<void(u_archive&)>& write);

// Writes the file, making its folders. False, with a line on standard
// error, when it cannot be written.
bool write_file(const std::filesystem::path& path, const bytes& data);

// Append the value in little-endian byte order.
void put_le16(bytes& out, u16 value);
void put_le32(bytes& out, u32 value);
// A float's bits, little-endian.
void put_f32(bytes& out, float value);
// Appends the text and its NUL.
void put_stringz(bytes& out, const std::string& text);

class chunk_file {
public:
    chunk_file& chunk(u32 id, const bytes& data);
    const bytes& get() const { return m_bytes; }

private:
    bytes m_bytes;
};

// The CRC-32 of the lower-cased name: the chunk id of a config.bin table.
u32 config_chunk_id(const std::string& name);

// The demo's string table ("stable_us.lng"): key and text of every entry.
std::vector<std::pair<std::string, std::string>> demo_string_entries();

// The character map lng_file makes of the texts: index 0 unused, then
// each character (Latin-1) in the order it first appears.
std::vector<wchar_t> lng_character_map(const std::vector<std::pair<std::string, std::string>>& entries);
// A string table whose character map holds exactly the characters of the
// texts (taken as Latin-1), each text stored in indices of that map.
bytes lng_file(const std::vector<std::pair<std::string, std::string>>& entries);

struct language_record {
    std::string name;
    u32 id;
    bool enabled;
    bool second = false;
};

// The archive of the "language_type" table: an array of "rec_%04d"
// records {name, id, props}: bit 0 enabled, bit 1 second.
bytes language_table(const std::vector<language_record>& records);

struct typed_string {
    u16 type;
    std::string name;
};

// A typed-strings file: a 4-byte field that readers ignore, the u32 entry
// count (`count`, which a test may set apart from the entries given), then
// per entry the u16 type and the NUL-terminated name, little-endian.
bytes typed_strings_file(const std::vector<typed_string>& entries, u32 count);

// `size` text-like bytes: words of a small vocabulary in a fixed
// pseudo-random order, which LZ4 packs to roughly a third. The same bytes on
// every call, for benchmarks that compare readers over one input.
bytes text_like_bytes(size_t size);

// Writes what the engine reads at start-up below `folder`:
// "content/config.bin" with the language table, the static-texture
// table, the shader substitutions and the game data (table_writers.h), the string table of its one
// language, the demo textures (texture_writers.h) and the shader caches
// "shaders_0.ogl" to "shaders_3.ogl" (shader_cache_writer.h), and the demo
// skeleton with its motions (skeleton_writer.h). False, with a line on standard
// error, when a file cannot be written.
bool write_demo_content(const std::string& folder);

} // namespace vfx
