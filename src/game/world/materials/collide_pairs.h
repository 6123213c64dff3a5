#pragma once
// collide_pairs: what a collision of any two game materials produces, one
// collide_desc per unordered pair of ids (a material with itself counted).
//
// With N materials the table holds N(N+1)/2 slots in rows: row i holds the
// pairs (i, i), (i, i+1), ..., (i, N-1), so the pair (a, b) with
// i = min(a, b) and j = max(a, b) lies at slot N*i + j - i(i+1)/2. Counts
// and slots are computed in 64 bits: 65,535 materials make over 2^31
// slots, more than the table may take, which the load refuses.
//
// In the material file the array "pairs" holds one element per pair, in
// any order: "mtl0" and "mtl1" (the two names, either way round), the
// effect and the mark description. Elements naming a material the library
// lacks are skipped; a pair the file does not name keeps an empty
// description.
//
// Threads: built at application start (and by append_material), freed at
// its end, on the main thread; get() from any thread in between.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "game/world/materials/game_material_desc.h"

namespace game_material {

class manager;

class collide_pairs {
public:
    // The slot of the pair under a table of `count` materials.
    static u64 slot(u32 count, u16 a, u16 b)
    {
        const u64 i = a < b ? a : b, j = a < b ? b : a;
        return u64(count) * i + j - i * (i + 1) / 2;
    }
    static u64 slot_count(u32 count) { return u64(count) * (count + 1) / 2; }

    // Sizes the table to the library's materials and reads "pairs"; false,
    // with an empty table, when the table cannot be had.
    bool load(u_archive& in, const manager& library);
    // Writes "pairs" for the `material_count` named materials.
    void save(u_archive& out, u32 material_count, const manager& library) const;
    void unload();
    // Grows the table by the library's newest material `added`: its pairs
    // copy those of `source` (empty without one). False, the table as it
    // was, when the larger table cannot be had.
    bool on_append_material(const material& added, const material* source, const manager& library);

    // Either order; null when either id is not below the table's count.
    const collide_desc* get(u16 a, u16 b) const
    {
        const u32 i = a < b ? a : b, j = a ^ b ^ i;
        // j >= i: one test bounds both.
        if (j >= m_count)
            return nullptr;
        return m_rows[i] + j;
    }
    u32 material_count() const { return m_count; }

private:
    // Sizes the slots for `count` materials, each with the two materials
    // of its pair and an empty description.
    bool make(u_vector32<collide_desc>& slots, u32 count, const manager& library) const;

    // Fills m_rows for the slots and count.
    bool index_rows();

    u_vector32<collide_desc> m_slots;
    // Per row i, where the slot of (i, 0) would lie (slot(i, i) - i), so
    // that a lookup is one load and an add.
    u_vector<collide_desc*> m_rows;
    u32 m_count = 0;
};

} // namespace game_material
