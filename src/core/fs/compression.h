#pragma once
// The engine's small codecs: CRC-32 (identifiers, interned strings, file
// checksums), unit vectors packed into 16 bits (hit, cover and path
// directions, network events), 16-bit half floats (network state, motion
// data) and the LZ4 packet format of packed content and save games.
//
// All functions are reentrant and may be called from any thread; their
// tables are built at compile time. CRC-32 is libdeflate's (carry-less
// multiplication where the processor has it). The LZ4 stream compressor is an object
// of one user.
//
// LZ4 packet, little-endian:
//     i32 packet size (the LZ4 block's size plus 8)
//     i32 unpacked size
//     the LZ4 block
// A packed stream is a run of packets with no gaps; each block may refer to
// the 65,536 bytes of output before it. Packed data also comes from the
// user folder (saves), so every decoder is told how many source bytes are
// really there and how much room the destination has, checks the header
// against both, uses only bounds-checked LZ4 decoding and answers a damaged
// packet with a "!" log line and a failure value, never an overrun.

#include "core/math/vector.h"
#include "core/types.h"

union LZ4_stream_u;

namespace compression {

// Feeds bytes into a running CRC-32 (reflected polynomial 0xEDB88320).
u32 crc32_inc(const void* data, size_t size, u32 state);
// ~crc32_inc(data, size, seed): with seed 0xFFFFFFFF the standard CRC-32.
inline u32 crc32(const void* data, size_t size, u32 seed = 0xFFFFFFFFu)
{
    return ~crc32_inc(data, size, seed);
}
// Finishes a CRC built with crc32_inc from 0xFFFFFFFF.
inline u32 crc32_complete(u32 state) { return ~state; }

// Bytes of the header in front of every LZ4 block.
inline constexpr u32 lz4_packet_header_size = 8;
// Unpacked size of every packet but the last in package files.
inline constexpr u32 lz4_package_block_size = 0x30000;
// How far back a block may refer into earlier output.
inline constexpr u32 lz4_dictionary_size = 0x10000;

namespace compress {

// Packs a direction into 16 bits: three sign bits (x, y, z at bits 15, 14,
// 13), then the absolute components scaled to add up to 126, X in bits 12-7
// and Y in bits 6-0, folded (127 - X, 127 - Y) when X would need 7 bits.
// The zero vector, and vectors too small or too large to scale (a sum of
// components below about 1e-36, or not finite), pack as +z.
u16 normal(const _vec3<float>& direction);

// IEEE binary16 layout, except that exponent 31 is an ordinary exponent:
// magnitudes of 131,040 and up, infinities and NaNs give 0x7FFF with the
// sign (131,008); below 2^-25 give a signed zero; rounding is to nearest,
// ties to even.
u16 float2half(float value);

// Worst-case packet for n input bytes; n at most 0x7E000000 (LZ4's limit).
constexpr u32 lz4_max_dst_packet_size(u32 size) { return size + size / 255 + 24; }

// Compresses `size` bytes into one packet at dst (no dictionary); dst must
// hold lz4_max_dst_packet_size(size) bytes. Returns the packet size.
u32 lz4(const void* src, void* dst, u32 size);

// Compresses consecutive blocks of one input buffer into packets that may
// refer to the 64 KiB of input before them. The save writer's pattern:
//     create(buffer); fill B bytes at buffer; compress(buffer, out, B);
//     slide();   // the last 64 KiB now lie at buffer[0, 64 KiB)
//     then repeatedly: fill at buffer + 64 KiB; compress; slide.
// Blocks of any size work: slide() keeps whatever history there is.
class lz4_stream_compressor {
public:
    lz4_stream_compressor() = default;
    ~lz4_stream_compressor();
    lz4_stream_compressor(const lz4_stream_compressor&) = delete;
    lz4_stream_compressor& operator=(const lz4_stream_compressor&) = delete;

    // Starts a new stream over the caller's buffer (at least 64 KiB, where
    // slide() keeps the history). False when the state cannot be allocated.
    bool create(void* input_buffer);
    // Compresses the next block into one packet at dst, which must hold
    // lz4_max_dst_packet_size(size) bytes. The 64 KiB of input before src
    // (or as kept by slide) must be unchanged since they were compressed.
    // Returns the packet size, 0 on failure (logged).
    u32 compress(const void* src, void* dst, u32 size);
    // Moves the last 64 KiB of input compressed so far to the start of the
    // input buffer, so the caller may overwrite the rest. Returns the bytes
    // kept (less than 64 KiB only when less input was compressed).
    u32 slide();

private:
    LZ4_stream_u* m_stream = nullptr;
    char* m_buffer = nullptr;
};

} // namespace compress

// Worst case of one package packet: 197,403 bytes.
constexpr u32 lz4_output_packet_size()
{
    return compress::lz4_max_dst_packet_size(lz4_package_block_size);
}

namespace decompress {

// Unpacks compress::normal's 16 bits into a unit vector.
_vec3<float> normal(u16 packed);

float half2float(u16 half);

// Unpacks one packet without a dictionary into exactly `size` bytes at dst.
// src_size is the number of packet bytes readable at `packet` (it may be
// more than the packet). Returns the packet size; 0 (logged) when fewer
// than 8 bytes are there, the packet size is below 8 or beyond src_size,
// the header's unpacked size is not `size`, or the block is damaged or does
// not consume exactly the bytes the header states.
u32 lz4(const void* packet, void* dst, u32 size, u32 src_size);

// As lz4(), with earlier output before dst as the dictionary: dict_size is
// how many bytes directly before dst are readable earlier output (only the
// last 65,536 are used). A block that refers further back fails.
u32 lz4_packet(const void* packet, void* dst, u32 size, u32 src_size, u32 dict_size);

// The most bytes that `packed_size` bytes of LZ4 packets can unpack to (a
// packed byte gives at most 255): a larger size claimed by a header or a
// file is damage, refused before anything is allocated for it.
constexpr u64 lz4_max_unpacked_size(u64 packed_size) { return packed_size * 255 + 16; }

// The header's packet size and unpacked size, unchecked; the caller must
// have the 8 header bytes.
s32 lz4_src_packet_size(const void* packet);
s32 lz4_dst_packet_size(const void* packet);

// Unpacks the consecutive packets of src_size source bytes into consecutive
// output of at most `size` bytes, each packet to its header's unpacked size
// with the previous 64 KiB of output as its dictionary. Returns the source
// bytes consumed: src_size when all of it unpacked; on a damaged packet, a
// packet that does not fit the room left or a trailing fragment it stops,
// logs, and returns the bytes of the good packets before it.
u32 lz4_stream(const void* src, void* dst, u32 src_size, u32 size);

} // namespace decompress

} // namespace compression
