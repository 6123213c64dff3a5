#pragma once
// ccamera_first_eye: the camera at a body's eyes. With the body's shot
// effector linked (the weapon's shot handling links it), each update takes
// the change of the effector's recoil angles since the last update out of
// the caller's view angles, once: a kick moves the view for good and the
// mouse brings it back.
//
// Threads: the thread that updates the owning body.

#include "game/cameras/ccamera_base.h"

class ccamera_shot_effector;

class ccamera_first_eye : public ccamera_base {
public:
    using ccamera_base::ccamera_base;

    // The base's state; the effector link is the weapon's and not saved.
    void load_active(u_archive& in, u16 version) override;
    void do_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset) override;

    // Not owned; null while no weapon linked it.
    ccamera_shot_effector* effector = nullptr;
};
