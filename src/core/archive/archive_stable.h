#pragma once
// archive_stable: the string table of an archive with the string_table
// option.
//
// Writing, it gives each distinct string a u32 index in order of first use,
// and at the end stores every string once after the data, so a save in which
// the same class and bone names recur keeps each name once. The strings are
// kept by index and found through an open-addressing hash of their nodes, so
// a write costs one probe or two whatever the table's size. Reading, it
// holds the strings by index.
//
// Stream layout (owned table): the archive's data lies in a chunk {0, n}
// that follows the options byte; the table is the chunk {0, m} after it:
// a u32 count, then count NUL-terminated strings in index order.
//
// Holders: archives and the callers that hand a table to them. The archive
// that holds a table alone owns it: only an owned table is written to the
// stream (and emptied) when the archive ends, or loaded from the stream when
// it begins. A caller that keeps its own reference shares the table instead:
// a memory archive writes indices into it, the caller calls make_readable,
// and the archive reads the same strings back with no table in the bytes.
//
// Threads: the count is atomic, so a table may be released on any thread;
// its contents are used by one archive on one thread at a time.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace vfs {
class reader_base;
class istorage;
} // namespace vfs

class archive_stable : public gtl::intrusive_base {
public:
    // A new empty table held by the returned pointer.
    static gtl::intrusive_ptr<archive_stable> create();
    ~archive_stable();
    archive_stable(const archive_stable&) = delete;
    archive_stable& operator=(const archive_stable&) = delete;

    // ---- writing ----
    // The index of the string, a new one on its first use. Strings are told
    // apart by node: equal texts of different string types get two indices.
    // The null string has an index of its own. 0xFFFFFFFF when no memory
    // is left for a new entry.
    u32 write(const str_shared& text)
    {
        // A string met before and found in its home slot, inline.
        if (m_slots) [[likely]] {
            const slot& home = m_slots[home_of(text.identity(), m_slot_shift)];
            if (home.node == text.identity() && home.index_1 != 0) [[likely]]
                return home.index_1 - 1;
        }
        return write_probing(text);
    }
    // Closes the storage's open chunk (the archive's data chunk), appends
    // the table chunk and empties the writing side.
    void write_end(vfs::istorage& storage);
    // Indices given so far.
    u32 written() const { return m_written.size(); }

    // ---- reading ----
    // Loads the table of an archive whose cursor stands just after the
    // options byte, at the data chunk's header. On success the cursor moves
    // to the data chunk's first byte and true is returned; a table that is
    // missing, damaged or does not fit leaves the cursor alone and returns
    // false (the archive then reads its strings inline).
    bool read_begin(vfs::reader_base& lane);
    // Releases the strings read.
    void read_end();
    // Fills the reading side from the writing side (every string at its
    // index), keeping the writing side. The holder of a shared table calls
    // it between writing and reading a memory archive.
    void make_readable();
    // The string at `index`, or null when there is none.
    const str_shared* at(u32 index) const
    {
        return index < m_strings.size() ? &m_strings[index] : nullptr;
    }
    u32 readable() const { return m_strings.size(); }

private:
    // A hash slot: the string's node and 1 + its index (0 for a free slot).
    // Strings are told apart by node, so the node is the whole key and a
    // probe never looks at the string itself.
    struct slot {
        const void* node;
        u32 index_1;
    };

    // Fibonacci hashing: the top bits of the node address's product with
    // 2^64 / phi, which every bit of the address reaches.
    static u32 home_of(const void* node, u32 shift)
    {
        return u32((u64(reinterpret_cast<uintptr_t>(node)) * 0x9E3779B97F4A7C15ull) >> shift);
    }

    archive_stable() = default;
    // write() beyond the home slot: probes on, or adds the string.
    u32 write_probing(const str_shared& text);
    bool load(const u8* strings, u32 bytes, u32 count);
    // The slot of the text, or the free slot where it would go.
    slot& find(const str_shared& text);
    // Doubles the slots (or makes the first ones) and hashes every string
    // written so far into them; false when no memory is left.
    bool grow_slots();

    // The strings written, at their indices; 32-bit counts, so a table is
    // not limited to 65,535 strings.
    u_vector32<str_shared> m_written;
    slot* m_slots = nullptr;
    // Slots - 1; the slot count is a power of two, at least twice the
    // strings written.
    u32 m_slot_mask = 0;
    // 64 - log2(slots): the hash keeps the product's top bits.
    u32 m_slot_shift = 64;
    u_vector32<str_shared> m_strings;
};
