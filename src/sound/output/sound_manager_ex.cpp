// The device-backed sound manager: its lifecycle, the device's opening and
// closing, and the watchdog.

#include "sound/output/sound_manager_ex.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/thread.h"

namespace {

constexpr u8 no_channel = 0xFF;
constexpr const char* ring_tag = "audio_buffer";
constexpr u64 watchdog_ms = 1000;

// The speaker slots (front left, front right, front centre, low-frequency,
// back left, back right, back centre, side left, side right) a device of
// each channel count feeds.
constexpr u8 n = no_channel;
// The row is the device's channel count, the column the speaker slot. With four channels, back
// left feeds channel 2 and back right channel 3; with eight, back centre feeds nothing and the
// sides take 6 and 7.
const sound_panning::speaker_map layouts[9] = {
    {n, n, n, n, n, n, n, n, n}, {n, n, 0, n, n, n, n, n, n}, {0, 1, n, n, n, n, n, n, n},
    {0, 1, n, 2, n, n, n, n, n}, {0, 1, n, n, 2, 3, n, n, n}, {0, 1, 2, n, 3, 4, n, n, n},
    {0, 1, 2, 3, 4, 5, n, n, n}, {0, 1, 2, 3, 4, 5, 6, n, n}, {0, 1, 2, 3, 4, 5, n, 6, 7},
};
// The reverb's send: front left and right only.
const sound_panning::speaker_map reverb_layout = {0, 1, n, n, n, n, n, n, n};

// A block of silence until something is written into it.
s16* ring_block(u32 bytes)
{
    s16* block = static_cast<s16*>(memory().main_realloc(nullptr, bytes, 16, ring_tag, true));
    if (block)
        std::memset(block, 0, bytes);
    return block;
}

} // namespace

const sound_panning::speaker_map& sound_manager_ex::speaker_layout(u32 channels)
{
    // Row 0 has no channel for any slot, and a count above 8 falls back to it.
    return layouts[channels <= 8 ? channels : 0];
}

sound_manager_ex::sound_manager_ex() = default;

sound_manager_ex::~sound_manager_ex()
{
    // Covers a manager that goes without _destroy; after _destroy the pointers are null already
    // and nothing is freed twice.
    free_ring();
}

sound_manager_ex& sound_manager_ex_impl()
{
    // The cast is not checked at run time: it holds only while sound_manager_impl() returns an
    // object of this class.
    return static_cast<sound_manager_ex&>(sound_manager_impl());
}

// ---- lifecycle -------------------------------------------------------------

void sound_manager_ex::_initialize(usound::configuration* configuration)
{
    sound_manager::_initialize(configuration);
    // Absent until an opening succeeds; device_attempt_create clears the flag.
    device_absent(true);
    m_effect_chosen = false;
    m_audio.initialize();
    m_render_exited.store(false, std::memory_order_relaxed);
    m_thread = threading::spawn_joinable(u32(-1), threading::thread_body::bind<&sound_manager_ex::render_thread>(this),
                                         "Audio Render", 0, nullptr);
    {
        threading::scoped_lock<threading::mutex> hold(m_update_lock);
        // Starting without a device is no failure: the watchdog tries again about a second later.
        if (!device_attempt_create())
            m_retry_ms = SDL_GetTicks64() + watchdog_ms;
    }
    m_running = true;
    // Stored last, with release order: a thread that loads it with acquire order sees everything
    // set up above.
    m_thread_run.store(true, std::memory_order_release);
}

void sound_manager_ex::_destroy()
{
    // Both flags fall before the join, so the mixing thread can see that it has to end.
    m_ready.store(false, std::memory_order_release);
    m_thread_run.store(false, std::memory_order_release);
    m_running = false;
    if (m_thread) {
        // Joined before the update lock is taken: the mixing thread takes that lock in produce,
        // and waiting for it with the lock held could block both for good.
        threading::join(m_thread);
        m_thread = nullptr;
    }
    {
        threading::scoped_lock<threading::mutex> hold(m_update_lock);
        device_destroy();
    }
    m_audio.destroy();
    // The base goes last, since device_destroy still walks the voices.
    sound_manager::_destroy();
}

void sound_manager_ex::update(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up)
{
    // Held across the watchdog and the base's update, so the device cannot open or close between
    // the two.
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    if (m_running)
        watchdog();
    sound_manager::update(position, direction, up);
}

void sound_manager_ex::update_hdr(float step)
{
    sound_manager::update_hdr(step);
    if (device_absent())
        return;
    for (u32 i = 0; i < m_voice_count; ++i) {
        sound_target_ex& voice = *m_voices[i];
        if (voice.state() == sound_target::state_free || !voice.positional() || !voice.io_started())
            continue;
        // The file's level at its start until six blocks were measured.
        const sound_source* source = voice.emitter() ? voice.emitter()->source() : nullptr;
        // With neither a full measurement nor a source, the voice keeps the level it had.
        if (voice.metered())
            voice.loudness_db(voice.loudness());
        else if (source)
            voice.loudness_db(source_file_def::decibels(source->file().rms_begin()));
    }
}

// ---- the device --------------------------------------------------------------

void sound_manager_ex::watchdog()
{
    const u64 now = SDL_GetTicks64();
    if (m_device_open) {
        // An open device is asked for its state about once a second, not at each update.
        if (now - m_checked_ms > watchdog_ms) {
            m_checked_ms = now;
            if (m_audio.stopped()) {
                rlog("! sound: the audio device stopped");
                // m_retry_ms has been 0 since the device opened, so the next update tries to
                // reopen at once; the wait starts only after a failed attempt.
                device_destroy();
            }
        }
        return;
    }
    // After a failure at 5000 the next attempt comes at the first update past 6000.
    if (m_retry_ms == 0 || m_retry_ms < now) {
        if (!device_attempt_create())
            m_retry_ms = now + watchdog_ms;
    }
}

bool sound_manager_ex::device_attempt_create()
{
    m_retry_ms = 0;
    if (!m_audio.device_attempt_create(m_channels))
        return false;
    m_output_panning.initialize(m_channels, speaker_layout(m_channels));
    m_reverb_panning.initialize(2, reverb_layout);
    const u32 samples = m_audio.out_samples();
    // 2,048 samples at 44,100 Hz give 46,439 microseconds, the fraction dropped. The product is
    // taken in 64 bits, as 8,192 samples would already overflow 32.
    m_period_us.store(u64(samples) * 1000000 / audio_impl::frequency, std::memory_order_relaxed);
    if (!size_buffers(samples)) {
        rlog("! sound: no memory for the output of %u frames", samples);
        // Closes the SDL device directly: m_device_open is still false, so the manager's own
        // device_destroy would return without closing it.
        m_audio.device_destroy();
        return false;
    }
    // Playback starts only after the ring exists. Until m_ready is set below, the callback gets
    // the silence block.
    m_audio.pause();
    m_checked_ms = SDL_GetTicks64();
    m_ready.store(true, std::memory_order_release);
    m_device_open = true;
    device_absent(false);
    rlog("* [sound] device: %u channels, %d Hz, %u frames", m_channels, m_audio.spec().freq, samples);
    return true;
}

bool sound_manager_ex::size_buffers(u32 samples)
{
    // The update lock must be held by the caller, since produce uses these buffers under it.
    bool made = m_mix.create(samples) && m_render.create(samples);
    {
        threading::scoped_lock<threading::spin_lock> ring(m_ring_lock);
        // Two bytes a sample: 2 channels of 2,048 frames make 8,192 bytes.
        m_block_bytes = m_channels * samples * 2;
        // The old pointers are overwritten, not freed, so the ring must be empty here. It is:
        // device_destroy and a failed size_buffers both end in free_ring.
        for (s16*& block : m_blocks)
            block = made ? ring_block(m_block_bytes) : nullptr;
        m_silence = made ? ring_block(m_block_bytes) : nullptr;
        for (s16* block : m_blocks)
            made = made && block;
        made = made && m_silence;
        m_read = m_write = 0;
        m_queued.store(0, std::memory_order_release);
    }
    // The voices' buffers are made after the spin lock is released, so the callback does not spin
    // while they are allocated.
    for (u32 i = 0; i < m_voice_count && made; ++i)
        made = m_voices[i]->create_buffers(samples);
    if (!made)
        free_ring();
    return made;
}

void sound_manager_ex::device_destroy()
{
    if (!m_device_open)
        return;
    // The order of closing: no more queued blocks are handed out, SDL ends its callbacks, the
    // voices are unloaded, and only then is the ring freed.
    m_ready.store(false, std::memory_order_release);
    // SDL waits for a callback that runs: no callback reads the ring after.
    m_audio.device_destroy();
    for (u32 i = 0; i < m_voice_count; ++i)
        m_voices[i]->unload();
    free_ring();
    m_device_open = false;
    device_absent(true);
}

void sound_manager_ex::free_ring()
{
    // The mixing thread writes a block only under the ring lock, and finds
    // none once they are gone.
    threading::scoped_lock<threading::spin_lock> ring(m_ring_lock);
    for (s16*& block : m_blocks) {
        if (block)
            memory().main_realloc(block, 0, 16, ring_tag);
        block = nullptr;
    }
    if (m_silence)
        memory().main_realloc(m_silence, 0, 16, ring_tag);
    m_silence = nullptr;
    // With a size of 0, next_block_frame counts no frames for the ring and the callback copies
    // nothing.
    m_block_bytes = 0;
    m_read = m_write = 0;
    m_queued.store(0, std::memory_order_release);
}

void sound_manager_ex::output_render_cb(void*, Uint8* stream, int length)
{
    sound_manager_ex& manager = sound_manager_ex_impl();
    const u32 wanted = length > 0 ? u32(length) : 0;
    {
        threading::scoped_lock<threading::spin_lock> ring(manager.m_ring_lock);
        const s16* block = manager.on_render_locked();
        // A short or missing block is filled up with zeros: for 8,192 wanted bytes and a block of
        // 4,096, the second half is silence. A null block gives 0 bytes, so memcpy is skipped.
        const u32 had = block ? std::min(wanted, manager.m_block_bytes) : 0;
        if (had)
            std::memcpy(stream, block, had);
        std::memset(stream + had, 0, wanted - had);
        // The 4, a stereo frame's bytes, keeps the division valid when no channel count is set.
        // The count moves under the same lock as the dequeue, so next_block_frame never sees one
        // without the other.
        const u32 frame_bytes = manager.m_channels ? manager.m_channels * 2 : 4;
        manager.m_output_frames.fetch_add(wanted / frame_bytes, std::memory_order_acq_rel);
    }
}

u64 sound_manager_ex::next_block_frame()
{
    threading::scoped_lock<threading::spin_lock> ring(m_ring_lock);
    const u32 block_frames = m_channels ? m_block_bytes / (m_channels * 2) : 0;
    // With 10,240 frames handed over and three blocks of 2,048 queued, the next block starts at
    // frame 16,384.
    return m_output_frames.load(std::memory_order_acquire) + u64(m_queued.load(std::memory_order_acquire)) * block_frames;
}

const s16* sound_manager_ex::on_render()
{
    threading::scoped_lock<threading::spin_lock> ring(m_ring_lock);
    // The lock ends with this call and does not cover the block's contents; output_render_cb takes
    // the lock itself, so that its copy is covered too.
    return on_render_locked();
}

const s16* sound_manager_ex::on_render_locked()
{
    // The silence block is itself null once the ring is freed, so callers must accept a null
    // result.
    if (!m_ready.load(std::memory_order_acquire) || m_queued.load(std::memory_order_acquire) == 0)
        return m_silence;
    const s16* block = m_blocks[m_read];
    m_read = (m_read + 1) % ring_blocks;
    // From here the slot counts as free, though the caller has yet to read it; the ring lock the
    // caller holds keeps a new block out until it has.
    m_queued.fetch_sub(1, std::memory_order_acq_rel);
    return block;
}
