#pragma once
// Shot effectors: the recoil of a body's weapon held as view angles.
// cweapon_shot_effector keeps the accumulated vertical and horizontal
// angles, the last single shot's deltas and the switches; the body's
// ccamera_shot_effector adds the angles already passed on to its first-eye
// camera (which subtracts each change once) and turns a view direction by
// the recoil (process).
//
// Every body gets one when its view is set up and saves it with its state.
// Only clear, construction and loading write the angles here; the weapon
// links the effector and switches it on.
//
// Threads: the thread that updates the owning body.

#include "core/math/vector.h"
#include "core/types.h"

class u_archive;

class cweapon_shot_effector {
public:
    enum flag_bit : u8 {
        flag_active = 0x1,
        flag_single_shoot = 0x2,
        flag_last_delta_ready = 0x4,
    };

    virtual ~cweapon_shot_effector() = default;

    virtual void set_active(bool on) { active = on; }
    virtual void set_single_shoot(bool on) { single_shoot = on; }
    // (-vertical angle, -horizontal angle, 0).
    virtual void get_delta_angle(_vec3<float>& v) const { v = {-angle_vert, -angle_horz, 0}; }
    virtual void get_last_delta(_vec3<float>& v) const { v = {-last_delta_vert, -last_delta_horz, 0}; }
    // Switches off and zeroes the accumulated angles and the seed; the last
    // deltas, the fraction, the step and the single-shot switches stay.
    virtual void clear();
    virtual void apply_last_angles(float* pitch, float* yaw) const;
    virtual void apply_delta_angles(float* pitch, float* yaw) const;
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out) const;

    float angle_vert = -1e-7f;
    float angle_vert_frac = 1;
    float angle_horz = 0;
    float angle_horz_step = 0;
    float last_delta_vert = 0;
    float last_delta_horz = 0;
    bool active = false;
    bool single_shoot = false;
    bool last_delta_ready = false;
    s32 last_seed = 0;
};

class ccamera_shot_effector final : public cweapon_shot_effector {
public:
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
    // Turns the direction by the recoil (unit length out); an inactive
    // effector, or single-shot mode without a ready last delta, leaves it.
    // The first and last arguments are not used. Always true.
    virtual bool process(int a, _vec3<float>& direction, int b);

    // The angles already passed on to the first-eye camera.
    float old_h = 0;
    float old_v = 0;
};
