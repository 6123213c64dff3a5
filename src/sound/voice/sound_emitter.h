#pragma once
// sound_emitter: the playing instance of one play. Once per manager update
// it advances the sound's time (a start delay first), reads its feedback's
// steering, decides whether the sound is audible, asks the host for a
// voice while it is (and more than 50 ms remain) and runs virtually while
// it is not; it writes the feedback's time back, hands the end callback
// over when the sound ends and raises the sound events that AI hearing
// listens to.
//
//   sound_emitter e(host);
//   e.start(source, feedback);
//   e.update();                       // every manager update
//   if (e.state() == sound_emitter::ended) ... drop it
//
// Threads: everything runs on the thread of the manager's update, under its
// update lock. The end callback moves from the feedback (under its lock)
// to the host's list (under the host's lock), exactly once.

#include <limits>

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "sound/defs/sound_source.h"
#include "sound/manager/play_feedback.h"

class sound_host;
class sound_target_ex;
class source_type;

class sound_emitter : public gtl::intrusive_base {
public:
    enum state_kind : u32 {
        ended = 0,
        to_start_once = 1,
        to_start_looped = 2,
        playing_once = 3,
        playing_looped = 4,
        virtual_once = 5,
        virtual_looped = 6,
        to_stop = 7,
    };
    // A one-shot takes a voice only with more than this left, µs.
    static constexpr u32 min_once_us = 20000;
    // A loop (and a virtual sound) takes a voice only when longer, µs.
    static constexpr u32 min_voiced_us = 50000;
    static constexpr float silent_db = -1001.0f;
    // A positional sound's position that has not arrived after this long
    // places it far away.
    static constexpr u64 position_wait_us = 100000;

    explicit sound_emitter(sound_host& host) : m_host(host) {}
    ~sound_emitter();

    void start(sound_source* source, const sound_feedback_ref& feedback);
    void update();
    // The audibility test and the volume; true when the emitter may have
    // or keep a voice.
    bool update_culling(float dt);
    void update_cache();
    float priority() const;
    float volume_logical() const;
    // The voice was taken away.
    void cancel();
    float time_current() const { return m_state != ended ? m_feedback->time_current() : 0.0f; }
    bool ignore_occlusion() const;
    void i_stop();

    // ---- what the voice reads ----
    u32 state() const { return m_state; }
    play_feedback& feedback() const { return *m_feedback; }
    sound_source* source() const { return m_source.get(); }
    bool positional() const;
    float current_volume() const { return m_current_volume; }
    float frequency() const { return m_frequency; }
    float distance() const { return m_distance; }
    float loudness() const { return m_loudness; }
    float fade_level() const { return m_fade; }
    u32 delay_left_us() const { return m_delay_us; }
    u32 position_us() const { return m_position_us; }
    u32 next_distance_frame() const { return m_next_distance_frame; }
    const _vec3<float>& cached_position() const { return m_cached; }
    u16 cached_sector() const { return m_sector; }
    // The voice binds and unbinds itself.
    sound_target_ex* voice() const { return m_voice; }
    void voice(sound_target_ex* voice) { m_voice = voice; }
    // Set by the voice as it renders; cleared when the cached position
    // moves.
    u8* unmoved_flag = nullptr;

private:
    void advance(u64 step_us);
    // States 1 and 2: the first decision.
    void first_update(bool looped);
    void voiced_update(bool looped, float dt);
    void virtual_update(bool looped, float dt);
    // µs left of a one-shot after its start or position.
    u32 remaining_us() const;
    u32 length_us() const { return m_feedback->length_us(); }
    void stop_voice();
    void event_propagate();
    void schedule_remeasure(u32 frame);
    // The distance law's and the volume's share of the loudness, dB.
    float distance_db(const source_type* preset);
    float level_db();
    void show_subtitle();

    sound_host& m_host;
    sound_feedback_ref m_feedback;
    source_ref m_source;
    sound_target_ex* m_voice = nullptr;
    float m_frequency = 1.0f;
    float m_current_volume = 0.0f;
    float m_fade = 1.0f;
    _vec3<float> m_cached = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max()};
    // -1 not yet known, -2 the listener's.
    s16 m_sector_state = -1;
    u16 m_sector = 0xFFFF;
    u32 m_next_distance_frame = 0;
    float m_distance = 0.0f;
    float m_loudness = silent_db;
    // The loudness terms and what they were taken of (NaN: not yet).
    float m_db_distance = 0.0f;
    float m_db_distance_of = std::numeric_limits<float>::quiet_NaN();
    float m_db_level = 0.0f;
    float m_db_level_of = std::numeric_limits<float>::quiet_NaN();
    u32 m_state = ended;
    bool m_fading_out = false;
    bool m_subtitled = false;
    u32 m_delay_us = 0;
    u32 m_position_us = 0;
    u64 m_last_update_us = 0;
    // µs to the next AI hearing event.
    s64 m_event_countdown_us = 0;
    // The clock at the start: a positional sound's position is awaited
    // from here.
    u64 m_start_clock_us = 0;
    u64 m_advanced_us = 0;
};

using emitter_ref = gtl::intrusive_ptr<sound_emitter>;
