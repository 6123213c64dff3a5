/*
 * Builds the object chunks of a save from the inside out: the record functions return plain byte
 * strings, and the chunk functions join those and put an id and a size in front. A damaged record
 * can therefore sit inside a sound chunk, whose own sizes still come from the real data. The
 * dynamic part passes through raw_chunk twice, with an options byte between the layers, the active
 * part once.
 */
#include "game_data/save_chunk_writer.h"

#include <string>

#include "core/fs/compression.h"
#include "level/entity_list_writer.h"

namespace vfx {

namespace {

// The id of the data chunk of a chunked archive ("arch_chunk_0").
constexpr u32 archive_data_chunk = 0xD44B11A9u;

u32 name_id(const char* name)
{
    return compression::crc32(name, std::char_traits<char>::length(name));
}

void append(bytes& out, const bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

bytes full_record(u16 base_id, const bytes& image, std::optional<u32> length)
{
    bytes out;
    put_le16(out, base_id);
    // With a length of 100 and a 4-byte image, 10 bytes come out: the field says 100, but only 4
    // bytes follow it.
    put_le32(out, length.value_or(u32(image.size())));
    append(out, image);
    return out;
}

bytes skip_record(u16 base_id, std::optional<u16> id)
{
    bytes out;
    put_le16(out, base_id);
    // Bit 31 marks the skip and bit 30 says that an id follows, so the record takes 6 bytes
    // without an id and 8 with one.
    put_le32(out, id ? 0xC0000000u : 0x80000000u);
    if (id)
        put_le16(out, *id);
    return out;
}

bytes active_record(u16 id, u16 base_id, std::optional<bytes> image, std::optional<u32> length)
{
    bytes out;
    put_le16(out, id);
    put_le16(out, base_id);
    // A given length wins even without an image. Otherwise an image that is present but empty
    // stores 0, which is not the same as no image.
    put_le32(out, length.value_or(image ? u32(image->size()) : 0x80000000u));
    if (image)
        append(out, *image);
    return out;
}

u32 sub_chunk_dynamic_id()
{
    return name_id("sub_chunk_dynamic");
}

u32 sub_chunk_active_id()
{
    return name_id("sub_chunk_active");
}

bytes raw_chunk(u32 id, const bytes& data)
{
    bytes out;
    put_le32(out, id);
    put_le32(out, u32(data.size()));
    append(out, data);
    return out;
}

bytes dynamic_chunk(const std::vector<bytes>& records, u16 version)
{
    bytes data;
    put_le16(data, version);
    for (const bytes& record : records)
        append(data, record);
    // For two 6-byte skip records data is 14 bytes, the inner chunk 22, this image 23 and the
    // outer chunk 31.
    bytes image{save_record_options};
    append(image, raw_chunk(archive_data_chunk, data));
    return raw_chunk(sub_chunk_dynamic_id(), image);
}

std::vector<sample_patch_entry> sample_patch_base()
{
    const auto image = [](const std::function<void(u_archive&)>& write) {
        return archive_bytes(save_record_options, write);
    };
    const entity_fields point = ai_point_entity(300, "point", {0, 0, 0}, {});
    const entity_fields holder = script_holder_entity(301, "holder", {1, 0, 0});
    return {
        {300, image([&](u_archive& out) { write_entity(out, point); }), {}},
        {301, image([&](u_archive& out) { write_entity(out, holder); }),
         image([](u_archive& out) { write_object_state(out, {.id = 301, .base_id = 301}); })},
    };
}

bytes save_chunks_input(const bytes& dynamic, const bytes& active)
{
    bytes out;
    // Only the dynamic size is stored; the active part is whatever remains up to the end of the
    // input.
    put_le32(out, u32(dynamic.size()));
    append(out, dynamic);
    append(out, active);
    return out;
}

bytes active_chunk(const std::vector<bytes>& records)
{
    bytes data;
    for (const bytes& record : records)
        append(data, record);
    return raw_chunk(sub_chunk_active_id(), data);
}

} // namespace vfx
