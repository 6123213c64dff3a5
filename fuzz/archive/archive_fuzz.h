#pragma once
// The archive reader over arbitrary bytes, shared by the archive_* targets.
// Each target fixes the options byte (its option mode) and hands in the
// rest. The walk reads a selector byte from the archive itself and then the
// field, section or array it names, so the fuzzer reaches every read
// operation in any order; some selectors read a run of fields through a
// record_reader, and some arrays through a record_array_reader. Every read
// must stay inside the bytes (the copy is exactly as large as they are), the
// cursor must never pass the end, and loops must end: a walk step reads at
// least its selector or finds the archive failed or exhausted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/archive_record.h"
#include "core/archive/u_archive.h"

namespace archive_fuzz {

constexpr int max_depth = 6;
// Fields read from one record before moving to the next.
constexpr u32 fields_per_record = 6;

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

inline bool exhausted(const u_archive& in)
{
    check(in.unread() >= 0 && in.unread() <= in.lane().size());
    return in.failed() || in.unread() == 0;
}

void walk(u_archive& in, int depth, u32 fields);

inline void read_records(archive_ptr_t<archive_array_stream<u_archive>> rows, int depth)
{
    if (!rows)
        return;
    u32 records = 0;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        check(++records <= rows->count());
        walk(**row, depth + 1, fields_per_record);
    }
}

inline u64 key_of(u8 selector)
{
    return (selector & 0x80) ? archive_def::key_crc : 0;
}

// The fields a record reads as the archive does; false for the others.
template <class Fields>
bool read_field(Fields& in, u8 selector)
{
    const u64 key = key_of(selector);
    switch (selector % 32) {
    case 0: in.r_u8(key, "f"); return true;
    case 1: in.r_u16(key, "f"); return true;
    case 2: in.r_u32(key, "f"); return true;
    case 3: in.r_bool(key, "f"); return true;
    case 6: in.r_vec4s16(key, "f"); return true;
    case 7: in.r_flags32(key, "f"); return true;
    case 9: in.r_pose_43T(key, "f"); return true;
    case 10: in.r_entity_link(key, "f"); return true;
    case 11: in.r_cover_link(key, "f"); return true;
    case 15: in.r_str(key, "f", selector & 0x40 ? 4 : 0); return true;
    case 24: in.r_vec4f(key, "f"); return true;
    case 25: in.r_debug_info_impl(key, "f", "outer"); return true;
    default: return false;
    }
}

// A selector with 0x20 set that names a field a record reads starts a
// record: that field and the next ones, each after its own selector, up to
// fields_per_record or the first field a record does not read.
inline bool read_record(u_archive& in, u8 selector)
{
    if (!(selector & 0x20))
        return false;
    record_reader rec(in);
    if (!read_field(rec, selector))
        return false;
    for (u32 i = 1; i < fields_per_record; ++i)
        if (!read_field(rec, rec.r_u8(0, "selector")))
            break;
    return true;
}

// The records of an array through one record_array_reader, each read as
// read_record reads a record (its first field after a selector too).
inline void read_records_through_one(archive_ptr_t<archive_array_stream<u_archive>> rows)
{
    if (!rows)
        return;
    u32 records = 0;
    for (record_array_reader walker(*rows); record_reader* rec = walker.next();) {
        check(++records <= rows->count());
        for (u32 i = 0; i < fields_per_record; ++i)
            if (!read_field(*rec, rec->r_u8(0, "selector")))
                break;
    }
}

inline void read_one(u_archive& in, u8 selector, int depth)
{
    if (read_record(in, selector))
        return;
    const u64 key = key_of(selector);
    char text[8];
    u_string<32> inline_text;
    str_shared shared;
    u_vector32<u8> bytes;
    u_vector<u16> words;
    u_vector<u32> dwords;
    u_vector<s32> ints;
    u_vector<float> floats;
    u_vector16<u_identifier_typed<4>> ids;
    u_vector16<str_shared> names;
    u_vector16<u_string<32>> texts;
    switch (selector % 32) {
    case 0: in.r_u8(key, "f"); break;
    case 1: in.r_u16(key, "f"); break;
    case 2: in.r_u32(key, "f"); break;
    case 3: in.r_bool(key, "f"); break;
    case 4: in.r_fp32_q8(key, "f", -1, 1); break;
    case 5: in.r_fp32_q16(key, "f", -32, 32); break;
    case 6: in.r_vec4s16(key, "f"); break;
    case 7: in.r_flags32(key, "f"); break;
    case 8: in.r_pose(key, "f"); break;
    case 9: in.r_pose_43T(key, "f"); break;
    case 10: in.r_entity_link(key, "f"); break;
    case 11: in.r_cover_link(key, "f"); break;
    case 12: in.r_stringz(key, shared, 0); break;
    case 13: in.r_stringz(key, inline_text); break;
    case 14: in.r_stringz(key, text, sizeof(text)); break;
    case 15: in.r_str(key, "f", selector & 0x40 ? 4 : 0); break;
    case 16: in.r_u8_array(key, "f", bytes); break;
    case 17: in.r_u16_array(key, "f", words); break;
    case 18: in.r_u32_array(key, "f", dwords); break;
    case 19: in.r_s32_array(key, "f", ints); break;
    case 20: in.r_fp32_array(key, "f", floats); break;
    case 21: in.r_sdata_key_array(key, "f", ids); break;
    case 22: in.do_r_str_array(key, "f", names, 0); break;
    case 23: in.do_r_str_array(key, "f", texts); break;
    case 24: in.r_vec4f(key, "f"); break;
    case 25: in.r_debug_info_impl(key, "f", "outer"); break;
    case 26:
    case 27:
        if (depth < max_depth) {
            if (u_archive_ptr section = in.do_r_section(key, "s"))
                walk(*section, depth + 1, fields_per_record);
        }
        break;
    case 28:
        if (depth < max_depth)
            read_records(in.r_array(key, "a", "rec_%04d"), depth);
        break;
    case 29: read_records_through_one(in.r_array(key, "a", "rec_%04d")); break;
    default:
        if (depth < max_depth)
            read_records(in.r_array_i(key, nullptr), depth);
        break;
    }
}

inline void walk(u_archive& in, int depth, u32 fields)
{
    for (u32 i = 0; i < fields && !exhausted(in); ++i) {
        const s32 before = in.unread();
        const u8 selector = in.r_u8(0, "selector");
        check(in.unread() < before);
        read_one(in, selector, depth);
    }
}

// Reads `data` as an archive whose options byte is `options`.
inline void run(u8 options, const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return;
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<u8> bytes(size + 1);
    bytes[0] = options;
    std::copy(data, data + size, bytes.begin() + 1);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    check(in.get() != nullptr);
    walk(*in, 0, 0xFFFFFFFFu);
}

} // namespace archive_fuzz
