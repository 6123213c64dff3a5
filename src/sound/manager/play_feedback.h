#pragma once
// The sound library's play feedback: the one the manager's play creates
// for a selected source. Beyond the base it keeps the play's parameters
// (their start and length held to the source), the sound source, the
// attachment to an owner object (a weak reference through the object
// model's owner interface and the place in the owner's frame), and for a
// pair the slave's feedback, which receives every steering call of its
// master.
//
// Threads: callers steer it from any thread; the sound update moves it on.
// The parameters are written at creation only; the position, the offset
// and the owner are the caller's and the update's, a frame late at worst,
// as the base's request and state words are.

#include "sound/defs/sound_source.h"
#include "sound/sound.h"

class play_feedback final : public usound::play_feedback {
public:
    static constexpr u32 frames_per_second = 44100;
    // A source of no length still plays this long, microseconds.
    static constexpr u32 min_length_us = 1000;
    // The priority of a stereo source, and of a subtitled one.
    static constexpr float stereo_priority = 100;
    static constexpr float subtitled_priority = 10;

    // The parameters taken over for `source` (none: nothing plays):
    // length and start held to the source, a stereo source non-positional,
    // the priorities of stereo and subtitled sources, the exact start of
    // localized and subtitled ones, and the attachment to the owner at the
    // given position. The bus and the distance volume are the manager's.
    play_feedback(const usound::play_params& params, sound_source* source);

    using usound::play_feedback::position;
    using usound::play_feedback::stop;
    using usound::play_feedback::volume;
    using usound::play_feedback::bus;
    void volume(float value) override;
    void stop(float fade_seconds) override;
    usound::play_feedback* cast_feedback() override { return this; }
    float time_total() const override;
    const str_shared& source_name() const override;
    void position(float x, float y, float z) override;
    void object_xform(uobject* object) override;
    // The steps below, with the owner's transform read between them.
    void apply_xform() override;
    // apply_xform in steps, for the manager's frame handshake, which reads
    // the owner's transform (under the owner's lock) with none of its own
    // locks held: the listener's position for a sound that keeps to it,
    // the place in the owner's frame moved by `owner_xform` for the others.
    bool at_listener_position() const { return (m_flags & usound::play_flag::listener_position) != 0; }
    void place_at_listener();
    void place_at_owner(const _matrix& owner_xform);

    // The source's length, microseconds (0 without one).
    static u32 length_of(const sound_source* source);
    const usound::play_params& params() const { return m_params; }
    // Microseconds, held to the source.
    u32 start_us() const { return m_params.start_offset; }
    u32 length_us() const { return u32(m_params.end_offset); }
    float priority() const { return m_params.priority; }
    void bus(u32 bus) { m_bus = bus; }
    sound_source* source() const { return m_source_object.get(); }
    const gtl::weak_ptr<uobject>& owner() const { return m_owner; }
    const _vec3<float>& offset() const { return m_offset; }

    // The pair's slave, playing beside this one at `factor` of its volume.
    void slave(const gtl::intrusive_ptr<play_feedback>& slave, float factor);
    play_feedback* slave() const { return m_slave.get(); }
    float slave_volume_factor() const { return m_slave_factor; }

private:
    usound::play_params m_params;
    source_ref m_source_object;
    gtl::weak_ptr<uobject> m_owner;
    _vec3<float> m_offset = {0, 0, 0};
    gtl::intrusive_ptr<play_feedback> m_slave;
    float m_slave_factor = 1.0f;
};

using sound_feedback_ref = gtl::intrusive_ptr<play_feedback>;
