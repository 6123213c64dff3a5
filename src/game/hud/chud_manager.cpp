/*
 * Publishes the object as g_hud_manager in _construct, takes it back on destruction only if it is
 * still the one published, and loads, saves and adjusts two atomic counters.
 */
#include "game/hud/chud_manager.h"

#include "core/archive/u_archive.h"

chud_manager::~chud_manager()
{
    if (g_hud_manager == this)
        g_hud_manager = nullptr;
}

iconstructable* chud_manager::_construct()
{
    g_hud_manager = this;
    return this;
}

void chud_manager::add(std::atomic<u32>& counter, int delta)
{
    u32 value = counter.load(std::memory_order_relaxed);
    for (;;) {
        // The sum is made in 64 bits so it can be clamped before narrowing: 0 with delta -1 stays
        // 0, and 0xFFFFFFFF with +1 stays 0xFFFFFFFF.
        const s64 next = s64(value) + delta;
        const u32 clamped = next < 0 ? 0 : next > s64(0xFFFFFFFF) ? 0xFFFFFFFFu : u32(next);
        if (counter.compare_exchange_weak(value, clamped, std::memory_order_relaxed))
            return;
    }
}

void chud_manager::load_active(u_archive& in, u16)
{
    m_hud_draw_disabled.store(in.r_u32(0, "_hud_draw_disabled"), std::memory_order_relaxed);
    m_floating.store(in.r_u32(0, "_floating"), std::memory_order_relaxed);
}

void chud_manager::save_active(u_archive& out) const
{
    out.w_u32(0, "_hud_draw_disabled", "u32", hud_draw_disabled());
    out.w_u32(0, "_floating", "u32", floating());
}
