#pragma once
// fx_value: one loaded facial-animation actor, shared by every skeleton
// whose definition names it ("facefx") and kept registered by the skeleton
// manager (create_fx_def) until a change of speech language.
//
// Loading reads the actor file (face.h describes it) into the layer's
// actor and ties each of its master bones to the skeleton's bone of the
// same name (spaces as '_', lower-cased): bone_map holds the skeleton bone
// of every master bone (0xFFFF when the skeleton has none), driven the
// skeleton bones the actor moves, and reference, per skeleton bone, the
// inverse of the actor's reference pose in engine axes, from which the
// facial control makes its per-bone deltas.
//
// Made on the thread that loads skeletons; read-only afterwards (the
// controls read it from the threads that update their skeletons).

#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace face {
class actor;
struct quat;
struct vec3;
} // namespace face

namespace uskeleton {
class skeleton_value;
}

class fx_value : public gtl::intrusive_base {
public:
    // Per skeleton bone: the inverse reference rotation and the negated
    // reference position, in engine axes (identity and zero for bones the
    // actor does not drive).
    struct reference_pose {
        _quat rotation = {0, 0, 0, 1};
        _vector position = {0, 0, 0, 0};
    };

    fx_value() = default;
    ~fx_value();
    fx_value(const fx_value&) = delete;
    fx_value& operator=(const fx_value&) = delete;

    // Loads the actor file at `path` for the skeleton. False when the file
    // cannot be opened, or (with one "!" line) is damaged.
    bool load(const char* path, const uskeleton::skeleton_value& skeleton);
    // The same from the file's bytes; `path` names it in the log.
    bool load(const void* data, u32 size, const char* path, const uskeleton::skeleton_value& skeleton);

    // The layer's position (x, y, z) is the engine's (x, z, y); its rotation
    // (w, x, y, z) the engine's (-x, -z, -y, w).
    static void fx2eng(const face::vec3& p, const face::quat& q, _vector& out_p, _quat& out_q);

    const face::actor* actor() const { return m_actor; }

    u_vector<reference_pose> reference;
    sbitarray<128> driven;
    str_shared name;
    u_vector<u16> bone_map;

private:
    void map_bones(const uskeleton::skeleton_value& skeleton);

    face::actor* m_actor = nullptr;
};
