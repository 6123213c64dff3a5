#pragma once
// Opening and reading content: a content name in, bytes out.
//
// Four ways to read:
//   - whole files: ropen (packed content) and ropen_os (an OS file) return a
//     counted reader over the whole unpacked content in memory; ropen_raw
//     returns the stored bytes without unpacking, for the streaming server,
//     which unpacks them on its own thread;
//   - blocks: rbuffered and rbuffered_os hand the content to a callback in
//     blocks of at most block_size bytes, never holding the whole file
//     (level geometry, textures, sound caches);
//   - windows: db_file reads a large file stored unpacked through two
//     buffers, the streaming threads fetching the next window while the
//     caller consumes the current one (video, sound streams, navigation);
//   - the "safe" readers of the user data folder (os_file.h).
//
// Packed files are runs of LZ4 packets (compression.h): every packet but
// the last unpacks to exactly block_size bytes and may refer to the 64 KiB
// of output before it. Package data comes from outside: every packet header
// is checked against the stored size, the unpacked size and the staging
// buffer, and an entry that lies beyond its package, a short read or a
// damaged packet fails the open or the read with a "!" log line. Nothing
// here stops the process.
//
// Threads: every package read runs under the one process-wide "vfs" lock, so
// the seek and the read of a shared package handle are never separated.
// rbuffered holds it for the whole delivery, callbacks included (the lock is
// recursive): a callback must not wait for another thread's file access.
// Readers may be made on any thread; one reader is used by one thread at a
// time.

#include <atomic>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"

namespace vfs {

class ireader;

// Unpacked bytes per block of rbuffered and per packet of packed files.
constexpr u32 block_size = 0x30000;

// The "vfs" lock: serialises every use of the package handles.
threading::mutex& lock();

// Receives each block: its address and size in bytes; returns true to go on.
// The address may be read but not redirected: the next block is delivered
// into the reader's own buffer again.
using block_callback = fastdelegate::FastDelegate<bool(void*&, unsigned long)>;

// The whole unpacked content of a package file; null when the registry is
// empty, the name is missing or a folder, the file is empty, or the read
// fails (logged).
gtl::intrusive_ptr<ireader> ropen(const char* name);
// ropen over a given registry. With `raw` the reader holds the stored
// bytes. `unpacked_size`, when given, receives the unpacked size, or 0 when
// the file is stored unpacked.
gtl::intrusive_ptr<ireader> ropen_package(package_registry& registry, const char* name, bool raw,
                                          u32* unpacked_size);

struct raw_file {
    gtl::intrusive_ptr<ireader> reader;  // the stored bytes
    u32 unpacked_size;                   // 0: the stored bytes are the content
};
raw_file ropen_raw(const char* name);
// ropen_raw of several files of one folder ("<folder>\<names[i]>" into
// out[i]): their entries are found in one pass over the folder and read
// under one hold of the "vfs" lock, with one read when they lie close
// together in one package (the readers then share its block).
void ropen_raw_files(const char* folder, const char* const* names, u32 count, raw_file* out);

// The whole OS file (content root first, then the path itself); null when
// it is missing or cannot be read.
gtl::intrusive_ptr<ireader> ropen_os(const char* path);

// Delivers the unpacked content block by block. True when the whole content
// was delivered; false when the file is missing, a read or unpack failed
// (logged) or the callback stopped the delivery.
bool rbuffered(const char* name, block_callback callback);
bool rbuffered_package(package_registry& registry, const char* name, block_callback callback,
                       bool raw);
// The same for an OS file, delivered as stored; takes no lock.
bool rbuffered_os(const char* path, block_callback callback);

class db_prefetch_streamer;

// A large file stored unpacked, read sequentially through two windows: the
// next one is fetched on the streaming threads while the current one is
// read. The streaming server (g_streamer) must be running while a db_file
// is read; without it every window is read synchronously. Windows start on
// 2,048-byte boundaries of the package file. One thread uses a db_file; its
// destructor waits for a pending fetch.
class db_file {
public:
    // Finds the file (in the package tree, or as an OS file with `os`) and
    // loads the first window. The buffer size is rounded up to a multiple of
    // 2,048 bytes, so that each window ends where the next one starts.
    db_file(const char* name, u32 buffer_size, bool os);
    ~db_file();
    db_file(const db_file&) = delete;
    db_file& operator=(const db_file&) = delete;

    // Copies `size` bytes from the position and advances it. False when the
    // request runs past the end of the file or a read fails (logged); the
    // bytes not read are zeroed.
    bool read(void* dst, u32 size);

    // Back to the first byte; the next read loads its window again.
    void rewind() { m_position = 0; }
    // To `position`, held at the end of the file; a read outside the
    // loaded window loads its window again.
    void seek(u32 position) { m_position = position < m_file_size ? position : m_file_size; }

    bool found() const { return m_found; }
    u32 size() const { return m_file_size; }
    u32 tell() const { return m_position; }
    // Windows that came from a completed fetch rather than a synchronous read.
    u32 swaps() const { return m_swaps; }

private:
    friend class db_prefetch_streamer;

    struct window {
        s64 start;  // absolute offset in the source
        s64 end;
    };

    void locate(bool os);
    window window_at(u32 position) const;
    bool load_window();
    void prefetch_after(const window& current);
    void wait_for_fetch() const;
    // Reads [start, end) of the source into buffer, under the "vfs" lock.
    bool rblock(u8* buffer, const window& bytes) const;

    str_shared m_name;
    u32 m_buffer_size;
    u8* m_current = nullptr;
    u8* m_spare = nullptr;
    u32 m_position = 0;
    // The loaded window; start == end when nothing is loaded.
    window m_window{0, 0};
    const package_registry::file* m_entry = nullptr;  // when in a package
    x_reader* m_os_handle = nullptr;
    u32 m_base = 0;  // offset of the file in its package (0 for an OS file)
    u32 m_file_size = 0;
    bool m_found = false;
    u32 m_swaps = 0;
    // The window being fetched in advance ({-1, -1} when none), and whether
    // that fetch read all of it.
    window m_fetch{-1, -1};
    std::atomic<bool> m_fetch_ok{false};
    std::atomic<s32> m_pending{0};
};

} // namespace vfs
