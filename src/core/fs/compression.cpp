#include "core/fs/compression.h"

#include <libdeflate.h>
#include <lz4.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/log/debug.h"
#include "core/log/log.h"

static_assert(std::endian::native == std::endian::little,
              "packet headers are read and written in host order");

namespace compression {

namespace {

// The tables are built at compile time, so no thread can see them half
// filled and the hot paths test no guard.

// Components of a packed direction after the fold, before scaling.
struct normal_axes {
    int x, y, z;
};

constexpr normal_axes unfold(u32 low13)
{
    int x = int((low13 >> 7) & 63);
    int y = int(low13 & 127);
    if (x + y > 126) {
        x = 127 - x;
        y = 127 - y;
    }
    return {x, y, 126 - x - y};
}

// Newton's iteration from above decreases until it reaches the root; it
// stops at the first step that no longer decreases.
constexpr double constexpr_sqrt(double value)
{
    double root = value;
    for (;;) {
        const double next = 0.5 * (root + value / root);
        if (next >= root)
            return root;
        root = next;
    }
}

// 1 / sqrt(X² + Y² + Z²) for every low 13 bits of a packed direction, in
// single precision as 1.f / sqrtf(length²) would give it. No index has all
// three components 0, so every entry is finite.
constexpr std::array<float, 8192> make_normal_scale_table()
{
    std::array<float, 8192> table{};
    for (u32 i = 0; i < 8192; ++i) {
        const normal_axes a = unfold(i);
        const int length2 = a.x * a.x + a.y * a.y + a.z * a.z;
        table[i] = 1.0f / float(constexpr_sqrt(double(length2)));
    }
    return table;
}

constexpr std::array<float, 8192> normal_scale_table = make_normal_scale_table();

s32 read_s32(const u8* bytes)
{
    s32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void write_s32(u8* bytes, s32 value) { std::memcpy(bytes, &value, sizeof value); }

// Writes the header in front of a block that LZ4 has just compressed into
// dst + 8; a failed compression (block size 0) is logged and gives 0.
u32 finish_packet(void* dst, int block_size, u32 unpacked_size)
{
    if (block_size <= 0) {
        rlog("! lz4: compression of %u bytes failed", unpacked_size);
        return 0;
    }
    u8* bytes = static_cast<u8*>(dst);
    const s32 packet_size = block_size + s32(lz4_packet_header_size);
    write_s32(bytes, packet_size);
    write_s32(bytes + 4, s32(unpacked_size));
    return u32(packet_size);
}

// Capacity for the block of n input bytes behind the packet header; always
// at least LZ4_compressBound(n), so compression cannot run out of room.
int block_capacity(u32 size)
{
    return int(compress::lz4_max_dst_packet_size(size) - lz4_packet_header_size);
}

// Checks the header of the packet at `packet` against the source bytes
// there and the room at the destination; logs and returns false on a
// mismatch.
bool packet_header_fits(const u8* packet, u32 size, u32 src_size)
{
    if (src_size < lz4_packet_header_size) {
        rlog("! lz4: packet header needs 8 bytes, %u there", src_size);
        return false;
    }
    const s32 packet_size = read_s32(packet);
    const s32 unpacked_size = read_s32(packet + 4);
    if (packet_size < s32(lz4_packet_header_size) || u32(packet_size) > src_size) {
        rlog("! lz4: packet size %d outside 8..%u", packet_size, src_size);
        return false;
    }
    if (unpacked_size < 0 || u32(unpacked_size) != size) {
        rlog("! lz4: packet unpacks to %d bytes, %u expected", unpacked_size, size);
        return false;
    }
    return true;
}

} // namespace

// libdeflate keeps its register inverted between calls, as crc32() seeds
// and finishes ours; it answers a null buffer with 0 whatever the seed.
u32 crc32_inc(const void* data, size_t size, u32 state)
{
    if (size == 0)
        return state;
    return ~libdeflate_crc32(~state, data, size);
}

namespace compress {

u16 normal(const _vec3<float>& direction)
{
    const float ax = std::fabs(direction.x);
    const float ay = std::fabs(direction.y);
    const float sum = ax + ay + std::fabs(direction.z);
    const float scale = 126.0f / sum;
    // The sum also fails the first test when it is NaN.
    if (!(sum > 0.0f) || !std::isfinite(sum) || !std::isfinite(scale))
        return 0;

    u32 packed = 0;
    if (direction.x < 0.0f)
        packed |= 0x8000;
    if (direction.y < 0.0f)
        packed |= 0x4000;
    if (direction.z < 0.0f)
        packed |= 0x2000;

    u32 x = u32(ax * scale);
    u32 y = u32(ay * scale);
    if (x >= 64) {
        x = 127 - x;
        y = 127 - y;
    }
    return u16(packed | x << 7 | y);
}

u16 float2half(float value)
{
    const u32 bits = std::bit_cast<u32>(value);
    const u32 sign = (bits >> 16) & 0x8000u;
    const u32 magnitude = bits & 0x7FFFFFFFu;

    if (magnitude > 0x47FFEFFFu)
        return u16(sign | 0x7FFFu);

    u32 m;
    if (magnitude > 0x387FFFFFu) {
        m = magnitude - 0x38000000u;
    } else {
        if (magnitude < 0x33000000u)
            return u16(sign);
        const u32 exponent = magnitude >> 23;
        m = ((magnitude & 0x7FFFFFu) | 0x800000u) >> (113 - exponent);
    }
    return u16(sign | (((m + 0xFFFu + ((m >> 13) & 1u)) >> 13) & 0x7FFFu));
}

u32 lz4(const void* src, void* dst, u32 size)
{
    uassert(size <= u32(LZ4_MAX_INPUT_SIZE));
    u8* block = static_cast<u8*>(dst) + lz4_packet_header_size;
    const int block_size = LZ4_compress_default(static_cast<const char*>(src),
                                                reinterpret_cast<char*>(block), int(size),
                                                block_capacity(size));
    return finish_packet(dst, block_size, size);
}

lz4_stream_compressor::~lz4_stream_compressor() { LZ4_freeStream(m_stream); }

bool lz4_stream_compressor::create(void* input_buffer)
{
    m_buffer = static_cast<char*>(input_buffer);
    if (m_stream) {
        LZ4_initStream(m_stream, sizeof *m_stream);
        return true;
    }
    m_stream = LZ4_createStream();
    if (!m_stream)
        rlog("! lz4: cannot allocate the stream compressor");
    return m_stream != nullptr;
}

u32 lz4_stream_compressor::compress(const void* src, void* dst, u32 size)
{
    uassert_msg(m_stream, "create() first");
    uassert(size <= u32(LZ4_MAX_INPUT_SIZE));
    u8* block = static_cast<u8*>(dst) + lz4_packet_header_size;
    const int block_size = LZ4_compress_fast_continue(
        m_stream, static_cast<const char*>(src), reinterpret_cast<char*>(block), int(size),
        block_capacity(size), 1);
    return finish_packet(dst, block_size, size);
}

u32 lz4_stream_compressor::slide()
{
    uassert_msg(m_stream, "create() first");
    return u32(LZ4_saveDict(m_stream, m_buffer, int(lz4_dictionary_size)));
}

} // namespace compress

namespace decompress {

_vec3<float> normal(u16 packed)
{
    const normal_axes a = unfold(packed);
    const float scale = normal_scale_table[packed & 0x1FFFu];
    const float x = float(a.x) * scale;
    const float y = float(a.y) * scale;
    const float z = float(a.z) * scale;
    return {(packed & 0x8000) ? -x : x, (packed & 0x4000) ? -y : y, (packed & 0x2000) ? -z : z};
}

float half2float(u16 half)
{
    const u32 sign = u32(half & 0x8000u) << 16;
    s32 exponent = (half >> 10) & 0x1F;
    u32 mantissa = half & 0x3FFu;

    if (exponent == 0) {
        if (mantissa == 0)
            return std::bit_cast<float>(sign);
        exponent = 1;
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --exponent;
        }
        mantissa &= 0x3FFu;
    }
    return std::bit_cast<float>(sign | u32(exponent + 112) << 23 | mantissa << 13);
}

u32 lz4(const void* packet, void* dst, u32 size, u32 src_size)
{
    return lz4_packet(packet, dst, size, src_size, 0);
}

u32 lz4_packet(const void* packet, void* dst, u32 size, u32 src_size, u32 dict_size)
{
    const u8* bytes = static_cast<const u8*>(packet);
    if (!packet_header_fits(bytes, size, src_size))
        return 0;

    const s32 packet_size = read_s32(bytes);
    const char* block = reinterpret_cast<const char*>(bytes + lz4_packet_header_size);
    const int block_size = packet_size - int(lz4_packet_header_size);
    char* out = static_cast<char*>(dst);
    const int dictionary = int(dict_size < lz4_dictionary_size ? dict_size : lz4_dictionary_size);

    // The safe decoder fails unless the block ends exactly at block_size
    // and stays within the output room and the dictionary.
    const int unpacked = LZ4_decompress_safe_usingDict(block, out, block_size, int(size),
                                                       out - dictionary, dictionary);
    if (unpacked != int(size)) {
        rlog("! lz4: damaged packet of %d bytes (unpacked %d of %u)", packet_size, unpacked, size);
        return 0;
    }
    return u32(packet_size);
}

s32 lz4_src_packet_size(const void* packet) { return read_s32(static_cast<const u8*>(packet)); }

s32 lz4_dst_packet_size(const void* packet)
{
    return read_s32(static_cast<const u8*>(packet) + 4);
}

u32 lz4_stream(const void* src, void* dst, u32 src_size, u32 size)
{
    const u8* in = static_cast<const u8*>(src);
    u8* out = static_cast<u8*>(dst);
    u32 consumed = 0;
    u32 produced = 0;
    while (consumed < src_size) {
        const u32 src_left = src_size - consumed;
        if (src_left < lz4_packet_header_size) {
            rlog("! lz4: %u stray bytes after the packets of a stream", src_left);
            break;
        }
        const s32 unpacked = lz4_dst_packet_size(in + consumed);
        if (unpacked < 0 || u32(unpacked) > size - produced) {
            rlog("! lz4: stream packet unpacks to %d bytes, %u left", unpacked, size - produced);
            break;
        }
        const u32 packet_size =
            lz4_packet(in + consumed, out + produced, u32(unpacked), src_left, produced);
        if (packet_size == 0)
            break;
        consumed += packet_size;
        produced += u32(unpacked);
    }
    return consumed;
}

} // namespace decompress

} // namespace compression
