/*
 * Builds, fills, saves and grows the triangular table of material pairs. Both loading and
 * appending size the slots through make, which ties each slot to its two materials, then rebuild
 * the row pointers that lookups go through. The rows point into the slots, so the two must change
 * together.
 */
#include "game/world/materials/collide_pairs.h"

#include <utility>

#include "core/log/log.h"
#include "game/world/materials/game_material_manager.h"
#include "game/world/materials/material_descs.h"

namespace game_material {
namespace {

// Reads one element into its slot, or into a scratch record when it names
// a material the library lacks: the fields are read either way, so that
// the next element is found.
void load_pair(u_archive& in, const manager& library, u_vector32<collide_desc>& slots, u32 count)
{
    const u16 a = library.material_index(in.r_str(0, "mtl0"));
    const u16 b = library.material_index(in.r_str(0, "mtl1"));
    collide_desc skipped;
    // Both indices must be below the count before a slot is computed, since an out-of-range id
    // would give a slot belonging to another pair or past the end.
    collide_desc& target = a < count && b < count ? slots[u32(collide_pairs::slot(count, a, b))] : skipped;
    load_effect(target.effect, in);
    load_mark(target.mark, in);
}

void copy_description(collide_desc& to, const collide_desc& from)
{
    // Leaves `larger` and `smaller` alone: the target keeps the materials of its own pair and
    // takes only the description.
    to.effect = copy_effect(from.effect);
    to.mark = from.mark;
}

} // namespace

bool collide_pairs::make(u_vector32<collide_desc>& slots, u32 count, const manager& library) const
{
    const u64 total = slot_count(count);
    // The total is compared in 64 bits before the cast, which would otherwise wrap and give a
    // table too small for its pairs.
    if (total > 0xFFFFFFFFu || !slots.resize(u32(total))) {
        rlog("! game materials: no room for the %llu pairs of %u materials", (unsigned long long)total, count);
        return false;
    }
    for (u32 i = 0; i < count; ++i)
        for (u32 j = i; j < count; ++j) {
            // j starts at i, so each unordered pair is visited once and `larger` gets the higher
            // id. With 3 materials the pair (1, 2) lies at 3*1 + 2 - 1 = slot 4.
            collide_desc& pair = slots[u32(slot(count, u16(i), u16(j)))];
            pair.larger = library.record(u16(j));
            pair.smaller = library.record(u16(i));
        }
    return true;
}

bool collide_pairs::index_rows()
{
    if (!m_rows.resize(m_count)) {
        rlog("! game materials: no room for the rows of %u materials", m_count);
        unload();
        return false;
    }
    // With 3 materials row 1 begins at slot 3, so its pointer is set to slot 2; adding j = 2 then
    // reaches slot 4, the pair (1, 2).
    for (u32 i = 0; i < m_count; ++i)
        m_rows[i] = m_slots.data() + u32(slot(m_count, u16(i), u16(i))) - i;
    return true;
}

bool collide_pairs::load(u_archive& in, const manager& library)
{
    unload();
    const u32 count = library.material_count(false);
    if (!make(m_slots, count, library)) {
        // m_count is still 0 after the unload above, so lookups return null once the slots are
        // dropped.
        m_slots = u_vector32<collide_desc>();
        return false;
    }
    m_count = count;
    if (!index_rows())
        return false;
    if (auto rows = in.r_array(0, "pairs", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next())
            load_pair(**row, library, m_slots, m_count);
    return true;
}

void collide_pairs::save(u_archive& out, u32 material_count, const manager& library) const
{
    (void)library;
    // The array is sized for named materials only, while the loop below skips pairs with an
    // unnamed one: 2 named out of 3 give 3 elements from 6 slots.
    auto rows = out.w_array(0, "pairs", "rec_%04d", u32(slot_count(material_count)));
    for (const collide_desc& pair : m_slots) {
        if (pair.larger->name.size() == 0 || pair.smaller->name.size() == 0)
            continue;
        u_archive& row = **rows->next();
        row.w_str(0, "mtl0", "stringz", pair.larger->name);
        row.w_str(0, "mtl1", "stringz", pair.smaller->name);
        save_effect(pair.effect, row);
        save_mark(pair.mark, row);
    }
}

void collide_pairs::unload()
{
    m_slots = u_vector32<collide_desc>();
    m_rows = u_vector<collide_desc*>();
    m_count = 0;
}

bool collide_pairs::on_append_material(const material& added, const material* source, const manager& library)
{
    const u32 count = m_count + 1;
    u_vector32<collide_desc> grown;
    // The new id must be the next free one, as ids double as table indices. The larger table is
    // built aside, so a failure here leaves the current one untouched.
    if (added.id != m_count || !make(grown, count, library))
        return false;
    for (u32 i = 0; i < m_count; ++i)
        for (u32 j = i; j < m_count; ++j) {
            // Slots depend on the count, so each pair has to be moved by its ids: (1, 1) is slot 2
            // among 2 materials but slot 3 among 3.
            collide_desc& from = m_slots[u32(slot(m_count, u16(i), u16(j)))];
            collide_desc& to = grown[u32(slot(count, u16(i), u16(j)))];
            to.effect = std::move(from.effect);
            to.mark = from.mark;
        }
    // The pair (new, source) is made before (new, new), which thus copies
    // the source with itself.
    for (u32 k = 0; k < count; ++k)
        if (source)
            copy_description(grown[u32(slot(count, added.id, u16(k)))], grown[u32(slot(count, source->id, u16(k)))]);
    m_slots = std::move(grown);
    m_count = count;
    // The old rows still refer to the previous slots and lack the new material's row.
    return index_rows();
}

} // namespace game_material
