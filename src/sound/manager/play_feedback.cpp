/*
 * Steers one playing source and, for a pair, repeats each volume, stop, position and owner change
 * on the slave. The constructor settles length, priority and flags from the source, then attaches
 * the sound to its owner. After that the place is kept as an offset in the owner's frame, which
 * apply_xform turns back into a world position as the owner moves.
 */
#include "sound/manager/play_feedback.h"

#include <algorithm>

#include "core/math/matrix4.h"
#include "sound/manager/sound_manager_impl.h"

u32 play_feedback::length_of(const sound_source* source)
{
    if (!source)
        return 0;
    // Widened first, since a 32-bit product would wrap past 4294 frames. 88200 frames give 2000000
    // microseconds.
    const u64 us = u64(source->frames()) * 1000000 / frames_per_second;
    return u32(std::min<u64>(us, 0xFFFFFFFFu));
}

play_feedback::play_feedback(const usound::play_params& params, sound_source* source)
    : usound::play_feedback(params), m_params(params), m_source_object(source)
{
    // A negative end_offset turns into a huge unsigned number, so the source's own length wins the
    // minimum.
    u32 length = std::min(u32(params.end_offset), length_of(source));
    m_params.start_offset = std::min(params.start_offset, length);
    if (length == 0)
        length = min_length_us;
    m_params.end_offset = s32(length);
    if (source) {
        if (source->channels() == 2) {
            m_params.flags |= usound::play_flag::at_listener;
            m_params.priority = stereo_priority;
        }
        // Tested after the channels, so a stereo source with subtitles ends at 10, not 100.
        if (source->sub_titles())
            m_params.priority = subtitled_priority;
        if (source->localizable() || source->sub_titles())
            m_params.flags |= usound::play_flag::exact_start;
        m_source = source->file_name();
    }
    // Copied after the changes above, so that the at_listener flag a stereo source gains counts in
    // the test below.
    m_flags = m_params.flags;
    const bool sector_given = (m_flags & usound::play_flag::echo) != 0;
    const bool non_positional = (m_flags & usound::play_flag::at_listener) != 0;
    if (!(non_positional && sector_given) && (m_flags & usound::play_flag::positioned)) {
        // Must come before object_xform, which derives the offset from m_position.
        m_position = params.position;
        m_position_set = true;
        object_xform(params.owner);
    }
}

void play_feedback::volume(float value)
{
    usound::play_feedback::volume(value);
    if (m_slave)
        m_slave->volume(value * m_slave_factor);
}

void play_feedback::stop(float fade_seconds)
{
    usound::play_feedback::stop(fade_seconds);
    if (m_slave)
        m_slave->stop(fade_seconds);
}

float play_feedback::time_total() const
{
    return m_source_object ? float(m_source_object->frames()) / float(frames_per_second) : 0.0f;
}

const str_shared& play_feedback::source_name() const
{
    return m_source_object ? m_source_object->file_name() : str_shared::empty;
}

void play_feedback::position(float x, float y, float z)
{
    usound::play_feedback::position(x, y, z);
    if (m_slave)
        m_slave->position(x, y, z);
}

void play_feedback::object_xform(uobject* object)
{
    usound::owner_interface* owners = usound::owners();
    m_owner = object && owners ? owners->watch(object) : gtl::weak_ptr<uobject>();
    _matrix xform;
    // With no rotation, an owner at x 10 and a sound at x 12 give offset 2; once the owner stands
    // at 20, place_at_owner yields 22. An unreadable transform leaves the old offset.
    if (owners && object && owners->world_xform(m_owner, xform))
        m_offset = transform_point(m_position, matrix4::inverse(xform));
    if (m_slave)
        m_slave->object_xform(object);
}

void play_feedback::apply_xform()
{
    if (at_listener_position()) {
        place_at_listener();
        return;
    }
    usound::owner_interface* owners = usound::owners();
    _matrix xform;
    // A gone owner leaves the position where it was last computed.
    if (owners && owners->world_xform(m_owner, xform))
        place_at_owner(xform);
}

void play_feedback::place_at_listener()
{
    m_position = sound_manager_impl().listener_position();
    m_position_set = true;
}

void play_feedback::place_at_owner(const _matrix& owner_xform)
{
    m_position = transform_point(m_offset, owner_xform);
    m_position_set = true;
}

void play_feedback::slave(const gtl::intrusive_ptr<play_feedback>& slave, float factor)
{
    m_slave = slave;
    m_slave_factor = factor;
    // The slave gets its share at once: volume 0.8 at factor 0.5 gives 0.4.
    if (m_slave)
        m_slave->volume(m_volume * factor);
}
