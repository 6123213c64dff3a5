#pragma once
// ik: the ground IK part of an entity. The physics side reports where the
// feet meet the ground (ik_ground_contact_info); the owner asks once per
// update whether its height needs correcting (update_height). Until the
// solver lands, the correction puts the entity on the reported ground at
// once; smoothing and foot placement come with it.
//
// Threads: the owner's update thread.

#include "core/math/vector.h"

class uobject;

class ik {
public:
    explicit ik(uobject* owner) : m_owner(owner) {}

    uobject* ik_owner() const { return m_owner; }
    // Forgets what the ground reported.
    void reset_ik_info() { m_contact = false; }
    // The ground's height under the feet (and its distance from them).
    void ik_ground_contact_info(float height, float)
    {
        m_ground = height;
        m_contact = true;
    }
    void ik_ground_orient_info(const _vector&) {}
    void ik_ground_result_info(float, float) {}
    void has_active_ik(int) {}
    bool has_active_ik() const { return m_contact; }
    // The stand-in puts the owner on the ground at once: no smoothing, and
    // the correction is never switched off.
    bool should_smooth_height() const { return false; }
    bool disable_ik_height_correction() const { return false; }
    // True when `height` was corrected to the ground reported since the
    // last reset.
    bool update_height(float seconds, float& height)
    {
        (void)seconds;
        if (!m_contact)
            return false;
        height = m_ground;
        return true;
    }

private:
    uobject* m_owner;
    float m_ground = 0;
    bool m_contact = false;
};
