#pragma once
// What SDL's "disk" audio driver wrote: the raw device output, interleaved
// signed 16-bit little-endian frames of two channels, read back so that a
// test or a demo tool can tell what was heard, and when.
//
//   const vfx::raw_audio heard = vfx::read_raw_audio("audio.raw");
//   float level = heard.rms_db(first_frame, 4410);

#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

struct raw_audio {
    static constexpr u32 channels = 2;
    static constexpr u32 rate = 44100;
    // Interleaved: frame i's channel c at 2 i + c.
    std::vector<s16> samples;

    u64 frames() const { return samples.size() / channels; }
    // The RMS level of frames [first, first + count) over both channels, dB
    // below full scale (32767); -200 for silence or frames past the end.
    float rms_db(u64 first, u64 count) const;
    // The frame of the largest magnitude in [first, first + count) and that
    // magnitude in dB below full scale (-200 when silent).
    u64 peak_frame(u64 first, u64 count) const;
    float peak_db(u64 first, u64 count) const;
};

// The file at `path`; empty when it cannot be read (an odd trailing byte
// or a partial frame is left out).
raw_audio read_raw_audio(const std::string& path);

} // namespace vfx
