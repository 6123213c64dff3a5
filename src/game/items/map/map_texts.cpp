/*
 * Keeps the map's text list in order, drops texts by key and moves the list through the archive.
 * Loading goes through add, so a loaded list is sorted and capped like a scripted one.
 */
#include "game/items/map/map_texts.h"

#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/log/log.h"

bool map_texts::add(const str_shared& key, u8 type, u8 order)
{
    if (m_texts.size() >= limit || !m_texts.push_back(map_text{key, type, order}))
        return false;
    // The whole list is sorted, which also mends the disorder a removal leaves.
    _shell_sort(m_texts.data(), m_texts.size(), [](const map_text& a, const map_text& b) { return a.order < b.order; });
    m_changed = true;
    return true;
}

void map_texts::remove(const str_shared& key)
{
    // Walking down means that the text moved into a freed place has been compared already.
    for (u32 i = m_texts.size(); i-- > 0;)
        if (m_texts[i].key == key)
            m_texts.erase_fast(i);
    m_changed = true;
}

void map_texts::save(u_archive& out) const
{
    out.w_bool(0, "_map_texts_changed", "bool", m_changed);
    out.w_u32(0, "_map_texts", "u32", m_texts.size());
    for (const map_text& t : m_texts) {
        out.w_str(0, "key", "choice", t.key);
        out.w_u8(0, "type", "u8", t.type);
        out.w_u8(0, "order", "u8", t.order);
    }
}

void map_texts::load(u_archive& in)
{
    clear();
    // Each add below sets the flag again, so the saved value lasts only for an empty list.
    m_changed = in.r_bool(0, "_map_texts_changed");
    const u32 count = in.r_u32(0, "_map_texts");
    if (count > limit) {
        in.fail("player map: %u texts, above the map's %u", count, limit);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        const str_shared key = in.r_str(0, "key");
        const u8 type = in.r_u8(0, "type");
        const u8 order = in.r_u8(0, "order");
        if (!in.failed())
            (void)add(key, type, order);
    }
    // The archive logged where its data ended.
    if (in.failed()) {
        clear();
        rlog("! player map: %u saved texts run past the data, none kept", count);
    }
}
