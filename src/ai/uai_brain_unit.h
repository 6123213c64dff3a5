#pragma once
// uai::brain_unit: the navigation-level brain under every brain
// (ai/brain/base_brain_unit.h): the body it thinks for, the ground holder
// of the navigation graph it stands on, its ground position and the state
// of its light update (the point at which it last looked the position up).
// The navigation graph is not built yet: a position stays invalid, and the
// avoidance and tracker updates do nothing.
//
// Threads: the thread that updates the body.

#include "animation/skeleton/ground_pos.h"
#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "objects/base/ibrain_unit.h"

namespace uai {

class brain_unit : public ibrain_unit {
public:
    ~brain_unit() override = default;

    // Stores the body and the holder, then reset.
    void construct(uobject* owner, ground::holder* holder) override;
    void destroy() override;
    // The body and the holder again; the ground position forgotten.
    virtual void reset(uobject* owner, const ground::holder* holder);
    // The ground position at `point` (raised by `y_offset` times
    // `multiplier` for the search); without a navigation graph it stays
    // invalid and only the point is remembered.
    void update_light(const _vec3<float>& point, float y_offset, float multiplier, int, int)
    {
        (void)y_offset, (void)multiplier;
        m_light_point = point;
    }
    virtual void update_avoids() {}
    virtual void update_trackers() {}
    virtual float valid_y_offset() const { return 0.5f; }
    virtual float max_multiplier() const { return 1.0f; }

    uobject* owner() const { return m_owner; }
    const ground::holder* ground_holder() const { return m_holder; }
    const ground::pos& ground_position() const { return m_position; }
    const _vec3<float>& light_point() const { return m_light_point; }

private:
    uobject* m_owner = nullptr;
    const ground::holder* m_holder = nullptr;
    ground::pos m_position = ground::pos::invalid();
    _vec3<float> m_light_point = v3f_invalid;
};

} // namespace uai
