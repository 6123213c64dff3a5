/*
 * Tests the CRC-32, packed normal and half-float codecs against values obtained by other means:
 * known results, slower or older code kept here, and formulas recomputed for each code. Where the
 * codec must be exact, results are compared bit for bit or over all 65536 codes. A tolerance is
 * used only for directions, since packing them loses precision.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fs/compression.h"

using namespace compression;

TEST(crc32, check_value_whole_and_in_parts)
{
    const char text[] = "123456789";
    EXPECT_EQ(crc32(text, 9), 0xCBF43926u);

    // The incremental form works on the raw state: the caller seeds it with all ones, hands it
    // from call to call, and crc32_complete turns it into the final value.
    u32 state = crc32_inc(text, 4, 0xFFFFFFFFu);
    state = crc32_inc(text + 4, 5, state);
    EXPECT_EQ(crc32_complete(state), 0xCBF43926u);

    // Without input the state stays all ones, and inverting it gives 0.
    EXPECT_EQ(crc32(text, 0), 0u);
}

// Bit-at-a-time CRC-32, the definition the table-driven code must match.
static u32 reference_crc32(const u8* bytes, size_t size)
{
    u32 state = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        state ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            state = (state & 1) ? 0xEDB88320u ^ (state >> 1) : state >> 1;
    }
    return ~state;
}

TEST(crc32, matches_the_definition_at_every_length_and_alignment)
{
    u8 buffer[80];
    for (size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = u8(i * 131 + 7);
    // Each offset is tried with all lengths that still fit: 0 to 80 at offset 0, down to 0 to 73
    // at offset 7.
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t size = 0; offset + size <= sizeof buffer; ++size)
            ASSERT_EQ(crc32(buffer + offset, size), reference_crc32(buffer + offset, size))
                << "offset " << offset << " size " << size;
}

// The slicing-by-eight table code the engine used before it called
// libdeflate: the library must give the same states bit for bit.
static u32 table_crc32_inc(const u8* bytes, size_t size, u32 state)
{
    // Built once, on the first call, by a lambda run in place.
    static const auto tables = [] {
        std::array<std::array<u32, 256>, 8> t{};
        for (u32 i = 0; i < 256; ++i) {
            u32 c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Table k holds the effect of a byte with k zero bytes after it. Each entry comes from the
        // table before, so k has to count upwards.
        for (u32 i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
        return t;
    }();
    const auto& t = tables;
    for (; size >= 8; size -= 8, bytes += 8) {
        u32 low, high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        // The state mixes with the first four bytes only. The first byte has seven more after it
        // and so uses table 7, the last uses table 0. The loads assume a little-endian machine.
        low ^= state;
        state = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
                t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; size > 0; --size, ++bytes)
        state = (state >> 8) ^ t[0][(state ^ *bytes) & 0xFFu];
    return state;
}

TEST(crc32, library_states_equal_the_table_code_for_every_length_and_seed)
{
    // Lengths around the library's 16-, 64- and 256-byte strides and its
    // large-buffer paths, at odd offsets.
    const size_t lengths[] = {0,   1,    3,    7,    8,    15,   16,    17,    31,     32,      63,       64,
                              65,  127,  128,  255,  256,  257,  1000,  1024,  4095,   4096,    65537,    1 << 20};
    const u32 seeds[] = {0xFFFFFFFFu, 0u, 1u, 0x80000000u, 0xDEADBEEFu, 0x12345678u};
    // The 16 extra bytes leave room for the longest length at offset 5.
    std::vector<u8> buffer((1 << 20) + 16);
    u32 x = 1;
    for (u8& b : buffer) {
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        b = u8(x >> 24);
    }
    for (size_t length : lengths) {
        for (u32 seed : seeds) {
            for (size_t offset : {size_t(0), size_t(5)}) {
                const u8* at = buffer.data() + offset;
                // Raw states are compared, so the seeds can be arbitrary and need not come from
                // earlier input.
                ASSERT_EQ(crc32_inc(at, length, seed), table_crc32_inc(at, length, seed))
                    << "length " << length << " seed " << seed << " offset " << offset;
            }
        }
    }
    // A state carried across calls of odd sizes.
    u32 library = 0xFFFFFFFFu;
    u32 table = 0xFFFFFFFFu;
    // The steps grow as 1, 4, 13, 40 and so on until the next would not fit. Both states carry on,
    // so one wrong result also spoils those that follow.
    for (size_t at = 0, step = 1; at + step <= buffer.size(); at += step, step = step * 3 + 1) {
        library = crc32_inc(buffer.data() + at, step, library);
        table = table_crc32_inc(buffer.data() + at, step, table);
        ASSERT_EQ(library, table) << "after " << at + step << " bytes";
    }
}

TEST(normal, examples_pack_and_unpack_exactly)
{
    // A code has the signs of x, y and z in bits 15, 14 and 13, X in six bits from bit 7 and Y in
    // the low seven. Z is not stored: the sizes of the three sum to 126.
    struct {
        _vec3<float> direction;
        u16 packed;
    } const cases[] = {
        {{1, 0, 0}, u16(1 << 7 | 127)},  // X = 126 folds to 1, Y 0 to 127
        {{0, 0, -1}, 0x2000},
        {{0, 0, 1}, 0x0000},
        {{-1, 0, 0}, u16(0x8000 | 1 << 7 | 127)},
        {{0, -1, 0}, u16(0x4000 | 126)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << ' ' << c.direction.y << ' '
                                        << c.direction.z);
        EXPECT_EQ(compress::normal(c.direction), c.packed);
        const _vec3<float> back = decompress::normal(c.packed);
        EXPECT_EQ(back.x, c.direction.x);
        EXPECT_EQ(back.y, c.direction.y);
        EXPECT_EQ(back.z, c.direction.z);
    }
}

// The scale table must hold 1 / sqrt(X² + Y² + Z²) after the fold for every
// code, as single precision computes it at run time.
TEST(normal, every_code_unpacks_to_its_scaled_components)
{
    for (u32 code = 0; code < 0x10000; ++code) {
        int x = int((code >> 7) & 63);
        int y = int(code & 127);
        // X can reach 126 but has six bits, so large values are stored as 127 - X and 127 - Y.
        // Such a pair sums to more than 126 and thereby marks itself: 1 and 127 give 128 and
        // unfold to 126 and 0.
        if (x + y > 126) {
            x = 127 - x;
            y = 127 - y;
        }
        // Parts that sum to 127 still sum to 127 after the fold, which leaves z at -1. Hence the
        // abs in the size check and the flipped sign in the last one.
        const int z = 126 - x - y;
        const float scale = 1.0f / std::sqrt(float(x * x + y * y + z * z));
        const _vec3<float> v = decompress::normal(u16(code));
        ASSERT_EQ(std::fabs(v.x), float(x) * scale) << code;
        ASSERT_EQ(std::fabs(v.y), float(y) * scale) << code;
        ASSERT_EQ(std::fabs(v.z), float(std::abs(z)) * scale) << code;
        ASSERT_EQ(std::signbit(v.x), (code & 0x8000) != 0) << code;
        ASSERT_EQ(std::signbit(v.y), (code & 0x4000) != 0) << code;
        ASSERT_EQ(std::signbit(v.z), ((code & 0x2000) != 0) != (z < 0)) << code;
    }
}

// Truncating to the 126 grid costs at most about 1.9 degrees.
TEST(normal, directions_survive_packing_within_two_degrees)
{
    for (int i = 0; i < 20000; ++i) {
        const float a = float(i) * 0.0137f;
        // The remainder minus 1 runs from -1 to just below 1 and becomes v.z through the sine, so
        // the heights are spread evenly over the sphere.
        const float b = std::asin(std::fmod(float(i) * 0.00731f, 2.0f) - 1.0f);
        const _vec3<float> v{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
        const _vec3<float> back = decompress::normal(compress::normal(v));
        const float dot = v.x * back.x + v.y * back.y + v.z * back.z;
        // Both vectors have unit length, so the dot product is the cosine of the angle between
        // them, and a larger value means a smaller angle.
        ASSERT_GT(dot, std::cos(2.0f * 3.14159265f / 180.0f)) << i;
    }
}

TEST(normal, degenerate_vectors_pack_as_plus_z)
{
    const float inf = INFINITY;
    // The last vector is not zero, but dividing 126 by 1e-40 overflows a float, so testing for
    // zero alone would not catch it.
    const _vec3<float> cases[] = {{0, 0, 0}, {-0.0f, 0, 0}, {NAN, 0, 1}, {inf, 0, 0}, {1e-40f, 0, 0}};
    for (const auto& v : cases)
        EXPECT_EQ(compress::normal(v), 0) << v.x;
}

TEST(half, examples)
{
    // The top exponent holds ordinary numbers here, not infinity and NaN, so the range goes on
    // from 65536 to 131008. Larger values, infinity and NaN all end at 0x7FFF, with the sign bit
    // added for negative ones.
    struct {
        float value;
        u16 half;
    } const to_half[] = {
        {1.0f, 0x3C00},        {-2.0f, 0xC000},          {65504.0f, 0x7BFF},
        {1e9f, 0x7FFF},        {-1e9f, 0xFFFF},          {INFINITY, 0x7FFF},
        {NAN, 0x7FFF},         {1e-30f, 0x0000},         {-1e-30f, 0x8000},
        {131040.0f, 0x7FFF},   {131008.0f, 0x7FFF},      {65536.0f, 0x7C00},
        {1.0f + 0x1p-11f, 0x3C00},  // a tie rounds to the even mantissa
        {1.0f + 0x3p-11f, 0x3C02},  {0x1p-24f, 0x0001},  {0x1p-25f, 0x0000},
        {0x1.8p-25f, 0x0001},
    };
    // Ties go to the even code: 1 + 3/2048 lies midway between 0x3C01 and 0x3C02 and takes the
    // latter. 0x1p-25 is half the smallest step and becomes 0, while 1.5 times that rounds up to
    // 1.
    for (const auto& c : to_half)
        EXPECT_EQ(compress::float2half(c.value), c.half) << c.value;

    EXPECT_EQ(decompress::half2float(0x7C00), 65536.0f);
    EXPECT_EQ(decompress::half2float(0x7FFF), 131008.0f);
    EXPECT_EQ(decompress::half2float(0x0001), 0x1p-24f);
    EXPECT_EQ(decompress::half2float(0x03FF), 0x3FFp-24f);
    // Compared as bits, because -0 and 0 are equal as floats.
    EXPECT_EQ(std::bit_cast<u32>(decompress::half2float(0x8000)), 0x80000000u);
}

TEST(half, every_half_survives_the_round_trip)
{
    // This can hold for all codes only because none of them means NaN or infinity, which would not
    // come back as the same code.
    for (u32 h = 0; h < 0x10000; ++h)
        ASSERT_EQ(compress::float2half(decompress::half2float(u16(h))), h) << std::hex << h;
}
