#pragma once
// The level's object chunks of a saved game, written byte by byte (not
// through the level's saver, so tests can hold one against the other), and
// damaged variants of them.
//
// Dynamic part: chunks "sub_chunk_dynamic", each an archive image with the
// options 0x30 (one options byte, then the data chunk "arch_chunk_0")
// whose data is the u16 entity list version and then the records:
//   full record  u16 base id, u32 length, that many bytes (an archive image
//                of the object's entity record);
//   skip record  u16 base id, u32 0x80000000, or u32 0xC0000000 and the
//                u16 id.
// Active part: chunks "sub_chunk_active" of records u16 id, u16 base id,
// u32 length, that many bytes (0x80000000 and no bytes: from the patch base).
//
//   vfx::bytes part = vfx::dynamic_chunk({vfx::full_record(40, image), vfx::skip_record(41)});

#include <optional>
#include <string>
#include <vector>

#include "formats/content_writers.h"

namespace vfx {

inline constexpr u8 save_record_options = 0x30;

// A full dynamic record; `length` replaces the stored length when given
// (a damaged record).
bytes full_record(u16 base_id, const bytes& image, std::optional<u32> length = std::nullopt);
// A skip record, with the object's id when given.
bytes skip_record(u16 base_id, std::optional<u16> id = std::nullopt);
// An active record; without data it takes its state from the patch base.
bytes active_record(u16 id, u16 base_id, std::optional<bytes> image, std::optional<u32> length = std::nullopt);

// The chunk ids of the two parts.
u32 sub_chunk_dynamic_id();
u32 sub_chunk_active_id();

// One "sub_chunk_dynamic" chunk holding the records, in order.
bytes dynamic_chunk(const std::vector<bytes>& records, u16 version = 30);
// One "sub_chunk_active" chunk holding the records, in order.
bytes active_chunk(const std::vector<bytes>& records);
// {id, size, data} as any chunk.
bytes raw_chunk(u32 id, const bytes& data);

// A small patch base for fuzzing and its seeds: an AI point (base id 300,
// no active state) and a script holder (301, with an active copy), each
// entry's blocks archive images of the options 0x30.
struct sample_patch_entry {
    u16 key;
    bytes dynamic;
    bytes active;
};
std::vector<sample_patch_entry> sample_patch_base();

// A fuzz input of the save chunk readers: the u32 size of the dynamic part,
// the dynamic part, then the active part.
bytes save_chunks_input(const bytes& dynamic, const bytes& active);

} // namespace vfx
