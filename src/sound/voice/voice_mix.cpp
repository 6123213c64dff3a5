// The voice's consumer: the per-block mixing step on the mixing thread.

#include <cmath>
#include <cstring>

#include "core/memory/u_memory.h"
#include "sound/voice/sound_target.h"

// ---- reading the queue -------------------------------------------------------

void sound_target::finish()
{
    // Clearing m_all_queued disarms the test the callers make before coming here, so a later block
    // on an empty queue does not finish the voice again.
    m_finished.store(true, std::memory_order_release);
    m_end_reached.store(true, std::memory_order_relaxed);
    m_all_queued.store(false, std::memory_order_relaxed);
}

void sound_target::release_front()
{
    // The index moves on before the count drops, because the decrement gives the slot back; a
    // caller must not touch the block afterwards.
    m_read = (m_read + 1) % queue_size;
    m_queued.fetch_sub(1, std::memory_order_acq_rel);
    m_blocks_ahead.fetch_sub(1, std::memory_order_acq_rel);
}

namespace {

// Each sample of a discontinuity's first 88 is scaled by 1 - c / 88, c
// counting down from 88: the first is silent, the 89th whole.
inline float faded(float sample, u32& countdown)
{
    // A countdown of 0 stays 0, so callers may pass every sample through whether or not a fade is
    // on. At 22 the scale is 1 - 22 / 88 = 0.75.
    if (countdown == 0)
        return sample;
    const float scaled = sample * (1.0f - float(countdown) / float(sound_target::fade_in_samples));
    --countdown;
    return scaled;
}

// Copies `count` samples and returns the sum of their squares. Runs of 32
// are summed in four float lanes (one vector) and each run's sum is added
// in double precision: the block's sum keeps the double's range and the
// lanes' adds do not wait for one another.
double copied_squares(float* __restrict dst, const float* __restrict from, u32 count)
{
    constexpr u32 run = 32;
    double sum = 0;
    u32 i = 0;
    // 441 samples make 13 full runs (416 samples) and leave 25 for the plain loop below.
    for (; i + run <= count; i += run) {
        float lanes[4] = {0, 0, 0, 0};
        for (u32 j = 0; j < run; j += 4)
            for (u32 k = 0; k < 4; ++k) {
                const float x = from[i + j + k];
                dst[i + j + k] = x;
                lanes[k] += x * x;
            }
        sum += double(lanes[0] + lanes[1]) + double(lanes[2] + lanes[3]);
    }
    for (; i < count; ++i) {
        dst[i] = from[i];
        sum += double(from[i]) * from[i];
    }
    return sum;
}

// Runs on samples already faded or averaged to mono, so the sum matches what was written to the
// buffer.
double sum_of_squares(const float* samples, u32 count)
{
    double sum = 0;
    for (u32 i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

} // namespace

// Drains queued blocks until `count` mono frames are written or the queue is empty, and fills the
// rest with silence. Returns the frames really read; a result below `count` is how produce()
// notices that the sound may have ended.
u32 sound_target::read_mono(float* dst, u32 count, double& sum)
{
    const u32 channels = m_stream.source->channels();
    u32 had = 0;
    sum = 0;
    while (had < count && m_queued.load(std::memory_order_acquire) > 0) {
        queued_block& piece = m_queue[m_read];
        // The flag is cleared so that a block read over several calls starts its fade once. m_fade
        // is a member, so a fade cut short by the end of a block or call carries on in the next.
        if (piece.fade_in) {
            m_fade = fade_in_samples;
            piece.fade_in = false;
        }
        const float* from = reinterpret_cast<const float*>(piece.data + piece.consumed);
        // Bytes to frames at 4 bytes a sample: 4096 unread bytes of stereo are 512 frames.
        const u32 left = (piece.length - piece.consumed) / (channels * 4);
        const u32 take = left < count - had ? left : count - had;
        float* to = dst + had;
        if (channels == 1 && m_fade == 0) {
            sum += copied_squares(to, from, take);
        } else {
            for (u32 i = 0; i < take; ++i)
                to[i] = faded(channels == 1 ? from[i] : 0.5f * (from[2 * i] + from[2 * i + 1]), m_fade);
            sum += sum_of_squares(to, take);
        }
        had += take;
        piece.consumed += take * channels * 4;
        if (piece.consumed >= piece.length)
            release_front();
    }
    if (had < count)
        std::memset(dst + had, 0, (count - had) * 4);
    return had;
}

// The two-channel counterpart of read_mono, with the same queue handling and the same meaning of
// the result, but no sum for the meter.
u32 sound_target::read_stereo(float* left, float* right, u32 count)
{
    const u32 channels = m_stream.source->channels();
    u32 had = 0;
    while (had < count && m_queued.load(std::memory_order_acquire) > 0) {
        queued_block& piece = m_queue[m_read];
        if (piece.fade_in) {
            m_fade = fade_in_samples;
            piece.fade_in = false;
        }
        const float* from = reinterpret_cast<const float*>(piece.data + piece.consumed);
        const u32 available = (piece.length - piece.consumed) / (channels * 4);
        const u32 take = available < count - had ? available : count - had;
        for (u32 i = 0; i < take; ++i) {
            // One countdown for both channels of a frame.
            u32 fade = m_fade;
            left[had + i] = faded(from[i * channels], fade);
            // The last channel of the frame: index 2i + 1 for stereo, and i for mono, which puts
            // the same sample on both sides.
            right[had + i] = faded(from[i * channels + channels - 1], m_fade);
        }
        had += take;
        piece.consumed += take * channels * 4;
        if (piece.consumed >= piece.length)
            release_front();
    }
    for (u32 i = had; i < count; ++i)
        left[i] = right[i] = 0;
    return had;
}

// Peeks at the next unread frame without consuming it, so the following block still begins with
// it. An empty queue gives 0.
float sound_target::next_sample() const
{
    if (m_queued.load(std::memory_order_acquire) == 0)
        return 0;
    const queued_block& piece = m_queue[m_read];
    const float* from = reinterpret_cast<const float*>(piece.data + piece.consumed);
    return m_stream.source->channels() == 1 ? from[0] : 0.5f * (from[0] + from[1]);
}

void sound_target::advance_position(u32 frames)
{
    // 441 frames are 10,000 microseconds. The product needs 64 bits, as 32 would overflow above
    // 4,294 frames.
    u32 at = position() + u32(u64(frames) * 1000000 / 44100);
    // A looped position wraps: 1,005,000 in a sound of 1,000,000 becomes 5,000. The length test
    // also avoids a modulo by 0.
    if (m_stream.looped && m_stream.length_us)
        at %= m_stream.length_us;
    m_position_us.store(at, std::memory_order_relaxed);
}

// ---- buffers ---------------------------------------------------------------

namespace {

constexpr const char* buffer_tag = "sound_target";

float* floats(u32 count)
{
    return static_cast<float*>(memory().main_realloc(nullptr, size_t(count) * 4, 16, buffer_tag, true));
}

} // namespace

sound_target_ex::~sound_target_ex()
{
    free_buffers();
}

void sound_target_ex::free_buffers()
{
    for (float** buffer : {&m_work, &m_output, &m_reverb, &m_flat}) {
        memory().main_realloc(*buffer, 0, 16, buffer_tag);
        *buffer = nullptr;
    }
    // With m_frames at 0, begin_block refuses, so no block is mixed into the freed buffers.
    m_frames = 0;
}

bool sound_target_ex::create_buffers(u32 frames)
{
    free_buffers();
    // Holds source frames before resampling, which outnumber the output frames at a pitch above 1,
    // plus the one peeked sample after them. For 441 frames at pitch 2 that is index 882 of 890.
    m_work = floats(2 * frames + 8);
    m_output = floats(output_channels * frames);
    m_reverb = floats(2 * frames);
    m_flat = floats(2 * frames);
    // All four buffers or none; m_frames is set only once they all exist.
    if (!m_work || !m_output || !m_reverb || !m_flat) {
        free_buffers();
        return false;
    }
    m_frames = frames;
    return true;
}

void sound_target_ex::mix(const mix_params& params)
{
    threading::scoped_lock<threading::spin_lock> guard(m_mix_lock);
    m_mix = params;
}

// ---- mixing ----------------------------------------------------------------

void sound_target_ex::meter(double sum, u32 count)
{
    const double r = count ? std::sqrt(sum / count) : 0.0;
    // Level in decibels: an RMS of 1 is 0, 0.5 about -6. Near silence gets a fixed floor, since
    // the logarithm of 0 is minus infinity.
    m_history[m_history_index] = r <= 1e-7 ? -1001.0f : float(20.0 * std::log10(r));
    m_history_index = (m_history_index + 1) % 6;
    float mean = 0;
    for (float level : m_history)
        mean += level;
    // The mean is taken over decibels, so one silent block weighs heavily: five at -20 and one at
    // -1001 average -183.5.
    m_loudness.store(mean / 6, std::memory_order_relaxed);
    m_metered.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Eight gains kept in registers: one frame's value times each.
struct panner {
    explicit panner(const float (&gains)[sound_target::output_channels])
    {
        for (u32 c = 0; c < sound_target::output_channels; ++c)
            g[c] = gains[c];
    }
    void write(float* out, float value) const
    {
        for (u32 c = 0; c < sound_target::output_channels; ++c)
            out[c] = value * g[c];
    }
    float g[sound_target::output_channels];
};

} // namespace

namespace {

// At x = 2.25 the result is 0.25 × work[3] + 0.75 × work[2]. The element after floor(x) must
// therefore hold a valid value.
inline float interpolated(const float* work, float x)
{
    const u32 k = u32(x);
    const float f = x - float(k);
    return f * work[k + 1] + (1.0f - f) * work[k];
}

} // namespace

void sound_target_ex::resample(u32 source_frames)
{
    const u32 n = m_frames;
    if (source_frames == n)
        return;
    // In place: output frame i reads source frames at (e / n) × i and the
    // one after, so a rising pitch reads ahead of what it writes (forward)
    // and a falling one at or behind it (backward).
    const float step = float(source_frames) / float(n);
    // Both loops leave frame 0 alone, as it maps to itself. Stretching 220 frames to 441 puts the
    // last output at about 219.5, which reads work[220], the peeked sample.
    float* work = m_work;
    if (source_frames > n) {
        for (u32 i = 1; i < n; ++i)
            work[i] = interpolated(work, step * float(i));
    } else {
        for (u32 i = n; i-- > 1;)
            work[i] = interpolated(work, step * float(i));
    }
}

void sound_target_ex::pan(const mix_params& params, bool reverb)
{
    const u32 n = m_frames;
    float gains[output_channels];
    for (u32 c = 0; c < output_channels; ++c)
        gains[c] = params.gains[c];
    // The buffers never overlap: each value is read once, before its
    // eight stores.
    const float* __restrict work = m_work;
    float* __restrict out = m_output;
    for (u32 i = 0; i < n; ++i) {
        const float value = work[i];
        for (u32 c = 0; c < output_channels; ++c)
            out[i * output_channels + c] = value * gains[c];
    }
    if (!reverb)
        return;
    // Unlike the interleaved output, the send is planar: n values for the first side, then n for
    // the second.
    float* __restrict send = m_reverb;
    for (u32 i = 0; i < n; ++i) {
        send[i] = work[i] * params.reverb_send[0];
        send[n + i] = work[i] * params.reverb_send[1];
    }
}

bool sound_target_ex::begin_block(mix_params& params)
{
    if (!m_frames || !m_stream.source)
        return false;
    // An empty queue is the end only if everything was queued. Otherwise the voice is merely
    // starved: the block is skipped, the position stays, and the next call tries again.
    if (m_queued.load(std::memory_order_acquire) == 0) {
        if (m_all_queued.load(std::memory_order_acquire))
            finish();
        return false;
    }
    threading::scoped_lock<threading::spin_lock> guard(m_mix_lock);
    params = m_mix;
    return true;
}

// Makes one block: reads pitch × m_frames source frames, filters them at the source rate,
// resamples to m_frames and spreads the result over the output channels. False means the buffers
// hold nothing new.
bool sound_target_ex::produce(bool reverb)
{
    mix_params params;
    if (!begin_block(params))
        return false;
    // Zero, negative and NaN pitches all end as 0. No frame is then consumed, and the block holds
    // the peeked sample's value throughout.
    const float pitch = params.pitch > max_pitch ? max_pitch : params.pitch > 0 ? params.pitch : 0;
    const u32 e = u32(pitch * float(m_frames));
    double sum = 0;
    if (read_mono(m_work, e, sum) < e && m_all_queued.load(std::memory_order_acquire))
        finish();
    // Must follow read_mono, which releases used-up blocks, so that the front of the queue is the
    // sample right after the last one read.
    m_work[e] = next_sample();
    advance_position(e);
    voice_filter(m_work, e, 0);
    distance_filter(m_work, e);
    // The sum was taken while reading, so neither filters nor gains affect the measured loudness.
    meter(sum, e);
    resample(e);
    pan(params, reverb);
    return true;
}

namespace {

void apply_gain(float* samples, u32 count, float gain)
{
    if (std::fabs(gain - 1.0f) <= 1e-5f)
        return;
    if (std::fabs(gain) < 1e-7f) {
        std::memset(samples, 0, count * 4);
        return;
    }
    for (u32 i = 0; i < count; ++i)
        samples[i] *= gain;
}

} // namespace

// The stereo path: it reads exactly m_frames frames, so pitch has no effect, and it skips the
// meter, the distance filter and the reverb send. Only the first two gains apply.
bool sound_target_ex::produce_flat()
{
    mix_params params;
    if (!begin_block(params))
        return false;
    float* left = m_flat;
    float* right = m_flat + m_frames;
    if (read_stereo(left, right, m_frames) < m_frames && m_all_queued.load(std::memory_order_acquire))
        finish();
    voice_filter(left, m_frames, 0);
    voice_filter(right, m_frames, 1);
    advance_position(m_frames);
    apply_gain(left, m_frames, params.gains[0]);
    apply_gain(right, m_frames, params.gains[1]);
    return true;
}
