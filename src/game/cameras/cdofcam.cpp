/*
 * Each update measures the distance between the target and the viewed entity and writes it,
 * shifted by the two offsets, into the three channels that has_property reports.
 */
#include "game/cameras/cdofcam.h"

#include <cmath>

#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"

cdofcam* cdofcam::instance = nullptr;

cdofcam::cdofcam(const gtl::weak_ptr<uobject>& target, float near_offset, float far_offset)
    : m_near_offset(near_offset), m_far_offset(far_offset), m_target(target)
{
    m_record.name = str_shared("cdofcam");
    m_record.flags = track_relative;
    data(m_record);
    instance = this;
}

cdofcam::~cdofcam()
{
    // A newer cdofcam may have taken the pointer over; destroying an older one then leaves it
    // alone.
    if (instance == this)
        instance = nullptr;
}

bool cdofcam::has_property(unsigned channel) const
{
    return channel == ch_dof_near || channel == ch_dof_focus || channel == ch_dof_far;
}

bool cdofcam::update(float dt)
{
    (void)ccamera_track::update(dt);
    const uobject* view = g_level ? g_level->viewed_entity() : nullptr;
    const uobject* target = m_target.get();
    // A target that is gone leaves nothing to focus on: the track ends.
    if (!view || !target) {
        m_word |= bit_finished;
        return false;
    }
    const _vector& a = target->xform.c;
    const _vector& b = view->xform.c;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With the target 10 away and offsets of 2 and 5, near is 8, focus 10 and far 15.
    channel(ch_dof_near, distance - m_near_offset);
    channel(ch_dof_focus, distance);
    channel(ch_dof_far, m_far_offset + distance);
    return true;
}
