/*
 * Two lists share one spin lock: add fills the pending one, process swaps it out and runs it.
 */
#include "game/level/callback_manager.h"

#include <utility>

#include "core/log/log.h"

void game_callback_manager::add(const serializable_callback& callback)
{
    threading::scoped_lock guard(m_lock);
    if (!m_pending.push_back(callback))
        rlog("! game callbacks: the list is full, a callback is lost");
}

void game_callback_manager::process()
{
    {
        threading::scoped_lock guard(m_lock);
        std::swap(m_processing, m_pending);
    }
    for (u32 i = 0;; ++i) {
        serializable_callback next;
        {
            threading::scoped_lock guard(m_lock);
            if (i >= m_processing.size()) {
                m_processing.clear();
                return;
            }
            // Copied out so that the call below runs unlocked and the callback may itself use add
            // or remove.
            next = m_processing[i];
        }
        if (!next.empty())
            next();
    }
}

void game_callback_manager::remove(const serializable_callback& callback)
{
    threading::scoped_lock guard(m_lock);
    for (u32 i = m_pending.size(); i-- > 0;)
        if (m_pending[i] == callback)
            m_pending.erase(i);
    // Blanked, not erased, because process walks by index: erasing A from A, B, C while B runs (i
    // = 1) would skip C.
    for (serializable_callback& entry : m_processing)
        if (entry == callback)
            entry = serializable_callback();
}
