/*
 * Checks how a streaming item turns the stored bytes its download delivers into the reader its
 * commit sees. Test data is made by content(), packed by packets() and wrapped by raw_reader(); a
 * stored_item hands that reader over in its download stage and runs the test's check in its
 * commit. The fixture's stream() pushes one item through a running server and returns after the
 * commit. The last test does without a server and unpacks straight into a guarded buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "core/fs/streaming.h"
#include "core/memory/u_memory.h"
#include "core/fs/probe.h"

using namespace streaming_test;

namespace {

using bytes = std::vector<u8>;

// Compressible but not trivial content.
bytes content(u32 size)
{
    bytes data(size);
    // The seed is fixed and the arithmetic wraps in 32 bits, so each run produces the same bytes,
    // with values from 0 to 20.
    u32 state = 12345;
    for (u32 i = 0; i < size; ++i) {
        state = state * 214013 + 2531011;
        data[i] = u8((state >> 16) % 17 + (i / 1000) % 5);
    }
    return data;
}

// The stored form of packed content: one packet per 196,608 bytes.
bytes packets(const bytes& data)
{
    bytes stored;
    for (u32 at = 0; at < data.size(); at += compression::lz4_package_block_size) {
        const u32 size = std::min<u32>(compression::lz4_package_block_size, u32(data.size()) - at);
        // The packet gets worst-case room first and is then cut to the size the compressor
        // returns. For 500,000 bytes the blocks are 196,608, 196,608 and 106,784.
        bytes packet(compression::compress::lz4_max_dst_packet_size(size));
        packet.resize(compression::compress::lz4(data.data() + at, packet.data(), size));
        stored.insert(stored.end(), packet.begin(), packet.end());
    }
    return stored;
}

// An owning reader over a copy of the bytes, as ropen_raw gives.
gtl::intrusive_ptr<vfs::ireader> raw_reader(const bytes& stored)
{
    // Empty content still allocates one byte, so the reader has a block to own while its size
    // stays 0.
    void* block = memory().main_realloc(nullptr, stored.size() ? stored.size() : 1, 16, "test");
    if (!stored.empty())
        std::memcpy(block, stored.data(), stored.size());
    return new vfs::autofree_reader(block, s32(stored.size()));
}

// An item whose download hands over prepared stored bytes and whose commit
// runs a check of the test's.
class stored_item : public streaming::wi {
public:
    stored_item(gtl::intrusive_ptr<vfs::ireader> stored, u32 unpacked_size)
        : wi(str_shared("test\\stored")), m_stored(std::move(stored)), m_size(unpacked_size)
    {
    }

    void _download() override
    {
        // These two members are all that the later stages get from the download. An unpacked size
        // of 0 marks the bytes as stored unpacked.
        m_reader = m_stored;
        m_unpacked_size = m_size;
    }
    void commit() override
    {
        if (on_commit)
            on_commit(*this);
    }

    std::function<void(stored_item&)> on_commit;

private:
    gtl::intrusive_ptr<vfs::ireader> m_stored;
    u32 m_size;
};

bytes reader_bytes(const vfs::ireader& reader)
{
    return bytes(reader.data(), reader.data() + reader.size());
}

class streaming_items : public ::testing::Test {
protected:
    void SetUp() override { server.initialize(); }
    void TearDown() override { server.destroy(); }

    // Runs the item through the server; its commit runs `check`.
    void stream(stored_item* item, std::function<void(stored_item&)> check)
    {
        bool committed = false;
        // The lambda refers to locals of this function. That holds because the loop below does not
        // end before the item has been committed.
        item->on_commit = [&](stored_item& done) {
            check(done);
            committed = true;
        };
        server.add(item);
        while (!server.empty())
            server.commit(1);
        // Without this, an item that never reached its commit would skip the check and the test
        // would still pass.
        EXPECT_TRUE(committed);
    }

    streaming::server server;
};

TEST_F(streaming_items, a_file_stored_unpacked_keeps_its_raw_reader)
{
    const bytes data = content(5000);
    gtl::intrusive_ptr<vfs::ireader> stored = raw_reader(data);
    stream(new stored_item(stored, 0), [&](stored_item& item) {
        // The very same reader object must come out, not an equal copy.
        EXPECT_EQ(item.reader().get(), stored.get());
        EXPECT_EQ(reader_bytes(*item.reader()), data);
    });
}

TEST_F(streaming_items, packed_files_are_unpacked_into_an_owning_reader)
{
    // One packet; two, the second of one byte; three.
    for (u32 size : {1000u, compression::lz4_package_block_size + 1, 500000u}) {
        SCOPED_TRACE(size);
        const bytes data = content(size);
        // Held here until the check is over, so the raw reader's address can't be reused and the
        // comparison of pointers below means something.
        gtl::intrusive_ptr<vfs::ireader> stored = raw_reader(packets(data));
        stream(new stored_item(stored, size), [&](stored_item& item) {
            // ASSERT returns only from this lambda; it keeps the lines below from using a null
            // reader.
            ASSERT_TRUE(item.reader());
            EXPECT_NE(item.reader().get(), stored.get());
            EXPECT_NE(item.reader()->dcast_autofree_reader(), nullptr);
            EXPECT_EQ(item.reader()->tell(), 0);
            EXPECT_EQ(reader_bytes(*item.reader()), data);
        });
    }
}

// A damaged file leaves a null reader for the commit to see, never a crash
// or a read outside the stored bytes.
TEST_F(streaming_items, damaged_packets_leave_a_null_reader)
{
    const bytes data = content(compression::lz4_package_block_size + 5000);
    const bytes good = packets(data);
    const u32 size = u32(data.size());
    // Each case changes a copy of the stored bytes or the claimed size. Bytes 0 to 3 of a packet
    // hold its packed size, low byte first, and bytes 4 to 7 its unpacked size. So b[2] = 0x7F
    // claims over 8 million bytes, far more than are stored, and b[7] = 0x80 sets the sign bit.
    struct damage {
        const char* what;
        std::function<void(bytes&, u32&)> apply;
    } const cases[] = {
        {"last packet cut short", [](bytes& b, u32&) { b.erase(b.end() - 5, b.end()); }},
        {"stray bytes after the packets", [](bytes& b, u32&) { b.insert(b.end(), {1, 2, 3}); }},
        {"unpacked size larger than the packets make", [](bytes&, u32& s) { s += 100; }},
        {"unpacked size smaller than the packets make", [](bytes&, u32& s) { s -= 100; }},
        {"first packet size beyond the data", [](bytes& b, u32&) { b[2] = 0x7F; }},
        {"first packet size below its header", [](bytes& b, u32&) { b[0] = 3, b[1] = b[2] = b[3] = 0; }},
        {"negative unpacked size in a header", [](bytes& b, u32&) { b[7] = 0x80; }},
        {"nothing stored", [](bytes& b, u32&) { b.clear(); }},
        {"unpacked size beyond any reader", [](bytes&, u32& s) { s = 0x80000000u; }},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        bytes stored = good;
        u32 claimed = size;
        d.apply(stored, claimed);
        stream(new stored_item(raw_reader(stored), claimed),
               [](stored_item& item) { EXPECT_FALSE(item.reader()); });
    }
}

TEST_F(streaming_items, a_failed_read_carries_a_null_reader_through_the_stages)
{
    // The unpacked size is not 0, so the item looks packed yet has nothing to unpack; it must
    // still arrive at its commit.
    stream(new stored_item(nullptr, 1234), [](stored_item& item) { EXPECT_FALSE(item.reader()); });
}

// The physics-collection streamer unpacks into a buffer of its own.
class own_buffer_item : public streaming::wi {
public:
    // Fills the room and 64 bytes behind it with one known value. The reader is set here directly,
    // in place of a download stage.
    own_buffer_item(const bytes& stored, u32 room) : m_buffer(room + guard_bytes, guard)
    {
        m_reader = raw_reader(stored);
        m_room = room;
    }
    bool unpack() { return _decompress_buf(m_buffer.data(), m_room); }
    bytes unpacked() const { return bytes(m_buffer.begin(), m_buffer.begin() + m_room); }
    bool guard_intact() const
    {
        // Starts at the first byte past the room, so any changed value means that unpacking wrote
        // beyond what it was given.
        for (u32 i = m_room; i < m_buffer.size(); ++i)
            if (m_buffer[i] != guard)
                return false;
        return true;
    }

private:
    static constexpr u8 guard = 0xA5;
    static constexpr u32 guard_bytes = 64;
    bytes m_buffer;
    u32 m_room;
};

TEST(streaming_item, decompress_buf_fills_exactly_the_callers_buffer)
{
    const bytes data = content(300000);
    const bytes stored = packets(data);

    own_buffer_item exact(stored, u32(data.size()));
    EXPECT_TRUE(exact.unpack());
    EXPECT_EQ(exact.unpacked(), data);
    EXPECT_TRUE(exact.guard_intact());

    // One byte too little for 300,000: the call must fail, and the guard shows that it did not
    // write the last byte anyway.
    own_buffer_item small(stored, u32(data.size()) - 1);
    EXPECT_FALSE(small.unpack());
    EXPECT_TRUE(small.guard_intact());

    own_buffer_item large(stored, u32(data.size()) + 1);
    EXPECT_FALSE(large.unpack()) << "a short result is not a whole one";
    EXPECT_TRUE(large.guard_intact());
}

} // namespace
