/*
 * Names, stores and runs the inputs of blocks that have a variable number of them. The functions
 * in multi walk the pins and the record list side by side, entry i belonging to pin i. Starting
 * and stopping first bring the list to the pin count, saving takes the list as it is, and loading
 * insists that the saved count matches the pins. The list owns its array of pointers but not the
 * records they point to, so sources have to be stopped before the list goes away.
 */
#include "animation/graph/as_multi_source.h"

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/memory/u_memory.h"

namespace as {

namespace {

constexpr const char* source_list_tag = "multi_runtime_data";

} // namespace

// ---- pins ------------------------------------------------------------------------

multi_source_data::multi_source_data(const multi_source_data& other)
{
    (void)sources.assign(other.sources.begin(), other.sources.end());
}

void multi_source_data::enumerate_output_pins(block_data::output_enumerator each)
{
    enumerate_output_pins(sources, each);
}

// The name buffer is rewritten for each pin, so a callback that wants to keep a name needs its own
// copy. Sixteen bytes hold "source", up to nine digits and the terminator.
void multi_source_data::enumerate_output_pins(source_pins& pins, block_data::output_enumerator each)
{
    char name[16];
    for (u32 i = 0; i < pins.size(); ++i) {
        std::snprintf(name, sizeof name, "%s%u", "source", i);
        each(pins[i], name);
    }
}

// ---- blender fields --------------------------------------------------------------

void blender_multi_data::load_synch_type(u_archive& in, esynch_type& type)
{
    // The enum has u32 as its fixed underlying type, so the cast is defined for any stored number:
    // a 7, which has no enumerator, is held and saved again as 7.
    type = esynch_type(in.r_u32(0, "synch_type"));
}

void blender_multi_data::save_synch_type(u_archive& out, esynch_type type)
{
    out.w_u32(0, "synch_type", "u32", u32(type));
}

void blender_multi_data::load_dynamic(state*, u_archive& in, const ls_context&)
{
    load_synch_type(in, synch_type);
    (void)in.do_r_str_array(0, "events", events, 0);
}

void blender_multi_data::save_dynamic(const state*, u_archive& out, const ls_context&) const
{
    save_synch_type(out, synch_type);
    out.do_w_str_array(0, "events", "str_array16", events);
}

void blender_block_base_data::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    // Both bases are named outright, since an unqualified call would come back to this override.
    // The block's own fields come first, as in save_dynamic.
    block_data::load_dynamic(owner, in, context);
    blender_multi_data::load_dynamic(owner, in, context);
}

void blender_block_base_data::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    blender_multi_data::save_dynamic(owner, out, context);
}

// ---- the record list -------------------------------------------------------------

multi_runtime_data::multi_runtime_data(multi_runtime_data&& other) noexcept
    : entries(other.entries), capacity(other.capacity), count(other.count)
{
    // The source is emptied so that its destructor does not free the array that now belongs to
    // this list.
    other.entries = nullptr;
    other.capacity = 0;
    other.count = 0;
}

multi_runtime_data::~multi_runtime_data()
{
    // Size 0 gives the array back. The records behind the entries are not touched.
    memory().main_realloc(entries, 0, alignof(runtime_data*), source_list_tag);
}

bool multi_runtime_data::resize(u32 n)
{
    if (n == count)
        return true;
    // The count is kept in a u16: 65536 would be cut to 0.
    if (n > 0xFFFFu)
        return false;
    // The new array is filled before the old one is freed, so a refused allocation leaves the list
    // intact. Shrinking keeps the capacity, and growing again within it needs no heap.
    if (capacity < n) {
        auto* grown_entries = static_cast<runtime_data**>(
            memory().main_realloc(nullptr, sizeof(runtime_data*) * n, alignof(runtime_data*), source_list_tag, true));
        if (!grown_entries)
            return false;
        for (u32 i = 0; i < count; ++i)
            grown_entries[i] = entries[i];
        memory().main_realloc(entries, 0, alignof(runtime_data*), source_list_tag);
        entries = grown_entries;
        capacity = u16(n);
    }
    // Slots beyond the old count can still hold pointers from before a cut. Going from 3 entries
    // to 1 and back to 3 would otherwise bring two old records back.
    for (u32 i = count; i < n; ++i)
        entries[i] = nullptr;
    count = u16(n);
    return true;
}

// ---- multi_source_t --------------------------------------------------------------

namespace multi {

// A list the heap would not grow keeps its entries: only the sources it has
// room for run.
void start(const multi_source_data::source_pins& pins, multi_runtime_data& list, u32 time, update_context& context,
           const str_shared& name)
{
    (void)list.resize(pins.size());
    for (u32 i = 0; i < pins.size() && i < list.count; ++i)
        if (pins[i])
            pins[i]->start(list.entries[i], time, context, name);
}

// Unlike saving, this calls each linked pin that has a slot even when its entry is null, so a
// block's stop must cope with having no record.
void stop(const multi_source_data::source_pins& pins, multi_runtime_data& list, u32 time, update_context& context,
          int flag)
{
    (void)list.resize(pins.size());
    for (u32 i = 0; i < pins.size() && i < list.count; ++i)
        if (pins[i])
            pins[i]->stop(list.entries[i], time, context, flag);
}

void save_active(const multi_source_data::source_pins& pins, const state* owner, const multi_runtime_data& list,
                 u_archive& out, const ls_context& context)
{
    // The pin count is written, not the list's, because load_active compares it with the pins.
    // With three pins and only source 1 running, the output is 3, false, true with that source's
    // data, false.
    out.w_u32(0, "sources", "u32", pins.size());
    for (u32 i = 0; i < pins.size(); ++i) {
        const bool valid = pins[i] && i < list.count && list.entries[i];
        out.w_bool(0, "valid", "bool", valid);
        if (valid)
            pins[i]->save_active(list.entries[i], owner, out, context);
    }
}

bool load_active(multi_source_data::source_pins& pins, state* owner, multi_runtime_data& list, u_archive& in,
                 u16 version, update_context& context)
{
    const u32 n = in.r_u32(0, "sources");
    if (in.failed())
        return false;
    // Checked before the resize, so a damaged count never decides how much memory is requested.
    if (n != pins.size()) {
        in.fail("animation state: %u sources saved for %u pins", n, pins.size());
        return false;
    }
    if (!list.resize(n)) {
        in.fail("animation state: no memory for %u sources", n);
        return false;
    }
    for (u32 i = 0; i < n; ++i) {
        // Emptied first, so that a source saved as not running ends up without a record.
        list.entries[i] = nullptr;
        if (!in.r_bool(0, "valid"))
            continue;
        if (!pins[i]) {
            in.fail("animation state: source %u saved as running has no block", i);
            return false;
        }
        pins[i]->load_active(list.entries[i], owner, in, version, context);
        // Stops at the first failure, as the next source would read from the wrong place. Records
        // loaded before it stay in the list for the caller to deal with.
        if (in.failed())
            return false;
    }
    return true;
}

} // namespace multi

} // namespace as
