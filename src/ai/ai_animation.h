#pragma once
// ai_animation: the locomotion driver of one NPC. Every brain
// (ai/brain/base_brain_unit.h) embeds one and drives it: the brain hands it
// movement goals, the driver keeps the route in its path manager
// (ai/movement/ai_path_manager.h), walks or jumps the body along it through
// the active motor (ai/motors/ai_motor.h), keeps the stopping path and
// feeds the body's animation graph its parameters.
//
//   brain.animation.update(dt);            // each frame: move, then the yaw
//   brain.animation.facing_target(0.05f);  // turned toward the target yaw
//
// The frame: update runs move while the body lives or dies, then turns the
// body while the yaw was driven without a goal (updated_yaw). move spends
// the frame's time in at most 17 movement steps through the active motor;
// arrival and failure go to the brain (on_movement_failed with a text).
// Goals, path kinds, the movement step's checks, jump scripts and root
// motion are the driver's topics of their own; what of them is built here
// is the least the frame needs, named at each entry point.
//
// Graph parameters: a parameter is one of the values the body's graph
// reads, one per parameter of its skeleton definition (anim_params below);
// a body whose skeleton declares no parameter of a name has none, and the
// calls change nothing. The player's lean blend uses the same view.
//
//   anim_params(definition, values).lean_approach(-1, 4 * dt);
//
// Saved state: load_active / save_active (the path manager's data, the
// driver's "_..." keys, the locks, the motors', "_sec_motor_active").
//
// Threads: the thread that updates the NPC's brain (the game frame);
// nothing is locked, the motors, the route and the locks are touched only
// from there.

#include "ai/cover/ucover.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_goal.h"
#include "ai/movement/movement_types.h"
#include "animation/motion/motion.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class ai_motor;
class base_brain_unit;
class base_npc;
class u_archive;
class uobject;
struct ai_move_trace;
namespace ground {
class holder;
}

// The body's graph parameters by name over a skeleton definition and the
// values its graph reads.
class anim_params {
public:
    static constexpr u32 no_param = 0xFFFFFFFF;
    // The lean blend: -1 leaning left, 0 upright, 1 leaning right.
    static const str_shared& lean_param();

    anim_params() = default;
    anim_params(const uskeleton::skeleton_value* definition, scripted_control::params& values)
        : m_definition(definition), m_values(&values)
    {
    }

    // The position of the named parameter; no_param when the body has none.
    u32 param_index(const str_shared& name) const;
    // The position in the skeleton definition alone, whether or not the
    // body's graph holds a value there yet.
    u32 definition_index(const str_shared& name) const;
    float param(u32 index, float fallback) const;
    // The parameter becomes `value`; false when there is no such parameter.
    bool set_param(u32 index, float value);
    // Moves the parameter toward `value` by at most `step` (at least 0);
    // false when there is no such parameter.
    bool param_approach(u32 index, float value, float step);
    // The lean blend toward `value` (clamped to -1..1) by at most `step`.
    bool lean_approach(float value, float step);
    bool bound() const { return m_definition != nullptr; }

private:
    u32 value_count() const { return m_values ? m_values->size() : 0; }

    const uskeleton::skeleton_value* m_definition = nullptr;
    scripted_control::params* m_values = nullptr;
};

class ai_animation {
public:
    // The smoothed speed.
    struct avg_vel_t {
        float avg = 0;    // m/s
        float total = 0;  // metres
        u32 time = 0;     // ms
        void add(float dist, u32 dt);
        float calc_avg_speed() const;
    };

    // The skeleton parameters the driver writes, in order; names() gives
    // their names.
    enum param_id : u32 {
        p_head_yaw, p_head_pitch, p_head_roll, p_eye_yaw, p_eye_pitch, p_aim_yaw, p_aim_pitch, p_look_yaw,
        p_look_pitch, p_enemy_dist_static, p_enemy_dist_dynamic, p_enemy_yaw, p_enemy_yaw_dynamic,
        p_cover_to_enemy_yaw, p_cover_to_enemy_pitch, p_me_to_cover_yaw, p_cover_travel_dist, p_cover_to_me_dist,
        p_cover_to_me_dist_entering, p_cover_pose, p_cover_to_path_yaw, p_cover, p_crouch, p_inside_cover,
        p_combat_pose, p_hit_speed, p_hit_power, p_hit_yaw, p_hit_damage_type, p_cc_lean, p_step, p_weapon_type,
        p_mental_state, p_prev_mental_state, p_next_mental_state, p_move_speed, p_move_yaw, param_count
    };
    static constexpr u16 no_index = 0xFFFF;
    static const char* const param_names[param_count];
    // Most movement steps of one frame.
    static constexpr u32 max_steps = 17;

    explicit ai_animation(base_brain_unit& owner);
    // Unlocks and releases the jump's covers, frees the jump script, the
    // remembered actions, the stopping path, the blocker and the route.
    ~ai_animation();
    ai_animation(const ai_animation&) = delete;
    ai_animation& operator=(const ai_animation&) = delete;

    // ---- life ----
    // The route, the brain's motors (the primary made active), the body's
    // graph values; every parameter index 0xFFFF until
    // on_after_load_dynamic finds them in the body's skeleton.
    void construct(base_npc* body, ground::holder* holder);
    // The motors deleted (each pointer cleared first).
    void destroy();
    void activate_pri_motor();
    void activate_sec_motor();
    void scared(int value);

    // ---- the frame ----
    void update(u32 dt);
    // One frame of path movement; 1 when a movement step succeeded.
    int move(u32 dt);
    // A network client's body: the speed and yaw parameters approach the
    // values the server sent.
    void client_update(float speed, float yaw);

    // ---- queries ----
    int facing_target(float tolerance) const;
    float calc_yaw_speed() const;
    float arrival_speed();
    _vector arrival_dir() const;
    float max_arrival_delta() const;
    gtl::weak_ptr<uobject> nav_target() const;
    int is_interruptable() const;
    int aimap_clamp_mode() const;
    int previous_turn_finished() const;
    // The named parameter of the body's skeleton becomes `value`; 0 when
    // the skeleton, the name or the slot is missing.
    int change_global_mode(const str_shared& name, float value);
    // The three search budgets of ground path queries ("sabort", "cabort",
    // "dabort").
    void ground_path_abort(int& sabort, int& cabort, int& dabort) const;
    // The navigation state reset.
    void reset_calcs();

    // ---- graph parameters ----
    u32 param_index(const str_shared& name) const { return graph().param_index(name); }
    float param(u32 index, float fallback) const { return graph().param(index, fallback); }
    bool param_approach(u32 index, float value, float step) { return graph().param_approach(index, value, step); }
    // An angle parameter (degrees) toward `radians` by at most speed x dt
    // radians, the shorter way round.
    bool angle_approach(u32 index, float radians, float speed, float dt);
    bool lean_approach(float value, float step) { return graph().lean_approach(value, step); }
    u16 param_slot(param_id id) const { return params[id]; }

    // ---- persistence ----
    void load_dynamic(u_archive& in, u16 version);
    void save_dynamic(u_archive& out) { (void)out; }
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out);
    // The parameter indices found by name in the body's skeleton, then the
    // mental-state parameters set from the brain's animation state. Also
    // run by the first frame step that finds the body's skeleton.
    void on_after_load_dynamic();

    // ---- goals (ai/movement/ai_goal_state.cpp) ----
    // Starts a goal: 1 on success; every failure tells the brain
    // on_pathfind_failed and the driver stops.
    int goal(const ai_movement_goal& g, u32 flags);
    // Installs the goal into the path manager and finds its path.
    int find_path(const ai_movement_goal& g, u32 flags);
    // The installed goal's path, within the failed-path rebuild window.
    int find_path(int notify);
    // The goal moved (unchanged while jumping: 1).
    int update_goalpos(const _vector& pos, ground::pos node);
    void on_new_goal();
    void on_path_completed(int force);
    void advance_path(int force) { path_manager.advance(force); }
    void on_failed(bool notify);
    void on_failed(const char* text, bool notify);
    void clear_goal(int drop_stopping, int drop_jumps);
    void clear_path(int keep_stopping);
    void stop(int full);
    // The path kind of the goal: the point and target kinds route to the
    // goal over the mesh; the others are not built (0).
    int do_find_path();
    // Where a new path starts: the body and the brain's re-anchored node;
    // false when that node is not on the graph.
    bool prepare_to_find_path(_vector& start, ground::pos& start_node, int& from_cover) const;

    // ---- goal makers (ai/movement/ai_goal_makers.cpp); 1 on success ----
    // Each draws from urandom::game as it says.
    int random_goal(float dist, const uobject* from, uobject* target);
    int random_goal(float dist, ground::pos from, uobject* target);
    int away_goal(const _vector& from, ground::pos from_node, float dist, const ground::pos& away_from,
                  uobject* target);
    int point_goal(ai_path_manager::waypoints_t& waypoints, uobject* target);
    int find_vector_goal(const _vector& from, _vector& out, ground::pos& node, const _vector& dir, float dist,
                         float min_dist, int allow_short) const;
    int vector_goal(const _vector& from, const _vector& dir, float dist, float min_dist, uobject* target,
                    int allow_short);
    int hold_aloof_goal(const _vector& center, ground::pos center_node, float min_dist, float max_dist, float sector,
                        uobject* target);
    int sector_goal(const _vector& center, ground::pos center_node, float min_dist, float max_dist, _vector& dir,
                    float sector, uobject* target, int random_fallback);
    int sector_goal(float min_dist, float max_dist, _vector& dir, float sector, uobject* target,
                    int random_fallback);
    int find_sector_goal(const _vector& center, _vector& out, ground::pos& node, float min_dist, float max_dist,
                         _vector& dir, float sector);
    int find_sector_goal(_vector& out, ground::pos& node, float min_dist, float max_dist, _vector& dir,
                         float sector);
    int wander_goal(const uobject* around, float min_dist, float max_dist);

    // ---- direction tests (ai/movement/ai_direction_tests.cpp) ----
    // `moving` picks the move shape and context, else the pathfind ones;
    // each passes the route filter avoid_cb(0).
    int check_direction(const _vector& to, ground::pos& end, int moving) const;
    int check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving) const;
    int check_direction(const ground::pos& to, int moving) const;
    int check_direction(const _vector& from, const _vector& to, int moving) const;
    int try_check_direction(const _vector& to, ground::pos& end, int moving, int avoid_mode) const;
    int try_check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving,
                            int avoid_mode) const;
    int check_direction_static(const ground::pos& from, const _vector& to, ground::pos& end, int moving) const;

    // ---- the steps of the driver's other topics (least forms) ----
    // One ground step toward the next waypoint through the active motor;
    // a waypoint reached is passed, the goal completes the path.
    s32 move_ground(int automove);
    s32 move_jump();
    // Path kinds are not built: no path is found again.
    bool refind_ground_path(int mode);
    void on_move_blocked(s32& result);
    int on_move_stalled(const ai_local_movement_goal& goal);
    int on_move_execute_failed(s32 result);
    // The frame's request toward the next waypoint.
    void calc_move_goal(ai_local_movement_goal& goal) const;
    // The current waypoint passed, or the path completed at the goal.
    void do_move_update_waypoint();
    // Root motion: the body's own speed (0 when it rides a parent); the
    // motion-driven movement itself is not built (nothing moves, 0).
    float automove_speed(float dt) const;
    float anim_speed() const;
    int auto_movement(u32 dt_ms, const gtl::weak_ptr<uobject>& object, const ai_move_trace* trace, u32 mode);
    void clear_move_ideal();
    // Jump scripts: the chain of links from `from` to `to` (a direct link
    // only; 3 when no link joins them, -3 when the motor refuses the first
    // jump, else 0.
    s32 create_script(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to, int retry);
    // The current link (the script must not be empty); `near_end` set for
    // the last link with fewer than 3 waypoints left.
    const ucover::link* jump_script_link(int& near_end, int& enemy_in_reach) const;
    void lock_cover_from(const gtl::weak_ptr<ucover::cover>& cover);
    void lock_cover_to(const gtl::weak_ptr<ucover::cover>& cover);
    void unlock_cover_from();
    void unlock_cover_to();
    // The target yaw, and who set it.
    void set_target_yaw(float yaw, const char* who);

    // ---- fields, in order ----
    base_brain_unit& brain;
    base_npc* npc = nullptr;
    ai_path_manager path_manager;
    ai_motor* motor = nullptr;
    ai_motor* pri_motor = nullptr;
    ai_motor* sec_motor = nullptr;
    gtl::weak_ptr<uobject> movement_blocker;
    u32 long_trace_time = 0;
    _vector last_move_target = {0, 0, 0, 0};
    _vector last_move_dir = {0, 0, 0, 0};
    ai::movementtype movementtype = ai::movement_none;
    u32 time_clipped = 0xFFFFFFFF;
    ai_path_manager::waypoints_t clipped_waypoints;
    str_shared prev_movement_action;
    str_shared prev_arrival_action;
    u32 nav_fail_counter = 0;
    u32 last_nav_fail_time = 0xFFFFFFFF;
    u32 time_path_rebuild_max = 0;
    u32 time_path_rebuild_fail = 0;
    u32 time_path_rebuild_next = 0;
    u32 time_path_rebuild_delay = 0;
    u32 process_ideal = 0;
    u16 params[param_count];
    uskeleton::move_ideal p2p_move_ideal;
    float move_time_left = 0;
    _vector cur_vel = {0, 0, 0, 0};
    avg_vel_t avg_vel;
    u_vector<ucover::link*> jump_script;
    bool attack_mode = false;
    ucover::cover_locker lock_from;
    ucover::cover_locker lock_to;
    float target_yaw = 0;
    const char* target_yaw_who = nullptr;
    float yaw_speed = 0;
    u32 animmove_mode = 0;
    // The yaw was driven while the route had no goal: every frame step
    // turns the body toward target_yaw (saved as "_updated_yaw").
    bool updated_yaw = false;
    // This frame's speed source of the ground step (1: the root motion's),
    // chosen by move; not saved. The yaw is left alone while it is set.
    int automove = 0;

private:
    // The brain's node re-anchored at the body's place.
    const ground::pos& anchored_node() const;
    anim_params graph() const;
    const uskeleton::skeleton_value* definition() const;
    bool attached() const;
    bool uninterruptible_jump() const;
    const char* body_name() const;
    // The steps of move.
    void check_turning();
    void animation_driven_movement();
    int path_movement(u32 dt);
    void movement_failed(s32 result);
    void fail_without_route(const char* log_line, const char* text);
    // The jump script's active data.
    void load_jump_script(u_archive& in);
    void save_jump_script(u_archive& out) const;
    void load_motors(u_archive& in, u16 version);
    void save_motors(u_archive& out);

    scripted_control::params* m_values = nullptr;
    bool m_params_found = false;
};

// A goal's mesh position made usable: 1 when the brain's graph accepts
// `node`, or once it is placed at `point` (moved clear of obstacles); a
// body without its pathfind shape gets "!Object is not on AI map or AI map
// is invalid [%s]". A brain that routes over covers alone needs no place
// (1). The text is not used.
int process_goal(base_brain_unit& brain, const _vector& point, ground::pos& node, const char* text);
