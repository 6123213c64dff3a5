/*
 * Tests saving and loading in the user data folder, with and without a checksum. The fixture
 * points core at a folder inside a temporary one, and its save and load helpers go through
 * wopen_safe and read_direct, so each test can compare the results with the bytes on disk. A save
 * must leave either the complete new file or the previous one, and names that lead out of the
 * folder are refused by the calls that write, read, look up and delete.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/memory/u_memory.h"
#include "core/u_core.h"
#include "core/fs/fs_fixtures.h"

using fs_test::bytes;

namespace {

// Points the user data folder at a folder inside a temporary one; the folder
// itself does not exist until something is written.
class safe_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored before the change, because core is shared by the whole program and TearDown has
        // to put the old folder back. TearDown runs before m_temp is destroyed, so core no longer
        // points into it by then.
        m_saved_folder = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(user("").c_str()));
    }
    void TearDown() override { core.set_user_data_folder(m_saved_folder.c_str()); }

    std::string user(const std::string& name) const { return m_temp / ("user/" + name); }

    static bool save(const char* name, bool crc, const bytes& content)
    {
        gtl::intrusive_ptr<vfs::iwriter> writer = vfs::wopen_safe(name, crc);
        if (!writer)
            return false;
        // The result of w() is not looked at here: a failed write has to show in what close()
        // returns, and callers of save() depend on that.
        writer->w(content.data(), u32(content.size()));
        return writer->close();
    }

    // read_direct as a byte vector; false when it fails.
    static bool load(const char* name, bool crc, bytes& content)
    {
        // Start values that are neither null nor 0, so the checks below show that a failed read
        // clears both.
        u8* data = reinterpret_cast<u8*>(1);
        u32 size = 1;
        const bool ok = vfs::read_direct(name, crc, data, size);
        if (!ok) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            return false;
        }
        content.assign(data, data + size);
        // read_direct hands the block over to the caller; resizing it to 0 through the same
        // allocator frees it.
        memory().main_realloc(data, 0, 4, "read_direct");
        return true;
    }

    fs_test::temp_folder m_temp;
    fs_test::log_capture m_log;
    std::string m_saved_folder;
};

const bytes payload = fs_test::text_bytes("the player's state");

// Lowest byte first, the order in which the file stores its checksum: 0x01020304 becomes 04 03 02
// 01.
bytes le32(u32 value)
{
    return {u8(value), u8(value >> 8), u8(value >> 16), u8(value >> 24)};
}

// Makes writes beyond `limit` bytes of a file fail (EFBIG) while it lives.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t limit)
    {
        // By default SIGXFSZ ends the process, so it has to be ignored before the limit takes
        // effect; then the write returns an error instead. The destructor undoes both in reverse
        // order for the same reason.
        m_previous_handler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        // Lowers the soft limit and leaves the hard one, since a process without privileges can
        // raise the soft limit again only up to the hard one.
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previous_handler);
    }

private:
    rlimit m_previous;
    sighandler_t m_previous_handler;
};

} // namespace

TEST_F(safe_file, checksummed_file_reads_back_exactly)
{
    ASSERT_TRUE(save("slot0.sav", true, payload));
    EXPECT_TRUE(fs_test::is_folder(user("")));

    bytes read;
    ASSERT_TRUE(load("slot0.sav", true, read));
    EXPECT_EQ(read, payload);

    // Without the flag the checksum comes along as data.
    bytes expected = payload;
    const bytes crc = le32(compression::crc32(payload.data(), payload.size()));
    expected.insert(expected.end(), crc.begin(), crc.end());
    ASSERT_TRUE(load("slot0.sav", false, read));
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(fs_test::exists(user("slot0.sav.tmp")));
}

TEST_F(safe_file, any_changed_byte_fails_the_checksum)
{
    ASSERT_TRUE(save("slot1.sav", true, payload));
    const bytes good = fs_test::read_file(user("slot1.sav"));
    // Covers the data from first to last byte and then both ends of the checksum, which starts at
    // payload.size(). Each round starts again from the good bytes, so one changed byte is what
    // makes it fail.
    for (size_t at : {size_t(0), size_t(7), payload.size() - 1, payload.size(), good.size() - 1}) {
        bytes bad = good;
        bad[at] ^= 0x20;
        fs_test::write_file(user("slot1.sav"), bad);
        bytes read;
        EXPECT_FALSE(load("slot1.sav", true, read)) << "byte " << at;
    }
    EXPECT_TRUE(m_log.has("fails its checksum"));
}

TEST_F(safe_file, plain_file_reads_back_exactly)
{
    ASSERT_TRUE(save("user.cfg", false, payload));
    EXPECT_EQ(fs_test::read_file(user("user.cfg")), payload);
    bytes read;
    ASSERT_TRUE(load("user.cfg", false, read));
    EXPECT_EQ(read, payload);
}

TEST_F(safe_file, missing_empty_and_short_files_fail)
{
    bytes read;
    EXPECT_FALSE(load("none.sav", false, read));
    EXPECT_FALSE(load(nullptr, false, read));
    EXPECT_FALSE(load("", false, read));

    // Makes the folders before the last slash, here the user folder itself. No save has run yet in
    // this test, and write_file needs the folder to exist.
    vfs::path_build_os(user("x").c_str());
    fs_test::write_file(user("empty.sav"), {});
    EXPECT_FALSE(load("empty.sav", false, read));
    EXPECT_FALSE(load("empty.sav", true, read));

    fs_test::write_file(user("four.sav"), {1, 2, 3, 4});
    // With the flag the four bytes are taken as the checksum, which leaves no data; without it
    // they are the data.
    EXPECT_FALSE(load("four.sav", true, read));
    ASSERT_TRUE(load("four.sav", false, read));
    EXPECT_EQ(read, bytes({1, 2, 3, 4}));

    // A checksum over no data at all is still no data.
    fs_test::write_file(user("crc_only.sav"), le32(compression::crc32(nullptr, 0)));
    EXPECT_FALSE(load("crc_only.sav", true, read));
}

TEST_F(safe_file, writer_released_without_close_still_finishes_the_file)
{
    {
        gtl::intrusive_ptr<vfs::iwriter> writer = vfs::wopen_safe("auto.sav", true);
        ASSERT_TRUE(writer);
        // Two calls, so the checksum has to carry on from one to the next. Releasing the last
        // reference at the end of the block then does what close() would.
        EXPECT_TRUE(writer->w(payload.data(), 5));
        EXPECT_TRUE(writer->w(payload.data() + 5, u32(payload.size() - 5)));
        // Until it is finished the target does not exist.
        EXPECT_FALSE(fs_test::exists(user("auto.sav")));
    }
    bytes read;
    ASSERT_TRUE(load("auto.sav", true, read));
    EXPECT_EQ(read, payload);
}

TEST_F(safe_file, failed_save_reports_failure_and_keeps_the_previous_file)
{
    ASSERT_TRUE(save("slot2.sav", true, payload));
    const bytes big(64 * 1024, 0x5A);
    // Both start as true, so a save that never ran could not pass for one that failed.
    bool written = true;
    bool stored = true;
    {
        // 64 KiB goes past the 4096 bytes allowed, for the writer and for istorage::write alike.
        // The checks wait until the block ends, as the limit applies to whatever file the process
        // writes.
        file_size_limit limit(4096);
        written = save("slot2.sav", true, big);
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        storage->w(big.data(), u32(big.size()));
        stored = storage->write("slot2.sav", true);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(m_log.has("cannot write"));
    EXPECT_FALSE(fs_test::exists(user("slot2.sav.tmp")));
    bytes read;
    ASSERT_TRUE(load("slot2.sav", true, read));
    EXPECT_EQ(read, payload);
}

TEST_F(safe_file, wopen_safe_refuses_empty_and_overlong_names)
{
    EXPECT_FALSE(vfs::wopen_safe(nullptr, true));
    EXPECT_FALSE(vfs::wopen_safe("", false));
    EXPECT_FALSE(vfs::wopen_safe(std::string(2000, 'n').c_str(), false));
    EXPECT_TRUE(m_log.has("path too long"));
}

TEST_F(safe_file, wopen_safe_makes_the_user_folder_but_no_folder_inside_it)
{
    ASSERT_FALSE(fs_test::exists(user("")));
    ASSERT_TRUE(save("top.sav", false, payload));

    // A name whose folders do not exist there fails, says why and makes none.
    EXPECT_FALSE(vfs::wopen_safe("saves/slot.sav", true));
    EXPECT_FALSE(fs_test::exists(user("saves")));
    EXPECT_TRUE(m_log.has_error("cannot open for writing"));

    // An absolute name is a name inside the user folder too: it must not
    // grow a copy of its folder tree there.
    const std::string elsewhere = m_temp / "elsewhere/person.cfg";
    EXPECT_FALSE(vfs::wopen_safe(elsewhere.c_str(), false));
    // If the absolute path were simply added to the user folder, its first folder would appear
    // here: "tmp" when the temporary folder lies under /tmp.
    EXPECT_FALSE(fs_test::exists(user("tmp")));

    // Once the caller has made the folder, the name opens.
    vfs::path_build_os(user("saves/").c_str());
    EXPECT_TRUE(save("saves/slot.sav", true, payload));
}

TEST_F(safe_file, names_that_climb_out_of_the_user_folder_are_refused)
{
    ASSERT_TRUE(save("inside.sav", false, payload));
    const bytes outside = fs_test::text_bytes("not the user's");
    fs_test::write_file(m_temp / "outside.sav", outside);
    // "../user/inside.sav" comes back to a file that exists, so it is the ".." step that is
    // refused and not the place it ends at. The other names are absolute, start at a home folder
    // or drive, or hold control characters.
    for (const char* name : {"../outside.sav", "saves/../../outside.sav", "../user/inside.sav", "..", "/outside.sav",
                             "~/outside.sav", "c:outside.sav", "inside\x01.sav", "inside.sav\n"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(vfs::wopen_safe(name, false));
        bytes read;
        EXPECT_FALSE(load(name, false, read));
        EXPECT_FALSE(vfs::ropen_safe(name, false));
        EXPECT_FALSE(vfs::exist_safe(name));
        EXPECT_NE(vfs::delete_safe(name), 0);
    }
    EXPECT_TRUE(m_log.has_error("'../outside.sav' leads out of the user data folder: not written"));
    EXPECT_EQ(fs_test::read_file(m_temp / "outside.sav"), outside);
    EXPECT_TRUE(fs_test::exists(user("inside.sav")));
    // Two dots climb only when they are a whole step of the path; as part of a longer name they
    // are allowed.
    for (const char* name : {"a..b.sav", "..x", "x.."})
        EXPECT_FALSE(vfs::has_parent_step(name)) << name;
}

TEST_F(safe_file, exist_and_delete)
{
    EXPECT_FALSE(vfs::exist_safe("gone.sav"));
    ASSERT_TRUE(save("gone.sav", true, payload));
    EXPECT_TRUE(vfs::exist_safe("gone.sav", true));
    EXPECT_EQ(vfs::delete_safe("gone.sav", true), 0);
    EXPECT_FALSE(vfs::exist_safe("gone.sav"));
    // 0 means deleted, so a file that is already gone counts as a failure.
    EXPECT_NE(vfs::delete_safe("gone.sav"), 0);
}

TEST_F(safe_file, ropen_safe_owns_the_data)
{
    ASSERT_TRUE(save("read.sav", true, payload));
    gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen_safe("read.sav", true);
    ASSERT_TRUE(reader);
    // A reader of this kind owns its block and frees it, unlike the plain read_direct in load(),
    // where the caller does so. The size leaves out the checksum.
    EXPECT_NE(reader->dcast_autofree_reader(), nullptr);
    EXPECT_EQ(reader->size(), s32(payload.size()));
    EXPECT_EQ(reader->tell(), 0);
    EXPECT_EQ(bytes(reader->data(), reader->data() + reader->size()), payload);
    EXPECT_FALSE(vfs::ropen_safe("none.sav", true));
}

TEST_F(safe_file, storage_from_read_direct_writes_back_whole)
{
    ASSERT_TRUE(save("in.sav", false, payload));
    gtl::intrusive_ptr<vfs::istorage> storage;
    ASSERT_TRUE(vfs::read_direct("in.sav", false, storage));
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->offset(), 0);
    EXPECT_EQ(storage->size(), s32(payload.size()));
    EXPECT_EQ(storage->capacity(), s32(payload.size()));

    // write() stores the whole size() and not the part up to offset(), which is still 0 here.
    ASSERT_TRUE(storage->write("out.sav", true));
    bytes read;
    ASSERT_TRUE(load("out.sav", true, read));
    EXPECT_EQ(read, payload);

    // Writing over the start keeps the recorded size; writing on grows it.
    storage->w("THE", 3);
    const bytes tail(40, 1);
    storage->w(tail.data(), u32(tail.size()));
    // The 40 bytes follow the 3 already written, so the end is 43. That lies beyond the loaded
    // size and capacity, so the storage has to grow, and index 42 is its last byte.
    EXPECT_EQ(storage->size(), s32(3 + tail.size()));
    EXPECT_EQ(storage->begin()[0], 'T');
    EXPECT_EQ(storage->begin()[43 - 1], 1);

    // A failed read also lets go of the storage passed in, so the old content cannot be taken for
    // the file's.
    EXPECT_FALSE(vfs::read_direct("none.sav", false, storage));
    EXPECT_FALSE(storage);
}
