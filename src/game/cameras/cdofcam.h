#pragma once
// cdofcam: a depth-of-field track that keeps the focus on an object. It
// plays a record of its own ("cdofcam", relative, no keys) and drives only
// the depth-of-field channels: near = distance - near offset, focus =
// distance, far = distance + far offset, the distance being the target's
// from the level's view entity. Without a level, a view entity or the
// target (gone), it ends.
//
// cdofcam::instance is the most recently made one, cleared when it goes.
//
// Threads: the thread that updates the camera manager.

#include "game/camera/camera_track.h"

class cdofcam final : public ccamera_track {
public:
    static cdofcam* instance;

    cdofcam(const gtl::weak_ptr<uobject>& target, float near_offset, float far_offset);
    ~cdofcam() override;

    bool has_property(unsigned channel) const override;
    bool update(float dt) override;
    virtual bool played() const { return true; }

private:
    camera_track_data m_record;
    float m_near_offset;
    float m_far_offset;
    gtl::weak_ptr<uobject> m_target;
};
