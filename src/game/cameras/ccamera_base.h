#pragma once
// ccamera_base: a view camera of a player or NPC body. The body's camera
// set owns several, keeps one active, feeds it every frame with the view
// angles, an eye position and an extra rotation, and reads back its
// position, direction and up vector. The base turns the angles into a view
// frame (optionally riding an attachment point of another object, with a
// timed share of the point's rotation), limits pitch, yaw and roll (hard
// limits, soft bands that slow the motion near them, and a timed blend from
// one set of limits to another), and consumes the caller's pending angular
// motion a fraction per update (mouse inertia).
//
// Angles are radians, (x = pitch, y = yaw, z = roll); limits are ranges
// relative to the reference angle the caller passes with every update.
//
// Threads: the thread that updates the owning body (the main thread); the
// class data is read only.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/base/ublender.h"

class u_archive;
class uobject;

class ccamera_base {
public:
    // The camera's class data: one record per camera of a body's class.
    struct static_params {
        // "lim_yaw", "lim_pitch", "lim_roll" (vec2f), "first_eye" (bool),
        // "limit_factor" (fp32); the limited flags follow the ranges.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        float limit_factor = 0;
        _vec2<float> lim_yaw = {0, 0};
        _vec2<float> lim_pitch = {0, 0};
        _vec2<float> lim_roll = {0, 0};
        // A range with a component that is not 0 (NaN included) limits.
        bool yaw_limited = false;
        bool pitch_limited = false;
        bool roll_limited = false;
        // The camera sits at the owner's eyes.
        bool first_eye = false;
        // The control entity's eye is this camera's position and direction
        // (the player body's eye queries). The class record carries no key
        // for it yet: false until it does.
        bool eye_at_camera = false;
    };

    // One set of angle limits; soft limiting holds while factor > 0.
    struct limits {
        // "yaw", "soft_yaw", "pitch", "soft_pitch" (vec2f), "factor" (fp32).
        void load(u_archive& in);
        void save(u_archive& out) const;

        _vec2<float> pitch = {0, 0};
        _vec2<float> yaw = {0, 0};
        _vec2<float> soft_pitch = {0, 0};
        _vec2<float> soft_yaw = {0, 0};
        float factor = 0;
    };

    explicit ccamera_base(const gtl::weak_ptr<uobject>& owner);
    virtual ~ccamera_base();
    ccamera_base(const ccamera_base&) = delete;
    ccamera_base& operator=(const ccamera_base&) = delete;

    // The target limits from the class data, at once (no blend).
    virtual void on_load_static_data();
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out) const;
    // The handover from `previous`: its frame, and with take_attachment its
    // attachment and rotation share.
    virtual void on_activate(ccamera_base& previous, int take_attachment);
    virtual void on_deactivate() {}
    virtual void action(int kind, float a, float b) { (void)kind, (void)a, (void)b; }
    // Move `angle` by the share `fraction` of the pending delta under the
    // blended limits, relative to `reference`; the pending delta decays.
    virtual void update_pitch(float& angle, float& pending, float reference, float fraction);
    virtual void update_yaw(float& angle, float& pending, float reference, float fraction);
    // Builds the view frame (_position, _direction, _normal). The angles
    // are the caller's: a kind may change them for good (the first eye
    // takes the recoil out of them).
    virtual void do_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset);

    // do_update, then the frame becomes the last one.
    void update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset);
    // Roll has the class range only, never blended nor soft.
    void update_roll(float& angle, float& pending, float reference, float fraction);
    void update_angle(float& angle, float& pending, float reference, float fraction, bool hard_limited,
                      const _vec2<float>& hard, bool soft_limited, const _vec2<float>& soft, float scale);
    // A negative factor means the class limit factor; a time below 1 ms
    // applies the limits at once, else they blend from the current ones.
    void set_limits(const _vec2<float>& yaw, const _vec2<float>& soft_yaw, const _vec2<float>& pitch,
                    const _vec2<float>& soft_pitch, float factor, float seconds);
    // The limits in force now.
    limits blended_limits() const;
    void assign(const ccamera_base& other);
    // The direction and up vector of a rotation (its forward and up rows).
    void set_frame(const _matrix& rotation);
    // Lets the attachment go: no object, no point (0xFFFF), the identity
    // offset, no rotation share (target 0, speed -1). A player carried to
    // the next level leaves its attachments behind.
    void reset_attached();

    gtl::weak_ptr<uobject> owner;
    _vec3<float> _position = {0, 0, 0};
    _vec3<float> _last_p = {0, 0, 0};
    _vec3<float> _direction = {0, 0, 1};
    _vec3<float> _last_d = {0, 0, 1};
    _vec3<float> _normal = {0, 1, 0};
    _vec3<float> _last_n = {0, 1, 0};
    limits limits_from;
    limits limits_to;
    ublender limits_blend;
    _matrix _att_offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gtl::weak_ptr<uobject> _att_entity;
    u16 _att_attp_id = 0xFFFF;
    float _use_rotation = 0;
    float _use_rotation_target = 0;
    float _use_rotation_speed = 0;
    const static_params* params = nullptr;
};

// The view rotation of an angle triple (rows right, up, forward; no
// translation).
_matrix camera_rotation(const _vec3<float>& angles);

// The yaw and pitch that look along `d` (the inverse of camera_rotation
// for roll 0): yaw atan2(d.x, d.z), pitch atan2(-d.y, horizontal length);
// straight up or down has yaw 0 and pitch -pi/2 or pi/2, the zero vector
// (0, 0).
struct view_heading {
    float yaw = 0;
    float pitch = 0;
};
view_heading heading_of(const _vec3<float>& d);
