#pragma once
// A voice: one of the manager's mixing channels. An audible emitter that
// wins it is bound to it; the voice follows the emitter from update to
// update (position, volume, pitch, occlusion), asks the I/O threads for
// decoded audio and on the mixing thread turns that audio into output.
//
//   sound_target_ex voice(0, io);
//   voice.create_buffers(frames_per_mix);
//   voice.start(emitter, position_us);   // game thread
//   voice.update(dt);                    // game thread, every update
//   voice.produce(reverb);               // mixing thread, every block
//
// States: 0 free, 1 started (next update renders), 2 rendering (filters
// connected, decoding ahead; plays once the first block is queued and the
// emitter's delay has run out), 3 playing (mixed), 4 stopped (released
// after 33 ms and no pending task). A positional voice pans its emitter's
// virtual positions (weighted) through the host's two panners; its volume
// follows an occlusion factor smoothed at 10 units per second.
//
// An I/O task (io_produce_mt, on an "audio-I*" thread) keeps up to 16
// decoded blocks of the first-level cache queued ahead of the mixer in a
// ring of 32 pieces; the mixer reads them, fades in after a
// discontinuity (88 samples, 2 ms), resamples for pitch (up to 2), meters
// the loudness and pans by eight channel gains. The reader and the decoder
// are opened lazily by the first task.
//
// A source whose file cannot be read, or whose stream does not match its
// record, queues nothing: the voice finishes at its next mixed block.
//
// Threads and locks:
//   - start_stream, try_add_io_task, mix parameters, unload and detach:
//     the game thread (under the manager's update lock, which the mixing
//     thread holds while it mixes). start_stream, unload and detach run
//     only while no task is pending: they wait for it.
//   - io_produce_mt: one I/O thread at a time (m_task_pending, set by the
//     game thread, cleared by the task with release ordering as its last
//     write). It alone writes the queue's entries, the write index, the
//     next offset and the started state, the reader and the decoder.
//   - produce / produce_flat: the mixing thread. It alone moves the read
//     index, the fade countdown and the loudness history.
//   - The queue is single-producer, single-consumer: the producer writes an
//     entry and then increments m_queued (release); the consumer reads up
//     to m_queued (acquire) and decrements it as it lets an entry go.
//     Blocks ahead, all-queued, finished and the position are atomic, each
//     written by the threads named at its definition.
//   - The mix parameters (pitch, gains) cross from the game thread to the
//     mixing thread under m_mix_lock (spin).

#include <atomic>

#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "sound/defs/sound_source.h"
#include "sound/io/aio_thread.h"
#include "sound/io/ogg_stream.h"
#include "sound/io/sound_reader.h"
#include "sound/voice/sound_emitter.h"

class sound_cache_L1;
class sound_cache_L2;
class sound_host;
class source_type;

// The caches and the I/O threads a voice works with, and the host that
// owns it (the manager's).
struct sound_io {
    sound_cache_L2* l2 = nullptr;
    aio_thread* aio = nullptr;
    sound_host* host = nullptr;
};

class sound_target : public aio_client {
public:
    static constexpr u32 queue_size = 32;
    static constexpr s32 blocks_ahead_limit = 16;
    static constexpr u32 fade_in_samples = 88;
    static constexpr u32 output_channels = 8;
    static constexpr float max_pitch = 2.0f;

    // What a start gives the voice's streaming.
    struct stream_params {
        source_ref source;
        // The language of a localizable source's file (none otherwise).
        str_shared language;
        u32 start_us = 0;
        u32 length_us = 0;
        bool looped = false;
        // The played time is the voice's: the first decode is not moved to
        // where the emitter has got to meanwhile.
        bool exact_start = false;
        // Read the file past the small-file pool.
        bool bypass_file_cache = false;
    };

    enum voice_state : u32 { state_free = 0, state_started = 1, state_rendering = 2, state_playing = 3, state_stopped = 4 };
    // Released this long after a stop, seconds.
    static constexpr float stop_time = 0.033f;
    static constexpr u32 max_virtual_positions = 4;
    static constexpr float max_virtual_distance = 10000.0f;
    // Where propagation says the sound is heard from.
    struct virtual_position {
        _vec3<float> position;
        float weight = 1.0f;
        float distance = 0.0f;
    };

    sound_target(u32 index, const sound_io& io) : m_index(index), m_io(io) {}
    // Waits for a pending task.
    virtual ~sound_target();
    sound_target(const sound_target&) = delete;
    sound_target& operator=(const sound_target&) = delete;

    // ---- game thread: the state machine ----
    // Stops and releases whatever plays (waiting for a pending task), then
    // starts the emitter at `position_us`.
    void start(sound_emitter& emitter, u32 position_us);
    void stop();
    void update(float dt);
    // The emitter's virtual positions (one direct position until the
    // propagation through portals gives more) into the channel gains.
    void calculate_positional();
    // Up to four weighted positions into the channel gains.
    void calculate_positional(const virtual_position* positions, u32 count);
    u32 played_time_us() const { return position(); }
    u32 state() const { return m_state; }
    sound_emitter* emitter() const { return m_emitter.get(); }
    float priority() const { return m_priority; }
    void priority(float value) { m_priority = value; }
    float virtual_distance() const { return m_virtual_distance; }
    float volume() const { return m_volume; }
    float gain() const { return m_gain; }
    float occlusion_factor() const { return m_occlusion; }
    float lpf_factor() const { return m_lpf; }
    const float* channel_gains() const { return m_channel_gains; }
    const float* reverb_pan() const { return m_reverb_pan; }
    bool positional() const { return m_positional; }

    // ---- pool worker ----
    // The line from the listener to the test position (clear until the
    // propagation's visibility test lands).
    void occ_update_mt();
    void visibility(float value) { m_visibility.store(value, std::memory_order_relaxed); }
    float visibility() const { return m_visibility.load(std::memory_order_relaxed); }

    // ---- game thread: streaming ----
    // Resets the queue and the streaming state for a new sound (waits for
    // a pending task first).
    void start_stream(const stream_params& params);
    // Queues the I/O task unless one is pending, everything is queued, the
    // voice has finished or 16 blocks are ahead.
    void try_add_io_task();
    // Waits for a pending task, stops and releases the voice, closes the
    // decoder and lets the source go.
    void unload();
    // Closes the decoder and the reader (no task pending).
    virtual void detach();
    void position(u32 us) { m_position_us.store(us, std::memory_order_relaxed); }

    // ---- any thread ----
    u32 position() const { return m_position_us.load(std::memory_order_relaxed); }
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    bool task_pending() const { return m_task_pending.load(std::memory_order_acquire); }
    s32 blocks_ahead() const { return m_blocks_ahead.load(std::memory_order_acquire); }
    u32 queued() const { return m_queued.load(std::memory_order_acquire); }
    u32 index() const { return m_index; }

    // ---- I/O thread ----
    void io_produce_mt(u32 argument) override;
    // The decoder handed to ogg::read_data: opened on first use; null when
    // the file cannot be had.
    ogg::decoder* ovf_mt();

protected:
    // ---- the state machine's steps (game thread) ----
    virtual void i_start(sound_emitter& emitter, u32 position_us);
    virtual void i_render();
    virtual void i_play();
    virtual void i_stop();
    virtual void i_release();
    virtual void i_update(float) {}
    virtual void i_apply_params();
    virtual void i_after_update() {}
    void smooth_occlusion(float dt);
    void queue_visibility_test();

    emitter_ref m_emitter;
    const source_type* m_type = nullptr;
    u32 m_state = state_free;
    float m_volume = 0;
    float m_pitch = 1;
    float m_virtual_distance = 0;
    float m_loudness_db = -1001;
    // Written by the HDR mix when it runs; until then the volume.
    float m_gain = 0;
    float m_priority = -1;
    std::atomic<float> m_visibility{1};
    float m_occlusion = 1;
    float m_lpf = 1;
    _vec3<float> m_test_position = {0, 0, 0};
    float m_reverb_level = 0;
    float m_channel_gains[output_channels] = {};
    float m_reverb_pan[2] = {};
    float m_echo_levels[4] = {};
    float m_echo_delay = 0;
    u8 m_unmoved = 0;
    bool m_positional = false;
    float m_stop_timer = 0;

    struct queued_block {
        const u8* data = nullptr;
        u32 length = 0;
        u32 consumed = 0;
        bool fade_in = false;
    };

    // Opens the reader of the stream's source; false (logged once per
    // start) when the file cannot be read.
    virtual bool attach_mt();
    virtual ogg::decoder* decoder_mt() = 0;

    // ---- the producer's steps (I/O thread) ----
    // Frames of t microseconds, rounded as the voices count them.
    static u32 frames_of(u64 us) { return u32((us * 44100 + 499999) / 1000000); }
    u32 frame_bytes() const;
    u32 total_bytes() const;
    // The block at `offset` through ogg::read_data; null data when none.
    ogg::block_data read_block(u32 offset);
    void seed(s32& budget);
    void stream(s32& budget);
    void queue(const u8* data, u32 length, bool fade_in);

    // ---- the consumer's steps (mixing thread) ----
    void finish();
    // Fills `count` mono samples (mean of a stereo piece) into dst from the
    // queue; the sum of their squares after the fade-in goes into `sum`.
    // Returns the samples had; the rest are zeroed.
    u32 read_mono(float* dst, u32 count, double& sum);
    // The same for two planar channels.
    u32 read_stereo(float* left, float* right, u32 count);
    float next_sample() const;
    void release_front();
    void advance_position(u32 frames);

    const u32 m_index;
    const sound_io m_io;
    stream_params m_stream;
    sound_reader_ref m_reader;
    source_ref m_attached;
    // Logged the failure of this start.
    bool m_told = false;

    queued_block m_queue[queue_size];
    u32 m_read = 0;
    u32 m_write = 0;
    std::atomic<u32> m_queued{0};
    // I/O thread +1, mixing thread -1, game thread reads.
    std::atomic<s32> m_blocks_ahead{0};
    // I/O thread sets, mixing thread clears as it finishes.
    std::atomic<bool> m_all_queued{false};
    // Mixing thread sets; start_stream clears.
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_end_reached{false};
    std::atomic<bool> m_task_pending{false};
    // Game thread and mixing thread write, the I/O task reads.
    std::atomic<u32> m_position_us{0};
    // I/O thread sets once the first data is queued; the game thread reads.
    std::atomic<bool> m_started{false};
    u32 m_start_position = 0;
    u32 m_next_offset = ~0u;
    u32 m_fade = 0;
};

class sound_target_ogg : public sound_target {
public:
    using sound_target::sound_target;
    ~sound_target_ogg() override;

    void detach() override;

protected:
    bool attach_mt() override;
    ogg::decoder* decoder_mt() override { return m_decoder.open ? &m_decoder : nullptr; }

    ogg::decoder m_decoder;
};

// The voice the manager owns; here its streaming and mixing half.
class sound_target_ex : public sound_target_ogg {
public:
    struct mix_params {
        float pitch = 1.0f;
        float gains[output_channels] = {1, 1, 1, 1, 1, 1, 1, 1};
        float reverb_send[2] = {0, 0};
    };

    using sound_target_ogg::sound_target_ogg;
    ~sound_target_ex() override;

    // Buffers for blocks of `frames` frames (the device's mixing block).
    bool create_buffers(u32 frames);
    void mix(const mix_params& params);

    // Mixing thread: one block of a positional voice into output() (8
    // channels interleaved) and, with `reverb`, reverb_send() (2 planar
    // channels); true when the voice produced audio.
    bool produce(bool reverb);
    // One block of a non-positional voice into flat_output() (left then
    // right, planar).
    bool produce_flat();

    const mix_params& mixing() const { return m_mix; }
    const float* output() const { return m_output; }
    const float* reverb_send() const { return m_reverb; }
    const float* flat_output() const { return m_flat; }
    u32 frames() const { return m_frames; }
    // The mean loudness of the last six blocks, dB.
    float loudness() const { return m_loudness.load(std::memory_order_relaxed); }

protected:
    void i_start(sound_emitter& emitter, u32 position_us) override;
    void i_render() override;
    void i_stop() override;
    void i_release() override;
    void i_update(float dt) override;
    void i_apply_params() override;

    // The voice filter and the distance filter over `count` samples of one
    // channel; the filters come with their own part.
    virtual void voice_filter(float*, u32, u32) {}
    virtual void distance_filter(float*, u32) {}

private:
    // False when nothing is queued (the voice finishes when all was);
    // otherwise the block's mix parameters.
    bool begin_block(mix_params& params);
    void meter(double sum, u32 count);
    // The block's e source samples (and the one after) into its n frames,
    // in the work buffer.
    void resample(u32 source_frames);
    void pan(const mix_params& params, bool reverb);
    void free_buffers();

    threading::spin_lock m_mix_lock;
    mix_params m_mix;
    u32 m_frames = 0;
    float* m_work = nullptr;
    float* m_output = nullptr;
    float* m_reverb = nullptr;
    float* m_flat = nullptr;
    float m_history[6] = {-1001, -1001, -1001, -1001, -1001, -1001};
    u32 m_history_index = 0;
    std::atomic<float> m_loudness{-1001};
};
