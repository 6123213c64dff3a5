#pragma once
// Readers of sound files: the counted cursor a voice's decoder reads the
// compressed Ogg Vorbis bytes through, whichever way the second-level cache
// (sound_cache_l2.h) chose to hold the file.
//
//   item_reader         over a small file kept whole in the cache's pool;
//   unstreamed_reader   over a whole file in memory, shared by every reader
//                       of that path through the process-wide whole-file
//                       table;
//   file_reader         over a large file streamed from its package through
//                       vfs::db_file with a 128 KiB buffer.
//
// Every read is held within the reader's length: a read past the end
// copies what is left and returns that count (a truncated file reads what
// is there). A reader is also a streaming work item: its last release does
// not destroy it on the thread that let go (an I/O thread, where a
// file_reader's destructor would wait for its window fetch) but queues it
// on the streaming server, which deletes it on the main thread after its
// commit; without a running server it is deleted at once.
//
// Threads: a reader is used by one I/O task at a time; its count is
// atomic. The whole-file table is written under its own spin lock by
// whichever thread makes or ends an unstreamed_reader.

#include "core/fs/reader.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class sound_cache_L2;

// The extension of sound files.
inline constexpr const char* sdef_file_ext = ".vba";

// "content\sounds\<name>.vba", or "content\sounds.<language>\<name>.vba"
// for a language.
str_shared sound_file_path(const str_shared& name, const str_shared& language);

class sound_reader : public streaming::wi, public gtl::intrusive_base {
public:
    sound_reader() = default;
    ~sound_reader() override = default;

    // To `position`, held within the length.
    virtual void seek(u32 position) = 0;
    // Copies up to `size` bytes from the position and moves past them;
    // returns the number copied (fewer at the end of the reader).
    virtual u32 read(void* dst, u32 size) = 0;
    virtual u32 tell() const = 0;
    virtual u32 length() const = 0;

    // Nothing to download or unpack: the server only carries the reader to
    // its deletion on the main thread.
    void _download() override {}
    void _decompress() override {}

    // The death step of the counted base (see the header's essay).
    void on_last_release();
};

using sound_reader_ref = gtl::intrusive_ptr<sound_reader>;

// Over a second-level cache item's pool block; the item counts the reader
// as one of its users while it lives.
class item_reader final : public sound_reader {
public:
    item_reader(sound_cache_L2& cache, void* item, const u8* data, u32 size);
    ~item_reader() override;

    void seek(u32 position) override { m_at.seek(s32(position)); }
    u32 read(void* dst, u32 size) override;
    u32 tell() const override { return u32(m_at.tell()); }
    u32 length() const override { return u32(m_at.size()); }

private:
    sound_cache_L2& m_cache;
    void* m_item;
    vfs::reader_base m_at;
};

// Over a whole file in memory, shared through the whole-file table.
class unstreamed_reader final : public sound_reader {
public:
    // The reader of the file at `path` (a content name); null when the
    // file cannot be read.
    static sound_reader_ref create(const str_shared& path);
    ~unstreamed_reader() override;

    void seek(u32 position) override { m_at.seek(s32(position)); }
    u32 read(void* dst, u32 size) override;
    u32 tell() const override { return u32(m_at.tell()); }
    u32 length() const override { return u32(m_at.size()); }

    // Entries of the whole-file table (tests).
    static u32 table_size();

private:
    explicit unstreamed_reader(const gtl::intrusive_ptr<vfs::ireader>& storage);

    // The file's bytes, counted: the table holds one reference while any
    // reader holds another.
    gtl::intrusive_ptr<vfs::ireader> m_storage;
    vfs::reader_base m_at;
};

// Streams a file from its package through a 128 KiB window.
class file_reader final : public sound_reader {
public:
    static constexpr u32 buffer_size = 0x20000;

    // The reader of the file at `path`; null when the file is not stored
    // unpacked in a package (db_file cannot stream it).
    static sound_reader_ref create(const str_shared& path);

    void seek(u32 position) override { m_file.seek(position); }
    u32 read(void* dst, u32 size) override;
    u32 tell() const override { return m_file.tell(); }
    u32 length() const override { return m_file.size(); }

private:
    explicit file_reader(const str_shared& path) : m_file(path.c_str(), buffer_size, false) {}

    vfs::db_file m_file;
};
