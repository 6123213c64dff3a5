#pragma once
// A host for emitters and voices in tests and benchmarks: a clock the test moves, a
// listener at the origin looking along +z, stereo panners, every bus at
// full volume, and lists of what the emitters and voices hand it.

#include <cmath>
#include <vector>

#include "sound/defs/source_type.h"
#include "sound/manager/play_feedback.h"
#include "sound/voice/sound_emitter.h"
#include "sound/voice/sound_host.h"
#include "sound/voice/sound_panning.h"
#include "sound/voice/sound_target.h"

namespace sound_test {

class host_double : public sound_host {
public:
    host_double()
    {
        output.initialize(2, sound_panning::default_map(2));
        const sound_panning::speaker_map send = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        reverb.initialize(2, send);
        matrix = ::listener_matrix(listener, {0, 0, 1}, {0, 1, 0});
        presets.resize(1);
        // 100 dB at 1 m, falling 6 dB each doubling of the distance.
        presets[0].pack(false, 100, 2);
        presets[0].base_dist = 1;
        presets[0].rolloff_factor = 1;
    }

    u64 clock_us(bool) const override { return now_us; }
    float game_time_scale() const override { return 1; }
    u32 frame() const override { return frame_number; }
    u32 engine_ms() const override { return u32(now_us / 1000); }
    bool caching_paused() const override { return false; }
    const _vec3<float>& listener_position() const override { return listener; }
    u16 listener_sector() const override { return 0; }
    const _matrix& listener_matrix() const override { return matrix; }
    bool listener_moved() const override { return false; }
    u16 sector_of(const _vec3<float>&) override { return 0; }
    float distance_to(u16, const _vec3<float>& point, bool) override
    {
        ++measured;
        const float dx = point.x - listener.x, dy = point.y - listener.y, dz = point.z - listener.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    float bus_volume(u32) const override { return 1; }
    float reference_level() const override { return 0; }
    float audibility_threshold() const override { return 0; }
    float min_volume() const override { return 0.001f; }
    const source_type* preset(u32 index) const override { return index < presets.size() ? &presets[index] : nullptr; }
    bool i_allow_play(const sound_emitter&) override { return voices_free && (voices.empty() || free_voice()); }
    void i_start(sound_emitter& emitter, u32 position_us) override
    {
        ++start_count;
        if (record_starts)
            starts.push_back(position_us);
        if (voices.empty())
            return;
        if (sound_target_ex* voice = free_voice())
            voice->start(emitter, position_us);
        else
            emitter.cancel();
    }
    sound_target_ex* free_voice() const
    {
        for (sound_target_ex* voice : voices)
            if (!voice->emitter())
                return voice;
        return nullptr;
    }
    const sound_panning& output_panning() const override { return output; }
    const sound_panning& reverb_panning() const override { return reverb; }
    bool add_occlusion_job(sound_target_ex&) override
    {
        ++occlusion_jobs;
        return true;
    }
    void end_callback(const serializable_callback& callback) override { callbacks.push_back(callback); }
    void raise_event(const usound::event& event) override { events.push_back(event); }

    u64 now_us = 1000;
    u32 frame_number = 1;
    _vec3<float> listener = {0, 0, 0};
    _matrix matrix;
    sound_panning output;
    sound_panning reverb;
    std::vector<source_type> presets;
    bool voices_free = true;
    // When given, i_start binds emitters to the first without one.
    std::vector<sound_target_ex*> voices;
    bool record_starts = true;
    u32 start_count = 0;
    std::vector<u32> starts;
    std::vector<serializable_callback> callbacks;
    std::vector<usound::event> events;
    u32 occlusion_jobs = 0;
    u32 measured = 0;
};

// A file record: channels, length in frames, peak and start loudness as
// stored (65535 is 0 dB).
inline source_file_def record(u32 channels, u32 frames, u32 peak = 60000, u32 begin = 50000)
{
    source_file_def made;
    made.bits = (u64(channels) << 61) | (u64(frames) << 32) | (u64(peak) << 16) | begin;
    return made;
}

// Source definition flags: the level of the preset (spl_override 255).
inline constexpr u32 preset_level = 255u << 2;

} // namespace sound_test
