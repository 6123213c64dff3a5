#pragma once
// The skeleton instance: the animated pose of one skeletal render model,
// which the model hands out as its control().

#include "animation/model_value.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class cskeleton {
public:
    virtual ~cskeleton() = default;

    // The owner's render state was written this frame (the scheduler's
    // commit job, on a task-pool thread): the pose for the renderer follows.
    virtual void commit_renderstate() {}

    // The voice name of the skeleton's speaker; empty for none.
    virtual const str_shared& voice() const { return str_shared::empty; }
    // The bone without a parent; 0xFFFF without bones.
    virtual u16 root_bone() const { return 0xFFFF; }
    // The game material of a bone, 0xFFFF for none.
    virtual u16 bone_material(u16 bone) const
    {
        (void)bone;
        return 0xFFFF;
    }

    // The model description; its skeleton definition names the bones and
    // locators of this instance.
    gtl::intrusive_ptr<uskeleton::model_value> model;
};
