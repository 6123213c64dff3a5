#pragma once
// The view model of the hud fuzz targets: a skeleton description with the
// two animation parameters "speed" and "turn", and nothing to draw.

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "uRender/models/model.h"

namespace fuzz_hud {

class view_skeleton final : public uskeleton::skeleton {
public:
    view_skeleton()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        for (const char* name : {"speed", "turn"})
            (void)model->skeleton->params.push_back({str_shared(name)});
    }
};

class view_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &m_skeleton; }

private:
    str_shared m_name{"view"};
    view_skeleton m_skeleton;
};

} // namespace fuzz_hud
