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
// Goals, path kinds, the movement step with its trace, the stopping path
// and jump scripts are the driver's topics of their own, each in its file
// of ai/movement/; root motion (moving the body by its animation's root,
// bent toward a move ideal) and motion playback have files of their own.
//
// Graph parameters: a parameter is one of the values the body's graph
// reads, one per parameter of its skeleton definition (anim_params below);
// a body whose skeleton declares no parameter of a name has none, and the
// calls change nothing. The player's lean blend uses the same view.
//
//   anim_params(definition, values).lean_approach(-1, 4 * dt, 4 * dt);
//
// Saved state: load_active / save_active (the path manager's data, the
// driver's "_..." keys, the locks, the motors', "_sec_motor_active").
//
// Threads: the thread that updates the NPC's brain (the game frame);
// nothing is locked, the motors, the route and the locks are touched only
// from there. The one exception is committed_cover (below), which the
// cover task writes under the body's owner-thread lock.

#include "ai/ai_types.h"
#include "ai/cover/ucover.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_goal.h"
#include "ai/movement/movement_types.h"
#include "animation/motion/motion.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton_value.h"
#include "animation/skeleton/variant.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/eforce_looped.h"

class ai_motor;
class alert_search;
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
    // The lean blend "cc_lean": -1 leaning left, 0 upright, 1 leaning right.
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
    // Moves the parameter a fraction `rate` of its way toward `target`
    // (object_math::param_approach); false when there is no such parameter.
    bool param_approach(u32 index, float target, float rate);
    // The lean blend toward `target` (clamped to -1..1): by `rate_out`
    // while it leans no further than the target, by `rate_in` otherwise,
    // each held to 0.001..1. False when there is no such parameter or it is
    // already within 0.001 of the target.
    bool lean_approach(u32 index, float target, float rate_out, float rate_in);
    bool lean_approach(float target, float rate_out, float rate_in)
    {
        return lean_approach(param_index(lean_param()), target, rate_out, rate_in);
    }
    // The parameter becomes a motion value (variant_packed: the motion, its
    // looping mode, `value`, active 1 and the speed), which the graph's
    // motion nodes play; false when there is no such parameter.
    bool set_motion(u32 index, uskeleton::motion_id motion, u8 looped, u8 value, float speed);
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
        p_mental_state, p_prev_mental_state, p_next_mental_state, p_move_speed, p_move_yaw, p_rotation_speed, p_sprinting, param_count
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

    // A script's riding state: kind 1 asks the body's graph for the action
    // "drezina_pump", kind 2 for "drezina_pump_ne_gonka", as a tracked
    // request whose three callbacks (the action blending in, started,
    // ended) the graph calls; the request's answer (0 without a graph).
    // Any other kind, or a body neither alive nor dying, asks nothing and
    // gives 0.
    int drezina_state(int kind, const serializable_callback& blend_started, const serializable_callback& started,
                      const serializable_callback& ended);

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
    // The same for a station the body rides (a handcar's pump, a stand's
    // turn); false when the parameter is missing.
    bool drezina_param(const str_shared& name, float value) { return change_global_mode(name, value) != 0; }
    // The three search budgets of ground path queries ("sabort", "cabort",
    // "dabort").
    void ground_path_abort(int& sabort, int& cabort, int& dabort) const;
    // The navigation state reset.
    void reset_calcs();

    // ---- graph parameters ----
    u32 param_index(const str_shared& name) const { return graph().param_index(name); }
    float param(u32 index, float fallback) const { return graph().param(index, fallback); }
    // A fraction `rate` of the way toward `target`; false when the body has
    // no such parameter.
    bool param_approach(u32 index, float target, float rate) { return graph().param_approach(index, target, rate); }
    bool set_param(u32 index, float value) { return graph().set_param(index, value); }
    // An angle parameter (degrees) toward `radians` by at most speed x dt
    // radians, the shorter way round, kept within [-pi, pi).
    bool angle_approach(u32 index, float radians, float speed, float dt);
    // The open-combat lean ("cc_lean", as on_after_load_dynamic found it)
    // toward `target`: by `rate_out` while it leans no further than the
    // target, by `rate_in` otherwise; false when the body has none or it is
    // there already.
    bool lean_approach(float target, float rate_out, float rate_in)
    {
        return graph().lean_approach(slot_index(p_cc_lean), target, rate_out, rate_in);
    }
    // "mental_state" a fraction `rate` of its way to `target`;
    // "prev_mental_state" follows once the state had arrived,
    // "next_mental_state" is the target at once.
    void anim_state_approach(float target, float rate);
    float prev_anim_state() const { return slot_value(p_prev_mental_state); }
    // "body_state", looked up by name at each call.
    bool body_state_approach(float target, float rate);

    // ---- the graph's view of the enemy, cover, hits, steps and weapon ----
    // Distances held to 0..10 m, yaws as they come.
    void enemy_params(float dist_static, float dist_dynamic, float yaw, float yaw_dynamic);
    // The dynamic distance and the static yaw.
    void get_enemy_params(float& dist, float& yaw) const;
    float enemy_yaw() const { return slot_value(p_enemy_yaw); }
    // The aim's yaw and pitch from the cover (radians).
    void get_cover_params_angles(float& yaw, float& pitch) const;
    void get_cover_params_dist(float& travel, float& to_me, float& to_me_entering) const;
    void cover_to_path_params(float yaw) { write_angle(p_cover_to_path_yaw, yaw); }
    void cover_pose_params(float pose) { write_value(p_cover_pose, pose); }
    float cover_pose_params() const { return slot_value(p_cover_pose); }
    bool is_crouch() const { return slot_value(p_crouch) > 0.5f; }
    // "hit_power" is the body's "move_speed" when it has one.
    void hit_params(float speed, float yaw, ai::eanim_hit_type type, const char* name);
    void step_params(float step) { write_value(p_step, step); }
    void weapon_params(float type) { write_value(p_weapon_type, type); }
    // ---- script motions ----
    // Plays `name` on the body's graph parameter `bone_part` (a parameter
    // the body lacks falls back to "default" with a "~G" line): the
    // parameter takes the motion value, with `looped` (vs::eforce_looped)
    // and `speed` (-1 the motion's own). An empty name ends the motion on
    // that parameter. A body whose skeleton runs no graph plays the motion
    // on its own motion player instead, `bone_part` naming a partition of
    // its skeleton (uobject::play_motion; the speed is the motion's own).
    // False for a dead body, one without a skeleton, a name its skeleton
    // does not know, or neither parameter.
    bool play_motion(const str_shared& name, const str_shared& bone_part, u8 looped, float speed);
    // ---- actions and motions (ai_animation_actions.cpp) ----
    // The body's scripted part asked for `action` (without `force` the
    // current one again is 1 at once); any action but "move" drops the
    // stopping path of a body not moved by its root. 0 for a dead body,
    // one without a graph, or a refused request.
    int cur_action(const str_shared& action, int force, int arg);
    // The body's current request's progress; true when it has none.
    bool is_action_started0() const;
    bool is_action_started1() const;
    bool is_action_finished() const;
    // Motion `id` (with `check`, an invalid one is 0) into the graph
    // parameter `param` (with `fallback` a missing one is "default", with a
    // "~G" line) as a motion value: looped, `value`, active, `speed`. Unless
    // `no_action`, the brain's action becomes "do_not_disturb" so that the
    // motion plays undisturbed, and a `time` of 0 or more restarts the
    // graph's clock. 0 for a dead body or without the parameter.
    int play_motion(uskeleton::motion_id id, int check, const str_shared& param, int no_action,
                    vs::eforce_looped looped, float speed, int value, int fallback, float time);
    int play_motion(const str_shared& name, const str_shared& param, int no_action, vs::eforce_looped looped,
                    float speed, int value, int fallback, float time);
    // `motion` on `param` at its own speed without an action; then the
    // body's graph is asked for `detached` apart from its path (when
    // named). 0 when the motion was not set.
    int add_delta(const str_shared& motion, const str_shared& param, const str_shared& detached,
                  vs::eforce_looped looped);
    // The named motion (the motion set's names, then the collections) on
    // "default" at `speed` with the cover pose as its value; 0 for a name
    // of no motion.
    int play_cover_motion(const str_shared& name, float speed, u16 cover_pose);
    // Ends what play_motion started on `bone_part`: the graph's parameter
    // is emptied, or the body's player fades `name` out.
    void end_motion(const str_shared& name, const str_shared& bone_part);
    u16 param_slot(param_id id) const { return params[id]; }
    // The driver's own parameters by slot (as on_after_load_dynamic found
    // them): no name lookup, for the motors' every-frame writes.
    bool has_driver_param(param_id id) const { return params[id] != no_index; }
    float driver_param(param_id id) const { return slot_value(id); }
    void set_driver_param(param_id id, float value) const { write_value(id, value); }
    // An angle parameter in radians (the graph holds degrees).
    float driver_angle(param_id id) const { return slot_angle(id); }
    void set_driver_angle(param_id id, float radians) const { write_angle(id, radians); }

    // ---- look angles (radians; the look manager's goals) ----
    // Kept here and written to the skeleton's "aim_*", "look_*", "head_*"
    // and "eye_*" parameters (degrees) where the skeleton has them. The
    // kept goals are what the look manager turns on from; the out-parameter
    // getters read the graph back (0 for a parameter the body lacks).
    void aim_angles(const _vec2<float>& pitch_yaw);
    void head_angles(float yaw, float pitch, float roll);
    void eyes_angles(float yaw, float pitch);
    _vec2<float> get_aim_angles() const { return m_aim; }
    _vec3<float> get_head_angles() const { return m_head; }  // yaw, pitch, roll
    _vec2<float> get_eyes_angles() const { return m_eyes; }  // yaw, pitch
    // A weight other than 1 blends the angles with the graph's current aim;
    // the look follows the aim.
    void aim_angles(float yaw, float pitch, float weight) const;
    void aim_angles(float yaw, float pitch, float look_yaw, float look_pitch) const;
    void get_aim_angles(float& yaw, float& pitch) const;
    void get_head_angles(float& yaw, float& pitch, float& roll) const;
    void get_eyes_angles(float& yaw, float& pitch) const;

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

    // ---- path kinds (ai/movement/ai_path_kinds.cpp) ----
    // The goal type's kind; then the stopping path goes in front and the
    // motor stops sprinting. The kind's result (0: no path).
    int do_find_path();
    // Where a new path starts: a stopping path younger than 111 ms goes
    // on from its end, a jump script from its landing cover, else the body
    // and the brain's re-anchored node; false when that node is invalid.
    bool prepare_to_find_path(_vector& start, ground::pos& start_node, int& from_cover);
    // Routes to the path manager's goal, to a point from the path start,
    // or between two given places; `out` null: into the path manager.
    int do_find_path_to_pos(const char* name, int extra);
    int do_find_path_to_pos(ai_path_manager::waypoints_t* out, const _vector& to, ground::pos to_node,
                            const gtl::weak_ptr<uobject>& target, float tolerance, int only_cover, const char* name,
                            int extra);
    int do_find_path_to_pos(ai_path_manager::waypoints_t* out, const _vector& from, const ground::pos& from_node,
                            const _vector& to, const ground::pos& to_node, const gtl::weak_ptr<uobject>& target,
                            float tolerance, int only_cover, int from_cover, const char* name, int extra);
    // A walking-order route installed (when not empty), the stopping path
    // in front; 1 when the route was not empty.
    int after_find_path(const _vector& start, ai_path_manager::waypoints_t& route);
    // The number of patrol points reached; a repeated point ends the chain.
    int do_find_patrol_path();
    int do_find_cover_path();
    int do_find_cover_ex_path();
    // The alert searches; without the brain's search task the follow kind
    // finds nothing (the others hold their last cover 2000 ms).
    int do_find_alert_search_path_lead();
    int do_find_alert_search_path_follow();
    int do_find_alert_search_walkaround();
    // A walk-around value: radius trunc(v / 100) m, trunc(v - 100 r) steps.
    struct walk_around {
        float radius = 0;
        u32 steps = 0;
    };
    static walk_around walk_around_of(float value);
    // The whole path again (the heavy update) or the ground stretch up to
    // the next special waypoint (a blocked step); 0 without a path.
    int refind_path_to_goal(int notify);
    int refind_ground_path(int with_groups);

    // ---- the movement step (ai/movement/ai_movement_step.cpp) ----
    s32 premove();
    s32 change_movementtype(ai::movementtype next);
    // One ground step toward the next waypoint; one jump step.
    s32 move_ground(int automove);
    s32 move_jump();
    // 1 when the next (or the one after) lies within extra + 0.0625 m of
    // `pos`: the route advanced, the goal completed.
    int move_update_waypoint(s32& r, const _vector& pos, float extra, int check_next, int check_after_next);
    void do_move_update_waypoint(s32& r, int a);
    // Every waypoint up to `last` passed (a goal waypoint completes).
    void move_update_waypoint(const ai_path_manager::waypoint* last);
    void calc_move_goal(ai_local_movement_goal& goal) const;
    void calc_move_goal(const ai_path_manager::waypoint* wp, const _vector& point, float speed,
                        ai_local_movement_goal& goal) const;
    s32 move_enact(ai_local_movement_goal& goal, int automove);
    s32 move_calc(ai_local_movement_goal& goal, float time);
    void move_calc_check(ai_local_movement_goal& goal, float time);
    // 0 clear, 1 blocked at the waypoint, 2 blocked before it.
    int move_trace(ai_local_movement_goal& goal, float time);
    // 1 when the move shape walks from `from` to `probe`; else `probe` is
    // the mesh point where it stopped (the body's place when none is).
    int check_move(const ground::pos& from, _vector& probe, ground::pos& reached, uobject*& hit) const;
    int on_move_blocked(s32& result);
    int on_move_stalled(const ai_local_movement_goal& goal);
    int on_move_execute_failed(s32 result);
    int point_along_path(_vector& out, float dist) const;

    // ---- the stopping path (ai/movement/ai_stopping_path.cpp) ----
    static constexpr u32 stopping_path_life = 111;
    // The engine time it was made (0: none).
    u32 save_stopping_path(float extra);
    u32 create_stopping_path(float extra);
    int set_goal_from_stopping_path();
    void ignore_stopping_path();
    // Whether the body walks its stopping path as its goal and its last
    // step was held on another body's rim (NPC capsules do not collide, so
    // the body's step keeps out of the player's): it has come to rest and
    // its stop is done there, as a step blocked near its goal is.
    bool stop_held_by_body() const;

    // ---- root motion (ai_animation_root_motion.cpp) ----
    // The root's speed over the interval `dt` (s) as the body's graph
    // reports it; 0 on a parent, for an absolute placement or no movement.
    float automove_speed(float dt) const;
    // The whole request's root speed and heading (0 on a parent: speed).
    float anim_speed() const;
    float anim_yaw() const;
    _vector path_dir(float dist) const;
    // The active motor's update_tracks_partly from 0 up to now; 0 when a
    // piece fails.
    int update_tracks();
    // The interval's root rotation and translation and the graph's move
    // ideal; 0 on a parent or without a graph. `update` first steps a
    // graph that needs it. An absolute movement is taken (cleared) here.
    int calc_auto_movement(int update, _quat& q, _vector& t, uskeleton::move_ideal& mi, int& absolute) const;
    // Moves the body by its root motion over dt_ms through the motor's
    // ground step: 1 when the step succeeded; nothing (0) for dt 0. Mode
    // bits: 0x01 keep the velocity, 0x02 tell the motor the yaw, 0x04 the
    // speed, 0x08 mark the move ideal, 0x10 step the graph first.
    int auto_movement(u32 dt_ms, const gtl::weak_ptr<uobject>& object, const ai_move_trace* trace, u32 mode);
    // Bends `m` toward the move ideal: the graph's, else the driver's
    // point-to-point one, else the motor's (its step landing).
    void process_ideal(u32 dt_ms, _matrix& m, const _vector& t, const _quat& q, const uskeleton::move_ideal& mi,
                       int absolute);
    // The graph's "default_pos", "default_rot" and "default_attp" where
    // the body has them; the last argument is not used.
    void set_move_ideal_params(const uskeleton::variant& pos, const uskeleton::variant& rot,
                               const uskeleton::variant& attp, int unused = 0);
    void set_move_ideal(const uskeleton::variant& pos, const uskeleton::variant& attp)
    {
        set_move_ideal_params(pos, pos, attp);
    }
    void set_move_ideal(const uskeleton::variant& pos, const uskeleton::variant& rot, const uskeleton::variant& attp)
    {
        set_move_ideal_params(pos, rot, attp);
    }
    // The point-to-point ideal's targets off, the cover jump's request and
    // the three graph parameters emptied.
    void clear_move_ideal();
    // The point-to-point ideal toward `key` (from the body's root now with
    // `from_root`), started now over the window jump_from..jump_to.
    void set_p2p_move_ideal(const uskeleton::motion_key& key, int from_root, int flag, int position_only,
                            float jump_from, float jump_to);
    // Places the body at the move ideal's targets at once (its rotation
    // too with a rotation target), unless the ideal lacks its position
    // target or the caller's flag (0x08) or the body is within 0.32 m.
    void finish_move_ideal(const uskeleton::variant& pos, const uskeleton::variant& rot,
                           const uskeleton::variant& attp);
    void finish_p2p_move_ideal(const uskeleton::variant& pos, const uskeleton::variant& rot,
                               const uskeleton::variant& attp);
    void finish_move_ideal(const uskeleton::move_ideal& mi);
    // The ideal move a cover jump asks of the body's motion: onto `cover`,
    // facing `target` when one is given, with a value the motion reads
    // (the landing cover's radius in an attack, else 10). clear_move_ideal
    // drops it.
    struct move_ideal_request {
        gtl::weak_ptr<uobject> target;
        gtl::weak_ptr<ucover::cover> cover;
        float value = 0;
    };
    void set_move_ideal(const gtl::weak_ptr<ucover::cover>& cover, float value);
    void set_move_ideal(const gtl::weak_ptr<uobject>& target, const gtl::weak_ptr<ucover::cover>& cover, float value);

    // ---- jump scripts (ai/movement/ai_jump_script.cpp) ----
    // The chain of links from `from` to `to`: 3 when none joins them
    // (with `retry` also searched without group sets), -3 when the motor
    // refuses the first jump, else 0.
    s32 create_script(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to, int retry);
    int create_jump_script(const ucover::cover* from, const ucover::cover* to);
    void recreate_jump_script(const ucover::cover* to);
    // Cut at the first landing cover on the mesh; `cover` becomes it.
    void truncate_jump_script(gtl::weak_ptr<ucover::cover>& cover);
    // The current link is a ground jump the brain may interrupt.
    int ground_jumping() const;
    // The current link's two covers still exist.
    bool jump_script_resolves() const;
    // The current link (the script must not be empty); `near_end` set for
    // the last link with fewer than 3 waypoints left.
    const ucover::link* jump_script_link(int& near_end, int& enemy_in_reach) const;
    int jump_position(_vector& out) const;
    int cvr_grp_in_jump_script(u8 group, int& current_in_group) const;
    void cover_jumping_clear(_matrix* xform);
    void lock_cover_from(const gtl::weak_ptr<ucover::cover>& cover);
    void lock_cover_to(const gtl::weak_ptr<ucover::cover>& cover);
    // Released after the body's off-mesh inter reuse delay.
    void unlock_cover_from();
    void unlock_cover_to();
    // The landing cover's hold becomes the take-off's for the next jump
    // from it (the take-off's locker is empty by then): released and locked
    // again, the reuse delay would close it to the body itself.
    void pass_landing_lock();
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
    // The path manager's route serial while the stopping path is walked
    // as the goal (any new route changes the serial, ending the braking).
    u32 braking_route = 0xFFFFFFFF;
    str_shared prev_movement_action;
    str_shared prev_arrival_action;
    u32 nav_fail_counter = 0;
    u32 last_nav_fail_time = 0xFFFFFFFF;
    u32 time_path_rebuild_max = 0;
    u32 time_path_rebuild_fail = 0;
    u32 time_path_rebuild_next = 0;
    u32 time_path_rebuild_delay = 0;
    // Root motion counts as steered until then (engine ms; saved as
    // "_process_ideal").
    u32 steered_until = 0;
    u16 params[param_count];
    _vec2<float> m_aim = {0, 0};
    _vec3<float> m_head = {0, 0, 0};
    _vec2<float> m_eyes = {0, 0};
    uskeleton::move_ideal p2p_move_ideal;
    move_ideal_request move_ideal;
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
    // The cover the body's cover motions use (the cover task commits it)
    // and the posture the body holds there: crouched or standing, inside
    // the cover or out of it, and its name ("inside_sit_left" ...). The
    // cover task writes committed_cover under the body's owner-thread lock,
    // since its cover() may run on the cover search's worker; everything
    // else here is the brain's thread's.
    gtl::weak_ptr<ucover::cover> committed_cover;
    struct cover_posture_t {
        bool crouched = false, inside = true;
        str_shared name;
    } cover_posture;
    // Kept, and given to the graph's "crouch", "inside_cover" (1 or 0) and
    // "combat_pose" (the name).
    void body_posture(bool crouched, bool inside, const str_shared& name);
    // The graph's posture; 0, 0 and no name unless "combat_pose" holds one.
    void get_body_posture(int& crouch, int& inside, str_shared& name) const;
    // The cover parameters of the graph: the aim's yaw and pitch from the
    // cover and the body's yaw to it (radians, the graph's in degrees), and
    // the three distances (held to 0..20 m).
    void cover_params(float yaw, float pitch, float me_yaw, float travel, float to_me, float to_me_entering);
    // The body's way into and out of its committed cover. The cover
    // motions are not built, so the driver raises their signals itself: a
    // body whose path is done within cover_entry_radius of the cover
    // enters it ("entering_cover", then at the next frame
    // "entering_cover_completed"); one that moves cover_exit_radius away
    // or loses the cover leaves it ("exiting_cover", then
    // "exiting_cover_completed"). Not saved: a loaded body in its cover
    // stays inside without the signals again.
    enum cover_entry_t : u8 { cover_outside, cover_entering, cover_inside, cover_exiting };
    static constexpr float cover_entry_radius = 0.75f, cover_exit_radius = 1.5f;
    void step_cover_entry();
    u8 cover_entry = cover_outside;
    // The graph's "cover" (a cover reference, empty for none) follows
    // committed_cover once a frame, on the brain's thread, so that no
    // worker writes a reference into the graph the animation reads.
    void commit_graph_cover();
    // The cover the graph's "cover" holds: empty without the parameter or
    // unless it holds a live cover.
    gtl::weak_ptr<ucover::cover> graph_cover() const;

private:
    // The angle parameter `id` set to `radians` (in degrees) when present.
    void write_angle(param_id id, float radians) const;
    void write_value(param_id id, float value) const;
    void write_variant(param_id id, const uskeleton::variant_t<6>& value) const;
    // The graph's look, cover and posture parameters at their rest values.
    void reset_graph_params();
    // The parameter `id` (0 when absent), and in radians.
    float slot_value(param_id id) const { return params[id] == no_index ? 0.0f : param(params[id], 0.0f); }
    float slot_angle(param_id id) const;
    u32 slot_index(param_id id) const { return params[id] == no_index ? anim_params::no_param : params[id]; }
    // The brain's node re-anchored at the body's place.
    const ground::pos& anchored_node() const;
    anim_params graph() const;
    const uskeleton::skeleton_value* definition() const;
    // Whether the body's skeleton is driven by an animation graph.
    bool runs_graph() const;
    // A move ideal filled from three target values.
    void fill_move_ideal(uskeleton::move_ideal& mi, const uskeleton::variant& pos, const uskeleton::variant& rot,
                         const uskeleton::variant& attp) const;
    // Alive or dying, with a graph to ask.
    bool body_animates() const;
    // The graph parameter of a motion (see play_motion); no_param when none.
    u32 motion_param(const str_shared& param, int fallback) const;
    // play_motion on a body without a graph.
    bool play_on_body(const str_shared& name, const str_shared& bone_part, u8 looped);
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
    // Pieces of the path kinds, the movement step and the stopping path.
    int find_path_to_object(bool enemy);
    int cover_stretch(ai_path_manager::waypoints_t& out, const _vector& from, const ground::pos& from_node,
                      const _vector& to, ground::pos to_node, int only_cover, int from_cover, const char* name);
    int search_stretch(ai_path_manager::waypoints_t& route, _vector& start, ground::pos& node,
                       const ucover::cover& c);
    void follow_lead(ai_path_manager::waypoints_t& route, _vector& start, ground::pos& node, const uobject& lead,
                     const ai_path_manager::waypoints_t& path, const alert_search& task);
    const ucover::cover* walk_step(const ucover::cover& newest, u_vector<const ucover::cover*>& walked,
                                   bool& exhausted) const;
    bool copy_next_for_complete_movement(_vector& start, ground::pos& node, u32& i);
    void walk_stopping_distance(_vector start, ground::pos node, u32 i, float remaining, bool complete);
    void drop_stale_stopping_path();
    bool find_jump_links(const _vector& reference, const gtl::weak_ptr<ucover::cover>& from,
                         const gtl::weak_ptr<ucover::cover>& to, bool with_groups, bool with_cost);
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
// A copy of the waypoint's place, facing, movement type, distance and link
// appended to `list` as a stopping point (wp_arrival | wp_stop), without
// locks or patrol point; the new element, null when the list cannot grow
// (nothing changed).
ai_path_manager::waypoint* add_waypoint(ai_path_manager::waypoints_t& list, const ai_path_manager::waypoint& from);
// The locker takes `cover` for `owner` (value 0, really locked), let go
// first without delay when it held it for another owner.
void lock_cover(ucover::cover_locker& locker, const gtl::weak_ptr<ucover::cover>& cover,
                const gtl::weak_ptr<uobject>& owner);
