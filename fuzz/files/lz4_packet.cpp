// Arbitrary bytes as LZ4 packets: the stream decoder and both single-packet
// decoders must fail softly, never read or write outside their buffers.
// The first input byte picks the destination room and the dictionary the
// single-packet decoders are told about; the rest is the packed data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/fs/compression.h"
#include "fuzz_target.h"

using namespace compression;

FUZZ_TARGET(lz4_packet)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 control = data[0];
    // Exact-size copies, so any overrun lands outside an allocation.
    const std::vector<u8> source(data + 1, data + size);
    const u32 src_size = u32(source.size());
    const u32 room = u32(control & 0x0F) << 12;  // 0 to 60 KiB

    std::vector<u8> out(room);
    const u32 consumed = decompress::lz4_stream(source.data(), out.data(), src_size, room);
    if (consumed > src_size)
        __builtin_trap();

    u32 expected = room;
    if (src_size >= lz4_packet_header_size) {
        const s32 stated = decompress::lz4_dst_packet_size(source.data());
        if (stated >= 0 && u32(stated) <= room)
            expected = u32(stated);
    }
    const u32 dictionary = (control & 0x10) ? u32(control >> 5) * 9000 : 0;
    std::vector<u8> with_history(dictionary + expected);
    const u32 packet_size = decompress::lz4(source.data(), with_history.data(), expected, src_size);
    const u32 packet_size_with_dictionary = decompress::lz4_packet(
        source.data(), with_history.data() + dictionary, expected, src_size, dictionary);
    if (packet_size > src_size || packet_size_with_dictionary > src_size)
        __builtin_trap();
    return 0;
}
