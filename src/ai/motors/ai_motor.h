#pragma once
// This room, ai/motors/, holds the motors: what turns a locomotion
// driver's (ai/ai_animation.h) per-frame movement decisions into body
// movement. ai_motor is the interface every motor implements and the base
// motor: it walks the body toward the next waypoint, turns it toward the
// driver's target yaw and carries out jumps over the cover manager's links.
// The scripted and the step-planned motors derive from it.
//
// A driver holds a primary and a secondary motor (the brain makes them,
// base_brain_unit::create_motors) and one of them is active; walking,
// jumping, yaw and root-motion requests go to the active one.
//
//   motor.target_yaw_target_update(player_pos, "look", dt, -1);
//   motor.move_ground_execute(goal, 0);   // one step toward the waypoint
//
// Yaw wraps: the quantized wrap goes through a 16-bit angle (65536 steps a
// turn), the fraction wrap through the fraction of a turn; both give
// [-pi, pi). A difference a - b is wrapped to (-pi, pi].
//
// Threads: the thread that updates the NPC's brain; nothing is locked.

#include "ai/movement/movement_types.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class ai_animation;
class base_brain_unit;
class base_npc;
class u_archive;
class uobject;
struct ai_move_trace;
class scripted;
namespace uskeleton {
struct move_ideal;
} // namespace uskeleton
namespace ucover {
class cover;
struct link;
} // namespace ucover

class ai_motor {
public:
    ai_motor(base_brain_unit& brain, ai_animation& driver) : m_brain(brain), m_driver(driver) {}

    // ---- the slots, in order ----
    virtual ai_motor* construct(base_npc* body);
    // The length of the driver's velocity.
    virtual float move_speed() const;
    virtual float move_speed(float speed) { return speed; }
    // The path length ahead over the velocity; 3.40282e+38 standing.
    virtual float total_movement_time() const;
    virtual void move_start() {}
    virtual void move_paused() {}
    virtual void move_continue() {}
    virtual void move_stop() {}
    virtual void activate() {}
    virtual int move_ground_start() { return 0; }
    virtual void move_ground_stop() {}
    virtual float min_stopping_dist(float speed, float accel) const { return (void)speed, (void)accel, 0.001f; }
    virtual int sprinting() const { return 0; }
    virtual void stop_sprinting() {}
    virtual void force_sprinting() {}
    virtual void force_path_completed() {}
    virtual void on_path_completed() {}
    virtual int auto_waypoint_update(int& passed) { return (void)passed, 1; }
    virtual void scared(int value) { (void)value; }
    virtual void stop(int mode) { (void)mode; }
    virtual int stop_ex(const _vector& point) { return (void)point, stop_ex(); }
    virtual int stop_ex() { return 0; }
    virtual int stoping() const { return 0; }
    virtual void on_refind_ground_path() {}
    virtual void on_change_movementtype(ai::movementtype from, ai::movementtype to) { (void)from, (void)to; }
    virtual void on_signal(const str_shared& signal) { (void)signal; }
    // The base walk toward the goal's target point.
    virtual s32 move_ground_execute(ai_local_movement_goal& goal, int automove);
    virtual void apply_move_facing(float facing_yaw, float move_yaw, float dt, const char* who);
    virtual void set_yaw_to_object(float yaw, const char* who, int flags);
    virtual float move_yaw(float yaw, const char* who, int flags) { return (void)who, (void)flags, yaw; }
    // The root-motion step's move ideal bent by the motor (the body's
    // scripted part given): non-zero when it wrote targets into `ideal`.
    virtual int override_move_ideal(u32 time, const _matrix& xform, scripted* control,
                                    uskeleton::move_ideal& ideal)
    {
        return (void)time, (void)xform, (void)control, (void)ideal, 0;
    }
    virtual int need_aimap_clamp() const { return 1; }
    virtual ~ai_motor() = default;
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) { (void)out; }

    // ---- yaw wraps ----
    static float quantized_wrap(float yaw);
    static float fraction_wrap(float yaw);
    // a - b wrapped to (-pi, pi].
    static float wrap_difference(float a, float b);
    // atan2(x, z) of the horizontal offset; 0 for a zero offset.
    static float yaw_of(float x, float z);

    // ---- yaw control ----
    // Turns the body toward the driver's target yaw by at most speed x dt
    // (speed -1: the driver's yaw speed).
    void update_yaw(float dt, float speed);
    void target_yaw_update(float yaw, const char* who, float dt, float speed);
    void target_yaw_target_update(const _vector& point, const char* who, float dt, float speed);
    void target_yaw_update(float dt, float speed);
    void update_yaw_speed();
    float target_yaw_target(const _vector& point, const char* who, float offset);
    // The target yaw minus the body's, wrapped to (-pi, pi].
    float delta_yaw() const;

    // ---- the path ahead ----
    float total_movement_dist() const;
    bool is_path_direct(float dist, float max_angle, _vector from, float ref_yaw) const;
    _vector path_dir(float dist) const;

    // ---- walking ----
    // The driver's step: nothing for another movement type than ground.
    s32 move_normal_execute(ai_local_movement_goal& goal, int automove);
    s32 move_ground_execute_walk(ai_local_movement_goal& goal, float speed, float travel, int automove);
    // A root-motion step to `point` over `time` seconds.
    s32 move_ground_step(_vector point, const gtl::weak_ptr<uobject>& object, float yaw, float time, u32 clamp_flags,
                         const ai_move_trace* trace);
    void move_ground_aimap_clamp(_vector& point, u32 flags);

    // ---- jumps over cover links ----
    s32 move_jump_start(int flags);
    s32 move_jump_execute();
    int update_tracks_partly(u32 from, u32& to);
    int move_jump_step(int abort, float time);
    void move_jump_stop();

    base_brain_unit& brain() const { return m_brain; }
    ai_animation& driver() const { return m_driver; }
    base_npc* body() const { return m_body; }

protected:
    // The yaw of the body, in the wrap given.
    float body_yaw() const;
    // A step's walking speed: its animation's (its root motion's with
    // `automove`); without one, the request's, and then neither the step
    // nor the driver is automoved.
    float walk_speed(const ai_local_movement_goal& goal, int& automove);
    void jump_onto(const _vector& landing, float time);

private:
    base_brain_unit& m_brain;
    base_npc* m_body = nullptr;
    ai_animation& m_driver;
    // The body's yaw as last computed, with the axes it was computed from:
    // one yaw step reads it three times (atan2 is most of its cost).
    mutable _vec4<float> m_yaw_axes = {0, 0, 0, 0};
    mutable float m_yaw = 0;
};
