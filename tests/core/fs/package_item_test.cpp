/*
 * Runs files of a freshly written package through a streaming server and checks what a work item
 * sees on the way. The item notes the reader's size before the base class unpacks, then copies the
 * final bytes in its commit. Both go into a record owned by the test, so the record must live
 * until the server has finished with the item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/fs/reader.h"
#include "core/fs/streaming.h"
#include "core/fs/fs_fixtures.h"
#include "formats/package_writer.h"

namespace {

using fs_test::bytes;

// Yields small values from 0 to 14 that repeat every 13 bytes and shift every 4,096, so the data
// packs well. At index 4096 the value is 28672 % 13 + 1 = 8.
bytes item_content(u32 size)
{
    bytes data(size);
    for (u32 i = 0; i < size; ++i)
        data[i] = u8((i * 7) % 13 + (i / 4096) % 3);
    return data;
}

// What an item with the default stages got from its download and what its
// commit received.
struct observed {
    // Staying at -2 means _decompress never ran, which keeps that case apart from a missing
    // reader.
    s32 stored_size = -2;  // -1: no reader after the download
    u32 unpacked_size = 0;
    bool committed = false;
    bool has_reader = false;
    bytes result;
};

class package_item : public streaming::wi {
public:
    package_item(const char* name, observed& out) : wi(str_shared(name)), m_out(out) {}

    void _decompress() override
    {
        // Has to come before the base call, after which the reader of a packed file gives the
        // unpacked bytes and the stored size can no longer be seen.
        m_out.stored_size = m_reader ? m_reader->size() : -1;
        wi::_decompress();
    }
    void commit() override
    {
        m_out.committed = true;
        m_out.unpacked_size = m_unpacked_size;
        m_out.has_reader = bool(m_reader);
        if (m_reader)
            m_out.result.assign(m_reader->data(), m_reader->data() + m_reader->size());
    }

private:
    observed& m_out;
};

// Packages written into a temporary content root, read by a fresh registry.
class streaming_packages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved_bundle = vfs::bundle_folder();
        vfx::package_writer writer(m_root.path());
        vfx::content_package package;
        package.name = "content0";
        package.files = {{"test\\packed", m_packed, true}, {"test\\plain", m_plain, false}};
        ASSERT_TRUE(writer.write_base({package})) << writer.error();
        vfs::set_bundle_folder(m_root.path().c_str());
        // Drops a registry left from another folder, so that the names are looked up in the
        // package just written.
        vfs::registry_destroy();
        server.initialize();
    }
    void TearDown() override
    {
        // The server goes before the registry that its items read through.
        server.destroy();
        vfs::registry_destroy();
        vfs::set_bundle_folder(m_saved_bundle.c_str());
    }

    observed stream(const char* name)
    {
        observed seen;
        // The item keeps a reference to the local record, so the loop may end only once the server
        // is empty.
        server.add(new package_item(name, seen));
        while (!server.empty())
            server.commit(1);
        return seen;
    }

    fs_test::temp_folder m_root;
    std::string m_saved_bundle;
    // Two packets, the second of one byte unpacked with the first as its
    // dictionary.
    const bytes m_packed = item_content(0x30000 + 1);
    const bytes m_plain = item_content(3000);
    streaming::server server;
};

TEST_F(streaming_packages, a_packed_file_is_read_as_stored_and_unpacked_on_the_stream)
{
    observed seen = stream("test\\packed");
    ASSERT_TRUE(seen.committed);
    EXPECT_GT(seen.stored_size, 0);
    EXPECT_LT(u32(seen.stored_size), m_packed.size()) << "the download holds the packets";
    EXPECT_EQ(seen.unpacked_size, m_packed.size());
    ASSERT_TRUE(seen.has_reader);
    EXPECT_EQ(seen.result, m_packed);
}

// An unpacked size of 0 marks a file stored plain; its stored bytes are already the result.
TEST_F(streaming_packages, a_plain_file_passes_as_read)
{
    observed seen = stream("test\\plain");
    ASSERT_TRUE(seen.committed);
    EXPECT_EQ(seen.stored_size, s32(m_plain.size()));
    EXPECT_EQ(seen.unpacked_size, 0u);
    EXPECT_EQ(seen.result, m_plain);
}

// The failed download still passes through the later stages: -1 instead of -2 shows that
// _decompress ran, and without the commit nobody would learn of the failure.
TEST_F(streaming_packages, a_missing_file_reaches_its_commit_without_a_reader)
{
    observed seen = stream("test\\missing");
    ASSERT_TRUE(seen.committed);
    EXPECT_EQ(seen.stored_size, -1);
    EXPECT_FALSE(seen.has_reader);
}

} // namespace
