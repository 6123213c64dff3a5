/*
 * Exercises the file layer against a real file system: path lookup through the "@bundle/" marker,
 * the low-level calls, the reader, the OS writers, the critical error report and the byte-order
 * helpers. Most tests use a fixture that makes a temporary folder both the parent of the bundle
 * and the working folder, so a name can be found in the bundle or relative to the working folder
 * without touching other files. Bundle folder and working folder are state of the whole process,
 * which is why they are saved before and restored after each such test. Messages are checked
 * through the log capture the fixture holds.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/fs/os_file.h"
#include "core/u_core.h"
#include "core/fs/fs_fixtures.h"

using fs_test::bytes;

namespace {

// Points the bundle into a temporary folder and the working folder at that
// folder, and puts both back afterwards.
class os_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both old values must be read before anything is changed, or TearDown() would restore the
        // temporary ones.
        m_saved_bundle = vfs::bundle_folder();
        ASSERT_NE(getcwd(m_saved_cwd, sizeof(m_saved_cwd)), nullptr);
        ASSERT_EQ(mkdir((m_temp / "bundle").c_str(), 0700), 0);
        vfs::set_bundle_folder((m_temp / "bundle").c_str());
        // From here on relative names such as "rel/only.txt" resolve inside the temporary folder.
        ASSERT_EQ(chdir(m_temp.path().c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time m_temp removes it.
    void TearDown() override
    {
        vfs::set_bundle_folder(m_saved_bundle.c_str());
        ASSERT_EQ(chdir(m_saved_cwd), 0);
    }

    // Real path on disk of what the tested code calls "@bundle/" + name. Files are created through
    // this path and opened through the marker, so a test fails if the two do not meet.
    std::string bundle(const std::string& name) const { return m_temp / ("bundle/" + name); }

    fs_test::temp_folder m_temp;
    fs_test::log_capture m_log;
    std::string m_saved_bundle;
    char m_saved_cwd[4096];
};

// A single path component without separators, so its length alone decides the outcome.
std::string long_name(size_t length)
{
    return std::string(length, 'n');
}

} // namespace

// ---- bundle paths ----------------------------------------------------------

TEST(os_file_bundle, defaults_to_the_executable_folder)
{
    // Uses no fixture, because that would replace the default being checked. It also relies on the
    // fixture tests putting the default back when they run earlier in the same process.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    // readlink() does not terminate its result, hence the one byte held back in the call above.
    exe[n] = 0;
    std::string folder(exe);
    // Keeps the final '/', since bundle_folder() ends in one.
    folder.erase(folder.rfind('/') + 1);
    EXPECT_EQ(vfs::bundle_folder(), folder);
}

TEST_F(os_file, bundle_marker_is_replaced_by_the_bundle_folder)
{
    char out[vfs::long_path_size];
    // The folder was set without a trailing '/', and comes back with one. Names can then be
    // appended directly.
    EXPECT_EQ(vfs::bundle_folder(), m_temp / "bundle/");
    ASSERT_EQ(_get_fname_in_bundle("@bundle/content.vfx", out, sizeof(out)), 1);
    EXPECT_EQ(out, bundle("content.vfx"));
    // A name without the marker is copied unchanged, and the call still reports 1.
    ASSERT_EQ(_get_fname_in_bundle("plain/name.txt", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "plain/name.txt");
}

TEST_F(os_file, open_finds_bundle_files_and_only_those)
{
    fs_test::write_file(bundle("content.vfx"), {1, 2, 3});
    const int fd = _open("@bundle/content.vfx", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_filelength(fd), 3);
    close(fd);
    EXPECT_EQ(_open("@bundle/missing.vfx", O_RDONLY), -1);
}

TEST_F(os_file, overlong_paths_fail_instead_of_being_cut)
{
    char out[64];
    // 100 characters cannot fit in 64 bytes. The result is 0 and an empty string, never a
    // shortened path that might name another file.
    EXPECT_EQ(_get_fname_in_bundle(long_name(100).c_str(), out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
    const std::string huge = "@bundle/" + long_name(2000);
    EXPECT_EQ(_open(huge.c_str(), O_RDONLY), -1);
    // The log line matters here: a 2,000-character name would also be refused by the system, so -1
    // alone does not show that the length check caught it.
    EXPECT_TRUE(m_log.has("path too long"));

    char path[vfs::path_size];
    EXPECT_FALSE(vfs::make_path(path, long_name(300).c_str()));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(vfs::exists_os(long_name(300).c_str()));
}

// ---- low-level calls -------------------------------------------------------

TEST_F(os_file, filelength_leaves_the_descriptor_at_offset_zero)
{
    fs_test::write_file(m_temp / "ten.bin", bytes(10, 7));
    const int fd = open((m_temp / "ten.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Moves away from the start first; otherwise the offset of 0 checked below would prove
    // nothing. Code that needs its old position must seek again after _filelength().
    ASSERT_EQ(lseek(fd, 5, SEEK_SET), 5);
    EXPECT_EQ(_filelength(fd), 10);
    EXPECT_EQ(_tell(fd), 0);
    close(fd);
}

TEST_F(os_file, findfirst_fills_the_record_of_a_match)
{
    fs_test::write_file(m_temp / "only.txt", bytes(12, 1));
    _finddata_t match;
    const intptr_t search = _findfirst((m_temp / "*.txt").c_str(), &match);
    ASSERT_NE(search, -1);
    // A plain file has no attribute bits set; a folder has _A_SUBDIR.
    EXPECT_EQ(match.attrib, 0u);
    EXPECT_EQ(match.size, 12u);
    EXPECT_NE(match.time_write, 0);
    // The creation time is reported as the write time, so it carries no information of its own.
    EXPECT_EQ(match.time_create, match.time_write);
    // The name includes the folder part of the pattern, so it can be opened as it is.
    EXPECT_EQ(match.name, m_temp / "only.txt");
    EXPECT_EQ(_findclose(search), 0);

    ASSERT_NE(_findfirst((m_temp / "bundle").c_str(), &match), -1);
    EXPECT_EQ(match.attrib, _A_SUBDIR);
    EXPECT_EQ(_findfirst((m_temp / "*.none").c_str(), &match), -1);
}

TEST_F(os_file, mkdir_reports_whether_it_made_the_folder)
{
    // Returns 1 for a folder it made and 0 for one that was already there, unlike POSIX mkdir(),
    // where 0 means success.
    EXPECT_EQ(_mkdir((m_temp / "fresh").c_str()), 1);
    EXPECT_EQ(_mkdir((m_temp / "fresh").c_str()), 0);
    EXPECT_TRUE(fs_test::is_folder(m_temp / "fresh"));
}

// ---- paths and queries -----------------------------------------------------

TEST_F(os_file, path_build_makes_every_folder_but_the_last_component)
{
    vfs::path_build_os((m_temp / "a/b/c.txt").c_str());
    EXPECT_TRUE(fs_test::is_folder(m_temp / "a"));
    EXPECT_TRUE(fs_test::is_folder(m_temp / "a/b"));
    // The last component is taken as a file name and left alone, even though nothing of that name
    // exists.
    EXPECT_FALSE(fs_test::exists(m_temp / "a/b/c.txt"));

    // Relative to the working folder, with content-style separators.
    vfs::path_build_os("d\\e\\f.txt");
    // Both backslashes were treated as separators; on Linux they would otherwise be part of one
    // long file name.
    EXPECT_TRUE(fs_test::is_folder(m_temp / "d/e"));
    EXPECT_FALSE(fs_test::exists(m_temp / "d/e/f.txt"));

    // A leading separator is not a folder to make; a bare name makes nothing.
    vfs::path_build_os("/x.txt");
    vfs::path_build_os("g.txt");
    EXPECT_FALSE(fs_test::exists(m_temp / "g.txt"));
}

TEST_F(os_file, exists_looks_under_the_content_root_then_as_given)
{
    // The expected paths below depend on this content root, so the test stops here if it is
    // different.
    ASSERT_STREQ(core.content_root(), "@bundle/");
    vfs::path_build_os(bundle("data/file.bin").c_str());
    fs_test::write_file(bundle("data/file.bin"), bytes(5, 0));
    vfs::path_build_os("rel/only.txt");
    fs_test::write_file(m_temp / "rel/only.txt", bytes(3, 0));

    // Receives the path that matched: with the content root in front if found there, or the name
    // as given if found from the working folder. When nothing matches it holds the plain name.
    // Backslashes come out as '/' in the first two cases.
    char out[vfs::path_size];
    EXPECT_TRUE(vfs::exists_os("data\\file.bin", out));
    EXPECT_STREQ(out, "@bundle/data/file.bin");
    EXPECT_TRUE(vfs::exists_os("rel\\only.txt", out));
    EXPECT_STREQ(out, "rel/only.txt");
    EXPECT_FALSE(vfs::exists_os("missing.bin", out));
    EXPECT_STREQ(out, "missing.bin");

    // File and folder queries exclude each other: "data" is only a folder, "data/file.bin" only a
    // file. Both use the same two-step lookup.
    EXPECT_FALSE(vfs::exists_os("data"));
    EXPECT_TRUE(vfs::folder_exists_os("data"));
    EXPECT_TRUE(vfs::folder_exists_os("rel"));
    EXPECT_FALSE(vfs::folder_exists_os("data/file.bin"));

    EXPECT_EQ(vfs::file_size_os("data/file.bin"), 5u);
    EXPECT_EQ(vfs::file_size_os("rel/only.txt"), 3u);
    // A folder and a missing file both give 0, the same as an empty file would, so a size of 0
    // does not tell whether the file exists.
    EXPECT_EQ(vfs::file_size_os("data"), 0u);
    EXPECT_EQ(vfs::file_size_os("missing.bin"), 0u);
}

TEST_F(os_file, rename_makes_the_target_folders_and_may_overwrite)
{
    fs_test::write_file(m_temp / "from.txt", fs_test::text_bytes("new"));
    fs_test::write_file(m_temp / "to.txt", fs_test::text_bytes("old"));
    // 0 means success, as with rename(). The last argument allows an existing target to be
    // replaced.
    EXPECT_EQ(vfs::file_rename_os((m_temp / "from.txt").c_str(), (m_temp / "to.txt").c_str(), true), 0);
    EXPECT_EQ(fs_test::read_file(m_temp / "to.txt"), fs_test::text_bytes("new"));
    EXPECT_FALSE(fs_test::exists(m_temp / "from.txt"));

    // Neither x nor x/y exists yet, so the rename has to create them. Overwriting is off, which
    // does not matter while the target is absent.
    EXPECT_EQ(vfs::file_rename_os((m_temp / "to.txt").c_str(), (m_temp / "x/y/moved.txt").c_str(), false), 0);
    EXPECT_EQ(fs_test::read_file(m_temp / "x/y/moved.txt"), fs_test::text_bytes("new"));

    EXPECT_NE(vfs::file_rename_os((m_temp / "gone.txt").c_str(), (m_temp / "z.txt").c_str(), true), 0);
    EXPECT_EQ(vfs::file_delete_os((m_temp / "x/y/moved.txt").c_str()), 0);
    EXPECT_NE(vfs::file_delete_os((m_temp / "x/y/moved.txt").c_str()), 0);
}

// ---- x_reader --------------------------------------------------------------

TEST_F(os_file, x_reader_reads_seeks_and_reports_short_reads)
{
    // Each byte equals its own offset, so the values read show where the read began.
    fs_test::write_file(bundle("ten.bin"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    vfs::x_reader reader;
    // A failed open leaves the reader closed with length 0.
    EXPECT_FALSE(reader.open("@bundle/missing.bin"));
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(reader.length(), 0u);

    ASSERT_TRUE(reader.open("@bundle/ten.bin"));
    EXPECT_EQ(reader.length(), 10u);
    u8 got[4];
    ASSERT_TRUE(reader.read(got, 4));
    EXPECT_EQ(got[3], 3);
    EXPECT_EQ(reader.position(), 4u);
    ASSERT_TRUE(reader.seek(8));
    // Only two bytes are left after offset 8. The read reports failure but still delivers them and
    // moves to the end, so false does not mean that the buffer is untouched.
    EXPECT_FALSE(reader.read(got, 4));
    EXPECT_EQ(got[0], 8);
    EXPECT_EQ(got[1], 9);
    EXPECT_EQ(reader.position(), 10u);

    reader.close();
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(reader.length(), 0u);
    // Reading after close() fails without needing a check by the caller.
    EXPECT_FALSE(reader.read(got, 1));
}

TEST_F(os_file, x_reader_maps_the_whole_file_once_until_it_closes)
{
    fs_test::write_file(bundle("ten.bin"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    fs_test::write_file(bundle("empty.bin"), {});
    vfs::x_reader reader;
    EXPECT_EQ(reader.mapped(), nullptr);

    ASSERT_TRUE(reader.open("@bundle/ten.bin"));
    // Seeks before mapping to show that the two are independent: the mapping starts at byte 0 of
    // the file, not at the current position.
    ASSERT_TRUE(reader.seek(6));
    const u8* bytes = reader.mapped();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[9], 9);
    // A second call returns the same address, so callers may ask again instead of keeping the
    // pointer.
    EXPECT_EQ(reader.mapped(), bytes);
    // Reads go on from the position as before.
    EXPECT_EQ(reader.position(), 6u);
    u8 got[4];
    ASSERT_TRUE(reader.read(got, 4));
    EXPECT_EQ(got[0], 6);

    // Nothing to map: one line, and the handle stays usable.
    ASSERT_TRUE(reader.open("@bundle/empty.bin"));
    EXPECT_EQ(reader.mapped(), nullptr);
    EXPECT_TRUE(m_log.has("cannot map a file of 0 bytes"));
    EXPECT_TRUE(reader.is_open());
    reader.close();
    // No mapping is offered once the reader is closed, so pointers from mapped() must not be used
    // beyond close().
    EXPECT_EQ(reader.mapped(), nullptr);
}

// ---- OS writers ------------------------------------------------------------

TEST_F(os_file, wopen_os_creates_folders_and_a_private_file)
{
    // Neither "out" nor "out/deep" exists beforehand; opening the writer has to create both.
    const std::string path = m_temp / "out/deep/results.txt";
    gtl::intrusive_ptr<vfs::iwriter> writer = vfs::wopen_os(path.c_str());
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->valid());
    EXPECT_STREQ(writer->name().c_str(), path.c_str());
    EXPECT_TRUE(writer->w("abc", 3));
    EXPECT_EQ(writer->tell(), 3u);
    // Going back and writing replaces bytes in place without cutting the file: "abc" with 'X' at
    // offset 1 becomes "aXc".
    EXPECT_TRUE(writer->seek(1));
    EXPECT_TRUE(writer->w("X", 1));
    EXPECT_TRUE(writer->close());
    // Closing twice is allowed and repeats the success.
    EXPECT_TRUE(writer->close());
    writer.reset();

    EXPECT_EQ(fs_test::read_file(path), fs_test::text_bytes("aXc"));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(os_file, wopen_os_refuses_what_cannot_be_opened)
{
    // A refused open gives an empty pointer, so callers must test it before use.
    EXPECT_FALSE(vfs::wopen_os(nullptr));
    EXPECT_FALSE(vfs::wopen_os(""));
    // Folders cannot be created under /proc, not even by root, so this fails on every Linux
    // account.
    EXPECT_FALSE(vfs::wopen_os("/proc/vediroz_no_such_folder/file.txt"));
    // The expected text ends after the colon because the reason that follows is worded by the
    // system.
    EXPECT_TRUE(m_log.has_error("cannot open for writing '/proc/vediroz_no_such_folder/file.txt': "))
        << "a failed open says why";
}

TEST_F(os_file, w_printf_writes_texts_of_any_length)
{
    const std::string path = m_temp / "long.txt";
    gtl::intrusive_ptr<vfs::iwriter> writer = vfs::wopen_os(path.c_str());
    ASSERT_TRUE(writer);
    // Long enough to exceed a small fixed formatting buffer, so a cut would show up in the
    // comparison at the end.
    const std::string text(3000, 'q');
    EXPECT_TRUE(writer->w_printf("%s|%d", text.c_str(), 42));
    // Writing an empty text succeeds and adds nothing, which is why the file ends in "|42".
    EXPECT_TRUE(writer->w_printf("%s", ""));
    EXPECT_TRUE(writer->close());
    const bytes written = fs_test::read_file(path);
    EXPECT_EQ(std::string(written.begin(), written.end()), text + "|42");
}

TEST_F(os_file, failed_writes_are_reported_and_sticky)
{
    // Every write to this device fails with "no space left".
    gtl::intrusive_ptr<vfs::iwriter> writer = vfs::wopen_os("/dev/full");
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->failed());
    // The error shows up at the write itself and is not held back until close().
    EXPECT_FALSE(writer->w("abc", 3));
    EXPECT_TRUE(writer->failed());
    // Writing zero bytes cannot fail by itself; false here comes from the earlier error. close()
    // reports it too, so a caller may make several writes and check once at the end.
    EXPECT_FALSE(writer->w("", 0));
    EXPECT_FALSE(writer->close());
    EXPECT_TRUE(m_log.has("cannot write '/dev/full'"));
}

// ---- errors and byte order -------------------------------------------------

TEST_F(os_file, critical_io_error_logs_five_lines_and_returns)
{
    // The captured lines are static and compared as a whole, so anything logged earlier has to go
    // first.
    fs_test::log_capture::lines().clear();
    vfs::critical_io_error("content0", "seek failed", "reader.cpp", "ropen", 12);
    const std::vector<std::string> expected = {"!!Critical IO Error on 'content0'", "seek failed",
                                               "file: reader.cpp", "func: ropen", "line: 12"};
    EXPECT_EQ(fs_test::log_capture::lines(), expected);
}

TEST(endian, switch_functions_swap_each_value_and_return_the_end)
{
    u16 words[2] = {0x0102, 0x0304};
    // The result points just past the last swapped value, so calls can be chained through a buffer
    // of mixed types.
    EXPECT_EQ(EndianSwitchWords(words, 2), words + 2);
    EXPECT_EQ(words[0], 0x0201);
    EXPECT_EQ(words[1], 0x0403);
    u32 dword = 0x01020304;
    EXPECT_EQ(EndianSwitchDWords(&dword, 1), &dword + 1);
    EXPECT_EQ(dword, 0x04030201u);
    u64 qword = 0x0102030405060708ull;
    EXPECT_EQ(EndianSwitchQWords(&qword, 1), &qword + 1);
    EXPECT_EQ(qword, 0x0807060504030201ull);
    // Zero and negative counts change nothing and return the start, and dword keeps its swapped
    // value.
    EXPECT_EQ(EndianSwitchDWords(&dword, 0), &dword);
    EXPECT_EQ(EndianSwitchDWords(&dword, -3), &dword);
    EXPECT_EQ(dword, 0x04030201u);
}

namespace {

// Bytes 0, 1, 2, ... so that every swap is visible.
bytes counting(size_t size)
{
    bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = u8(i);
    return data;
}

} // namespace

TEST(endian, worker_walks_records_by_format)
{
    struct row {
        const char* format;
        // How many times the whole format is applied, one record after another.
        int count;
        size_t consumed;
        bytes expected;   // the first `consumed` bytes after the walk
    };
    // In a format, c is 1 byte, s is 2, i and f are 4, q and d are 8. A number repeats the next
    // item or the group in parentheses, and 0 skips it. So "2(c2(s))" is twice one byte and two
    // words, 2 * (1 + 4) = 10 bytes, and "0(i)s" with count 2 swaps just two words, 4 bytes.
    const row rows[] = {
        // 16, 16, 32 per record, the blank skipped.
        {"2s i", 3, 24, {1, 0, 3, 2, 7, 6, 5, 4, 9, 8, 11, 10, 15, 14, 13, 12,
                         17, 16, 19, 18, 23, 22, 21, 20}},
        {"3(s)c", 1, 7, {1, 0, 3, 2, 5, 4, 6}},
        {"c q", 1, 9, {0, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"2(c2(s))", 1, 10, {0, 2, 1, 4, 3, 5, 7, 6, 9, 8}},
        {"0(i)s", 2, 4, {1, 0, 3, 2}},
        {"f d", 1, 12, {3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4}},
        {"4c", 2, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const row& r : rows) {
        // One byte in, so the values are not aligned.
        bytes data = counting(r.consumed + 9);
        bytes shifted(data.size() + 1);
        std::copy(data.begin(), data.end(), shifted.begin() + 1);
        // Set to the place in the format where the walk stopped. The terminator there means the
        // whole format was read.
        const char* end = nullptr;
        void* after = endian_swap_worker(shifted.data() + 1, nullptr, r.format, r.count, &end);
        EXPECT_EQ(after, shifted.data() + 1 + r.consumed) << r.format;
        EXPECT_EQ(*end, 0) << r.format;
        const bytes walked(shifted.begin() + 1, shifted.begin() + 1 + r.consumed);
        EXPECT_EQ(walked, r.expected) << r.format;
        // The nine extra bytes behind the records must be unchanged, which catches a walk that
        // goes one value too far.
        const bytes rest(shifted.begin() + 1 + r.consumed, shifted.end());
        EXPECT_EQ(rest, bytes(data.begin() + r.consumed, data.end())) << r.format;
    }
    u8 untouched[2] = {1, 2};
    // With a count of 0 no record is touched, the start is returned, and a null end pointer is
    // accepted.
    EXPECT_EQ(EndianSwitchWorker(untouched, nullptr, "s", 0, nullptr), untouched);
    EXPECT_EQ(untouched[0], 1);
}
