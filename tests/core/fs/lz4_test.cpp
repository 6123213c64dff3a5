/*
 * Packs generated data into LZ4 packets and checks that unpacking gives the same bytes back, or a
 * return value that shows where it stopped. Packets come from three places: one-shot packing, the
 * streaming compressor run over a sliding buffer, and a block written by hand. A packet starts
 * with two s32 values, its own total size and its unpacked size, and the damage tests overwrite
 * these directly. The unpack functions return source bytes consumed, with 0 for failure, so
 * expected values are packet sizes and not data sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/fs/compression.h"

using namespace compression;

namespace {

using bytes = std::vector<u8>;

// Pseudo-random bytes that depend only on the seed, so a failing test fails the same way on the
// next run. They hardly compress, which drives packets close to their worst-case size.
bytes noise(size_t size, u32 seed)
{
    bytes out(size);
    for (u8& b : out) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of a generator that wraps at 2^32 repeat after
        // short cycles, and such repeats would give the compressor matches.
        b = u8(seed >> 24);
    }
    return out;
}

// A 40,000-byte noise chunk over and over: every block after the first
// 40,000 bytes is made of matches into the 64 KiB before it, so a later
// packet of a stream cannot unpack without its dictionary.
bytes repeating(size_t size)
{
    // The noise offers almost no matches inside itself, so the useful ones lie exactly 40,000
    // bytes back. That is within the 65,535 bytes an LZ4 offset can express.
    const bytes chunk = noise(40000, 7);
    bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = chunk[i % chunk.size()];
    return out;
}

// Allocates the worst case first, since the compressed size is known only after compression, then
// shrinks the packet to the size that was returned.
bytes pack(const bytes& data)
{
    bytes packet(compress::lz4_max_dst_packet_size(u32(data.size())));
    packet.resize(compress::lz4(data.data(), packet.data(), u32(data.size())));
    return packet;
}

// Packs data the way the save writer does: blocks of at most block_limit
// bytes go into one buffer after the history that slide() keeps at its
// start.
bytes pack_stream(const bytes& data, u32 buffer_size, u32 block_limit,
                  std::vector<u32>* packet_sizes = nullptr)
{
    // Must be larger than the history slide() keeps. Otherwise buffer_size - kept reaches 0 and
    // the loop in this function stops advancing.
    bytes buffer(buffer_size);
    bytes packet(compress::lz4_max_dst_packet_size(block_limit));
    bytes out;
    compress::lz4_stream_compressor compressor;
    EXPECT_TRUE(compressor.create(buffer.data()));
    size_t position = 0;
    // Bytes of history at the start of the buffer. It is 0 for the first block, so that one may
    // use the whole buffer.
    u32 kept = 0;
    while (position < data.size()) {
        // The smallest of three limits: the block limit, the room after the history, and the data
        // left. With a 196,608-byte buffer and 65,536 bytes kept, a block gets at most 131,072
        // bytes.
        const u32 block = u32(std::min<size_t>({block_limit, buffer_size - kept, data.size() - position}));
        std::memcpy(buffer.data() + kept, data.data() + position, block);
        const u32 size = compressor.compress(buffer.data() + kept, packet.data(), block);
        EXPECT_GT(size, lz4_packet_header_size);
        out.insert(out.end(), packet.begin(), packet.begin() + size);
        if (packet_sizes)
            packet_sizes->push_back(size);
        position += block;
        // Has to follow compress() and come before the next memcpy: it moves the history to the
        // front and tells where the next block goes.
        kept = compressor.slide();
    }
    return out;
}

// Overwrites a header field in native byte order: offset 0 is the packet size, offset 4 the
// unpacked size. The packet must already hold offset + 4 bytes. memcpy keeps this valid at
// unaligned offsets.
void put_s32(bytes& packet, size_t offset, s32 value)
{
    std::memcpy(packet.data() + offset, &value, sizeof value);
}

} // namespace

// The bound is n + n / 255 + 24: LZ4's own worst case of n + n / 255 + 16, plus the 8-byte header.
// For 0x30000 that is 196,608 + 771 + 24 = 197,403. The sizes 254 and 255 sit on either side of
// the first step of the division.
TEST(lz4, worst_case_sizes)
{
    EXPECT_EQ(compress::lz4_max_dst_packet_size(0x30000), 197403u);
    EXPECT_EQ(lz4_output_packet_size(), 197403u);
    EXPECT_EQ(compress::lz4_max_dst_packet_size(254), 254u + 24u);
    EXPECT_EQ(compress::lz4_max_dst_packet_size(255), 255u + 1u + 24u);
}

TEST(lz4, single_packets_round_trip)
{
    // Covers an empty block, a single literal, noise that does not shrink, a full 0x30000-byte
    // block, distant matches and one long run.
    const bytes samples[] = {bytes{}, bytes{42}, noise(1000, 1), noise(0x30000, 2),
                             repeating(100000), bytes(70000, 0)};
    for (const bytes& data : samples) {
        SCOPED_TRACE(data.size());
        const bytes packet = pack(data);
        // Even empty input yields a block of one token byte, so 8 + 1 is the least a packet can
        // have.
        ASSERT_GE(packet.size(), 9u);
        ASSERT_LE(packet.size(), compress::lz4_max_dst_packet_size(u32(data.size())));
        EXPECT_EQ(decompress::lz4_src_packet_size(packet.data()), s32(packet.size()));
        EXPECT_EQ(decompress::lz4_dst_packet_size(packet.data()), s32(data.size()));

        bytes out(data.size());
        // Here the destination size comes before the source size; lz4_stream() takes the two the
        // other way round. Both are plain u32, so the compiler will not notice a swap.
        EXPECT_EQ(decompress::lz4(packet.data(), out.data(), u32(out.size()), u32(packet.size())),
                  packet.size());
        EXPECT_EQ(out, data);

        // Source bytes after the packet (the next packet) are not read.
        bytes longer = packet;
        longer.resize(packet.size() + 100, 0xAB);
        EXPECT_EQ(decompress::lz4(longer.data(), out.data(), u32(out.size()), u32(longer.size())),
                  packet.size());
    }
}

TEST(lz4, stream_of_three_package_packets_unpacks_whole)
{
    // Two full blocks and a small rest: 2 * 196,608 + 10 = 393,226.
    const bytes data = repeating(393226);
    std::vector<u32> sizes;
    // The buffer has room for the dictionary plus a full block, so later blocks stay at 196,608
    // bytes instead of shrinking by the history.
    const bytes stream = pack_stream(data, lz4_dictionary_size + lz4_package_block_size,
                                     lz4_package_block_size, &sizes);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(decompress::lz4_dst_packet_size(stream.data()), 196608);
    EXPECT_EQ(decompress::lz4_dst_packet_size(stream.data() + sizes[0]), 196608);
    EXPECT_EQ(decompress::lz4_dst_packet_size(stream.data() + sizes[0] + sizes[1]), 10);

    bytes out(data.size());
    EXPECT_EQ(decompress::lz4_stream(stream.data(), out.data(), u32(stream.size()), u32(out.size())),
              stream.size());
    EXPECT_EQ(out, data);

    // The second packet refers into the first one's output.
    bytes alone(196608);
    EXPECT_EQ(decompress::lz4(stream.data() + sizes[0], alone.data(), 196608, sizes[1]), 0u);
}

TEST(lz4, packets_continue_from_their_dictionary)
{
    // The buffer is only one block long here, but the remaining 20,000 bytes still fit after the
    // history, so two packets come out.
    const bytes data = repeating(196608 + 20000);
    std::vector<u32> sizes;
    const bytes stream = pack_stream(data, lz4_package_block_size, lz4_package_block_size, &sizes);
    ASSERT_EQ(sizes.size(), 2u);

    bytes out(data.size());
    ASSERT_EQ(decompress::lz4(stream.data(), out.data(), 196608, sizes[0]), sizes[0]);
    // The last argument is the number of already unpacked bytes directly before the destination
    // that matches may refer to. Both packets must therefore unpack into one contiguous buffer.
    EXPECT_EQ(decompress::lz4_packet(stream.data() + sizes[0], out.data() + 196608, 20000,
                                     sizes[1], 196608),
              sizes[1]);
    EXPECT_EQ(out, data);
}

TEST(lz4, save_writer_blocks_round_trip_through_the_stream)
{
    // The first block fills the 196,608-byte buffer, every later one the
    // 131,072 bytes after the kept history.
    const bytes data = repeating(700001);
    // The five packets hold 196,608 + 3 * 131,072 + 110,177 = 700,001 bytes.
    std::vector<u32> sizes;
    const bytes stream = pack_stream(data, 0x30000, 0x30000, &sizes);
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_EQ(decompress::lz4_dst_packet_size(stream.data() + sizes[0]), 131072);

    bytes out(data.size());
    EXPECT_EQ(decompress::lz4_stream(stream.data(), out.data(), u32(stream.size()), u32(out.size())),
              stream.size());
    EXPECT_EQ(out, data);
}

TEST(lz4, stream_compressor_can_be_restarted)
{
    const bytes data = noise(5000, 3);
    bytes buffer(0x20000);
    bytes first(compress::lz4_max_dst_packet_size(5000));
    bytes second(first.size());
    compress::lz4_stream_compressor compressor;
    ASSERT_TRUE(compressor.create(buffer.data()));
    std::memcpy(buffer.data(), data.data(), data.size());
    const u32 size = compressor.compress(buffer.data(), first.data(), 5000);
    // With less data than the dictionary holds, slide() keeps all of it.
    EXPECT_EQ(compressor.slide(), 5000u);

    // A second create() has to forget the history. If it did not, the same 5,000 bytes could be
    // packed as a match into the first round, and the size and bytes would differ.
    ASSERT_TRUE(compressor.create(buffer.data()));
    std::memcpy(buffer.data(), data.data(), data.size());
    ASSERT_EQ(compressor.compress(buffer.data(), second.data(), 5000), size);
    // Compares only the packed bytes, as both vectors have the worst-case length.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + size, second.begin()));
}

// Every damaged packet fails; the buffers are exactly as large as what they
// hold, so a read or write beyond them trips AddressSanitizer.
TEST(lz4, damaged_packets_fail)
{
    const bytes data = repeating(5000);
    const bytes good = pack(data);
    const s32 good_size = s32(good.size());
    const u32 n = u32(data.size());

    struct damage {
        const char* name;
        std::function<void(bytes&)> change;
        u32 src_size;  // 0: the whole (changed) packet
        // Capacity of the destination, which also becomes the exact length of the output vector.
        u32 size;
    };
    // Several cases repair the header so that the damage gets past the size checks and reaches the
    // block decoder. An unpacked size of n + 1 appears twice: with a destination of n the header
    // check must refuse it, with n + 1 only decoding can show that a byte is missing.
    const damage cases[] = {
        {"empty source", [](bytes& p) { p.clear(); }, 0, n},
        {"truncated header", [](bytes& p) { p.resize(7); }, 0, n},
        {"header only", [](bytes& p) { p.resize(8); }, 0, n},
        {"packet size beyond the source", [](bytes&) {}, u32(good_size - 1), n},
        {"packet size below 8", [](bytes& p) { put_s32(p, 0, 7); }, 0, n},
        {"negative packet size", [](bytes& p) { put_s32(p, 0, -1); }, 0, n},
        {"negative unpacked size", [](bytes& p) { put_s32(p, 4, -5); }, 0, n},
        {"unpacked size beyond the destination", [&](bytes& p) { put_s32(p, 4, s32(n + 1)); }, 0, n},
        {"destination smaller than the packet", [](bytes&) {}, 0, n - 1},
        {"block states more than it unpacks", [&](bytes& p) { put_s32(p, 4, s32(n + 1)); }, 0,
         n + 1},
        {"block unpacks more than stated", [&](bytes& p) { put_s32(p, 4, s32(n - 1)); }, 0, n - 1},
        {"block cut short", [&](bytes& p) { p.pop_back(); put_s32(p, 0, good_size - 1); }, 0, n},
        {"block followed by stray bytes",
         [&](bytes& p) { p.resize(p.size() + 4, 0); put_s32(p, 0, good_size + 4); }, 0, n},
        {"block bytes overwritten", [](bytes& p) { std::fill(p.begin() + 8, p.end(), 0xFF); }, 0,
         n},
        {"match offsets zeroed", [](bytes& p) { std::fill(p.begin() + 8, p.end(), 0x00); }, 0, n},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.name);
        bytes packet = good;
        c.change(packet);
        const u32 src_size = c.src_size ? c.src_size : u32(packet.size());
        // Copies just the bytes the call may read. When src_size is one less than the packet, the
        // header still states the old size and so points past the end.
        bytes source(packet.begin(), packet.begin() + std::min<size_t>(src_size, packet.size()));
        bytes out(c.size);
        EXPECT_EQ(decompress::lz4(source.data(), out.data(), c.size, u32(source.size())), 0u);
        EXPECT_EQ(decompress::lz4_stream(source.data(), out.data(), u32(source.size()), c.size), 0u);
    }
}

// A block made by hand: one literal 'a', a match of 18 bytes at the given
// offset, then the five literals "bcdef" that end every block.
bytes hand_packet(u8 offset)
{
    // Token 0x1E means one literal and a match of 14 + 4 = 18 bytes, as LZ4 adds its minimum match
    // of 4. The offset is two bytes, low byte first. Token 0x50 means five literals and no match.
    // Output is 1 + 18 + 5 = 24 bytes, the value at offset 4; the packet size is filled in
    // afterwards.
    bytes p = {0, 0, 0, 0, 24, 0, 0, 0, 0x1E, 'a', offset, 0, 0x50, 'b', 'c', 'd', 'e', 'f'};
    put_s32(p, 0, s32(p.size()));
    return p;
}

TEST(lz4, matches_never_reach_before_the_dictionary)
{
    const bytes good = hand_packet(1);
    bytes out(24);
    ASSERT_EQ(decompress::lz4(good.data(), out.data(), 24, u32(good.size())), good.size());
    // Offset 1 copies the byte just written, so the literal 'a' grows to 19 in a row.
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(19, 'a') + "bcdef");

    // Offset 2 from the second output byte needs one byte of history.
    const bytes reaching = hand_packet(2);
    EXPECT_EQ(decompress::lz4(reaching.data(), out.data(), 24, u32(reaching.size())), 0u);
    EXPECT_EQ(decompress::lz4_packet(reaching.data(), out.data(), 24, u32(reaching.size()), 0), 0u);
    EXPECT_EQ(decompress::lz4_stream(reaching.data(), out.data(), u32(reaching.size()), 24), 0u);

    // One byte of history followed by 24 bytes of output. The literal lands at index 1, then
    // offset 2 copies index 0, index 1 and so on, giving "zaza".
    bytes with_history(25, 'z');
    EXPECT_EQ(decompress::lz4_packet(reaching.data(), with_history.data() + 1, 24,
                                     u32(reaching.size()), 1),
              reaching.size());
    EXPECT_EQ(std::string(with_history.begin(), with_history.begin() + 4), "zaza");
}

TEST(lz4, damaged_stream_keeps_the_good_packets_before_it)
{
    const bytes data = repeating(0x30000 + 0x30000 + 1000);
    std::vector<u32> sizes;
    const bytes stream = pack_stream(data, lz4_dictionary_size + lz4_package_block_size,
                                     lz4_package_block_size, &sizes);
    ASSERT_EQ(sizes.size(), 3u);

    struct damage {
        const char* name;
        std::function<void(bytes&)> change;
        u32 out_size;
        // Bytes of the stream up to the end of the last good packet, which is what lz4_stream()
        // returns when it has to stop.
        u32 consumed;
    };
    // Offset of the third packet, and the result expected when only that one fails.
    const u32 two = sizes[0] + sizes[1];
    // The overwritten block keeps its 8-byte header, so the failure arises while decoding. Five
    // stray bytes are too few for a header, so all three packets still count as consumed.
    const damage cases[] = {
        {"second block overwritten",
         [&](bytes& s) { std::fill(s.begin() + sizes[0] + 8, s.begin() + two, 0xFF); },
         u32(data.size()), sizes[0]},
        {"third packet size beyond the source", [&](bytes& s) { put_s32(s, two, s32(sizes[2] + 1)); },
         u32(data.size()), two},
        {"stray bytes after the last packet", [](bytes& s) { s.resize(s.size() + 5, 0); },
         u32(data.size()), u32(stream.size())},
        {"destination one byte short", [](bytes&) {}, u32(data.size() - 1), two},
        {"last packet cut", [](bytes& s) { s.pop_back(); }, u32(data.size()), two},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.name);
        bytes source = stream;
        c.change(source);
        bytes out(c.out_size);
        EXPECT_EQ(decompress::lz4_stream(source.data(), out.data(), u32(source.size()), c.out_size),
                  c.consumed);
        // One good packet gives 0x30000 bytes; every other case has at least the first two,
        // 0x60000 bytes. Output past that point is not compared.
        const size_t unpacked = c.consumed == sizes[0] ? 0x30000 : 0x60000;
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + unpacked, out.begin()));
    }
}
