// Arbitrary bytes as a chunk file: every chunk operation and string read must
// fail softly, stay inside the bytes and always move forward. The walk
// descends into every chunk as a chunk file of its own (a bounded depth).
// The first input byte picks the ids the lookups ask for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fs/reader.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

constexpr int max_depth = 6;

void check_inside(const vfs::reader_base& parent, const vfs::reader_base& child)
{
    check(child.size() >= 0);
    check(child.data() >= parent.data());
    check(child.data() + child.size() <= parent.data() + parent.size());
}

void read_strings(vfs::reader_base reader)
{
    char text[16];
    u_string<32> line;
    str_shared shared;
    while (!reader.eof()) {
        const s32 before = reader.tell();
        switch (before % 4) {
        case 0: reader.r_stringz(text, sizeof(text)); break;
        case 1: reader.r_string(line); break;
        case 2: reader.r_stringz(shared, 0); break;
        default: reader.skip_stringz(); break;
        }
        check(reader.tell() > before && reader.tell() <= reader.size());
    }
}

void walk(const vfs::reader_base& range, u32 wanted, int depth)
{
    if (depth > max_depth)
        return;
    vfs::reader_base reader = range;
    u8 copy[64];
    vfs::reader_base out;
    u32 size = 0;

    if (reader.chunk_find(wanted))
        check_inside(range, vfs::reader_base(reader.pointer(), reader.elapsed()));
    reader.seek(0);
    reader.chunk_read(wanted, copy, sizeof(copy));
    if (gtl::intrusive_ptr<vfs::ireader> chunk = reader.chunk_open(wanted))
        check_inside(range, *chunk);
    reader.seek(0);
    if (reader.chunk_open_try_current(wanted, out))
        check_inside(range, out);

    // Every form of stepping through the run at the current position.
    reader.seek(0);
    while (!reader.eof()) {
        const s32 before = reader.tell();
        if (gtl::intrusive_ptr<vfs::ireader> chunk = reader.chunk_open_at_current_position(0))
            check_inside(range, *chunk);
        check(reader.tell() > before);
    }
    reader.seek(0);
    while (!reader.eof()) {
        const s32 before = reader.tell();
        if (reader.chunk_open_at_current_position(0, out))
            check_inside(range, out);
        check(reader.tell() > before);
    }
    reader.seek(0);
    while (!reader.eof()) {
        const s32 before = reader.tell();
        reader.chunk_skip_at_current_position(0);
        check(reader.tell() > before);
    }
    reader.seek(0);
    while (reader.chunk_try_open_at_current_position(0, size))
        reader.advance(s32(size));
    reader.seek(0);
    while (reader.chunk_try_open_at_current_position(0)) {
    }
    reader.seek(0);
    while (reader.chunk_try_open_at_current_position(0, out)) {
        check_inside(range, out);
        walk(out, wanted, depth + 1);
    }

    u32 id = 0;
    s32 last_end = 0;
    for (gtl::intrusive_ptr<vfs::ireader> chunk = reader.chunk_open_iterator(id, nullptr); chunk;
         chunk = reader.chunk_open_iterator(id, chunk.get())) {
        check_inside(range, *chunk);
        check(chunk->end_offset() > last_end);
        last_end = chunk->end_offset();
        read_strings(*chunk);
    }
    read_strings(range);
}

} // namespace

FUZZ_TARGET(chunk_reader)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    // An exact-size copy, so any overrun lands outside the allocation.
    const std::vector<u8> bytes(data + 1, data + size);
    const vfs::reader_base range(bytes.data(), s32(bytes.size()));
    walk(range, data[0] & 3, 0);
    return 0;
}
