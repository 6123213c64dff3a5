#pragma once
// The scripted motor, the primary motor of every brain
// (base_brain_unit::create_motors). Instead of walking straight at
// the next waypoint it plans the ground stretch ahead as two timed scripts:
// a velocity script (how fast the body goes along the path: accelerating,
// braking before stops and corners, sprint stretches) and a turn script
// (which way it faces, turning early or late within its turning rate).
// Each frame it samples both at the frame's time, walks the base motor's
// step with the sampled speed and facing, feeds the body's graph its
// "move_speed", "move_yaw", "rotation_speed" and "sprinting" and consumes
// the time that passed.
//
//   motor.move_ground_execute(goal, 0);   // planned, sampled, one step
//
// The scripts are rebuilt every walking frame (not while sprinting: a
// sprint stretch keeps them); their storage stays between frames so a walk
// allocates nothing once the scripts have grown. A node names its waypoint
// by its index in the path manager's list, counted from the goal (index 0):
// the list only drops its last waypoint as the body passes it, so an index
// stays true until a new list is installed (the route serial changes), and
// then both scripts are emptied before any node is read again.
//
// Threads: the thread that updates the NPC's brain, as every motor; the
// facing interests are read under their own lock.

#include <type_traits>

#include "ai/look/ai_interest.h"
#include "ai/motors/ai_motor.h"
#include "core/containers/u_vector.h"

class ai_path_manager;

class ai_scripted_motor final : public ai_motor {
public:
    // One node of either script.
    struct move_script {
        // The speed at the node was set so that a turn fits: later shaping
        // and the sprint stretch leave it alone.
        static constexpr u32 turn_fixed = 0x40;
        // Both nodes of a segment with it: the segment keeps its first
        // estimated duration and gets no profile nodes (a watchman's end).
        static constexpr u32 keep_duration = 0x100;
        static constexpr u32 no_waypoint = 0xFFFFFFFF;

        float speed = 0;     // m/s at the node
        float dist = 0;      // horizontal metres to the next node
        float duration = 0;  // seconds to the next node
        float start = 0;     // seconds from the script's start
        float yaw = 0;       // facing at the node (turn script)
        _vector position = {0, 0, 0, 0};
        u32 flags = 0;
        // The waypoint's index in the path manager's list (goal 0), or
        // no_waypoint for a node between waypoints.
        u32 waypoint = no_waypoint;
        // Turn script: the yaw of the way from the previous node to this
        // one (planning reads it three times; it is computed once).
        float heading = 0;
    };
    using script_t = u_vector<move_script>;
    // The body's turning rate (rad/s) at a speed (m/s): a reference to the
    // caller's function object, which outlives the call it is passed to
    // (planning asks it several times a node; no std::function's cost).
    class turn_rate_t {
    public:
        template <class F>
            requires(!std::is_same_v<std::decay_t<F>, turn_rate_t>)
        turn_rate_t(const F& f)
            : m_object(&f), m_call([](const void* object, float speed) { return (*static_cast<const F*>(object))(speed); })
        {
        }
        float operator()(float speed) const { return m_call(m_object, speed); }

    private:
        const void* m_object;
        float (*m_call)(const void*, float);
    };

    using ai_motor::ai_motor;

    // ---- the slots ----
    ai_motor* construct(base_npc* body) override;
    float move_speed() const override;
    float move_speed(float speed) override;
    float total_movement_time() const override;
    void move_start() override { m_stopped = false; }
    void move_continue() override {}
    void move_stop() override;
    float min_stopping_dist(float dist, float accel) const override;
    int sprinting() const override { return m_sprinting ? 1 : 0; }
    void stop_sprinting() override { sprinting(false); }
    void force_sprinting() override { m_sprint_request = true; }
    s32 move_ground_execute(ai_local_movement_goal& goal, int automove) override;
    float move_yaw(float yaw, const char* who, int relative) override;

    // The sprint switch: the request cleared; a change sets the graph's
    // "sprinting" to 1 or 0.
    void sprinting(bool on);
    float target_speed(int kind) const;
    float accel(int kind) const;
    s32 internal_teleport(ai_local_movement_goal& goal, int automove, float speed);
    // The body's torso and legs yaw (the body's yaw), quantized.
    float bodydirs_start_yaw() const;
    float legdirs_start_yaw() const;

    // ---- sampling ----
    // The distance covered in `t` s along the script; `speed` becomes the
    // speed at t (0 for a one-node script).
    static float move_script_dist(float& speed, const script_t& script, float t);
    // The facing at `t`, turned from the segment's first yaw by at most
    // `max_turn`; `current` beyond the script or for one node.
    static float move_script_yaw(const script_t& script, float current, float t, float max_turn);
    // Consumes `t` s from the front; node 0 then stands at `position`.
    static void truncate_script(script_t& script, float t, const _vector& position);

    // ---- planning ----
    // Both scripts for the ground stretch ahead; false (both empty) when
    // the path gives fewer than two velocity nodes.
    bool build_move_script(const ai_local_movement_goal& goal);
    void build_script(const ai_local_movement_goal& goal, script_t& script, float& cruise, float& acceleration);
    static void insert_slowdown(script_t& script, float distance, float unused, float speed);
    void estimate_velocity_time(script_t& script, float cruise, float acceleration) const;
    void build_turn_script(const ai_local_movement_goal& goal, script_t& vel, script_t& turn, float start_yaw,
                           const turn_rate_t& rate, float cruise, float acceleration);
    void drop_speed_internal(float time, u32 turn_node, u32 index, script_t& vel, script_t& turn, float cruise,
                             float acceleration);
    static void process_velocity_script(const ai_local_movement_goal& goal, script_t& script, u32 count,
                                        float cruise, float acceleration);
    static void velocity_insert_node(u32& index, u32& count, script_t& script, float cruise, float acceleration);
    static void sync_scripts(script_t& vel, const script_t& turn);
    static u32 build_turn_script(u32 a, u32 b, script_t& turn, const turn_rate_t& rate);
    static void process_turn_script(script_t& turn, const turn_rate_t& rate);
    static u32 build_insert_node(u32 index, float time, script_t& script);
    void build_sprint_script(const ai_local_movement_goal& goal, float transform_yaw, float legs_yaw);
    static u32 update_script_for_sprint(float window, const ai_local_movement_goal& goal, script_t& vel,
                                        float sprint_speed, const ai_path_manager& path);
    void build_velocity_script(const ai_local_movement_goal& goal, script_t& script);
    static float next_diff(const script_t& script, u32 index);

    const script_t& velocity_script() const { return m_velocity; }
    const script_t& turn_script() const { return m_turn; }
    s32 sprint_nodes() const { return m_sprint_nodes; }

private:
    // The brain's facing for the step, else the step's own blended with
    // the facing interests; `known_yaw`, when not NaN, is the facing's yaw.
    void move_facing(const ai_local_movement_goal& goal, float known_yaw);
    // The interests' pull: `out` their blended direction, the result its
    // weight (0 without interests).
    float facing_dir(_vector& out);
    // Steps 5 to 11 of a planned frame.
    s32 walk_planned(ai_local_movement_goal& goal, int automove, float t);
    // Whether the scripts brake for a turn at once (node 0 or the next one
    // is fixed by a turn, braking).
    bool brakes_for_turn() const;
    void empty_scripts();
    // The first turn pass's two halves.
    void turn_nodes_forward(script_t& vel, script_t& turn);
    void turn_nodes_backward(script_t& vel, script_t& turn, const turn_rate_t& rate, float cruise, float acceleration);
    // The sprint window along the turn script (seconds from now).
    float sprint_window() const;

    ai_interests m_interests;
    script_t m_velocity;
    script_t m_turn;
    bool m_stopped = false;
    s32 m_sprint_nodes = -1;
    bool m_sprint_request = false;
    bool m_sprinting = false;
    // The path manager's route serial the scripts were planned on.
    u32 m_route_serial = 0;
};
