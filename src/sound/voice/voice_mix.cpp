// The voice's consumer: the per-block mixing step on the mixing thread.

#include <cmath>
#include <cstring>

#include "core/memory/u_memory.h"
#include "sound/voice/sound_target.h"

// ---- reading the queue -------------------------------------------------------

void sound_target::finish()
{
    m_finished.store(true, std::memory_order_release);
    m_end_reached.store(true, std::memory_order_relaxed);
    m_all_queued.store(false, std::memory_order_relaxed);
}

void sound_target::release_front()
{
    m_read = (m_read + 1) % queue_size;
    m_queued.fetch_sub(1, std::memory_order_acq_rel);
    m_blocks_ahead.fetch_sub(1, std::memory_order_acq_rel);
}

namespace {

// Each sample of a discontinuity's first 88 is scaled by 1 - c / 88, c
// counting down from 88: the first is silent, the 89th whole.
inline float faded(float sample, u32& countdown)
{
    if (countdown == 0)
        return sample;
    const float scaled = sample * (1.0f - float(countdown) / float(sound_target::fade_in_samples));
    --countdown;
    return scaled;
}

double sum_of_squares(const float* samples, u32 count)
{
    // Four sums, so that the additions do not wait for one another.
    double sums[4] = {0, 0, 0, 0};
    u32 i = 0;
    for (; i + 4 <= count; i += 4)
        for (u32 k = 0; k < 4; ++k)
            sums[k] += double(samples[i + k]) * samples[i + k];
    for (; i < count; ++i)
        sums[0] += double(samples[i]) * samples[i];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

} // namespace

u32 sound_target::read_mono(float* dst, u32 count, double& sum)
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
        const u32 left = (piece.length - piece.consumed) / (channels * 4);
        const u32 take = left < count - had ? left : count - had;
        if (channels == 1 && m_fade == 0) {
            std::memcpy(dst + had, from, take * 4);
        } else if (channels == 1) {
            for (u32 i = 0; i < take; ++i)
                dst[had + i] = faded(from[i], m_fade);
        } else {
            for (u32 i = 0; i < take; ++i)
                dst[had + i] = faded(0.5f * (from[2 * i] + from[2 * i + 1]), m_fade);
        }
        had += take;
        piece.consumed += take * channels * 4;
        if (piece.consumed >= piece.length)
            release_front();
    }
    sum = sum_of_squares(dst, had);
    if (had < count)
        std::memset(dst + had, 0, (count - had) * 4);
    return had;
}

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
    u32 at = position() + u32(u64(frames) * 1000000 / 44100);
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
    m_frames = 0;
}

bool sound_target_ex::create_buffers(u32 frames)
{
    free_buffers();
    m_work = floats(2 * frames + 8);
    m_output = floats(output_channels * frames);
    m_reverb = floats(2 * frames);
    m_flat = floats(2 * frames);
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
    m_history[m_history_index] = r <= 1e-7 ? -1001.0f : float(20.0 * std::log10(r));
    m_history_index = (m_history_index + 1) % 6;
    float mean = 0;
    for (float level : m_history)
        mean += level;
    m_loudness.store(mean / 6, std::memory_order_relaxed);
}

void sound_target_ex::resample_and_pan(u32 source_frames, const mix_params& params, bool reverb)
{
    const u32 n = m_frames;
    const float step = float(source_frames) / float(n);
    float* out = m_output;
    for (u32 i = 0; i < n; ++i) {
        float value;
        if (source_frames == n) {
            value = m_work[i];
        } else {
            const float x = step * float(i);
            const u32 k = u32(x);
            const float f = x - float(k);
            value = f * m_work[k + 1] + (1.0f - f) * m_work[k];
        }
        for (u32 c = 0; c < output_channels; ++c)
            out[i * output_channels + c] = value * params.gains[c];
        if (reverb) {
            m_reverb[i] = value * params.reverb_send[0];
            m_reverb[n + i] = value * params.reverb_send[1];
        }
    }
}

bool sound_target_ex::produce(bool reverb)
{
    if (!m_frames || !m_stream.source)
        return false;
    if (m_queued.load(std::memory_order_acquire) == 0) {
        if (m_all_queued.load(std::memory_order_acquire))
            finish();
        return false;
    }
    mix_params params;
    {
        threading::scoped_lock<threading::spin_lock> guard(m_mix_lock);
        params = m_mix;
    }
    const float pitch = params.pitch > max_pitch ? max_pitch : params.pitch > 0 ? params.pitch : 0;
    const u32 e = u32(pitch * float(m_frames));
    double sum = 0;
    if (read_mono(m_work, e, sum) < e && m_all_queued.load(std::memory_order_acquire))
        finish();
    m_work[e] = next_sample();
    advance_position(e);
    voice_filter(m_work, e, 0);
    distance_filter(m_work, e);
    meter(sum, e);
    resample_and_pan(e, params, reverb);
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

bool sound_target_ex::produce_flat()
{
    if (!m_frames || !m_stream.source)
        return false;
    if (m_queued.load(std::memory_order_acquire) == 0) {
        if (m_all_queued.load(std::memory_order_acquire))
            finish();
        return false;
    }
    mix_params params;
    {
        threading::scoped_lock<threading::spin_lock> guard(m_mix_lock);
        params = m_mix;
    }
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
