#pragma once
// lead_task: an NPC guides a follower (usually the player) to a goal
// point. A level script's lead block hands it an order (lead_goal) through
// base_npc::vs_lead; the task walks the route to the goal, watches whether
// the follower keeps up, pauses, waits or goes back to fetch one who lags
// or is lost, waits at a wait point when the block asks, and declares
// success when both have arrived.
//
//   lead distance      beyond 4 times it the follower lags
//   retrieve distance  how near the NPC goes back to fetch him
//   out of sight       2 to 3 s: lagging; 3 to 4 s more lagging: lost
//
// The bands are drawn once per order (goal): executing the same block
// again leaves the running lead as it is. "follower lost" and "follower
// found" fire once per change: the lost bit is kept across a change of
// script, and the task measures the change against the bit it computed
// last (another task's change of script rebuilds the brain's set without
// it). Outputs and the order's end reach the block as its saveable
// callbacks on the game thread's deferred list, never directly: brains
// update on workers.
//
// Success compares the follower's distance (m) with the square of the
// order's success distance: levels are tuned to that measure, so 3.9 m
// counts for a success distance of 2.
//
// The block is held as its lead interface. A block that unlinks or dies
// clears the order it gave on every NPC holding it (clear_goal), so the
// pointer never outlives it.
//
// Active data after the selector's: "_action_lead" (block reference; a
// block of another kind reads as none with a "!" line), the seven drawn
// distances, "_next_lead_idle", "_lost_timer", "_lost_los_timer" (time
// left, as save_timer writes it), "_goal_yaw", "_goto_waitpoint",
// "_resume_leading". The mark is not saved.
//
// Threads: the brain's thread writes the task while it updates, holding
// the body's owner lock; goal, clear_goal and the block's inputs come from
// the graph's thread under the same lock.

#include "ai/tasks/script_selector_task.h"
#include "core/archive/serializable_callback.h"
#include "objects/base/u_link.h"

class u_archive;

// The lead order: who follows, where to, the points on the way, and the
// distance bands (m). The defaults are a new block's.
struct lead_goal {
    // Flag bits.
    static constexpr u32 no_own_success = 1u << 0;
    static constexpr u32 fetch = 1u << 1;
    static constexpr u32 ignore_combat = 1u << 2;
    static constexpr u32 run = 1u << 3;
    static constexpr u32 face_goal = 1u << 4;

    u_link follower{uobject_link_base::no_id};
    u_link goal_point{uobject_link_base::no_id};
    u_link next_point{uobject_link_base::no_id};
    u_link wait_point{uobject_link_base::no_id};
    u32 flags = fetch | run;
    float wait_distance_min = 0, wait_distance_max = 0;
    float lead_distance_min = 5, lead_distance_max = 7;
    float retrieve_distance_min = 8, retrieve_distance_max = 10;
    float success_distance = 8;
    float max_distance = 120;

    // "follower", "goal_point", "next_point", "wait_point" (entity
    // links), "flags", the wait, lead and retrieve bands,
    // "success_distance", "max_distance". Each maximum is raised to at
    // least its minimum. False, nothing changed, for damaged data.
    bool load(u_archive& in);
    void save(u_archive& out) const;
};

namespace vs {

class block;

// The lead block as the task reads and tells it.
class iaction_lead {
public:
    enum output : u32 { out_wait, out_succeed, out_follower_lost, out_follower_found, out_finish };

    virtual const lead_goal& lead_order() const = 0;
    // The callback that signals `which` on the game thread.
    virtual serializable_callback output_callback(output which) const = 0;
    virtual block* dcast_block() = 0;

protected:
    ~iaction_lead() = default;
};

} // namespace vs

class lead_task final : public script_selector_task {
public:
    static constexpr float default_lead = 4.0f;
    // The retrieve distance is never below the lead distance plus this.
    static constexpr float retrieve_above_lead = 1.5f;
    static constexpr float mark_tolerance = 1.5f;
    static constexpr float no_mark = -1.0f;
    static constexpr float no_yaw = -1.0f;

    int can_be_active(int restricted, int dead) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    void on_deactivate(int reason) override;
    void update_task_preconds(u32 delta) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    const char* debug_info() const override { return "lead"; }
    void preserve_preconds(const ai::preconds& src, ai::preconds& dst) const override;
    ai::scripts select_script() override;
    ai::scripts select_fail_script() const override;

    // Takes the order of `block`, its bands drawn once; true and nothing
    // changed for the block that gave the running order; false, nothing
    // changed, without a live follower and goal point.
    bool goal(const lead_goal& given, const vs::iaction_lead* block);
    // Ends the order (all four links emptied, the block forgotten) unless
    // another block than `block` gave a running one. The block is not told.
    void clear_goal(const vs::iaction_lead* block);
    // Lets the NPC stop in order; the script's last part ends the order.
    void soft_deactivate();
    // The point of the route (the NPC's path, else one built to the goal)
    // nearest to `at` in the ground plane; false when no route is found.
    bool closest_point_on_route(const _vec3<float>& at, _vec3<float>& out) const;
    void set_mark();
    // The brain's voice plays a sound that is not the breathing.
    bool is_speaking() const;
    bool has_order() const { return goal_object() != nullptr; }
    const vs::iaction_lead* order_block() const { return action; }

    // The order as taken, each band holding its drawn value at both ends;
    // the inputs of the block change this copy, never the block's record.
    lead_goal order{u_link(uobject_link_base::no_id), u_link(uobject_link_base::no_id),
                    u_link(uobject_link_base::no_id), u_link(uobject_link_base::no_id), 0};
    // Engine-time deadlines (0: not running).
    u32 lost_timer = 0;
    u32 lost_los_timer = 0;
    u32 next_lead_idle = 0;
    float goal_yaw = no_yaw;
    // The follower's place when the NPC began to wait; tolerance no_mark:
    // none.
    _vec3<float> mark = {0, 0, 0};
    float tolerance = no_mark;
    bool goto_waitpoint = false;
    bool resume_leading = false;

private:
    uobject* follower_object() const;
    uobject* goal_object() const;
    uobject* next_object() const;
    uobject* wait_object() const;
    float lead_distance() const { return order.lead_distance_min; }
    float retrieve_distance() const { return order.retrieve_distance_min; }
    void draw_bands();
    void signal(vs::iaction_lead::output which) const;
    bool has_enemy() const;
    // The preconditions of a live follower (the lagging, sight, lost,
    // success and mark bits).
    void follower_preconds(ai::preconds& p, const uobject& npc, const uobject& follower, u32 now);
    bool lagging_candidate(const ai::preconds& p, const uobject& npc, const uobject& follower, float d) const;
    void sight_preconds(ai::preconds& p, const uobject& npc, const uobject& follower, u32 now);
    void success_precond(ai::preconds& p, const uobject& npc, const uobject& follower) const;
    ai::scripts wait_point_script(const ai::preconds& p, const uobject& npc, const uobject& wait);
    ai::scripts lost_script(const ai::preconds& p, const uobject& npc);
    // A movement goal of kind 4 to `target` at `at`; false when no path.
    bool path_to(const u_link& target, const _vec3<float>& at, u32 goal_flags);
    int start_stop_moving(const ai_script_part& part);
    int run_stop_moving();
    int stop_leading(const vs::iaction_lead* block, bool end_action);
    int start_succeed();
    int run_move_to_range();
    void choose_walk_type();
    void renew_idle();

    const vs::iaction_lead* action = nullptr;
    // The lost bit of the last update; not known before the first update
    // of an order or after a load.
    bool m_was_lost = false;
    bool m_lost_known = false;
};
