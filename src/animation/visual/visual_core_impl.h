#pragma once
// The definitions of visual::core (visual_core.h), for the files that
// instantiate it for a block type: vs::block (objects/vs/visual_core.cpp) and the
// animation graph's as::block_data (animation/graph/states/as_state.cpp).
// Include it nowhere else.
//
// The container reaches the pins of its blocks through two functions that
// the block type's namespace supplies, found by argument-dependent lookup:
//   bool link_pins(Block& source, u32 output, Block& target, u32 input);
//   bool append_output_links(Block& item, u32 index,
//                            const u_vector<Block*>& blocks,
//                            u_vector<_vec4<s16>>& out);
// the first links output pin `output` of `source` to input pin `input` of
// `target` (false when either is not there); the second appends one
// (index, output, target index, input) record per link of the block's
// output pins, the target index being the count of `blocks` for a target
// that is not listed, and answers false once `out` is full.

#include <cstdio>

#include "animation/visual/visual_core.h"
#include "core/archive/u_archive.h"
#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace visual::core_detail {

constexpr u32 array_form = 0xFFFFFFFFu;
constexpr u32 max_entries = 0xFFFFu;
// A link record needs its four values at least.
constexpr u32 link_record_bytes = 8;

struct field_name {
    explicit field_name(const char* format, u32 value) { std::snprintf(text, sizeof text, format, value); }
    char text[24];
};

} // namespace visual::core_detail

namespace visual {

template <class Block, class Context>
void core<Block, Context>::keep_groups()
{
    if (!m_groups)
        m_groups = new group_list;
}

template <class Block, class Context>
void core<Block, Context>::e_clear_groups()
{
    if (!m_groups)
        return;
    for (group* each : *m_groups)
        delete each;
    m_groups->release();
}

// A graph without a group list still reads every record, so that records
// lying in place are stepped over.
template <class Block, class Context>
void core<Block, Context>::load_groups(u_archive& in)
{
    auto records = in.r_array(0, "groups", "group_%d");
    if (!records)
        return;
    e_clear_groups();
    for (auto* record = records->next(); *record; record = records->next()) {
        group* item = new group;
        item->load_dynamic(**record);
        if (!m_groups || !m_groups->push_back(item))
            delete item;
    }
}

template <class Block, class Context>
void core<Block, Context>::save_groups(u_archive& out) const
{
    const u32 count = m_groups ? m_groups->size() : 0;
    auto records = out.w_array(0, "groups", "group_%d", count);
    for (u32 i = 0; i < count; ++i)
        save_group(**records->next(), *(*m_groups)[i]);
}

// ---- life ------------------------------------------------------------------

template <class Block, class Context>
core<Block, Context>::~core()
{
    withdraw_callbacks();
    drop_blocks();
    e_clear_groups();
    delete m_groups;
}

template <class Block, class Context>
void core<Block, Context>::withdraw_callbacks()
{
    if (!g_game)
        return;
    g_game->link_callbacks.remove(serializable_callback::bind<&core::try_link>(this, 0));
    g_game->link_callbacks.remove(serializable_callback::bind<&core::try_destroy>(this, 0));
}

template <class Block, class Context>
void core<Block, Context>::queue_link()
{
    if (g_game)
        g_game->link_callbacks.add(serializable_callback::bind<&core::try_link>(this, 0));
}

template <class Block, class Context>
void core<Block, Context>::drop_blocks()
{
    for (Block* item : m_blocks)
        item->unload_dynamic();
    for (Block*& item : m_blocks) {
        Block* doomed = item;
        item = nullptr;
        delete doomed;
    }
    m_blocks.release();
    m_records.release();
}

template <class Block, class Context>
void core<Block, Context>::unload()
{
    drop_blocks();
    e_clear_groups();
    m_linked = true;
}

template <class Block, class Context>
void core<Block, Context>::on_block_removed(Block* item)
{
    for (u32 i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i] == item) {
            m_blocks.erase(i);
            item->unlink();
            return;
        }
}

// ---- loading ---------------------------------------------------------------

template <class Block, class Context>
bool core<Block, Context>::load(u_archive& in, Context context, bool link_now, bool stay_unlinked)
{
    load_groups(in);
    if (!load_blocks(in, context) || in.failed()) {
        rlog("!G script %s: damaged graph, not loaded", dbg_name());
        unload();
        return false;
    }
    after_load(link_now, stay_unlinked);
    return true;
}

template <class Block, class Context>
void core<Block, Context>::after_load(bool link_now, bool stay_unlinked)
{
    m_linked = false;
    if (stay_unlinked)
        return;
    if (link_now)
        link(0u);
    else
        queue_link();
}

template <class Block, class Context>
bool core<Block, Context>::load_blocks(u_archive& in, Context context)
{
    auto blocks = in.do_r_section(0, "blocks");
    if (!blocks) {
        rlog("!G script %s: no \"blocks\" section", dbg_name());
        return false;
    }
    const u16 version = blocks->r_u16(0, "version");
    const u32 stored_count = blocks->r_u32(0, "block_count");
    if (!read_block_records(*blocks, version, stored_count, context)) {
        // Fields after a section in place cannot be found again: nothing
        // more is read from this archive.
        if (blocks.get() == &in)
            in.fail("script %s: blocks cannot be passed over", dbg_name());
        return false;
    }
    blocks = nullptr;
    read_link_records(in);
    return true;
}

template <class Block, class Context>
bool core<Block, Context>::read_block_records(u_archive& blocks, u16 version, u32 stored_count, Context context)
{
    typename u_archive::array_ptr records;
    u32 count = stored_count;
    if (stored_count == core_detail::array_form) {
        records = blocks.r_array_i(0, "block_%04d");
        count = records ? records->count() : 0;
    }
    const u32 first = m_blocks.size();
    if (count > core_detail::max_entries - first) {
        rlog("!G script %s: %u blocks, more than %u", dbg_name(), count, core_detail::max_entries);
        return false;
    }
    if (!m_blocks.reserve(first + count)) {
        rlog("!G script %s: no memory for %u blocks", dbg_name(), count);
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        u_archive_ptr record;
        if (records)
            record = *records->next();
        else
            record = blocks.do_r_section(0, core_detail::field_name("block_%d", i).text);
        if (!record) {
            rlog("!G script %s: block %u of %u is missing", dbg_name(), i, count);
            return false;
        }
        Block* item = load_block(*record, version, context);
        if (!item)
            return false;
        (void)m_blocks.push_back(item);  // room reserved above
        // A stored count the data cannot back ends with the data.
        if (record->failed())
            return false;
    }
    return true;
}

template <class Block, class Context>
void core<Block, Context>::read_link_records(u_archive& in)
{
    const u32 count = in.r_u32(0, "link_count");
    if (count > u32(in.unread()) / core_detail::link_record_bytes) {
        in.fail("script %s: %u links, more than the record holds", dbg_name(), count);
        return;
    }
    if (m_records.size() + count <= core_detail::max_entries)
        (void)m_records.reserve(m_records.size() + count);  // only a hint
    for (u32 i = 0; i < count; ++i) {
        const link_record record = in.r_vec4s16(0, core_detail::field_name("%u", i).text);
        (void)m_records.push_back(record);  // records beyond 65,535 are dropped
    }
}

template <class Block, class Context>
bool core<Block, Context>::load_ref(const char* name, u_archive*, Context context, bool link_now,
                                    bool stay_unlinked)
{
    char path[1024];
    const int length = std::snprintf(path, sizeof path, "content\\scripts\\%s.bin", name ? name : "");
    if (!name || length < 0 || u32(length) >= sizeof path) {
        rlog("!G script name too long: %.64s...", name ? name : "");
        return false;
    }
    // No file registry: no content to read scripts from.
    if (!vfs::registry_exists())
        return false;
    u_archive_ptr archive = create_u_archive_stream(engine.load_config(path));
    if (!archive)
        return false;
    u_archive_ptr script = archive->do_r_section(0, "script");
    if (!script)
        return false;
    return load(*script, context, link_now, stay_unlinked);
}

// ---- saving ----------------------------------------------------------------

template <class Block, class Context>
void core<Block, Context>::save(u_archive& out, u16 version, Context context, bool) const
{
    save_groups(out);
    save_blocks(out, version, context);
    record_list links(m_records);
    if (links.size() + 128 <= core_detail::max_entries)
        (void)links.reserve(links.size() + 128);  // only a hint
    for (u32 i = 0; i < m_blocks.size(); ++i)
        save_block_connectivity(i, *m_blocks[i], links);
    out.w_u32(0, "link_count", "u32", links.size());
    for (u32 i = 0; i < links.size(); ++i)
        out.w_vec4s16(0, core_detail::field_name("%u", i).text, "vec4s16", links[i]);
}

template <class Block, class Context>
void core<Block, Context>::save_blocks(u_archive& out, u16 version, Context context) const
{
    auto blocks = out.do_w_section(0, "blocks", "section");
    blocks->w_u16(0, "version", "u16", version);
    blocks->w_u32(0, "block_count", "u32", core_detail::array_form);
    auto records = blocks->w_array_i(0, "block_%04d", m_blocks.size());
    for (const Block* item : m_blocks)
        save_block(**records->next(), context, *item);
}

template <class Block, class Context>
void core<Block, Context>::save_block_connectivity(u32 index, Block& item, record_list& out) const
{
    // Found by argument-dependent lookup in the block type's namespace.
    (void)append_output_links(item, index, m_blocks, out);
}

// ---- linking ---------------------------------------------------------------

template <class Block, class Context>
void core<Block, Context>::link(unsigned base)
{
    if (m_linked)
        return;
    for (const link_record& record : m_records) {
        const u32 source = base + u32(s32(record.x));
        if (source < m_blocks.size())
            link_block(m_blocks[source], record, base);
    }
    m_records.release();
    m_linked = true;
}

template <class Block, class Context>
bool core<Block, Context>::link_block(Block* source, const link_record& record, unsigned base)
{
    const u32 target = base + u32(s32(record.z));
    if (target >= m_blocks.size())
        return false;
    // Negative positions turn into large ones, which no block has.
    return link_pins(*source, u32(s32(record.y)), *m_blocks[target], u32(s32(record.w)));
}

} // namespace visual
