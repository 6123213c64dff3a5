#pragma once
// u_object_root_mover: places a world object from its animation's root
// movement while such a motion plays. Owned by the object (one at most),
// made by uobject::create_rootmover and freed by delete_rootmover; the
// object's transform step calls pre_update and update.
//
// Only what the object needs of it is here: binding and unbinding, and the
// two update calls, which keep the transform as it is until the movement
// itself is built.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

class u_object_root_mover {
public:
    // Binds at once.
    u_object_root_mover(uobject& object, bool root_movement, bool local);
    u_object_root_mover(const u_object_root_mover&) = delete;
    u_object_root_mover& operator=(const u_object_root_mover&) = delete;
    virtual ~u_object_root_mover() = default;

    // Captures the base placement: the identity in local mode, else the
    // object's transform with unit axis rows.
    void bind();
    // Lets go of the object; the mover is freed next.
    void unbind();
    void pre_update();
    virtual void update(_matrix& m, const _vec3<float>& scale, u32 dt_ms);

    bool root_movement() const { return m_root_movement; }
    bool local() const { return m_local; }

    _matrix base;
    // Set by force_transform in local mode: bind again before the next
    // update.
    bool rebind = false;

private:
    bool m_root_movement;
    bool m_local;
    gtl::weak_ptr<uobject> m_object;
};
