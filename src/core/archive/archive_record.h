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
// Bad input: as the archive's. A read that does not fit fails the archive
// with its one "!" line; that field and every later one read as zeros and
// empty strings. A write the storage cannot grow for is dropped, and the
// storage reports failed.
//
// Threads: the archive's: one thread at a time.

#include "core/archive/archive_recent_strings.h"
#include "core/archive/archive_stream.h"

class record_reader {
public:
    explicit record_reader(archive_stream& archive)
        : m_archive(archive),
          m_at(archive.m_lane.pointer()),
          m_end(archive.m_lane.data() + archive.m_lane.size()),
          m_table(archive.m_table.get()),
          m_recent(archive.m_table ? nullptr : archive.recent_strings_of_root()),
          m_options(archive.m_options)
    {
        uassert_msg(archive.is_reading(), "a record reader over a writing archive");
    }
    ~record_reader()
    {
        if (direct())
            m_archive.m_lane.seek(s32(m_at - m_archive.m_lane.data()));
    }
    record_reader(const record_reader&) = delete;
    record_reader& operator=(const record_reader&) = delete;

    // The outer tag of a type built on a field (archive_stream.h).
    void r_debug_info_impl(u64 key, const char* name, const char* type)
    {
        if (!direct()) [[unlikely]]
            m_archive.r_debug_info_impl(key, name, type);
    }
    u8 r_u8(u64 key, const char* name) { return value<u8>(key, name, "u8"); }
    u16 r_u16(u64 key, const char* name) { return value<u16>(key, name, "u16"); }
    u32 r_u32(u64 key, const char* name) { return value<u32>(key, name, "u32"); }
    s32 r_s32(u64 key, const char* name) { return value<s32>(key, name, "s32"); }
    bool r_bool(u64 key, const char* name) { return value<u8>(key, name, "bool") != 0; }
    u8 r_bool8(u64 key, const char* name) { return value<u8>(key, name, "bool8"); }
    float r_fp32(u64 key, const char* name) { return value<float>(key, name, "fp32"); }
    float r_angle(u64 key, const char* name) { return value<float>(key, name, "angle, fp32"); }
    _vec2<float> r_vec2f(u64 key, const char* name) { return value<_vec2<float>>(key, name, "vec2f"); }
    _vec3<float> r_vec3f(u64 key, const char* name) { return value<_vec3<float>>(key, name, "vec3f"); }
    _vec4<float> r_vec4f(u64 key, const char* name) { return value<_vec4<float>>(key, name, "vec4f"); }
    _vec2<float> r_ang2f(u64 key, const char* name) { return value<_vec2<float>>(key, name, "ang2f"); }
    _vec3<float> r_ang3f(u64 key, const char* name) { return value<_vec3<float>>(key, name, "ang3f"); }
    _vec3<s32> r_vec3i(u64 key, const char* name) { return value<_vec3<s32>>(key, name, "vec3i"); }
    _vec4<s32> r_vec4i(u64 key, const char* name) { return value<_vec4<s32>>(key, name, "vec4i"); }
    _vec4<s16> r_vec4s16(u64 key, const char* name) { return value<_vec4<s16>>(key, name, "vec4s16"); }
    u32 r_color_u32(u64 key, const char* name) { return value<u32>(key, name, "color, u32"); }
    _vec4<float> r_color_vec4f(u64 key, const char* name) { return value<_vec4<float>>(key, name, "color, vec4f"); }
    u8 r_flags8(u64 key, const char* name) { return flags<u8>(key, name); }
    u16 r_flags16(u64 key, const char* name) { return flags<u16>(key, name); }
    u32 r_flags32(u64 key, const char* name) { return flags<u32>(key, name); }
    matrix_43T r_pose_43T(u64 key, const char* name) { return value<matrix_43T>(key, name, "pose, matrix_43T"); }
    archive_link r_entity_link(u64 key, const char* name) { return link(key, name, "entity_link, uobject_link"); }
    archive_link r_cover_link(u64 key, const char* name) { return link(key, name, "cover_link, ucover_link"); }

    // As the archive's r_str and r_str_borrowed (the borrowed handle is held
    // by the archive until its next string read).
    str_shared r_str(u64 key, const char* name, str_shared::str_type type = 0)
    {
        return r_str_borrowed(key, name, type);
    }
    const str_shared& r_str_borrowed(u64 key, const char* name, str_shared::str_type type = 0)
    {
        if (!direct()) [[unlikely]]
            return m_archive.r_str_borrowed(key, name, type);
        if (key & archive_def::key_crc) [[unlikely]]
            return m_archive.record_crc_string(take<u32>(), type);
        // Saves: an index into the table, of a string of the type asked for.
        if (m_table && left() >= sizeof(u32)) {
            u32 index;
            memcpy(&index, m_at, sizeof(index));
            if (const str_shared* text = m_table->at(index); text && text->type() == type) [[likely]] {
                m_at += sizeof(index);
                return *text;
            }
        } else if (m_recent && left() >= 16) {
            // Clones and carried-over objects: a name read recently.
            u32 length;
            if (const str_shared* known = m_recent->find_at(m_at, type, length)) [[likely]] {
                m_at += length + 1;
                return *known;
            }
        }
        const archive_stream::record_text got = m_archive.record_stringz(m_at, type);
        m_at = got.at;
        m_recent = got.recent;
        return *got.text;
    }

private:
    bool direct() const { return (m_options & archive_def::debug_info) == 0; }
    size_t left() const { return size_t(m_end - m_at); }

    template <class T>
    T take()
    {
        T value;
        if (sizeof(T) > left()) [[unlikely]] {
            m_at = m_archive.record_read_failed(m_at, sizeof(T));
            memset(&value, 0, sizeof(T));
            return value;
        }
        memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    template <class T>
    T value(u64 key, const char* name, const char* type)
    {
        if (!direct()) [[unlikely]]
            return m_archive.r_value<T>(key, name, type);
        return take<T>();
    }
    template <class T>
    T flags(u64 key, const char* name)
    {
        if (!direct()) [[unlikely]]
            return m_archive.r_flags<T>(key, name);
        return take<T>();
    }
    archive_link link(u64 key, const char* name, const char* type)
    {
        archive_link made;
        made.id = value<u16>(key, name, type);
        if (m_options & archive_def::long_links) [[unlikely]] {
            if (direct())
                take<archive_stream::long_link_bytes>();
            else
                m_archive.skip_long_link();
        }
        return made;
    }

    archive_stream& m_archive;
    const u8* m_at;
    const u8* m_end;
    const archive_stable* m_table;
    const archive_stream::recent_strings* m_recent;
    u8 m_options;
};

class record_writer {
public:
    explicit record_writer(archive_stream& archive)
        : m_archive(archive),
          m_at(archive.m_storage->cursor()),
          m_end(archive.m_storage->room_end()),
          m_table(archive.m_table.get()),
          m_options(archive.m_options)
    {
        uassert_msg(archive.is_writing(), "a record writer over a reading archive");
        archive.assert_no_open_section();
    }
    ~record_writer()
    {
        if (direct())
            m_archive.m_storage->place_cursor(m_at);
    }
    record_writer(const record_writer&) = delete;
    record_writer& operator=(const record_writer&) = delete;

    // The outer tag of a type built on a field (archive_stream.h).
    void w_debug_info_impl(u64 key, const char* name, const char* type)
    {
        if (!direct()) [[unlikely]]
            m_archive.w_debug_info_impl(key, name, type);
    }
    // `type` is the field's type name for its debug tag (archive_stream.h).
    void w_u8(u64, const char* name, const char* type, u8 v) { value(name, type, "u8", v); }
    void w_u16(u64, const char* name, const char* type, u16 v) { value(name, type, "u16", v); }
    void w_u32(u64, const char* name, const char* type, u32 v) { value(name, type, "u32", v); }
    void w_s32(u64, const char* name, const char* type, s32 v) { value(name, type, "s32", v); }
    void w_bool(u64, const char* name, const char* type, bool v) { value(name, type, "bool", u8(v ? 1 : 0)); }
    void w_bool8_bits(u64, const char* name, const char* type, u8 bits) { value(name, type, "bool8", bits); }
    void w_fp32(u64, const char* name, const char* type, float v) { value(name, type, "fp32", v); }
    void w_angle(u64, const char* name, const char* type, float v) { value(name, type, "angle, fp32", v); }
    void w_vec2f(u64, const char* name, const char* type, const _vec2<float>& v) { value(name, type, "vec2f", v); }
    void w_vec3f(u64, const char* name, const char* type, const _vec3<float>& v) { value(name, type, "vec3f", v); }
    void w_vec4f(u64, const char* name, const char* type, const _vec4<float>& v) { value(name, type, "vec4f", v); }
    void w_ang2f(u64, const char* name, const char* type, const _vec2<float>& v) { value(name, type, "ang2f", v); }
    void w_ang3f(u64, const char* name, const char* type, const _vec3<float>& v) { value(name, type, "ang3f", v); }
    void w_vec3i(u64, const char* name, const char* type, const _vec3<s32>& v) { value(name, type, "vec3i", v); }
    void w_vec4i(u64, const char* name, const char* type, const _vec4<s32>& v) { value(name, type, "vec4i", v); }
    void w_vec4s16(u64, const char* name, const char* type, const _vec4<s16>& v) { value(name, type, "vec4s16", v); }
    void w_color_u32(u64, const char* name, const char* type, u32 v) { value(name, type, "color, u32", v); }
    void w_color_vec4f(u64, const char* name, const char* type, const _vec4<float>& v)
    {
        value(name, type, "color, vec4f", v);
    }
    void w_flags8(u64, const char* name, const char* type, u8 v) { flags(name, type, "flags8", "u8", v); }
    void w_flags16(u64, const char* name, const char* type, u16 v) { flags(name, type, "flags16", "u16", v); }
    void w_flags32(u64, const char* name, const char* type, u32 v) { flags(name, type, "flags32", "u32", v); }
    void w_pose_43T(u64, const char* name, const char* type, const matrix_43T& pose)
    {
        value(name, type, "pose, matrix_43T", pose);
    }
    void w_entity_link(u64, const char* name, const char* type, u16 id)
    {
        link(name, type, "entity_link, uobject_link", id);
    }
    void w_cover_link(u64, const char* name, const char* type, u16 id)
    {
        link(name, type, "cover_link, ucover_link", id);
    }

    // As the archive's w_str: the text and its NUL, its index in the string
    // table, or with key_crc its CRC-32.
    void w_str(u64 key, const char* name, const char* type, const str_shared& text)
    {
        if (!direct()) [[unlikely]] {
            m_archive.w_str(key, name, type, text);
            return;
        }
        if (key & archive_def::key_crc) [[unlikely]] {
            put(text.crc());
            return;
        }
        if (m_table) {
            const u32 index = m_table->write(text);
            if (index == 0xFFFFFFFFu) [[unlikely]]
                m_archive.table_full();
            put(index);
            return;
        }
        // Names are short: up to 32 bytes are copied inline.
        const u32 size = text.size() + 1;
        if (size > 32 || size > room()) [[unlikely]] {
            const archive_stream::record_room moved = m_archive.record_write(m_at, text.c_str(), size);
            m_at = moved.at;
            m_end = moved.end;
            return;
        }
        vfs::copy_short(m_at, reinterpret_cast<const u8*>(text.c_str()), size);
        m_at += size;
    }

private:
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
            const archive_stream::record_room grown = m_archive.record_grow(m_at, sizeof(T));
            m_at = grown.at;
            m_end = grown.end;
            if (sizeof(T) > room())
                return;
        }
        reinterpret_cast<at_any_address*>(m_at)->value = v;
        m_at += sizeof(T);
    }
    template <class T>
    void value(const char* name, const char* type, const char* own, const T& v)
    {
        if (!direct()) [[unlikely]]
            m_archive.w_value(name, type, own, v);
        else
            put(v);
    }
    template <class T>
    void flags(const char* name, const char* type, const char* own, const char* word, T v)
    {
        if (!direct()) [[unlikely]]
            m_archive.w_flags(name, type, own, word, v);
        else
            put(v);
    }
    void link(const char* name, const char* type, const char* own, u16 id)
    {
        value(name, type, own, id);
        if (m_options & archive_def::long_links) [[unlikely]] {
            if (direct())
                put(archive_stream::long_link_bytes{});
            else
                m_archive.w_long_link();
        }
    }

    archive_stream& m_archive;
    u8* m_at;
    u8* m_end;
    archive_stable* m_table;
    u8 m_options;
};
