/*
 * Shuffles the tip numbers once in init and walks that order with m_next in activate, so no tip
 * repeats before the others have had their turn.
 */
#include "menu/ui_random_hint.h"

#include <cstdio>
#include <utility>

#include "core/math/urandom.h"

namespace umainmenu {

void ui_random_hint::init(const str_shared& prefix, u8 count)
{
    m_prefix = prefix;
    m_order.clear();
    m_next = 0;
    m_tip = locale{};
    // The counter is wider than u8, so a count of 255 still ends the loop.
    for (u32 number = 1; number <= count; ++number)
        if (!grown(m_order.push_back(u8(number)), "menu tips"))
            break;
    // Fisher-Yates over the presentation generator.
    for (u32 i = m_order.size(); i > 1; --i)
        std::swap(m_order[i - 1], m_order[u32(urandom::primary.range(0, s32(i)))]);
}

void ui_random_hint::activate()
{
    if (m_order.empty())
        return;
    if (m_next >= m_order.size())
        m_next = 0;
    char key[256];
    std::snprintf(key, sizeof key, "%s_%u", m_prefix.c_str(), unsigned(m_order[m_next++]));
    m_tip = locale{str_shared(key)};
}

} // namespace umainmenu
