/*
 * Shifts the caller's view angles by the newest recoil change before the base builds the frame
 * from them.
 */
#include "game/cameras/ccamera_first_eye.h"

#include "game/player/shot_effector.h"

void ccamera_first_eye::load_active(u_archive& in, u16 version)
{
    ccamera_base::load_active(in, version);
    effector = nullptr;
}

void ccamera_first_eye::do_update(_vec3<float>& angles, const _vec3<float>& position,
                                  const _vec3<float>& rotation_offset)
{
    if (effector) {
        angles.x -= effector->angle_vert - effector->old_v;
        angles.y -= effector->angle_horz - effector->old_h;
        // Remembered so a kick counts once: recoil rising from 0.02 to 0.05 shifts the angle by
        // 0.03, then by 0.
        effector->old_v = effector->angle_vert;
        effector->old_h = effector->angle_horz;
    }
    ccamera_base::do_update(angles, position, rotation_offset);
}
