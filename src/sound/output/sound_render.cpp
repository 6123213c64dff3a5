// The mixing thread "Audio Render" and the mix of one output block.

#include "sound/output/sound_manager_ex.h"

#include <SDL.h>

#include <algorithm>

#include "core/threading/thread.h"

namespace {

constexpr u32 idle_ms = 100;
// Blocks the mixing thread keeps queued ahead of the device at most.
constexpr u32 max_ahead = 3;
constexpr float output_scale = 0.95f;

u64 now_us()
{
    return SDL_GetPerformanceCounter() * 1000000 / SDL_GetPerformanceFrequency();
}

} // namespace

void sound_manager_ex::render_thread(void*)
{
    while (!m_thread_run.load(std::memory_order_acquire)) {
        if (m_render_exited.load(std::memory_order_acquire))
            return;
        threading::yield(idle_ms);
    }
    while (m_thread_run.load(std::memory_order_acquire)) {
        if (!m_ready.load(std::memory_order_acquire)) {
            threading::yield(idle_ms);
            continue;
        }
        const u32 sleep_ms = render_pass(now_us());
        if (sleep_ms)
            threading::yield(sleep_ms);
    }
    m_render_exited.store(true, std::memory_order_release);
}

u32 sound_manager_ex::render_pass(u64 now)
{
    const u64 period_us = m_period_us.load(std::memory_order_relaxed);
    if (m_queued.load(std::memory_order_acquire) + 1 <= max_ahead) {
        m_produced_us = now;
        produce(m_render);
        queue_block();
    } else if (now - m_produced_us > 3 * period_us) {
        // The device has taken nothing for three periods: the oldest block
        // goes, so that the latency stays bounded.
        threading::scoped_lock<threading::spin_lock> ring(m_ring_lock);
        if (m_queued.load(std::memory_order_acquire) > 0) {
            m_read = (m_read + 1) % ring_blocks;
            m_queued.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    return m_queued.load(std::memory_order_acquire) >= max_ahead ? u32(period_us / 4000) : 0;
}

void sound_manager_ex::queue_block()
{
    threading::scoped_lock<threading::spin_lock> ring(m_ring_lock);
    // The device may have closed since the pass began: its blocks are gone.
    s16* block = m_blocks[m_write];
    if (!block || !m_ready.load(std::memory_order_acquire))
        return;
    m_render.to_s16(block, m_channels, std::min(m_render.frames(), m_block_bytes / (m_channels * 2)));
    if (m_queued.load(std::memory_order_acquire) >= ring_blocks)
        return;
    m_write = (m_write + 1) % ring_blocks;
    m_queued.fetch_add(1, std::memory_order_acq_rel);
}

// ---- the mix -----------------------------------------------------------------

bool sound_manager_ex::produce(audio_buffer<8>& out)
{
    output_mix::pass pass;
    float gain = 0;
    {
        threading::scoped_lock<threading::mutex> hold(m_update_lock);
        for (u32 i = 0; i < m_voice_count; ++i)
            if (m_voices[i]->state() == sound_target::state_playing)
                m_mix.add(*m_voices[i], pass);
        // Muted is exact silence, while the voices go on being mixed.
        gain = muted() ? 0.0f : m_buses.final_volume[0] * output_scale;
    }
    return m_mix.finish(out, pass, gain);
}
