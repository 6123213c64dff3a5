// The reader of "content\sounds\sounds.bin" and its writing counterpart.
//
// The nodes in the file's order: the presets, "sound_params" (the
// definitions), "sound_masks", then, once the table is sorted and linked,
// "sound_schemes", "sound_effects", "echos" and "music_schemes". A node the
// file lacks reads as empty. Damage inside an element (a kind outside 0 to
// 5, a mask or item index outside the table, a mask naming another kind)
// skips that element with one "!" line; what was read before stays.

#include "sound/manager/sound_manager_impl.h"

#include <algorithm>

#include <SDL.h>

#include "core/archive/u_archive.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The name accessor must return a reference, which is why the callers' lambdas spell out their
// return type: plain deduction would copy the shared string on each comparison. The sort is not
// stable, so records with equal names may end up in either order.
template <class Table, class Name>
void sort_by_name(Table& table, Name name)
{
    std::sort(table.begin(), table.end(), [&](const auto& a, const auto& b) { return name(a) < name(b); });
}

// Both counts become doubles before the division, so parts of a second survive: 5,000,000 ticks at
// 10,000,000 ticks per second give 0.5.
double seconds_since(u64 start)
{
    return double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
}

} // namespace

// Opens the file and hands it to the overload below. When no archive can be made, it returns
// before that overload's unload_metadata(), so tables from an earlier load stay as they were.
void sound_manager::load()
{
    const u64 start = SDL_GetPerformanceCounter();
    gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(metadata_path);
    u_archive_ptr in = file ? create_u_archive_stream(file) : nullptr;
    rlog("* [sound] metadata file: %f sec", seconds_since(start));
    if (!in) {
        rlog("! sound: '%s' cannot be read; no sound is defined", metadata_path);
        return;
    }
    const u64 reading = SDL_GetPerformanceCounter();
    load(*in, nullptr);
    rlog("* [sound] metadata load: %f sec", seconds_since(reading));
    // Comes after the load because the definitions have to be in the tables by then.
    prefetch_sounds();
}

// Replaces the loaded metadata. The steps depend on their order: file_order, filled by
// read_definitions, is what read_masks and link_definitions use to turn file positions into
// definitions. Only the schemes can come from the second archive; a null one means they are in the
// metadata too.
void sound_manager::load(u_archive& metadata, u_archive* schemes)
{
    unload_metadata();
    gather_languages();
    // The engine's language is only the default: a target that is already set is kept through a
    // reload.
    if (m_language_target.size() == 0)
        m_language_target = engine.language();
    setup_language();
    // Made after setup_language(), since it takes m_language. It also gathers the counts of
    // corrected sources, so that a damaged file gives one summary line per problem instead of one
    // per source.
    metadata_load context{m_language};
    read_presets(metadata, m_presets);
    u_vector32<sound_handle_def*> file_order;
    read_definitions(metadata, context, file_order);
    read_masks(metadata, file_order);
    link_definitions(file_order);
    read_schemes(schemes ? *schemes : metadata);
    read_effects(metadata);
    read_music(metadata);
    if (context.bad_presets)
        rlog("! sound: %u sources name a preset beyond the %u presets; they use preset 0", context.bad_presets,
             source_type_preset_count);
    if (context.held_volumes)
        rlog("! sound: %u sources' \"nonpos_volume\" held at its largest value", context.held_volumes);
    if (context.held_lengths)
        rlog("! sound: %u sources' lengths held at %u frames", context.held_lengths, source_file_def::max_frames);
    u32 odd_buses = 0;
    // Valid buses run from 0 to bus_count - 1, so bus_count itself is already out of range. The
    // repacking passes the preset's own oneshot_ignore and spl back in and replaces only the bus.
    for (source_type& preset : m_presets)
        if (preset.bus() >= usound::bus_count) {
            ++odd_buses;
            preset.pack(preset.oneshot_ignore(), preset.spl(), bus_effects);
        }
    if (odd_buses)
        rlog("! sound: %u presets name a bus beyond the %u buses; they play on bus %u", odd_buses, usound::bus_count,
             bus_effects);
    if (metadata.failed())
        rlog("! sound: the metadata is damaged; what was read before the damage is kept");
}

// A preset's index is its place in source_type_preset_token, and save() goes through the same
// table, so reordering the tokens would change which preset an index means. If the list cannot
// grow it stays shorter, and save() writes default presets for the rest.
void sound_manager::read_presets(u_archive& in, u_vector<source_type>& presets)
{
    presets.clear();
    (void)presets.reserve(source_type_preset_count);
    u_archive_ptr section = in.do_r_section(0, "sound_source_type_preset");
    for (u32 i = 0; i < source_type_preset_count; ++i) {
        if (!grown(presets.push_back(source_type()), "sound presets"))
            return;
        // A missing sub-section still leaves a preset (all zero), so that
        // the indices keep their meaning.
        if (u_archive_ptr preset = section ? section->do_r_section(0, source_type_preset_token[i].name) : nullptr)
            presets.back().load(*preset);
    }
}

// Makes the definitions in file order and records one file_order entry per row, null for a row
// that was skipped. Without the nulls, later positions would shift: if row 1 of 0 to 2 is bad, a
// mask that names 2 must still find the third row.
void sound_manager::read_definitions(u_archive& in, metadata_load& context, u_vector32<sound_handle_def*>& file_order)
{
    auto rows = in.r_array(0, "sound_params", "rec_%04d");
    if (!rows)
        return;
    // The reservations only save regrowth, so a count that does not fit the data is passed over
    // and the rows are then read one at a time.
    if (rows->count_fits(8)) {
        (void)file_order.reserve(rows->count());
        if (rows->count() <= max_definitions)
            (void)m_defs.reserve(rows->count());
    }
    // Once a creation fails, no further one is tried and the message is not repeated, but the loop
    // goes on, so that the remaining rows still get their null entries.
    bool full = false;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const u32 type = (*row)->r_u32(0, "type");
        const str_shared& name = (*row)->r_str_borrowed(0, "name");
        sound_handle_def* made = nullptr;
        if (type >= usound::handle_type_count)
            rlog("! sound: definition %u '%s' is of kind %u; skipped", rows->index() - 1, name.c_str(), type);
        else if (!full && !(made = i_create_handle_def(type, name))) {
            rlog("! sound: no room for definition %u '%s' and those after it", rows->index() - 1, name.c_str());
            full = true;
        }
        // The masks name definitions by their position in the file.
        if (!grown(file_order.push_back(made), "sound definition order"))
            return;
        if (made)
            made->load(**row, context);
    }
}

// Fills the choosers from file positions. With file_order {A, B, M}, an entry with mask 2 and
// items {0, 1} makes M choose between A and B. It needs file_order rather than m_defs, whose order
// link_definitions changes.
void sound_manager::read_masks(u_archive& in, const u_vector32<sound_handle_def*>& file_order)
{
    u_archive_ptr section = in.do_r_section(0, "sound_masks");
    if (!section)
        return;
    const u32 count = section->r_u32(0, "mask_count");
    u_vector<u32> items;
    // The count comes from the file, so the loop also stops once the section has failed; a huge
    // count in a cut-off file does not keep it running.
    for (u32 entry = 0; entry < count && !section->failed(); ++entry) {
        const u32 index = section->r_u32(0, "mask");
        // Read before the mask index is checked, so that skipping a bad entry still leaves the
        // archive at the start of the next one.
        section->r_u32_array(0, "items", items);
        sound_handle_def* named = index < file_order.size() ? file_order[index] : nullptr;
        mask_def* chooser = named ? named->cast_mask_def() : nullptr;
        if (!chooser) {
            rlog("! sound: mask entry %u names definition %u, which is no chooser; skipped", entry, index);
            continue;
        }
        // A second entry for the same mask replaces the first one's items instead of adding to
        // them.
        chooser->items.clear();
        for (u32 item : items) {
            sound_handle_def* chosen = item < file_order.size() ? file_order[item] : nullptr;
            if (!chosen) {
                rlog("! sound: mask '%s' names definition %u, which does not exist; skipped", chooser->name.c_str(),
                     item);
                continue;
            }
            if (!grown(chooser->items.push_back(def_ref(chosen)), "sound mask items"))
                break;
        }
    }
}

// Sorts the definitions by name identity and builds two arrays parallel to m_defs: index i in
// m_def_keys, m_def_handles and m_defs means the same definition. Identities 30, 10, 20 at
// positions 0, 1, 2 sort to (10,1), (20,2), (30,0), so the table takes old entries 1, 2, 0.
void sound_manager::link_definitions(const u_vector32<sound_handle_def*>& file_order)
{
    // Sorted as (name identity, position) pairs, dense, then the table is
    // put in their order by moves (no count changes). What touches the
    // records themselves walks them in the order they were made, which is
    // the order of their memory.
    struct keyed {
        const void* key;
        u32 at;
    };
    u_vector32<keyed> order;
    u_vector<def_ref> sorted;
    u_vector<gtl::weak_ptr<usound::handle_def>> handles;
    // Room for everything is taken before anything is moved, so the pushes below cannot run out of
    // it and their results are dropped.
    if (!grown(order.reserve(m_defs.size()) && sorted.reserve(m_defs.size()) && handles.reserve(m_defs.size()) &&
                   m_def_keys.reserve(m_defs.size()) && m_def_handles.reserve(m_defs.size()),
               "sound definition names"))
        return;
    for (u32 i = 0; i < m_defs.size(); ++i) {
        (void)order.push_back({m_defs[i]->name.identity(), i});
        (void)handles.push_back(gtl::weak_ptr<usound::handle_def>(m_defs[i].get()));
    }
    // std::less gives a total order for pointers to unrelated objects, which the built-in < does
    // not promise.
    std::sort(order.begin(), order.end(),
              [](const keyed& a, const keyed& b) { return std::less<const void*>()(a.key, b.key); });
    m_def_keys.clear();
    m_def_handles.clear();
    for (const keyed& entry : order) {
        (void)sorted.push_back(std::move(m_defs[entry.at]));
        (void)m_def_keys.push_back(entry.key);
        (void)m_def_handles.push_back(std::move(handles[entry.at]));
    }
    m_defs = std::move(sorted);
    // Linking waits until the table and both arrays are in their final order. The raw pointers in
    // file_order are still good, because the sort moved the references and not the records.
    for (sound_handle_def* definition : file_order)
        if (definition)
            definition->link(*this);
}

void sound_manager::read_schemes(u_archive& in)
{
    if (auto rows = in.r_array(0, "sound_schemes", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            gtl::intrusive_ptr<scheme_handle> scheme(new scheme_handle);
            scheme->load(**row);
            if (!grown(m_schemes.push_back(scheme), "sound schemes"))
                break;
        }
    // Runs after a partial read as well, so the schemes that were kept are in name order.
    sort_by_name(m_schemes, [](const gtl::intrusive_ptr<scheme_handle>& s) -> const str_shared& { return s->name(); });
}

void sound_manager::read_effects(u_archive& in)
{
    if (auto rows = in.r_array(0, "sound_effects", "rec_%04d")) {
        if (rows->count_fits(4))
            (void)m_reverbs.reserve(rows->count());
        for (auto* row = rows->next(); *row; row = rows->next()) {
            reverb_def reverb;
            reverb.load(**row);
            if (!grown(m_reverbs.push_back(reverb), "reverb environments"))
                break;
        }
    }
    if (auto rows = in.r_array(0, "echos", "rec_%04d")) {
        if (rows->count_fits(4))
            (void)m_echos.reserve(rows->count());
        for (auto* row = rows->next(); *row; row = rows->next()) {
            echo_def echo;
            echo.load(**row);
            if (!grown(m_echos.push_back(echo), "echo environments"))
                break;
        }
    }
    sort_by_name(m_reverbs, [](const reverb_def& r) -> const str_shared& { return r.name; });
    sort_by_name(m_echos, [](const echo_def& e) -> const str_shared& { return e.name; });
}

// Unlike the schemes and effects, these keep their file order. Their load is given the manager, so
// it comes after the definitions are linked.
void sound_manager::read_music(u_archive& in)
{
    if (auto rows = in.r_array(0, "music_schemes", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            gtl::intrusive_ptr<music_scheme> scheme(new music_scheme);
            scheme->load(**row, *this);
            if (!grown(m_music_schemes.push_back(scheme), "music schemes"))
                break;
        }
}

// ---- writing -------------------------------------------------------------------

void sound_manager::save(u_archive& out) const
{
    // Writers live in their own scopes here and below, so one is gone before the next node is
    // opened. The nodes have to follow the order in which load() reads them.
    if (auto section = out.do_w_section(0, "sound_source_type_preset", "section"))
        for (u32 i = 0; i < source_type_preset_count; ++i)
            if (auto preset = section->do_w_section(0, source_type_preset_token[i].name, "section"))
                (i < m_presets.size() ? m_presets[i] : source_type()).save(*preset, false);
    {
        // Rows go out in table order, so a definition's index in m_defs becomes its file position,
        // which save_masks relies on.
        auto rows = out.w_array(0, "sound_params", "rec_%04d", m_defs.size());
        for (const def_ref& definition : m_defs) {
            u_archive& row = **rows->next();
            row.w_u32(0, "type", "u32", definition->type);
            row.w_str(0, "name", "stringz", definition->name);
            definition->save(row);
        }
    }
    save_masks(out);
    {
        auto rows = out.w_array(0, "sound_schemes", "rec_%04d", m_schemes.size());
        for (const gtl::intrusive_ptr<scheme_handle>& scheme : m_schemes)
            scheme->save(**rows->next());
    }
    {
        auto rows = out.w_array(0, "sound_effects", "rec_%04d", m_reverbs.size());
        for (const reverb_def& reverb : m_reverbs)
            reverb.save(**rows->next());
    }
    {
        auto rows = out.w_array(0, "echos", "rec_%04d", m_echos.size());
        for (const echo_def& echo : m_echos)
            echo.save(**rows->next());
    }
    auto rows = out.w_array(0, "music_schemes", "rec_%04d", m_music_schemes.size());
    for (const gtl::intrusive_ptr<music_scheme>& scheme : m_music_schemes)
        scheme->save(**rows->next());
}

// The choosers' items by their positions in the table as it is saved.
void sound_manager::save_masks(u_archive& out) const
{
    // The reader takes this many entries, so the count by type has to agree with the
    // cast_mask_def() test that decides below what is written.
    u32 count = 0;
    for (const def_ref& definition : m_defs)
        count += definition->type == usound::handle_mask ? 1 : 0;
    u_archive_ptr section = out.do_w_section(0, "sound_masks", "section");
    if (!section)
        return;
    section->w_u32(0, "mask_count", "u32", count);
    for (u32 i = 0; i < m_defs.size(); ++i) {
        mask_def* chooser = m_defs[i]->cast_mask_def();
        if (!chooser)
            continue;
        u_vector<u32> items;
        for (const def_ref& item : chooser->items) {
            // The binary search needs m_defs in the order that < gives on names. The offset found
            // is the item's row in "sound_params": an item at m_defs[7] is written as 7.
            const def_ref* at = std::lower_bound(m_defs.begin(), m_defs.end(), item->name,
                                                 [](const def_ref& d, const str_shared& key) { return d->name < key; });
            (void)items.push_back(u32(at - m_defs.begin()));
        }
        section->w_u32(0, "mask", "u32", i);
        section->w_u32_array(0, "items", "u32_array", items);
    }
}
