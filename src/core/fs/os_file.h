#pragma once
// The operating system's files: the lowest layer of the file system.
//
// Three pieces live here:
//   - the classic low-level names (_open, _findfirst, _filelength ...) over
//     POSIX. Content paths start with the content root "@bundle/", which
//     stands for the folder the content was installed in (by default the
//     executable's folder; set_bundle_folder points it elsewhere);
//   - vfs functions on plain OS paths: joins, folder creation, existence and
//     size queries, rename and delete, the sequential read handle x_reader,
//     the counted writers behind iwriter, and the "safe" calls that read and
//     write the user data folder, optionally guarded by a trailing CRC-32;
//   - in-place byte-order swaps for the converters of foreign-endian data.
//
// Packed content (package index and packages) is read through this layer by
// the package registry; nothing here knows about packages.
//
// Every join into a fixed path buffer is bounded: a name that does not fit
// fails the operation with a "!" log line, it is never cut or overflowed.
// Writers report failed writes (w returns false, failed() stays set) and
// close() says whether the whole file reached the disk; the checksummed
// writer replaces its file only when everything was written, so a failed
// save never destroys the previous one.
//
// Threads: every function may be called from any thread. One x_reader or
// writer object is used by one thread at a time; writers and readers are
// counted atomically so they can be handed between threads.
// set_bundle_folder is meant for start-up and tests, before files are opened.

#include <atomic>
#include <cstdint>

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

// A match of _findfirst.
struct _finddata_t {
    u32 attrib;         // _A_SUBDIR for a folder, 0 otherwise
    s64 time_create;    // the modification time: POSIX keeps no creation time
    s64 time_access;
    s64 time_write;     // the modification time
    u64 size;           // bytes
    char name[260];     // full path of the match
};

constexpr u32 _A_SUBDIR = 0x10;

// Turns a path holding "@bundle/" into a real path by replacing that text with
// the bundle folder; any other path is copied unchanged. 1 when `out` (of
// `size` bytes) holds the result, 0 when it does not fit (out is then empty).
int _get_fname_in_bundle(const char* path, char* out, u32 size);

// open(2) on the resolved path; -1 when it cannot be resolved or opened.
// Files created here get owner read and write.
int _open(const char* path, int flags);

// Expands the pattern (resolved like _open; "~" is expanded) and fills
// `finddata` from the last match. Returns a search handle for _findclose, or
// -1 when nothing matched. Every search owns its state, so searches on
// different threads do not interfere.
intptr_t _findfirst(const char* pattern, _finddata_t* finddata);
int _findclose(intptr_t handle);

// The file's length; the descriptor is left at offset 0. -1 on failure.
s64 _filelength(int fd);
s64 _tell(int fd);
int _unlink(const char* path);
// 1 when the folder was made, 0 otherwise (also when it already exists).
int _mkdir(const char* path);

namespace vfs {

class ireader;
class istorage;

// Milliseconds spent in the operating system's reads since start-up, all
// threads together (every file and package read comes through here); the
// map loader logs the difference over a load. Only ever grows (it wraps
// after 49 days of reading).
extern std::atomic<u32> rtime;

// Size of the fixed path buffers of make_path and exists_os.
constexpr u32 path_size = 260;
// Size of the buffers for resolved bundle paths and user-folder paths.
constexpr u32 long_path_size = 1024;

// The folder "@bundle/" stands for. A missing trailing '/' is added; a folder
// too long for a path buffer is refused with a log line.
void set_bundle_folder(const char* folder);
const char* bundle_folder();

// out = content root + name. False (out empty, logged) when it does not fit.
bool make_path(char (&out)[path_size], const char* name);

// True when the name holds a ".." step ('/' or '\\' on either side, or the
// name's start or end), which would lead out of the folder it is joined to.
bool has_parent_step(const char* name);

// Creates every folder along the path; the last component is taken for a file
// name and never created. Existing folders and failures are ignored.
void path_build_os(const char* path);

// Looks for `name` ('\' read as '/') under the content root, then as given.
// A match counts only when it is a file if `want_file`, a folder otherwise.
// Returns the match's write time (0: nothing matched); `out` holds the path
// tried last and `size` (optional) receives the match's size.
s64 exists_os_impl(char (&out)[path_size], const char* name, bool want_file, u32* size);

bool exists_os(const char* name);
bool exists_os(const char* name, char (&out)[path_size]);
bool folder_exists_os(const char* name);
// 0 when the file is missing.
u32 file_size_os(const char* name);

int file_delete_os(const char* path);
// Renames `from` to `to`, creating the folders along `to`. With `overwrite`
// an existing file `to` is removed first; otherwise rename(2) decides. The
// last argument is accepted for old callers and not used. 0 on success.
int file_rename_os(const char* from, const char* to, bool overwrite, bool = false);

// Sequential read handle of an OS file. Not shared between threads.
class x_reader {
public:
    x_reader() = default;
    ~x_reader() { close(); }
    x_reader(const x_reader&) = delete;
    x_reader& operator=(const x_reader&) = delete;

    // Opens read-only and takes the length. False (handle closed) when the
    // file cannot be opened or is 4 GB or larger. The mode is not used.
    bool open(const char* path, int = 0);
    // Absolute offset; false when the seek fails. A seek to where the last
    // seek and the reads since left the handle costs no system call (files
    // read one after the other from a package).
    bool seek(u32 offset);
    // True only when exactly `size` bytes came; the position advances by the
    // bytes read.
    bool read(void* buffer, u32 size);
    // The whole file's bytes (length() of them), mapped read-only on the
    // first call and kept until close(), so that what is read from them is
    // not copied out of the page cache first; null (logged) when the file
    // cannot be mapped. Nothing else of the handle changes. A file shortened
    // underneath while mapped ends the process with a bus error where a
    // read would come back short.
    const u8* mapped();
    void close();

    bool is_open() const { return m_fd >= 0; }
    u32 position() const { return m_position; }
    u32 length() const { return m_length; }

private:
    s32 m_fd = -1;
    u32 m_position = 0;
    u32 m_length = 0;
    const u8* m_mapping = nullptr;
    // m_position is the descriptor's offset: set by a seek, kept by reads
    // (which advance both by the bytes read), lost on open and close.
    bool m_position_known = false;
};

// The counted output interface of files. Writes are sticky: after one fails,
// failed() stays true and later writes do nothing. The file is finished by
// close() or, when nobody called it, by the release of the last reference;
// only close() can tell the caller whether the file was written completely.
class iwriter : public gtl::intrusive_base {
public:
    virtual ~iwriter() = default;

    virtual bool valid() const = 0;
    virtual bool seek(u32 offset) = 0;
    virtual u32 tell() = 0;
    // False when the bytes did not all reach the file (or an earlier write
    // failed).
    virtual bool w(const void* data, u32 size) = 0;
    // Finishes the file: true when every write and the close succeeded.
    // Later calls repeat the answer.
    virtual bool close() = 0;

    // Formats and writes the text without its NUL; texts of any length.
    bool w_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool failed() const { return m_failed; }
    const str_shared& name() const { return m_name; }

protected:
    // Marks the writer failed, logging the first failure with errno's text.
    void fail(const char* what);
    // write(2) until every byte is out; false on the first error.
    static bool write_all(int fd, const void* data, u32 size);

    str_shared m_name;
    bool m_failed = false;
};

// Writer on an OS path: folders along it are created, the file is created or
// emptied, readable and writable by the owner only.
class file_writer final : public iwriter {
public:
    explicit file_writer(const char* path);   // null or empty: stays invalid
    ~file_writer() override;

    bool valid() const override { return m_fd >= 0; }
    bool seek(u32 offset) override;
    u32 tell() override;
    bool w(const void* data, u32 size) override;
    bool close() override;

private:
    s32 m_fd = -1;
};

// Writer of a user-folder file, optionally followed by the CRC-32 of every
// byte in writing order (4 bytes, little-endian). The bytes go to a temporary
// file beside the target, which replaces the target only when every write,
// the checksum and the close succeeded. Seeking back and rewriting makes the
// checksum wrong: checksummed files are written front to back.
class file_writer_w final : public iwriter {
public:
    file_writer_w(const char* path, bool keep_crc);
    ~file_writer_w() override;

    bool valid() const override { return m_fd >= 0; }
    bool seek(u32 offset) override;
    u32 tell() override;
    bool w(const void* data, u32 size) override;
    bool close() override;

private:
    bool finish();

    s32 m_fd = -1;
    u32 m_crc = 0xFFFFFFFFu;
    bool m_keep_crc;
    char m_temp_path[long_path_size];
};

// A file_writer on the path, or null when the file cannot be opened.
gtl::intrusive_ptr<iwriter> wopen_os(const char* path);

// The "safe" calls work on names relative to the user data folder and
// refuse names with a ".." step, which would leave it. With
// `crc` the file ends in the CRC-32 of everything before it; it is not part
// of the data and must match.

// Reads the whole file into a new main-heap buffer (free it with
// memory().main_realloc(data, 0, ...)). False, with data and size cleared,
// when the file is missing, empty (4 bytes or fewer with `crc`), cannot be
// read completely or fails its checksum.
bool read_direct(const char* name, bool crc, u8*& data, u32& size);
// The same, handed to a new storage whose size is the data's length and whose
// cursor stands at the start; null on failure.
bool read_direct(const char* name, bool crc, gtl::intrusive_ptr<istorage>& storage);
// An owning reader over the data, or null.
gtl::intrusive_ptr<ireader> ropen_safe(const char* name, bool crc);
// A file_writer_w on user folder + name. Creates the user data folder itself
// but no folder inside it, so a name whose folders do not exist there fails.
// Null for a null or empty name, for a name with a ".." step (logged) and
// when the file cannot be opened (logged).
gtl::intrusive_ptr<iwriter> wopen_safe(const char* name, bool crc);
// The last argument of these two is accepted for old callers and not used.
int delete_safe(const char* name, bool = false);
bool exist_safe(const char* name, bool = false);

// Logs an I/O failure that the caller survives: the name, the text and the
// source place, five lines.
void critical_io_error(const char* name, const char* text, const char* file, const char* func,
                       int line);

} // namespace vfs

// Reverse the bytes of each of n values in place (n <= 0 does nothing) and
// return p + n. The pointers need no alignment.
u16* EndianSwitchWords(u16* p, int n);
u32* EndianSwitchDWords(u32* p, int n);
u64* EndianSwitchQWords(u64* p, int n);

// Swaps `count` records laid out as `format` says, in place, and returns the
// address after the last one; `end` (optional) receives the place in the
// format where the walk stopped. Format items: an optional decimal count
// (default 1) and a letter: 'c' skips bytes, 's' swaps 16-bit values, 'i' and
// 'f' 32-bit ones, 'q' and 'd' 64-bit ones; "N(...)" repeats a group N times;
// any other character is skipped. The context is passed through unused.
void* endian_swap_worker(void* data, void* context, const char* format, int count,
                         const char** end);
inline void* EndianSwitchWorker(void* data, void* context, const char* format, int count,
                                const char** end)
{
    return endian_swap_worker(data, context, format, count, end);
}
