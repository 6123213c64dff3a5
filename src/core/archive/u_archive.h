#pragma once
// The archive objects: u_archive (every loader and saver of the engine) and
// archive (the plain kind some libraries use), with sections and arrays of
// records.
//
// Making one (each returns the archive holding one reference, or null when
// its pool has no memory):
//
//   u_archive_ptr in = create_u_archive_stream(reader);            // a file
//   u_archive_ptr out = create_u_archive_stream(storage, 0x34);    // a save
//
// A writing archive's bytes are final only once its last reference is
// released: that completes the data chunk and writes the string table.
//
// Records nest. A section is a named group of fields; an array is a counted
// list of records, each a section. Depending on the options a section lies
// in place in the same stream (inline_sections, no_header) or in a chunk
// that begins with its own options byte (and its name with debug_info);
// readers handle both and the writer produces what the options ask for. A
// section is read or written through an archive reference: the archive
// itself in place, a child archive for a chunk. Loaders and savers walk an
// array the same way:
//
//   if (auto rows = in->r_array(0, "rows", "rec_%04d"))
//       for (auto* row = rows->next(); *row; row = rows->next())
//           load_row(**row);
//
//   auto rows = out->w_array(0, "rows", "rec_%04d", count);
//   for (u32 i = 0; i < count; ++i)
//       save_row(**rows->next(), i);
//
// Hot loaders and savers walk an array through one record reader or writer
// instead (record_array_reader, record_array_writer in archive_record.h).
//
// A section written as a chunk is open until its archive (or the array
// stream holding it) is released, and chunks close innermost first: release
// a section, or an array, before writing further fields of its parent.
//
// A missing section or array is a null reference (the loader keeps its
// defaults); so is every element once the data is exhausted, or once the
// archive has failed (archive_stream.h), so a damaged count never makes a
// loader spin. The engine's typed fields (models, bones, motions, sounds,
// moments) build on r_str/w_str and the debug-tag operations.
//
// Archives, child sections and array streams come from fixed-size pools of
// 64 objects a chunk, guarded by spin locks; everything else follows
// archive_stream.h: one thread at a time per archive.

#include "core/archive/archive_stream.h"

template <class T>
using archive_ptr_t =
    gtl::intrusive_ptr<T, gtl::intrusive_base_pool, gtl::getter, gtl::thread_unsafe_inc_dec<gtl::intrusive_base_pool>>;

template <class Archive>
class archive_array_stream;

// The operations whose results are archives of the concrete kind.
template <class Archive>
class archive_impl : public archive_stream {
public:
    using ptr = archive_ptr_t<Archive>;
    using array_ptr = archive_ptr_t<archive_array_stream<Archive>>;

    // ---- sections ----
    // The next section: this archive when sections lie in place (null with
    // inline_sections once the data is exhausted), or a child reading the
    // next chunk (null at the end of the data or for an empty chunk).
    ptr do_r_section(u64, const char*)
    {
        // Saves and clones: in place, no tag; decided here, inline.
        if (in_place_untagged()) [[likely]]
            return has(archive_def::no_header) || unread() > 0 ? ptr(self()) : nullptr;
        return r_section_general();
    }
    // A section to write into: this archive in place (with its tag when
    // debug_info asks for one), or a child writing a chunk that closes when
    // the child is released.
    ptr do_w_section(u64, const char* name, const char*)
    {
        if (in_place_untagged()) [[likely]] {
            assert_no_open_section();
            return ptr(self());
        }
        return w_section_general(name);
    }

    // True when the next record of an array in this archive is this
    // archive itself, as do_r_section or do_w_section would give it: in
    // place and untagged, and for a reader not failed and with data left.
    bool next_record_in_place()
    {
        if (!in_place_untagged())
            return false;
        if (is_reading())
            return !failed() && (has(archive_def::no_header) || unread() > 0);
        assert_no_open_section();
        return true;
    }

    // ---- arrays ----
    // An array in a section of its own: the tag (name, "array"), the
    // section, then the u32 count. Null when the section is absent.
    // `record_format` names the records in debug tags (printf of the index,
    // "rec_%04d" when null or empty); readers never compare it.
    array_ptr r_array(u64 key, const char* name, const char* record_format);
    // An array directly in this archive, with no section of its own.
    array_ptr r_array_i(u64 key, const char* record_format);
    array_ptr w_array(u64 key, const char* name, const char* record_format, u32 count);
    array_ptr w_array_i(u64 key, const char* record_format, u32 count);

    // Sections in place with no tag before them.
    bool in_place_untagged() const
    {
        return (options() & (archive_def::no_header | archive_def::inline_sections)) != 0 &&
               !has(archive_def::debug_info);
    }

    // Back to the pool.
    void destroy_me() override;

protected:
    Archive* self() { return static_cast<Archive*>(this); }
    ptr r_section_general();
    ptr w_section_general(const char* name);
    ptr section_child(const vfs::reader_base& chunk);
    array_ptr make_array(Archive* parent, u64 key, const char* record_format, u32 count);
};

// Walks the records of one array. Made by r_array/w_array; holds the
// archive its records lie in (the parent) until the end is reached with
// release_at_end, or until it is released.
template <class Archive>
class archive_array_stream final : public gtl::intrusive_base_pool {
public:
    using archive_ptr = archive_ptr_t<Archive>;

    archive_array_stream(archive_ptr parent, u64 key, const char* record_format, u32 count);
    ~archive_array_stream();

    // The number of records in the stream.
    u32 count() const { return m_count; }
    // The number of records reached so far.
    u32 index() const { return m_index; }
    // The bytes left unread in the archive the records lie in (0 once it
    // is dropped), so that a reader can hold a count against its data.
    s32 data_left() const { return m_parent && m_parent->unread() > 0 ? m_parent->unread() : 0; }
    // Whether the data left can hold the count's records of at least
    // `least_bytes` each: a count that cannot is not to be reserved.
    bool count_fits(u32 least_bytes) const { return s64(m_count) * least_bytes <= s64(data_left()); }
    // Drops the current record and moves to the next one. Returns the
    // address of the current-record reference, which holds null once the
    // records are done (the parent is then dropped when release_at_end is
    // set).
    archive_ptr* next(bool release_at_end = true)
    {
        if (m_parent && m_index < m_count) {
            // Records in place: the current record stays the parent, with
            // no count taken and dropped for each.
            if (m_current != m_parent || !m_parent->next_record_in_place()) [[unlikely]] {
                m_current = nullptr;
                m_current = next_record();
            }
            ++m_index;
        } else {
            m_current = nullptr;
            if (release_at_end)
                m_parent = nullptr;
        }
        return &m_current;
    }
    const archive_ptr& current() const { return m_current; }
    // The current record lies in place in the parent's stream: its end is
    // known only to whoever reads all its fields.
    bool current_is_parent() const { return m_current && m_current == m_parent; }

    // For a walker that reads or writes records in place through a cursor
    // of its own (archive_record.h): the current record is the parent
    // itself, in place and untagged; how many more records the count
    // allows; and counting those the walker went through, as next() counts
    // each once it has found data for it (the walker counts in a register
    // meanwhile).
    bool current_in_place() const { return m_current && m_current == m_parent && m_parent->in_place_untagged(); }
    u32 left_in_place() const { return m_index < m_count ? m_count - m_index : 0; }
    void took_in_place(u32 records) { m_index += records; }

    void destroy_me() override;

private:
    archive_ptr next_record()
    {
        Archive& parent = *m_parent;
        if (parent.is_reading())
            // A failed archive has nothing left: its records end here.
            return parent.failed() ? nullptr : parent.do_r_section(m_key, nullptr);
        // Records are named only in debug tags.
        if (parent.has(archive_def::debug_info)) [[unlikely]]
            return w_captioned_record();
        return parent.do_w_section(m_key, nullptr, "section");
    }
    archive_ptr w_captioned_record();

    u64 m_key;
    const char* m_record_format;
    archive_ptr m_parent;
    archive_ptr m_current;
    u32 m_index = 0;
    u32 m_count;
};

class archive final : public archive_impl<archive> {};

class u_archive : public archive_impl<u_archive> {};

using archive_ptr = archive_ptr_t<archive>;
using u_archive_ptr = archive_ptr_t<u_archive>;

// Reading the root archive that starts at the reader's position (the
// `range` form reads that range, while `owner` keeps its bytes alive).
// With string_table, `table` (or a new one) is the archive's table (see
// archive_stream::read_begin).
u_archive_ptr create_u_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& reader, archive_stable* table = nullptr);
u_archive_ptr create_u_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                                      archive_stable* table = nullptr);
// Writing a root archive with these options at the storage's cursor.
u_archive_ptr create_u_archive_stream(const gtl::intrusive_ptr<vfs::istorage>& storage, u8 options,
                                      archive_stable* table = nullptr);

archive_ptr create_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& reader, archive_stable* table = nullptr);
archive_ptr create_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                                  archive_stable* table = nullptr);
archive_ptr create_archive_stream(const gtl::intrusive_ptr<vfs::istorage>& storage, u8 options,
                                  archive_stable* table = nullptr);
