#pragma once
// A voice's streaming half: how a playing voice gets its decoded audio and
// turns it into output. The voice's state machine, gains and panning (what
// the game-side update does to it each frame) complete the same class.
//
//   sound_target_ex voice(0, io);
//   voice.create_buffers(frames_per_mix);
//   voice.start_stream(params);      // game thread
//   voice.try_add_io_task();         // game thread, every update
//   voice.produce(reverb);           // mixing thread, every block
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

class sound_cache_L1;
class sound_cache_L2;

// The caches and the I/O threads a voice works with (the manager's).
struct sound_io {
    sound_cache_L2* l2 = nullptr;
    aio_thread* aio = nullptr;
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

    sound_target(u32 index, const sound_io& io) : m_index(index), m_io(io) {}
    // Waits for a pending task.
    virtual ~sound_target();
    sound_target(const sound_target&) = delete;
    sound_target& operator=(const sound_target&) = delete;

    // ---- game thread ----
    // Resets the queue and the streaming state for a new sound (waits for
    // a pending task first).
    void start_stream(const stream_params& params);
    // Queues the I/O task unless one is pending, everything is queued, the
    // voice has finished or 16 blocks are ahead.
    void try_add_io_task();
    // Waits for a pending task, closes the decoder and lets the source go.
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
    bool m_started = false;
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

    const float* output() const { return m_output; }
    const float* reverb_send() const { return m_reverb; }
    const float* flat_output() const { return m_flat; }
    u32 frames() const { return m_frames; }
    // The mean loudness of the last six blocks, dB.
    float loudness() const { return m_loudness.load(std::memory_order_relaxed); }

protected:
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
