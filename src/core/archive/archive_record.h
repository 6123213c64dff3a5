#pragma once
// Records: the fields of one record read or written with the archive's
// cursor held by the record.
//
// Each field operation of an archive stores the archive's cursor to memory
// and loads it again for the next field (a byte store may alias anything, so
// the compiler cannot keep it in a register): a record of ten fields is a
// serial chain of ten loads and stores. A record_reader or record_writer
// takes the cursor and the end of the data (or of the writing room) for one
// record and hands the cursor back when it is destroyed; in between, a field
// is a compare, a copy and an add in registers. The field operations carry
// the names and arguments of the archive's own and give the same bytes and
// the same results, so a loader or saver moves onto a record by reading or
// writing its fields through one:
//
//   void entity::save(u_archive& out) const
//   {
//       record_writer rec(out);
//       rec.w_u16(0, "id", "u16", id);
//       rec.w_str(0, "class", "stringz", class_name);
//       rec.w_vec3f(0, "position", "vec3f", position);
//   }
//
// A record has the scalar fields (archive_scalar_fields.h), the string
// fields r_str, r_str_borrowed and w_str, and the outer debug tags of typed
// fields. Arrays, sections, _matrix poses, quantised writes and flag lists
// go through the archive once the record has ended.
//
// Rules of use:
// - A record is a local of the function that reads or writes its fields and
//   is not handed to a function that is not inlined: its cursor would live
//   in memory again, which is all a record saves.
// - While a record lives, its archive is not used (no field, section or
//   array of it, nor of a section of it): end the record first (a block
//   around it).
// - With debug_info a record hands every field to the archive, which reads
//   and writes the tags; every other option (string tables, key_crc, long
//   links) the record stores itself.
//
// Arrays of records: record_array_reader and record_array_writer walk
// every record of an array (u_archive.h) through one record reader or
// writer. Records in place and untagged (saves and clones) share one cursor
// from the first record to the last, so that moving on to the next record
// is a compare and a count; records in section chunks, or with debug tags,
// get a record of their own each. The walk ends where the array's next()
// ends it: after the count, at a failure, or where a reader's data runs out
// (with no_header, records past the end read as defaults):
//
//   if (auto rows = in->r_array(0, "rows", nullptr))
//       for (record_array_reader records(*rows); record_reader* rec = records.next();)
//           load_row(*rec);
//
//   auto rows = out->w_array(0, "rows", nullptr, count);
//   record_array_writer records(*rows);
//   for (u32 i = 0; i < count; ++i)
//       save_row(*records.next(), i);
//
// A walker follows the rules of a record: it is a local of the function
// that walks the array, its records go only to inlined functions, and while
// it lives neither the array nor its archive is used otherwise.
//
// Bad input: as the archive's. A read that does not fit fails the archive
// with its one "!" line; that field and every later one read as zeros and
// empty strings. A write the storage cannot grow for is dropped, and the
// storage reports failed.
//
// Threads: the archive's: one thread at a time.

#include "core/archive/archive_recent_strings.h"
#include "core/archive/archive_stream.h"
#include "core/archive/u_archive.h"

class record_reader : public scalar_reads<record_reader> {
public:
    explicit record_reader(archive_stream& archive) { attach(archive); }
    ~record_reader() { detach(); }
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;

    // The outer tag of a type built on a field (archive_stream.h).
    void r_debug_info_impl(u64 key, const char* name, const char* type)
    {
        if (!direct()) [[unlikely]]
            m_archive->r_debug_info_impl(key, name, type);
    }

    // As the archive's r_str and r_str_borrowed (the borrowed handle is held
    // by the archive until its next string read).
    str_shared r_str(u64 key, const char* name, str_shared::str_type type = 0)
    {
        return r_str_borrowed(key, name, type);
    }
    const str_shared& r_str_borrowed(u64 key, const char* name, str_shared::str_type type = 0)
    {
        if (!direct()) [[unlikely]]
            return m_archive->r_str_borrowed(key, name, type);
        if (key & archive_def::key_crc) [[unlikely]]
            return m_archive->record_crc_string(take<u32>(), type);
        // Saves: an index into the table, of a string of the type asked for.
        if (m_table && fits(sizeof(u32))) {
            u32 index;
            memcpy(&index, m_at, sizeof(index));
            if (const str_shared* text = m_table->at(index); text && text->type() == type) [[likely]] {
                m_at += sizeof(index);
                return *text;
            }
        } else if (m_recent && fits(16)) {
            // Clones and carried-over objects: a name read recently.
            u32 length;
            if (const str_shared* known = m_recent->find_at(m_at, type, length)) [[likely]] {
                m_at += length + 1;
                return *known;
            }
        }
        const archive_stream::record_text got = m_archive->record_stringz(cursor(), type);
        place(got.at);
        m_recent = got.recent;
        return *got.text;
    }

    // A record in place and untagged follows this one in the same data:
    // the archive has not failed and, unless no_header lets records read
    // past the end as defaults, data is left.
    bool continues_in_place() const
    {
        return !m_archive->m_failed && ((m_options & archive_def::no_header) || m_at < m_end);
    }

private:
    friend class scalar_reads<record_reader>;
    template <class Record, class Archive>
    friend class record_array;

    // A record of no archive yet, for a walker of an array.
    record_reader() = default;
    void attach(archive_stream& archive)
    {
        uassert_msg(archive.is_reading(), "a record reader over a writing archive");
        m_archive = &archive;
        m_at = archive.m_lane.pointer();
        m_end = archive.m_lane.data() + archive.m_lane.size();
        m_data_end = m_end;
        m_past_end = false;
        m_table = archive.m_table.get();
        m_recent = archive.m_table ? nullptr : archive.recent_strings_of_root();
        m_options = archive.m_options;
    }
    // Hands the cursor back to the archive.
    void detach()
    {
        if (m_archive && direct())
            m_archive->m_lane.place(cursor());
        m_archive = nullptr;
    }

    bool direct() const { return (m_options & archive_def::debug_info) == 0; }
    // Compared as addresses, which spares computing what is left.
    bool fits(size_t size) const { return uintptr_t(m_at) + size <= uintptr_t(m_end); }

    // The archive's cursor: where the next field begins, which after a
    // field that did not fit is where that field began.
    const u8* cursor() const { return m_past_end ? m_kept : m_at; }
    void place(const u8* at) { (m_past_end ? m_kept : m_at) = at; }

    // A field moves the cursor on by its size whether it fits or not, so
    // that the fields of a record find their places by adding their sizes
    // to where the record began (additions the compiler folds into
    // offsets), not each after the compare of the one before; the first
    // field that does not fit sends this one and every later field to
    // take_past_end, which keeps the archive's cursor apart.
    template <class T>
    T take()
    {
        T value;
        const u8* at = m_at;
        m_at = reinterpret_cast<const u8*>(uintptr_t(at) + sizeof(T));  // may pass the end: compared only
        if (uintptr_t(m_at) > uintptr_t(m_end)) [[unlikely]] {
            take_past_end(at, &value, sizeof(T));
            return value;
        }
        memcpy(&value, at, sizeof(T));
        return value;
    }
    // The field at the archive's cursor (`at` until a field has not fit):
    // read when it fits there, else zeros and the archive failed. Every
    // later field comes here too (m_end is cleared).
    void take_past_end(const u8* at, void* value, u32 size)
    {
        const u8* from = m_past_end ? m_kept : at;
        m_past_end = true;
        m_end = nullptr;
        if (uintptr_t(from) + size <= uintptr_t(m_data_end)) {
            memcpy(value, from, size);
            m_kept = from + size;
            return;
        }
        m_kept = m_archive->record_read_failed(from, size);
        memset(value, 0, size);
    }
    // The operations of scalar_reads.
    template <class T>
    T r_value(u64 key, const char* name, const char* type)
    {
        if (!direct()) [[unlikely]]
            return m_archive->r_value<T>(key, name, type);
        return take<T>();
    }
    template <class T>
    T r_flags(u64 key, const char* name)
    {
        if (!direct()) [[unlikely]]
            return m_archive->r_flags<T>(key, name);
        return take<T>();
    }
    archive_link r_link(u64 key, const char* name, const char* type)
    {
        archive_link made;
        made.id = r_value<u16>(key, name, type);
        if (m_options & archive_def::long_links) [[unlikely]] {
            if (direct())
                take<archive_stream::long_link_bytes>();
            else
                m_archive->skip_long_link();
        }
        return made;
    }

    archive_stream* m_archive = nullptr;
    // Where the fields run on, and the end they are compared with (null
    // once a field has not fit).
    const u8* m_at = nullptr;
    const u8* m_end = nullptr;
    // The end of the data; and once a field has not fit, the archive's
    // cursor.
    const u8* m_data_end = nullptr;
    const u8* m_kept = nullptr;
    bool m_past_end = false;
    const archive_stable* m_table = nullptr;
    const archive_stream::recent_strings* m_recent = nullptr;
    u8 m_options = 0;
};

class record_writer : public scalar_writes<record_writer> {
public:
    explicit record_writer(archive_stream& archive) { attach(archive); }
    ~record_writer() { detach(); }
    record_writer(const record_writer&) = delete;
    record_writer& operator=(const record_writer&) = delete;

    // The outer tag of a type built on a field (archive_stream.h).
    void w_debug_info_impl(u64 key, const char* name, const char* type)
    {
        if (!direct()) [[unlikely]]
            m_archive->w_debug_info_impl(key, name, type);
    }

    // As the archive's w_str: the text and its NUL, its index in the string
    // table, or with key_crc its CRC-32.
    void w_str(u64 key, const char* name, const char* type, const str_shared& text)
    {
        if (!direct()) [[unlikely]] {
            m_archive->w_str(key, name, type, text);
            return;
        }
        if (key & archive_def::key_crc) [[unlikely]] {
            put(text.crc());
            return;
        }
        if (m_table) {
            const u32 index = m_table->write(text);
            if (index == 0xFFFFFFFFu) [[unlikely]]
                m_archive->table_full();
            put(index);
            return;
        }
        // Names are short: up to 32 bytes are copied inline.
        const u32 size = text.size() + 1;
        if (size > 32 || size > room()) [[unlikely]] {
            const archive_stream::record_room moved = m_archive->record_write(m_at, text.c_str(), size);
            m_at = moved.at;
            m_end = moved.end;
            return;
        }
        vfs::copy_short(m_at, reinterpret_cast<const u8*>(text.c_str()), size);
        m_at += size;
    }

    // A record in place and untagged follows this one: a writer always has
    // room for it.
    static bool continues_in_place() { return true; }

private:
    friend class scalar_writes<record_writer>;
    template <class Record, class Archive>
    friend class record_array;

    // A record of no archive yet, for a walker of an array.
    record_writer() = default;
    void attach(archive_stream& archive)
    {
        uassert_msg(archive.is_writing(), "a record writer over a reading archive");
        archive.assert_no_open_section();
        m_archive = &archive;
        m_at = archive.m_storage->cursor();
        m_end = archive.m_storage->room_end();
        m_table = archive.m_table.get();
        m_options = archive.m_options;
    }
    // Hands the cursor back to the storage.
    void detach()
    {
        if (m_archive && direct())
            m_archive->m_storage->place_cursor(m_at);
        m_archive = nullptr;
    }

    bool direct() const { return (m_options & archive_def::debug_info) == 0; }
    size_t room() const { return size_t(m_end - m_at); }

    // Stored as its own type (see vfs::writer_base_t::w_fixed).
    template <class T>
    void put(const T& v)
    {
        struct [[gnu::packed]] at_any_address {
            T value;
        };
        if (sizeof(T) > room()) [[unlikely]] {
            const archive_stream::record_room grown = m_archive->record_grow(m_at, sizeof(T));
            m_at = grown.at;
            m_end = grown.end;
            if (sizeof(T) > room())
                return;
        }
        reinterpret_cast<at_any_address*>(m_at)->value = v;
        m_at += sizeof(T);
    }
    // The operations of scalar_writes.
    template <class T>
    void w_value(const char* name, const char* type, const char* own, const T& v)
    {
        if (!direct()) [[unlikely]]
            m_archive->w_value(name, type, own, v);
        else
            put(v);
    }
    template <class T>
    void w_flags(const char* name, const char* type, const char* own, const char* word, T v)
    {
        if (!direct()) [[unlikely]]
            m_archive->w_flags(name, type, own, word, v);
        else
            put(v);
    }
    void w_link(const char* name, const char* type, const char* own, u16 id)
    {
        w_value(name, type, own, id);
        if (m_options & archive_def::long_links) [[unlikely]] {
            if (direct())
                put(archive_stream::long_link_bytes{});
            else
                m_archive->w_long_link();
        }
    }

    archive_stream* m_archive = nullptr;
    u8* m_at = nullptr;
    u8* m_end = nullptr;
    archive_stable* m_table = nullptr;
    u8 m_options = 0;
};

// Walks the records of an array through one record (see above).
template <class Record, class Archive>
class record_array {
public:
    explicit record_array(archive_array_stream<Archive>& rows) : m_rows(rows) {}
    ~record_array() { count_taken(); }
    record_array(const record_array&) = delete;
    record_array& operator=(const record_array&) = delete;

    // The next record, or null once the records are done.
    Record* next()
    {
        if (m_left != 0 && m_record.continues_in_place()) [[likely]] {
            --m_left;
            return &m_record;
        }
        // The first record, one in a chunk, or the end: the array counts
        // the records gone through in place, and the current record hands
        // its cursor back, before the array moves on.
        count_taken();
        m_record.detach();
        const auto* row = m_rows.next();
        if (!*row)
            return nullptr;
        m_record.attach(**row);
        if (m_rows.current_in_place())
            m_left = m_taken_from = m_rows.left_in_place();
        return &m_record;
    }

private:
    void count_taken()
    {
        m_rows.took_in_place(m_taken_from - m_left);
        m_left = m_taken_from = 0;
    }

    archive_array_stream<Archive>& m_rows;
    Record m_record;
    // While m_record runs on over the records in place: how many more the
    // array's count allows, and how many it allowed when the run began.
    u32 m_left = 0;
    u32 m_taken_from = 0;
};

// The walkers by the kind of record, each deduced from the array it walks.
template <class Archive>
class record_array_reader : public record_array<record_reader, Archive> {
public:
    using record_array<record_reader, Archive>::record_array;
};
template <class Archive>
record_array_reader(archive_array_stream<Archive>&) -> record_array_reader<Archive>;

template <class Archive>
class record_array_writer : public record_array<record_writer, Archive> {
public:
    using record_array<record_writer, Archive>::record_array;
};
template <class Archive>
record_array_writer(archive_array_stream<Archive>&) -> record_array_writer<Archive>;
