#pragma once
// The step-planned motor: step-based locomotion for humans. Instead of
// sliding the body along the path it lets the body's animation graph pick
// whole step motions (start, walking steps with the left or right foot,
// turning steps, the stop) and bends each step's root motion so that the
// step lands on the path:
//
//   set_params (ai_step_planned_motor_plan.cpp), every frame with the
//   frame's goal: where the next step lands and with which yaw, its speed
//   (a patrol point on the way may ask for its own) and acceleration,
//   written to the graph's "move_type",
//   "step_move_speed", "move_speed", "lin_accel", "move_yaw_deg" and
//   "body_yaw_deg", and the mode machine;
//   override_move_ideal (ai_step_planned_motor_landing.cpp), whenever the
//   driver's root motion evaluates a step: the running step's landing
//   predicted from its own root motion, moved onto the path, written into
//   the step's move ideal as its position and rotation targets;
//   on_signal: the graph's locomotion signals ("idle2walk_l",
//   "walk2walk_r", "walk2idle", ...) say which step has started.
//
// Waypoints are stored goal first (the next one is the last element), so
// the motor names the waypoint its step target lies on by a count from the
// path's end (target_wp); a count that does not fit the path plans afresh.
//
// Modes: 0 starting, 1 walking, 2 stopping, 3 idle, 4 scared (survives a
// clear, ends 10 s after the scare or when the path ends).
//
// Saved state (active data): "_pos_target", "_rot_target", "_wp_target",
// "_cur_speed", "_tgt_speed", "_cur_accel", "_mode", "_flags",
// "start_time", "mid_start_time".
//
// Threads: the thread that updates the NPC's brain, as every motor.

#include "ai/motors/ai_motor.h"
#include "ai/movement/ai_path_manager.h"
#include "core/math/quat.h"

struct ai_local_movement_goal;

class ai_step_planned_motor final : public ai_motor {
public:
    // Flag bits.
    static constexpr u32 left_foot = 0x01;       // the last step started with the left foot
    static constexpr u32 on_waypoint = 0x02;     // the step target lies on its waypoint
    static constexpr u32 from_body = 0x04;       // plan from the body, not the step target
    static constexpr u32 plan_afresh = 0x08;     // no reuse of the stored target
    static constexpr u32 path_changed = 0x10;    // the running step misses a new path
    static constexpr u32 facing_near = 0x20;     // a facing waypoint close by steers
    static constexpr u32 stop_requested = 0x40;
    static constexpr u32 stop_at_point = 0x80;
    static constexpr u32 default_flags = from_body | plan_afresh | path_changed;

    enum mode_t : u8 { mode_starting, mode_walking, mode_stopping, mode_idle, mode_scared };
    // The graph parameters, in their lookup order.
    enum graph_param : u32 { gp_move_type, gp_step_move_speed, gp_move_speed, gp_lin_accel, gp_move_yaw, gp_body_yaw, gp_count };
    static const char* const graph_param_names[gp_count];

    static constexpr u32 no_waypoint = 0xFFFFFFFF;
    static constexpr float default_stride = 1.285f;
    static constexpr float min_stride = 0.57f, max_stride = 2.0f;
    static constexpr u32 scare_ms = 10000;
    // How far along the path the nearest-point searches look: the sum of
    // the squared lengths of the segments they test.
    static constexpr float nearest_budget = 30.0f;
    // A brain's facing turns a step by at most 22.5 degrees.
    static constexpr float max_facing_turn = 0.3926991f;

    using ai_motor::ai_motor;

    // ---- ai_motor slots ----
    ai_motor* construct(base_npc* body) override;
    void move_stop() override { clear(1); }
    int move_ground_start() override { return 0; }
    void move_ground_stop() override { clear(1); }
    float min_stopping_dist(float unused, float dist) const override;
    void force_path_completed() override { clear(1); }
    void on_path_completed() override { clear(1); }
    int auto_waypoint_update(int& advanced) override;
    void scared(int on) override;
    void stop(int now) override;
    int stop_ex(const _vector& point) override;
    int stop_ex() override;
    int stoping() const override { return (flags & stop_at_point) && mode != mode_idle; }
    void on_refind_ground_path() override;
    void on_change_movementtype(ai::movementtype from, ai::movementtype to) override;
    void on_signal(const str_shared& signal) override;
    s32 move_ground_execute(ai_local_movement_goal& goal, int automove) override;
    // The steps carry the facing.
    void apply_move_facing(float, float, float, const char*) override {}
    void set_yaw_to_object(float yaw, const char* who, int flags) override;
    int override_move_ideal(u32 time, const _matrix& root, scripted* control, uskeleton::move_ideal& mi) override;
    int need_aimap_clamp() const override { return (flags & plan_afresh) ? 1 : 0; }
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- own operations ----
    // Back to idle (a scare survives); with `reset_graph` "move_type" 7.
    void clear(int reset_graph);
    // The step planner: 0 planned, 1 nothing to plan, 2 cannot walk now.
    int set_params(ai_local_movement_goal* goal);
    float goal_yaw() const;
    void on_path_changed();
    // The farthest point of the path ahead the body reaches straight from
    // `p`, as a count from the path's start (array index + 1).
    u32 nearest_waypoint(const _vector& p) const;
    // The distance a step needs to stop, and the margin of arriving: 0.2
    // crouched or in anim state 2, else 1.333 at 3 m/s or more, else 0.5.
    float min_stop_dist(float speed) const;

    // ---- fields, in order ----
    _vector pos_target = {0, 0, 0, 1};
    _vector step_start = {0, 0, 0, 1};
    _quat rot_target = {0, 0, 0, 1};
    u32 target_wp = no_waypoint;
    u32 passed = 0;
    float cur_speed = -1;
    float tgt_speed = -1;
    float cur_accel = 0;
    float stride = default_stride;
    _vector stop_point = {0, 0, 0, 1};
    u32 target_hash = 0;
    u32 next_hash = 0;
    u32 speed_hold = 0;
    u32 flags = default_flags;
    u8 mode = mode_idle;
    // Looked up once the body's graph values exist (write_param tries).
    mutable u16 params[gp_count] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    u32 scared_until = 0;
    u32 start_time = 0;
    u32 mid_start_time = 0;
    // The graph parameter ids were looked up in the body's graph values.
    mutable bool params_found = false;

    // The yaw quaternion of a step target and back.
    static _quat yaw_rotation(float yaw);
    static float rotation_yaw(const _quat& q);
    // The array index of the waypoint the step target names; `count` when
    // the path is empty.
    u32 target_index() const;

private:
    static bool is_ground(const ai_path_manager::waypoint& w) { return w.movementtype == ai::movement_ground; }
    const ai_path_manager::waypoints_t& path() const;
    void write_param(graph_param id, float value) const;
    // "move_type" of a step pair: `clear_value` when the last step was not
    // the left foot's, the other one when it was.
    void write_move_type(float clear_value, float set_value) const;
    // The foot the body's animation starts on (flag 0x01).
    void take_foot_from_body();
    float average_speed() const;
    // The yaw of a pe link's cover direction; false without one.
    static bool link_yaw(u16 link_idx, float& yaw);
    // The graph parameter ids by name; false while the body has no graph
    // values to look them up in.
    bool construct_params() const;
    // The planner's landing: the waypoint, point and yaw of the next step.
    struct step_plan {
        u32 index = 0;
        _vector point = {0, 0, 0, 1};
        float yaw = 0;
        bool facing = false;
        bool snapped = false;
        bool visited = false;
        // The step's target speed; a patrol point on the way may change it
        // (once a plan).
        float speed = 0;
        bool patrol_seen = false;
    };
    float plan_target_speed(const ai_local_movement_goal* goal) const;
    // The stored target hashed against the path (at most three passes,
    // each a on_path_changed); `k` the scan's start (count from the end).
    void detect_path_change(u32& k);
    void scan_landing(step_plan& plan, const _vector& origin, u32 k) const;
    // The speed a patrol point at `w` asks for, `rest` metres of the step
    // left when the scan reached it (negative: the point lies beyond the
    // step's end): reached there, or at once when it lies within the step.
    void plan_patrol_speed(step_plan& plan, const ai_path_manager::waypoint& w, float rest) const;
    // The path leads to the cover the driver has committed to already.
    bool committed_to_path_cover() const;
    void start_walking(ai_local_movement_goal* goal);
    // The landing's scan: the point, yaw and waypoint the step lands on.
    struct landing_scan_t {
        _vector point = {0, 0, 0, 1};
        float yaw = 0;
        bool facing = false;
        bool found = false;
        u32 index = 0;
    };
    // The stored targets written again for the step they were made for.
    bool reuse_step(uskeleton::move_ideal& mi);
    // From the step's root at its start `t1` along the path: where the
    // predicted landing meets it.
    void scan_step_landing(landing_scan_t& scan, const _vector& predicted, const _vector& p0, const _vector& t1,
                           float end_yaw) const;
    // A landing behind the path: the nearest reachable point ahead.
    void nearest_landing(landing_scan_t& scan, const _vector& predicted, u32 from) const;
    // A landing far off the predicted one is pulled toward it.
    void correct_sideways(landing_scan_t& scan, const _vector& predicted, const _vector& dir, const _vector& t1) const;
    void land_stopping(landing_scan_t& scan, float end_yaw, u32 time);
    void land_near_goal(landing_scan_t& scan, const _vector& p0, float end_yaw, u32 time);
    // Whole steps up to a jump, the last on the foot the cover asks for.
    void land_before_jump(landing_scan_t& scan, const _vector& p0, u32 jump_index, float to_jump);
    int run_mode_machine(ai_local_movement_goal* goal, u32 k, float move_deg, float body_deg, bool arriving,
                         const step_plan& plan);
};
