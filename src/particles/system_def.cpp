/*
 * Reads and writes particle system definitions through an archive, with times as seconds in the
 * archive and milliseconds in memory. Loading reads the system's own fields, replaces the item
 * list with the array's records and reports failure through the archive's failed state; saving
 * writes the same fields in the same order. The physics variant is resolved from its name on
 * demand and cached, and a save then prefers the name of the resolved definition.
 */
#include "particles/system_def.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "particles/particle_manager.h"

namespace upapi {

namespace {

// The file's item flags have bits 0 and 1 the other way round.
u8 swap_low_bits(u8 bits) { return u8((bits & ~3u) | ((bits & 1u) << 1) | ((bits >> 1) & 1u)); }

// Covers the six flags from fl_enabled to fl_death_root_parent; fl_loaded and bit 7 live in memory
// and are never written.
constexpr u8 stored_item_bits = 0x3F;

} // namespace

void sp_item::load(u_archive& in)
{
    main_effect_name = in.r_str(0, "main_effect_name");
    probability = in.r_fp32(0, "probability");
    timetable_1 = seconds_to_ms(in.r_fp32(0, "timetable_1"));
    timetable_2 = seconds_to_ms(in.r_fp32(0, "timetable_2"));
    freeze_time_1 = seconds_to_ms(in.r_fp32(0, "freeze_time_1"));
    freeze_time_2 = seconds_to_ms(in.r_fp32(0, "freeze_time_2"));
    on_playing_effect_name = in.r_str(0, "on_playing_effect_name");
    on_birth_effect_name = in.r_str(0, "on_birth_effect_name");
    on_death_effect_name = in.r_str(0, "on_death_effect_name");
    const u8 stored = in.r_bool8(0, "flags");
    // A stored 0x05 becomes 0x06 after the swap and 0x46 with fl_loaded, so the item stops softly
    // and uses the modifier but is not enabled. Bits 6 and 7 of the stored byte are ignored.
    flags = u8((flags & 0x80) | swap_low_bits(stored & stored_item_bits) | fl_loaded);
}

void sp_item::save(u_archive& out) const
{
    out.w_str(0, "main_effect_name", "stringz", main_effect_name);
    out.w_fp32(0, "probability", "fp32", probability);
    out.w_fp32(0, "timetable_1", "fp32", ms_to_seconds(timetable_1));
    out.w_fp32(0, "timetable_2", "fp32", ms_to_seconds(timetable_2));
    out.w_fp32(0, "freeze_time_1", "fp32", ms_to_seconds(freeze_time_1));
    out.w_fp32(0, "freeze_time_2", "fp32", ms_to_seconds(freeze_time_2));
    out.w_str(0, "on_playing_effect_name", "stringz", on_playing_effect_name);
    out.w_str(0, "on_birth_effect_name", "stringz", on_birth_effect_name);
    out.w_str(0, "on_death_effect_name", "stringz", on_death_effect_name);
    // The swap is its own inverse, so an item loaded as 0x46 is written back as 0x05.
    out.w_bool8_bits(0, "flags", "bool8", swap_low_bits(flags & stored_item_bits));
}

system_def::system_def(const str_shared& def_name) : base_def(def_name) {}

system_def::~system_def()
{
    for (sp_item* item : items)
        delete item;
}

void system_def::_load_def(u_archive& in)
{
    time_limit = seconds_to_ms(in.r_fp32(0, "time_limit"));
    flags = in.r_u32(0, "flags");
    physics_variant_name = in.r_str(0, "physx_alias");
}

void system_def::_save_def(u_archive& out) const
{
    out.w_fp32(0, "time_limit", "fp32", ms_to_seconds(time_limit));
    out.w_u32(0, "flags", "u32", flags);
    // A name that was never looked up, or was not found, is written back as it was read.
    const system_def* resolved = physics_variant_found.load(std::memory_order_acquire);
    out.w_str(0, "physx_alias", "stringz", resolved ? resolved->name : physics_variant_name);
}

bool system_def::_load(u_archive& in)
{
    _load_def(in);
    for (sp_item* item : items)
        delete item;
    // The old pointers must leave the list here, since a failed load returns with the list as it
    // stands and the destructor deletes whatever it holds.
    items.release();
    // Sampled after the definition's own fields, so the message below blames the array only when
    // reading the array is what failed.
    const bool failed_before = in.failed();
    auto records = in.r_array(0, "items", "item_%.4d");
    // A record cut before its array is not a system of no items.
    if (!records && !in.failed())
        in.fail("the array \"items\" is missing");
    // Checked before the reserve, so a damaged count cannot ask for a huge allocation: 65,535
    // records pass, 65,536 fail.
    if (records && records->count() > 0xFFFF)
        in.fail("\"items\" claims %u records", records->count());
    if (records && !in.failed()) {
        if (!grown(items.reserve(records->count()), "particle system items"))
            in.fail("no room for %u items", records->count());
        for (auto* record = records->next(); *record && !in.failed(); record = records->next()) {
            sp_item* item = new sp_item;
            item->load(**record);
            // The list owns an item once it is pushed; one that did not fit has to be deleted
            // here.
            if (!items.push_back(item))
                delete item;
        }
        // A loop that stopped early without an error still counts as a failure, so a shortened
        // array is not taken for a whole one.
        if (records->index() < records->count() && !in.failed())
            in.fail("\"items\" ends after %u of %u records", records->index(), records->count());
    }
    if (!failed_before && in.failed())
        rlog("! particles: \"%s\": the array \"items\" of \"%s\" runs past the data", particles_file_name,
             name.c_str());
    return !in.failed();
}

void system_def::_save(u_archive& out) const
{
    _save_def(out);
    auto records = out.w_array(0, "items", "Item #%.4d", items.size());
    for (const sp_item* item : items)
        item->save(**records->next());
}

system_def* physics_variant(system_def& definition)
{
    // Seeing `known` set with acquire makes the earlier store of `found` visible, which is why the
    // relaxed load is enough. A null answer is cached too, so a name that was not found is not
    // searched again.
    if (definition.physics_variant_known.load(std::memory_order_acquire))
        return definition.physics_variant_found.load(std::memory_order_relaxed);
    system_def* found = nullptr;
    if (definition.physics_variant_name.size() != 0)
        found = g_particles->find_system(definition.physics_variant_name);
    definition.physics_variant_found.store(found, std::memory_order_relaxed);
    // Must stay after the store of `found`: in the other order a second thread could take the
    // initial null for the answer.
    definition.physics_variant_known.store(true, std::memory_order_release);
    return found;
}

} // namespace upapi
