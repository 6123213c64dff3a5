#pragma once
// sound_manager_ex: the sound manager the system runs (sound_manager_impl()
// is one), with the audio output device, the mixing buffers and the mixing
// thread "Audio Render".
//
// The mixing thread mixes every playing voice into a block of the device's
// length (produce), converts it to 16-bit samples and queues it in a ring
// of four blocks, at most three ahead of the device; SDL's audio callback
// takes the oldest queued block, or the silence block when none is queued.
// A watchdog at the start of each update closes a device that stopped and
// tries to open a closed one once a second: without a device the manager
// runs on with the device-absent flag (no voices, the sounds virtual).
// Reverb and music reach the mix through their seams once their players
// exist.
//
// Threads and locks:
//   - The update lock (the manager's recursive mutex): the mixing thread
//     holds it while it mixes the voices (produce), the update and the
//     watchdog (which opens and closes the device) hold it too. The five
//     mixing buffers are the mixing thread's; the device's opening sizes
//     them under the update lock.
//   - The ring lock (spin): the ring's indices and blocks. The callback
//     copies a block under it; the mixing thread writes a block and
//     publishes it under it; closing the device frees the blocks under it,
//     after SDL has closed the device (so no callback runs), and the
//     mixing thread finds no block to write.
//   - m_ready, m_thread_run (atomics): written by the thread that opens
//     or closes the device and by _initialize and _destroy; read by the
//     mixing thread at the start of each pass and by the callback.
//   - m_period_us (atomic): written as the device opens, read by the
//     mixing thread's passes.
//   - m_queued (atomic): the queued blocks, changed under the ring lock and
//     read without it by the mixing thread to decide whether to mix.
//   - m_output_frames (atomic): frames handed to the device, counted by
//     the callback (silence too), read by anyone.

#include <atomic>

#include "core/threading/mutex.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/output/audio_buffer.h"
#include "sound/output/audio_impl.h"
#include "sound/output/output_mix.h"

struct SDL_Thread;

class sound_manager_ex final : public sound_manager {
public:
    static constexpr u32 ring_blocks = 4;
    // Nine speaker slots, each with the device channel it feeds (none:
    // 0xFF), for a device of 1 to 8 channels.
    static const sound_panning::speaker_map& speaker_layout(u32 channels);

    sound_manager_ex();
    ~sound_manager_ex() override;

    void _initialize(usound::configuration* configuration) override;
    void _destroy() override;
    // The device's watchdog, then the manager's update.
    void update(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up) override;
    // The manager's HDR step, then each started positional voice's
    // loudness for the next update.
    void update_hdr(float step) override;

    // ---- the device ----
    // SDL's audio callback: copies `length` bytes of the next block.
    static void output_render_cb(void* user_data, Uint8* stream, int length);
    // Under the ring lock: the oldest queued block, or silence.
    const s16* on_render();
    bool device_open() const { return m_device_open; }
    const audio_impl& audio() const { return m_audio; }
    // Frames handed to the device since the manager was made: the file the
    // disk driver writes holds them in this order.
    u64 output_frames() const { return m_output_frames.load(std::memory_order_acquire); }
    // The output frame at which the next block the mixing thread queues
    // will be heard: the frames handed over and the blocks queued (read
    // together under the ring lock).
    u64 next_block_frame();
    // Blocks queued for the device.
    u32 queued_blocks() const { return m_queued.load(std::memory_order_acquire); }

    // ---- mixing (the mixing thread's; tests and benchmarks call them) ----
    // Mixes the playing voices into `out` (8 channels, the device's block):
    // false, `out` silent, when no voice produced. Takes the update lock.
    bool produce(audio_buffer<8>& out);
    audio_buffer<8>& render_buffer() { return m_render; }

private:
    bool device_attempt_create();
    void device_destroy();
    bool size_buffers(u32 samples);
    void free_ring();
    void watchdog();
    const s16* on_render_locked();
    void render_thread(void*);
    // One pass of the mixing thread: mixes and queues a block when two or
    // fewer are queued, drops the oldest when the device took none for
    // three periods. The microseconds to sleep after it.
    u32 render_pass(u64 now_us);
    void queue_block();

    // ---- the device's state (update lock) ----
    bool m_device_open = false;
    // Milliseconds of SDL's clock: the next attempt (0: at once), the last
    // check of an open device.
    u64 m_retry_ms = 0;
    u64 m_checked_ms = 0;
    audio_impl m_audio;
    u32 m_channels = 0;

    // ---- the mixing thread's buffers ----
    output_mix m_mix;
    audio_buffer<8> m_render;

    std::atomic<bool> m_ready{false};
    // The mixing thread runs its passes (set last by _initialize).
    std::atomic<bool> m_thread_run{false};
    std::atomic<bool> m_render_exited{false};
    SDL_Thread* m_thread = nullptr;
    // Microseconds of one block: set as the device opens (update lock),
    // read by the mixing thread's passes, which hold no lock between them:
    // a device reopened while a pass runs changes it under that pass.
    std::atomic<u64> m_period_us{0};
    u64 m_produced_us = 0;

    // ---- the ring (ring lock) ----
    threading::spin_lock m_ring_lock;
    s16* m_blocks[ring_blocks] = {};
    s16* m_silence = nullptr;
    u32 m_block_bytes = 0;
    u32 m_read = 0;
    u32 m_write = 0;
    std::atomic<u32> m_queued{0};
    std::atomic<u64> m_output_frames{0};
};

// The running manager (sound_manager_impl()) as the device-backed one.
sound_manager_ex& sound_manager_ex_impl();
