#pragma once
// The mixing buffers of the audio output: blocks of float frames, 16-byte
// aligned, sized once when the device opens and kept to the end.
//
//   audio_buffer<8> mix;   // interleaved: frame i's channel k at 8 i + k
//   audio_buffer<2> flat;  // planar stereo: left plane, then right plane
//   mix.create(2048);
//   mix.to_s16(block, channels, frames);
//
// Channel k of an 8-channel frame is the speaker slot k of the panning
// layout. A buffer belongs to the thread that mixes (the mixing thread
// "Audio Render", or a test); it has no lock of its own.

#include "core/types.h"

template <u32 Channels>
class audio_buffer {
public:
    static_assert(Channels == 8 || Channels == 2, "8 interleaved or 2 planar channels");

    audio_buffer() = default;
    ~audio_buffer() { release(); }
    audio_buffer(const audio_buffer&) = delete;
    audio_buffer& operator=(const audio_buffer&) = delete;

    // Room for `frames` frames, zeroed; false (and empty) when out of memory.
    bool create(u32 frames);
    void release();
    void clear();

    float* data() { return m_data; }
    const float* data() const { return m_data; }
    u32 frames() const { return m_frames; }
    // The planar buffer's planes.
    float* left() { return m_data; }
    float* right() { return m_data + m_frames; }

    // Interleaved signed 16-bit samples of the first `channels` channels of
    // `frames` frames (8-channel buffers only). With 8 channels each value
    // is held within [-1, 1] and rounded; with another count multiplied
    // and truncated toward zero, then held within [-32767, 32767]. A value
    // that is not finite counts as 0.
    void to_s16(s16* destination, u32 channels, u32 frames) const
        requires(Channels == 8);

private:
    // Floats the buffer holds: whole blocks of eight.
    u32 floats() const { return (m_frames * Channels + 7) / 8 * 8; }

    float* m_data = nullptr;
    u32 m_frames = 0;
};

extern template class audio_buffer<8>;
extern template class audio_buffer<2>;
