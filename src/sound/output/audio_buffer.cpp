// The output's mixing buffers and their conversion to 16-bit samples.

#include "sound/output/audio_buffer.h"

#include <cmath>
#include <cstring>

#include "core/memory/u_memory.h"

namespace {

constexpr const char* buffer_tag = "audio_buffer";

// A filter that blew up must not reach the conversion: its value, not a
// number or infinite, is silence.
inline float finite_or_zero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

inline s16 rounded(float value)
{
    // A number that is not a number fails both comparisons and would pass through, so to_s16
    // filters with finite_or_zero first.
    const float held = value > 1.0f ? 1.0f : value < -1.0f ? -1.0f : value;
    // Full scale is symmetric: -1 gives -32767, and -32768 is not produced. In the default
    // rounding mode 0.5 becomes 16383.5 and then 16384, where truncated gives 16383.
    return s16(std::lrint(held * 32767.0f));
}

inline s16 truncated(float value)
{
    // Limited after scaling, before the cast: 1.5 becomes 49150.5, which does not fit in an s16,
    // and is held at 32767.
    const float scaled = value * 32767.0f;
    const float held = scaled > 32767.0f ? 32767.0f : scaled < -32767.0f ? -32767.0f : scaled;
    return s16(held);
}

} // namespace

template <u32 Channels>
bool audio_buffer<Channels>::create(u32 frames)
{
    // Frees the previous block, so create can be called again with another length.
    release();
    m_frames = frames;
    m_data = static_cast<float*>(memory().main_realloc(nullptr, size_t(floats()) * 4, 16, buffer_tag, true));
    if (!m_data) {
        // frames() then reports 0, and code that loops over it or compares lengths leaves the null
        // data alone.
        m_frames = 0;
        return false;
    }
    clear();
    return true;
}

template <u32 Channels>
void audio_buffer<Channels>::release()
{
    if (m_data)
        memory().main_realloc(m_data, 0, 16, buffer_tag);
    m_data = nullptr;
    m_frames = 0;
}

template <u32 Channels>
void audio_buffer<Channels>::clear()
{
    if (m_data)
        std::memset(m_data, 0, size_t(floats()) * 4);
}

template <u32 Channels>
void audio_buffer<Channels>::to_s16(s16* destination, u32 channels, u32 frames) const
    requires(Channels == 8)
{
    // Samples of the destination past the buffer's own length are left unwritten.
    if (frames > m_frames)
        frames = m_frames;
    if (channels > 8)
        channels = 8;
    const float* from = m_data;
    if (channels == 8) {
        for (u32 i = 0; i < frames * 8; ++i)
            destination[i] = rounded(finite_or_zero(from[i]));
        return;
    }
    // The source steps by 8 floats and the destination by `channels`: with two channels, frame 3's
    // channel 1 goes from float 25 to sample 7.
    for (u32 i = 0; i < frames; ++i)
        for (u32 j = 0; j < channels; ++j)
            destination[i * channels + j] = truncated(finite_or_zero(from[i * 8 + j]));
}

// The member functions are defined only in this file, so the two instances the header declares
// extern are made here.
template class audio_buffer<8>;
template class audio_buffer<2>;
