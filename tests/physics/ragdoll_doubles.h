#pragma once
// The skeleton of the demo ragdoll (tools/lib/models/physics_model_writer) as an
// object's control, and a render model that owns it and names a physics
// model: what shells built from a physics model, skeleton forms and dying
// bodies need of an animated object.

#include <gtest/gtest.h>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "models/physics_model_writer.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/models/model.h"

namespace physics_test {

// The bones stand at their bind pose; bone b has material 100 + b.
class ragdoll_skeleton final : public uskeleton::skeleton {
public:
    ragdoll_skeleton()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        EXPECT_TRUE(vfx::demo_ragdoll_skeleton(*model->skeleton));
    }
    matrix_43T attp_transform(u16 id, int) const override
    {
        const uskeleton::skeleton_value& def = *model->skeleton;
        return id < def.bones.size() ? urender::to_43T(urender::inverse(urender::from_43T(def.bones[id].m2b)))
                                     : m43f_identity;
    }
    u16 bone_material(u16 bone) const override { return u16(100 + bone); }
};

// Its shell and first physics model are `physics_name`.
class ragdoll_model final : public urender::model {
public:
    explicit ragdoll_model(const char* physics_name) : m_name("ragdoll_body")
    {
        bones.model->skeleton->physics_shell = str_shared(physics_name);
        bones.model->physics_models[0] = str_shared(physics_name);
        bounding_box = {{-0.3f, 0, -0.3f, 0}, {0.3f, 1.8f, 0.3f, 0}};
        bounding_sphere = {{0, 0.9f, 0}, 1.2f};
    }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &bones; }
    ragdoll_skeleton bones;

private:
    str_shared m_name;
};

} // namespace physics_test
