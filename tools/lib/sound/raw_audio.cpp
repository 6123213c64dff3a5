// Reading the disk driver's raw output back.

#include "sound/raw_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vfx {

namespace {

constexpr float silent_db = -200.0f;

float decibels(double amplitude)
{
    // Zero has no logarithm, so it takes the fixed floor. An amplitude of 16384 gives about -6 dB.
    return amplitude > 0 ? float(20.0 * std::log10(amplitude / 32767.0)) : silent_db;
}

} // namespace

raw_audio read_raw_audio(const std::string& path)
{
    raw_audio heard;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return heard;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A frame is four bytes, so the division drops an incomplete one: 10 bytes give 2 frames, 4
    // samples.
    const size_t frames = bytes.size() / (2 * raw_audio::channels);
    heard.samples.resize(frames * raw_audio::channels);
    for (size_t i = 0; i < heard.samples.size(); ++i) {
        // The casts to u8 keep a signed char from spreading its sign into the other byte: FE FF
        // becomes 0xFFFE, which is -2.
        const u8 low = u8(bytes[2 * i]), high = u8(bytes[2 * i + 1]);
        heard.samples[i] = s16(u16(low | (u16(high) << 8)));
    }
    return heard;
}

float raw_audio::rms_db(u64 first, u64 count) const
{
    const u64 end = std::min(frames(), first + count);
    // This also catches a count of 0, which would otherwise divide by zero below.
    if (first >= end)
        return silent_db;
    double sum = 0;
    for (u64 i = first * channels; i < end * channels; ++i)
        sum += double(samples[i]) * samples[i];
    return decibels(std::sqrt(sum / double((end - first) * channels)));
}

u64 raw_audio::peak_frame(u64 first, u64 count) const
{
    const u64 end = std::min(frames(), first + count);
    u64 at = first;
    // Starting below zero lets a silent first frame count as the peak, and the strict comparison
    // keeps the earliest of equal peaks. Widening to int lets -32768 have a magnitude.
    int loudest = -1;
    for (u64 i = first; i < end; ++i)
        for (u32 c = 0; c < channels; ++c)
            if (std::abs(int(samples[i * channels + c])) > loudest) {
                loudest = std::abs(int(samples[i * channels + c]));
                at = i;
            }
    return at;
}

float raw_audio::peak_db(u64 first, u64 count) const
{
    const u64 at = peak_frame(first, count);
    // peak_frame returns `first` unchanged when it lies past the end, and there is no sample to
    // read there.
    if (at >= frames())
        return silent_db;
    const int left = std::abs(int(samples[at * channels])), right = std::abs(int(samples[at * channels + 1]));
    return decibels(std::max(left, right));
}

} // namespace vfx
