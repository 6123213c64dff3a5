/*
 * Writes packages into a temporary content root and reads them back as whole files, as stored
 * bytes, in blocks and through windows. The fixtures write first and then rebuild the global
 * registry, because the reads find files through the index it loaded. The damage tests change the
 * package or its index on disk, reload and expect reads to fail or to stay within the recorded
 * size. The windowed tests run both with and without a streaming server behind the global streamer
 * pointer.
 */
#include "package_fixture.h"

#include <cstring>
#include <thread>

#include "core/fs/compression.h"
#include "core/fs/streaming.h"

using namespace package_test;
using vfx::content_file;

namespace {

// Records the blocks rbuffered delivers; stops after `stop_after` blocks.
struct block_collector {
    // Returning false asks the reader to stop. The block is stored before the check, so with
    // stop_after at 1 exactly one block is kept.
    bool on_block(void*& data, unsigned long size)
    {
        sizes.push_back(size);
        const u8* block = static_cast<const u8*>(data);
        content.insert(content.end(), block, block + size);
        return sizes.size() < stop_after;
    }
    // The callback points at this collector, which must therefore stay in place until the read
    // returns.
    vfs::block_callback callback() { return vfs::block_callback::bind<&block_collector::on_block>(this); }

    std::vector<unsigned long> sizes;
    bytes content;
    size_t stop_after = ~size_t(0);
};

// The unpacked size of each packet of a packed stream.
std::vector<u32> packet_sizes(const bytes& stored)
{
    std::vector<u32> sizes;
    // A packet starts with two 4-byte fields, its packed size including the header and its
    // unpacked size, so fewer than 8 bytes left cannot hold another packet. The stream must be
    // intact, because the loop moves on only by the sizes it finds there.
    for (size_t at = 0; at + 8 <= stored.size();) {
        sizes.push_back(u32(compression::decompress::lz4_dst_packet_size(&stored[at])));
        at += u32(compression::decompress::lz4_src_packet_size(&stored[at]));
    }
    return sizes;
}

} // namespace

class package_reads : public content_root {
protected:
    // The data members below are initialised before this body runs, so their bytes are ready to be
    // written. EXPECT is used because the fatal ASSERT macros return from the function, which a
    // constructor does not allow.
    package_reads()
    {
        EXPECT_TRUE(writer.write_base({{"content0",
                                        {},
                                        {{"content\\small", small, false},
                                         {"content\\plain", plain, false},
                                         {"content\\packed", packed, true},
                                         {"content\\two_packets", two_packets, true},
                                         {"content\\empty", {}, true},
                                         {"content\\video\\stream", stream, false}}}}))
            << writer.error();
        reload();
    }

    const bytes small = text_bytes(40, 1);
    const bytes plain = text_bytes(500000, 2);
    const bytes packed = text_bytes(500000, 3);
    // One byte more than a block of 196,608, which forces a second packet holding a single byte.
    const bytes two_packets = text_bytes(196609, 4);
    const bytes stream = text_bytes(100000, 5);
};

TEST_F(package_reads, whole_files_read_plain_and_packed)
{
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\small")), small);
    EXPECT_EQ(reader_bytes(vfs::registry().ropen("content\\small")), small);
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\plain")), plain);
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\packed")), packed);
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\two_packets")), two_packets);
    gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen("content\\packed");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->tell(), 0);
    EXPECT_EQ(reader->end_offset(), 0);
    EXPECT_NE(reader->dcast_autofree_reader(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(reader->data()) % 64, 0u);
}

TEST_F(package_reads, empty_files_folders_and_missing_names_do_not_open)
{
    EXPECT_TRUE(vfs::exists("content\\empty"));
    EXPECT_FALSE(vfs::ropen("content\\empty"));
    // This name exists only as the folder of the stream file.
    EXPECT_FALSE(vfs::ropen("content\\video"));
    EXPECT_FALSE(vfs::ropen("content\\none"));
    EXPECT_FALSE(vfs::ropen(nullptr));
    block_collector blocks;
    // An empty file succeeds here without a single block, and a missing one fails. A whole-file
    // open returns no reader in both cases, so only the buffered read or exists() tells them
    // apart.
    EXPECT_TRUE(vfs::rbuffered("content\\empty", blocks.callback()));
    EXPECT_FALSE(vfs::rbuffered("content\\none", blocks.callback()));
    EXPECT_FALSE(vfs::rbuffered("content\\video", blocks.callback()));
    EXPECT_TRUE(blocks.sizes.empty());
}

TEST_F(package_reads, raw_reads_return_the_stored_bytes)
{
    vfs::raw_file raw = vfs::ropen_raw("content\\two_packets");
    ASSERT_TRUE(raw.reader);
    EXPECT_EQ(raw.unpacked_size, two_packets.size());
    const bytes stored = reader_bytes(raw.reader);
    // The writer stores the packer's output unchanged, so the raw read must equal packing the same
    // data again.
    EXPECT_EQ(stored, vfx::pack_lz4(two_packets.data(), two_packets.size()));
    // The second packet holds one byte, unpacked against the first's output.
    EXPECT_EQ(packet_sizes(stored), (std::vector<u32>{196608, 1}));
    // The output must have its full size beforehand. The return value is compared with the stored
    // size, so the whole input has to be used up.
    bytes unpacked(two_packets.size());
    EXPECT_EQ(compression::decompress::lz4_stream(stored.data(), unpacked.data(), u32(stored.size()),
                                                  u32(unpacked.size())),
              stored.size());
    EXPECT_EQ(unpacked, two_packets);

    vfs::raw_file plain_raw = vfs::ropen_raw("content\\small");
    // Zero says that the bytes are not packed and can be used as they are.
    EXPECT_EQ(plain_raw.unpacked_size, 0u);
    EXPECT_EQ(reader_bytes(plain_raw.reader), small);
    EXPECT_FALSE(vfs::ropen_raw("content\\none").reader);
}

TEST_F(package_reads, blocks_are_196608_bytes_and_the_callback_can_stop)
{
    // 500,000 bytes are two full blocks, 393,216 bytes, and a rest of 106,784. Packed and plain
    // files must be cut alike, so a callback need not know how a file is stored.
    const std::vector<unsigned long> expected_sizes = {196608, 196608, 106784};
    for (const char* name : {"content\\packed", "content\\plain"}) {
        block_collector all;
        EXPECT_TRUE(vfs::rbuffered(name, all.callback())) << name;
        EXPECT_EQ(all.sizes, expected_sizes) << name;
        EXPECT_EQ(all.content, std::string(name) == "content\\packed" ? packed : plain);

        block_collector first;
        first.stop_after = 1;
        // Two blocks were still to come, so stopping here counts as an incomplete read.
        EXPECT_FALSE(vfs::rbuffered(name, first.callback()));
        EXPECT_EQ(first.sizes.size(), 1u);
    }
    // Stopping at the last block still delivered everything.
    block_collector last;
    last.stop_after = 3;
    EXPECT_TRUE(vfs::rbuffered("content\\packed", last.callback()));

    block_collector raw;
    // The last argument asks for the stored bytes, so the joined blocks must match the raw open
    // and not the unpacked content.
    EXPECT_TRUE(vfs::rbuffered_package(vfs::registry(), "content\\packed", raw.callback(), true));
    EXPECT_EQ(raw.content, reader_bytes(vfs::ropen_raw("content\\packed").reader));
}

TEST_F(package_reads, os_files_and_package_files_are_apart)
{
    const bytes loose = text_bytes(300000, 9);
    write_os_file(at("loose.bin"), loose);
    // A relative name is looked up in the content root, while the next line passes the full path
    // to the same file.
    EXPECT_EQ(reader_bytes(vfs::ropen_os("loose.bin")), loose);
    EXPECT_EQ(reader_bytes(vfs::ropen_os(at("loose.bin").c_str())), loose);
    // Neither side falls back to the other: package reads ignore loose files, and OS reads ignore
    // the package index.
    EXPECT_FALSE(vfs::ropen("loose.bin"));
    EXPECT_FALSE(vfs::ropen_os("content\\small"));
    EXPECT_FALSE(vfs::ropen_os("missing.bin"));

    block_collector blocks;
    EXPECT_TRUE(vfs::rbuffered_os("loose.bin", blocks.callback()));
    EXPECT_EQ(blocks.sizes, (std::vector<unsigned long>{196608, 103392}));
    EXPECT_EQ(blocks.content, loose);
    EXPECT_FALSE(vfs::rbuffered_os("missing.bin", blocks.callback()));
}

TEST_F(package_reads, threads_reading_one_package_get_their_own_bytes)
{
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no lock; they are read only after the joins.
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // Threads with neighbouring numbers ask for different files in the same round, so
                // bytes mixed up between readers would not match.
                const bool even = (i + t) % 2 == 0;
                const bytes got = reader_bytes(vfs::ropen(even ? "content\\small" : "content\\two_packets"));
                good[t] += got == (even ? small : two_packets);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good, std::vector<int>(4, 10));
}

// ---- damaged packages -------------------------------------------------------------------

using package_damage = content_root;

TEST_F(package_damage, a_file_beyond_the_end_of_its_package_fails_its_read)
{
    const bytes data = text_bytes(5000);
    ASSERT_TRUE(writer.write_base({{"content0", {}, {{"content\\a", data, false}, {"content\\b", data, true}}}}));
    // Only the last byte goes, and the index still records the old size. The first file lies
    // wholly before the cut and must still read; the second now ends one byte past the package.
    bytes package = read_os_file(at("content0"));
    package.pop_back();
    write_os_file(at("content0"), package);
    reload();
    log_capture log;
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\a")), data);
    EXPECT_FALSE(vfs::ropen("content\\b"));
    EXPECT_TRUE(log.has_error("beyond the end"));
    block_collector blocks;
    EXPECT_FALSE(vfs::rbuffered("content\\b", blocks.callback()));
    // The range is checked before anything is delivered, so the callback never sees part of the
    // file.
    EXPECT_TRUE(blocks.sizes.empty());
}

TEST_F(package_damage, a_missing_package_is_reported_and_its_files_fail)
{
    ASSERT_TRUE(writer.write_base({{"content0", {}, {{"content\\a", text_bytes(10), false}}}}));
    // The index stays, so the name is still known and the failure comes from opening the package
    // itself.
    ASSERT_EQ(std::remove(at("content0").c_str()), 0);
    reload();
    log_capture log;
    EXPECT_FALSE(vfs::ropen("content\\a"));
    EXPECT_TRUE(log.has("!!Critical IO Error"));
}

TEST_F(package_damage, damaged_packet_headers_fail_the_open)
{
    const bytes data = text_bytes(400000);
    ASSERT_TRUE(writer.write_base({{"content0", {}, {{"content\\p", data, true}}}}));
    const bytes package = read_os_file(at("content0"));
    // The file is alone in its package, so its first packet starts at offset 0 and this size is
    // also where the second begins. 400,000 bytes make three packets, unpacking to 196,608,
    // 196,608 and 6,784 bytes.
    const u32 first_packet = u32(compression::decompress::lz4_src_packet_size(package.data()));
    // Each case overwrites one 4-byte header field: offset 0 of a packet is its packed size,
    // offset 4 its unpacked size. Every packet but the last must unpack to a whole block, so both
    // 1000 in the first and 400000 in the second are refused.
    const struct {
        const char* what;
        size_t offset;
        s32 value;
    } cases[] = {
        {"packet size beyond the stored size", 0, 0x7FFFFFFF},
        {"packet size below the header", 0, 4},
        {"packet size negative", 0, -100},
        {"packet shorter than its block", 0, s32(first_packet) - 1},
        {"unpacked size not a whole block", 4, 1000},
        {"second packet's unpacked size too large", first_packet + 4, 400000},
        {"second packet shorter than its block", first_packet, 20},
    };
    for (const auto& c : cases) {
        // A new copy for each case keeps earlier damage out of it.
        bytes damaged = package;
        memcpy(&damaged[c.offset], &c.value, 4);
        write_os_file(at("content0"), damaged);
        reload();
        log_capture log;
        EXPECT_FALSE(vfs::ropen("content\\p")) << c.what;
        block_collector blocks;
        EXPECT_FALSE(vfs::rbuffered("content\\p", blocks.callback())) << c.what;
        EXPECT_TRUE(log.has_error("")) << c.what;
    }
}

TEST_F(package_damage, any_damaged_byte_of_a_packed_file_reads_or_fails_without_harm)
{
    const bytes data = text_bytes(3000);
    ASSERT_TRUE(writer.write_base({{"content0", {}, {{"content\\p", data, true}}}}));
    const bytes package = read_os_file(at("content0"));
    // Damages one byte per round, at every third position, in headers and packed data alike.
    for (size_t at_byte = 0; at_byte < package.size(); at_byte += 3) {
        bytes damaged = package;
        // XOR with a non-zero value always changes the byte.
        damaged[at_byte] ^= 0xA5;
        write_os_file(at("content0"), damaged);
        vfs::package_registry& registry = reload();
        gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen_package(registry, "content\\p", false, nullptr);
        // A changed byte may still unpack, only to other content, so neither success nor equal
        // bytes can be demanded. What must hold is that a reader, if there is one, has the size
        // from the index.
        if (reader) {
            EXPECT_EQ(reader->size(), s32(data.size()));
        }
        block_collector blocks;
        // The result is ignored because both outcomes are allowed; only the amount delivered is
        // bounded.
        vfs::rbuffered("content\\p", blocks.callback());
        EXPECT_LE(blocks.content.size(), data.size());
    }
}

TEST_F(package_damage, an_index_claiming_more_than_lz4_can_give_fails_before_allocating)
{
    // The index is built by hand, since the package writer records the sizes of the data it is
    // given. The entry claims 2,147,483,632 bytes from 16 stored ones, while LZ4 expands by a
    // factor of about 255 at most, so roughly 4,000 would be the limit.
    vfx::index_layout layout;
    layout.packages = {{"content0", {}}};
    layout.files = {{"content\\huge", {0, 0, 0x7FFFFFF0, 16}}};
    vfx::folder_set tree;
    bytes image;
    std::string error;
    ASSERT_TRUE(vfx::build_index(layout, vfx::index_kind::base, tree, image, error));
    write_os_file(at("content.vfx"), image);
    // The package really has the 16 bytes, so the open cannot fail for being beyond the end and
    // must fail on the claim.
    write_os_file(at("content0"), bytes(16, 0));
    reload();
    log_capture log;
    EXPECT_FALSE(vfs::ropen("content\\huge"));
    EXPECT_TRUE(log.has_error("claims"));
}

// ---- windowed files --------------------------------------------------------------------

class windowed_reads : public content_root {
protected:
    windowed_reads()
    {
        // The stream starts at 777 in its package, off the 2,048 grid.
        EXPECT_TRUE(writer.write_base({{"content0",
                                        {},
                                        {{"content\\a", text_bytes(777, 1), false},
                                         {"content\\stream", stream, false},
                                         {"content\\packed", text_bytes(10000, 2), true}}}}));
        reload();
    }

    // Reads from the file's current position, so it expects a newly opened file, and the step must
    // not be 0. The last read is shortened to what is left: 100,000 bytes in steps of 3,001 end
    // with one of 967.
    bytes read_in_steps(vfs::db_file& file, size_t step)
    {
        bytes out(file.size());
        for (size_t at = 0; at < out.size(); at += step)
            EXPECT_TRUE(file.read(&out[at], u32(std::min(step, out.size() - at)))) << at;
        return out;
    }

    const bytes stream = text_bytes(100000, 7);
};

TEST_F(windowed_reads, without_a_streamer_every_window_is_read_at_once)
{
    // The other tests must leave the global pointer null, or the swap count below would not be 0.
    ASSERT_EQ(g_streamer, nullptr);
    vfs::db_file file("content\\stream", 4096, false);
    ASSERT_TRUE(file.found());
    EXPECT_EQ(file.size(), stream.size());
    EXPECT_EQ(read_in_steps(file, 1000), stream);
    // Counts only windows taken over from a background fetch, and without a streamer there are
    // none.
    EXPECT_EQ(file.swaps(), 0u);
    // Starts with non-zero bytes to show that a failed read clears the buffer instead of leaving
    // old content in it.
    u8 past[4] = {1, 2, 3, 4};
    EXPECT_FALSE(file.read(past, 4));
    EXPECT_EQ(past[0] | past[1] | past[2] | past[3], 0);
}

TEST_F(windowed_reads, the_next_window_is_fetched_while_the_current_one_is_read)
{
    streaming::server server;
    // The pointer refers to a local server. The inner block closes the file while the server still
    // runs; then the server is destroyed and the pointer cleared, so that later tests do not find
    // it dangling.
    g_streamer = &server;
    server.initialize();
    {
        vfs::db_file file("content\\stream", 4096, false);
        ASSERT_TRUE(file.found());
        // Reads of 3,001 bytes straddle window boundaries.
        EXPECT_EQ(read_in_steps(file, 3001), stream);
        // Windows cover [0, 100,777) of the package in 4,096-byte steps: 25
        // of them; every one after the first came from a fetch.
        EXPECT_EQ(file.swaps(), 24u);
    }
    server.destroy();
    g_streamer = nullptr;
}

TEST_F(windowed_reads, os_files_are_read_through_windows_too)
{
    const bytes loose = text_bytes(50000, 8);
    write_os_file(at("loose.bin"), loose);
    // 6,144 is three times 2,048, the next multiple above the 5,000 asked for.
    vfs::db_file file("loose.bin", 5000, true);  // raised to 6,144
    ASSERT_TRUE(file.found());
    EXPECT_EQ(read_in_steps(file, 777), loose);
    vfs::db_file missing("missing.bin", 4096, true);
    EXPECT_FALSE(missing.found());
    u8 byte = 7;
    // Reading from a file that was not found clears the buffer too, just like reading past the
    // end.
    EXPECT_FALSE(missing.read(&byte, 1));
    EXPECT_EQ(byte, 0);
}

// Windows hand out bytes as they lie in the package, which for a packed file would be packets, so
// it is refused with an error. The last name is a folder and has no bytes to read.
TEST_F(windowed_reads, packed_and_missing_files_are_not_found)
{
    log_capture log;
    EXPECT_FALSE(vfs::db_file("content\\packed", 4096, false).found());
    EXPECT_TRUE(log.has_error("packed"));
    EXPECT_FALSE(vfs::db_file("content\\none", 4096, false).found());
    EXPECT_FALSE(vfs::db_file("content", 4096, false).found());
}
