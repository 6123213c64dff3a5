#pragma once
// archive_stream: the tagged field stream of every data file and save.
//
// An archive is made for one direction. A reading archive walks a byte range
// of a vfs::ireader; a writing archive appends to a vfs::istorage. Load and
// save functions take an archive and call one field operation per member in
// a fixed order; nothing in the bytes says what a field is, so a reader that
// asks for fields in another order than the writer wrote them reads garbage.
//
// The stream: one options byte (archive_types.h), then raw little-endian
// fields with no padding. The only self-description is optional: with
// debug_info every field is preceded by its debug tag, two strings (field
// name, type name) that readers skip without comparing. A field type built
// on another carries one tag per layer, outermost first. Each operation here
// reads and writes its own layers (one tag for "u32", the tags "flags8" and
// "u8" for a flag byte, "stringz" or "stringcrc" and "u32" for a string);
// a caller that builds a type on top of one reads its outer tag with
// r_debug_info_impl first, and passes that type name to the write, which
// then writes it as the outer tag (any type name other than the
// operation's own). The scalar operations are inline: a test of the
// debug_info bit, a copy of a few bytes and a cursor step. Hot loaders and
// savers read and write a record's fields through a record_reader or
// record_writer (archive_record.h), which keeps the cursor in registers.
//
// Strings are inline text with a NUL, or with string_table u32 indices into
// the archive's archive_stable. A reading archive (with its sections) keeps
// the last inline strings it interned (a handle each), so that the names
// every record repeats are found again without the string table's lock; a
// loader that only compares or looks a name up borrows it (r_str_borrowed)
// and takes no count. With the key attribute key_crc, a u32 CRC-32 of the
// text, which reads back only as a string already interned in the process.
//
// Sections and arrays of records (u_archive.h) nest fields: in place
// (inline_sections, no_header) or as chunks with their own options byte.
//
// Bad input. Reads check every length, count and index against the bytes
// really there. The first read that does not fit, a string without its NUL,
// an index beyond the string table or a count larger than the bytes left
// logs one "!" line and marks the archive failed; the failing read and every
// read after it yield zeros, empty strings and empty arrays, so a loader
// finishes its record with defaults and checks failed() once at the end.
// Writes never fail on their own: when the storage cannot grow, it drops the
// write and failed() reports it.
//
// Threads: an archive belongs to one thread at a time. Its count is not
// atomic and nothing in it is locked; archives are made on whichever thread
// loads or saves and are not shared while in use.

#include <cstring>
#include <initializer_list>

#include "core/archive/archive_scalar_fields.h"
#include "core/archive/archive_stable.h"
#include "core/archive/archive_types.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/debug.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"
#include "core/strings/u_string.h"

// One flag of a "bool8" field. A flag without a name is stored as 0.
struct bool8_flag {
    const char* name;
    bool value;
};

class archive_stream : public gtl::intrusive_base_pool,
                       public scalar_reads<archive_stream>,
                       public scalar_writes<archive_stream> {
public:
    enum direction : u32 { reading = 0, writing = 1 };

    bool is_reading() const { return m_mode == reading; }
    bool is_writing() const { return m_mode == writing; }
    u8 options() const { return m_options; }
    bool has(u8 option) const { return (m_options & option) != 0; }
    // A read did not fit the data (or met a damaged structure) in this
    // archive or in a section chunk of it, or the storage dropped a write.
    // Sticky until the archive begins again.
    bool failed() const { return m_failed || (m_storage && m_storage->failed()); }
    // Marks the archive and the archives it is a section of failed; logs the
    // first failure ("! archive: ..."). Readers call it for damage only they
    // can see (a count their fields contradict).
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Null without string_table.
    archive_stable* table() const { return m_table.get(); }
    // Bytes left to read in the archive's data.
    s32 unread() const { return m_lane.elapsed(); }
    // The reading cursor over the archive's data.
    const vfs::reader_base& lane() const { return m_lane; }
    vfs::istorage* storage() const { return m_storage.get(); }

    // ---- beginning and ending --------------------------------------------
    // Reading a root archive from the range's position to its end. `owner`
    // (may be null) keeps the bytes alive while the archive lives. With
    // string_table the archive uses `table`, or makes one when it is null;
    // a table the archive holds alone is loaded from the stream, one held
    // elsewhere is used as it stands.
    void read_begin(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                    gtl::intrusive_ptr<archive_stable> table);
    // Writing a root archive with the options set before (set_options) at
    // the storage's cursor. A table held by the archive alone is written
    // after the data when the archive ends; one held elsewhere only gets
    // the indices.
    void write_begin(const gtl::intrusive_ptr<vfs::istorage>& storage, gtl::intrusive_ptr<archive_stable> table);
    // Ends the current phase (run by the destructor): a section writer
    // closes its chunk; a root writer closes its data chunk and writes its
    // owned table. Returns the owned table, emptied, or null.
    gtl::intrusive_ptr<archive_stable> end();
    // The options a root archive begins with: those of a writer, and for a
    // reader whether no_header is preset (no options byte in the data).
    void set_options(u8 options) { m_options = options; }

    // ---- debug tags --------------------------------------------------------
    // Skips one tag with debug_info; nothing without.
    void r_debug_info_impl(u64, const char*, const char*)
    {
        if (has(archive_def::debug_info)) [[unlikely]]
            skip_tags(1);
    }
    // Writes the tag (name, type) with debug_info; nothing without.
    void w_debug_info_impl(u64, const char* name, const char* type)
    {
        if (has(archive_def::debug_info)) [[unlikely]]
            w_tag(name, type);
    }

    // ---- fields the archive alone has --------------------------------------
    // The scalar fields every loader uses are those of scalar_reads and
    // scalar_writes (archive_scalar_fields.h), which records share.
    //
    // The axis rows and the position, three floats each; the last column is
    // 0, 0, 0, 1.
    _matrix r_pose(u64 key, const char* name);
    // Up to eight flags; bit i is set when flag i has a name and is true.
    void w_bool8(u64 key, const char* name, const char* type, std::initializer_list<bool8_flag> flags);
    // The nearest step of the range; values outside it are clamped.
    void w_fp32_q8(u64 key, const char* name, const char* type, float value, float min, float max);
    void w_fp32_q16(u64 key, const char* name, const char* type, float value, float min, float max);
    void w_pose(u64 key, const char* name, const char* type, const _matrix& pose);

    // ---- strings -----------------------------------------------------------
    // The bare string, no tag. The text is interned with `type`; a string
    // from the table whose type differs is interned again with `type`.
    void r_stringz(u64 key, str_shared& out, str_shared::str_type type);
    void r_stringz(u64 key, u_string<32>& out);
    // Copies at most max - 1 characters and a NUL (nothing when max is 0);
    // a longer text is cut.
    void r_stringz(u64 key, char* dst, u32 max);
    // Inline: the text (nothing for null or empty) and a NUL. With the
    // table: its index; a char text is interned with type 0 first.
    void w_stringz(u64, const str_shared& text)
    {
        if (m_table)
            w_index(text);
        else
            m_storage->w_stringz(text);
    }
    void w_stringz(u64 key, const u_string<32>& text);
    void w_stringz(u64 key, const char* text);

    // A string field: the tag "stringz" and the string, or with key_crc the
    // tags "stringcrc" and "u32" and the CRC-32 of the text (0 for null),
    // which reads back as the interned string of that CRC and type, or null.
    str_shared r_str(u64 key, const char* name, str_shared::str_type type = 0)
    {
        return r_str_borrowed(key, name, type);
    }
    // The same string without a count of the caller's own: the handle is
    // held by the archive (a recent string, an entry of its string table or
    // its last string read) until the next string read of the archive, of
    // the archive it is a section of or of another section, or until its
    // end. Taking and dropping a count are two locked atomics, more than the
    // rest of a record costs, so a loader that only compares or looks up the
    // name borrows it.
    const str_shared& r_str_borrowed(u64 key, const char*, str_shared::str_type type = 0)
    {
        if ((key & archive_def::key_crc) || has(archive_def::debug_info)) [[unlikely]]
            return m_borrowed = r_str_tagged(key, type);
        // Saves: an index into the table, of a string of the type asked for.
        if (m_table && m_lane.elapsed() >= s32(sizeof(u32))) {
            u32 index;
            memcpy(&index, m_lane.pointer(), sizeof(index));
            if (const str_shared* text = m_table->at(index); text && text->type() == type) [[likely]] {
                m_lane.advance(sizeof(index));
                return *text;
            }
        }
        return borrow_stringz(type);
    }
    void w_str(u64 key, const char* name, const char* type, const str_shared& text)
    {
        if ((key & archive_def::key_crc) || has(archive_def::debug_info)) [[unlikely]]
            w_str_tagged(key, name, type, text);
        else
            w_stringz(key, text);
    }

    // ---- arrays ------------------------------------------------------------
    // A count, then the elements. A count larger than the bytes left gives
    // an empty array (and a failed archive); a vector that cannot hold the
    // count is left empty and the elements are skipped.
    void r_u8_array(u64 key, const char* name, u_vector32<u8>& out);       // u32 count
    void r_u16_array(u64 key, const char* name, u_vector<u16>& out);       // u16 count
    void r_u32_array(u64 key, const char* name, u_vector<u32>& out);       // u16 count
    void r_s32_array(u64 key, const char* name, u_vector<s32>& out);       // u16 count
    void r_fp32_array(u64 key, const char* name, u_vector<float>& out);    // u16 count
    // The tag "u32_array", a u32 count and that many words into `out` (room
    // for `max`). Returns the stored count; the words are read only when it
    // is at most `max`, and a count whose words pass the end of the data
    // gives 0 (failed).
    u32 r_u32_words(u64 key, const char* name, u32* out, u32 max);
    // u32 count of static-data ids. Returns the stored count; ids beyond the
    // vector's 65,535 are skipped.
    u32 r_sdata_key_array(u64 key, const char* name, u_vector16<u_identifier_typed<4>>& out);
    // The tags "str_array16" and "u16", a u16 count, then string fields (see
    // r_str; CRC form with key_crc for str_shared elements). Returns the
    // count.
    u32 do_r_str_array(u64 key, const char* name, u_vector16<str_shared>& out, str_shared::str_type type);
    u32 do_r_str_array(u64 key, const char* name, u_vector16<u_string<32>>& out);

    void w_u8_array(u64 key, const char* name, const char* type, const u8* data, u32 count);
    void w_u16_array(u64 key, const char* name, const char* type, const u_vector<u16>& values);
    void w_u32_array(u64 key, const char* name, const char* type, const u_vector<u32>& values);
    // A u32 count, then the words (read by r_u32_words).
    void w_u32_words(u64 key, const char* name, const char* type, const u32* data, u32 count);
    void w_s32_array(u64 key, const char* name, const char* type, const u_vector<s32>& values);
    void w_fp32_array(u64 key, const char* name, const char* type, const u_vector<float>& values);
    void w_sdata_key_array(u64 key, const char* name, const char* type,
                           const u_vector16<u_identifier_typed<4>>& values);
    void do_w_str_array(u64 key, const char* name, const char* type, const u_vector16<str_shared>& values);
    void do_w_str_array(u64 key, const char* name, const char* type, const u_vector16<u_string<32>>& values);

protected:
    // Where the next section of a reading archive lies.
    enum class section_at { absent, in_place, chunk };

    archive_stream() = default;
    virtual ~archive_stream() { end(); }
    archive_stream(const archive_stream&) = delete;
    archive_stream& operator=(const archive_stream&) = delete;

    // Reading: finds the next section (in place, or a chunk whose bytes go
    // to `chunk` and which the cursor moves past).
    section_at find_section(vfs::reader_base& chunk);
    // Writing: true when the next section goes in place (its tag, if any, is
    // written); false when it must be a chunk (a section writer).
    bool w_section_in_place(const char* name);
    // A child reading a section chunk of `parent`.
    void section_read_begin(const vfs::reader_base& chunk, archive_stream& parent);
    // A child writing a section chunk of `parent`.
    void section_write_begin(archive_stream& parent, const char* name);
    // Reading an array's count: a count that its elements could not fit in
    // the bytes left is taken as damage (0, failed).
    u32 r_array_count();
    void w_array_count(u32 count);
    // Writing to an archive while a section chunk written inside it is still
    // open would put the bytes into that chunk.
    void assert_no_open_section() const
    {
        uassert_msg(m_storage->open_chunks() == m_chunk_depth, "write to an archive while its section is open");
    }

private:
    friend class scalar_reads<archive_stream>;
    friend class scalar_writes<archive_stream>;
    friend class record_reader;
    friend class record_writer;
    struct recent_strings;

    // ---- the cold paths of records (archive_record.h) ----------------------
    // Each takes the record's cursor by value and hands back where it stands
    // afterwards, so that the record's cursor never has to live in memory.
    struct record_room {
        u8* at;
        u8* end;
    };
    // Room for `size` bytes at `at` (the storage grows); a failed storage
    // leaves less.
    record_room record_grow(u8* at, u32 size);
    // Writes the bytes at `at` the way the storage writes any bytes.
    record_room record_write(u8* at, const void* data, u32 size);
    // Fails the archive for a field of `size` bytes at `at`; the end of the
    // data, where every later read stands.
    const u8* record_read_failed(const u8* at, u32 size);
    struct record_text {
        const str_shared* text;
        const u8* at;
        // The root's recent strings, which the read may have made.
        const struct recent_strings* recent;
    };
    // The bare string at `at`, held by the archive (borrow_stringz).
    record_text record_stringz(const u8* at, str_shared::str_type type);
    // The recent strings of the root (a section reader's are its root's).
    const recent_strings* recent_strings_of_root()
    {
        return m_parent ? root()->m_recent_strings : m_recent_strings;
    }
    const str_shared& record_crc_string(u32 crc, str_shared::str_type type)
    {
        return m_borrowed = str_shared::from_crc(crc, type);
    }

    template <class T>
    T r_value(u64 key, const char* name, const char* type)
    {
        r_debug_info_impl(key, name, type);
        T value;
        read_bytes(&value, sizeof(T));
        return value;
    }
    template <class T>
    T r_flags(u64, const char*)
    {
        if (has(archive_def::debug_info)) [[unlikely]]
            skip_tags(2);
        T value;
        read_bytes(&value, sizeof(T));
        return value;
    }
    template <class T>
    void w_value(const char* name, const char* type, const char* own, const T& value)
    {
        if (has(archive_def::debug_info)) [[unlikely]]
            w_tags(name, type, own, nullptr);
        m_storage->w_fixed(value);
    }
    template <class T>
    void w_flags(const char* name, const char* type, const char* own, const char* word, T value)
    {
        if (has(archive_def::debug_info)) [[unlikely]]
            w_tags(name, type, own, word);
        m_storage->w_fixed(value);
    }
    void read_bytes(void* dst, u32 size)
    {
        if (!m_lane.r(dst, size)) [[unlikely]]
            read_failed(size);
    }

    archive_link r_link(u64 key, const char* name, const char* type)
    {
        archive_link link;
        link.id = r_value<u16>(key, name, type);
        if (has(archive_def::long_links)) [[unlikely]]
            skip_long_link();
        return link;
    }
    void w_link(const char* name, const char* type, const char* own, u16 id)
    {
        w_value(name, type, own, id);
        if (has(archive_def::long_links)) [[unlikely]]
            w_long_link();
    }
    // The 16 bytes after a link's id with long_links (zeros when written).
    struct long_link_bytes {
        u8 bytes[16];
    };
    void skip_long_link();
    void w_long_link();
    str_shared r_str_tagged(u64 key, str_shared::str_type type);
    void w_str_tagged(u64 key, const char* name, const char* type, const str_shared& text);
    template <class Count, class T, class Vector>
    void r_scalar_array(Vector& out);
    // The tags and the u16 count of a string array; 0 (failed) when the
    // strings could not fit in the bytes left.
    u32 r_str_array_count(u64 key);
    template <class Count, class T>
    void w_scalar_array(const char* name, const char* type, const char* own, const T* data, u32 count);

    void read_failed(u32 size);
    // Skips `layers` debug tags (two strings each).
    void skip_tags(u32 layers);
    void skip_string();
    // The inline text at the cursor (without its NUL) and moves past it;
    // false (failed, empty text) when it has no NUL.
    bool take_text(const char*& text, u32& length);
    // The table's string for the index at the cursor, or null (failed).
    const str_shared* take_indexed();
    void w_index(const str_shared& text)
    {
        const u32 index = m_table->write(text);
        if (index == 0xFFFFFFFFu) [[unlikely]]
            table_full();
        m_storage->w_u32(index);
    }
    void table_full();
    void w_tag(const char* name, const char* type);
    // The caller's type as the outer tag when it is not `own`, then the
    // tags `own` and `inner` (when not null).
    void w_tags(const char* name, const char* type, const char* own, const char* inner);
    gtl::intrusive_ptr<archive_stable> read_end();
    gtl::intrusive_ptr<archive_stable> write_end();
    // The bare string at the cursor, held by the archive (see r_str_borrowed).
    const str_shared& borrow_stringz(str_shared::str_type type);
    // The recent string that is the inline text at the cursor, moving past
    // it; null, with nothing read, when the text is not one of them (or is
    // empty, longer than 15 characters or within 16 bytes of the end).
    const str_shared* take_recent(str_shared::str_type type);
    // The archive this one is a section of, through every level; itself
    // for a root.
    archive_stream* root();
    // The interned text, held by the archive: from the recent strings when
    // it is there, otherwise interned into them.
    const str_shared& intern(const char* text, u32 length, str_shared::str_type type);
    void drop_recent_strings();

    direction m_mode = writing;
    // The archive's data; a section chunk's bytes for a section reader.
    vfs::reader_base m_lane;
    // Keeps the lane's bytes alive.
    gtl::intrusive_ptr<vfs::ireader> m_lane_owner;
    gtl::intrusive_ptr<vfs::istorage> m_storage;
    gtl::intrusive_ptr<archive_stable> m_table;
    // The archive a section chunk belongs to: a damaged section fails it too.
    gtl::intrusive_ptr<archive_stream, gtl::intrusive_base_pool, gtl::getter,
                       gtl::thread_unsafe_inc_dec<gtl::intrusive_base_pool>>
        m_parent;
    // Chunk sections of a chunked archive take their parent's options.
    bool m_chunked_sections = false;
    u8 m_options = 0;
    // A section writer: its end closes the chunk it opened.
    bool m_section = false;
    // Open chunks of the storage while this archive writes its own fields.
    u32 m_chunk_depth = 0;
    // The table is loaded from or written to this archive's stream.
    bool m_owns_table = false;
    bool m_failed = false;
    // Recently read inline strings (archive_recent_strings.h) of a root
    // archive and its sections; made with the first one.
    recent_strings* m_recent_strings = nullptr;
    // The last string read that is held nowhere else.
    str_shared m_borrowed;
};
