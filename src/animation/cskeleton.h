#pragma once
// The skeleton instance: the animated pose of one skeletal render model,
// which the model hands out as its control().

#include "animation/model_value.h"
#include "core/memory/intrusive_ptr.h"

class cskeleton {
public:
    virtual ~cskeleton() = default;

    // The owner's render state was written this frame (the scheduler's
    // commit job, on a task-pool thread): the pose for the renderer follows.
    virtual void commit_renderstate() {}

    // The model description; its skeleton definition names the bones and
    // locators of this instance.
    gtl::intrusive_ptr<uskeleton::model_value> model;
};
