#pragma once
// search_task: the alert search of a human NPC's squad. When the squad has
// lost the threat it heard or saw, the squad's human group brain makes one
// member the search leader (roles 1 to 3: it walks a search path from a
// start cover to an end cover, then around the end cover) and up to two
// others followers (roles 4 to 10: each trails the leader at its role's
// side, facing its role's way). Every human brain embeds one; it is a
// script selector task whose script follows the role:
//
//   role 0            scr_idle_stand
//   leader            scr_search_play_path, then (after its first wait)
//                     scr_search_walkaround
//   follower          scr_search_wait without a leader on the mesh,
//                     scr_search_move_to_leader while not near it, else
//                     scr_search_follow (the leader walks) or
//                     scr_search_wait
//
// Roles (squad_member::search_role): the role table below gives each role
// an offset angle and a distance from the leader and a facing angle; roles
// 11 to 14 carry no values (NaN), and a role read from the squad outside 0
// to 14 counts as no role (distance 0, speed 1.0), so that nothing indexes
// past the table.
//
// The timeouts: a search may start once the threat has been lost for
// "timeout_nervous_alert" ms ("timeout_nervous_alert_uber" in mental state
// 40 or more), or "timeout_go_search" when the last search ended longer
// ago than that. A threat record that moves more than 9 m restarts the
// count.
//
// While it walks, the leader faces the threat when its path ends at a
// look point near it, else strafes toward where it looks; a follower in
// scr_search_follow faces its role's way, give or take a wandering angle.
// Before the leader sets out on its search path it turns in place toward
// the path's first waypoint. A search waits while the approach task
// approaches a cover, and the search parts move the approach's timer on.
//
// What the task needs of the human brain and its squad that the AI layer
// does not hold (the search decision, the squad's role and leader, the
// human's class settings) it asks its host (search_host); without one it
// is never active.
//
// Level data (the human brain's, through load_dynamic/save_dynamic):
// "timeout_go_search", "timeout_nervous_alert", "timeout_nervous_alert_uber"
// (u32 ms). Active data after the script selector's: "_cover_beg",
// "_cover_end" (u16 cover ids, 0xFFFF none; an id past the level's covers
// loads as none with a "!" line), "_in_black_list" (a timer),
// "_update_search_time" (an age), the three timeouts, "_time_threat_detected",
// "_num_runs" (u32 each), "_path_calculated" (bool),
// "_time_last_deactivate" (u32), "_cur_search_speed" (fp32; a value that is
// not finite or not positive loads as 1.0).
//
// Threads: the brain's thread. target_speed takes the leader's owner-thread
// lock while it reads the leader's place and path: the leader's brain may
// update on another worker.

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/script_selector_task.h"
#include "core/memory/intrusive_ptr.h"

namespace ucover {
class cover;
}
namespace memory_space {
struct object_data;
}

// The human brain's and its squad's answers the search task asks for.
class search_host {
public:
    // The brain may start a search (its own conditions).
    virtual bool can_goto_search() const = 0;
    // The squad's search role of this NPC, as the squad stores it.
    virtual u32 search_role() const = 0;
    // The squad's search leader's brain; null without one.
    virtual base_brain_unit* search_leader() const = 0;
    // The squad's threat position, for a human squad that holds one.
    virtual bool group_threat_pos(_vec3<float>& out) const = 0;
    // The human's search begins (the leader gets its path) and a run ends.
    virtual void on_alert_search_begin() = 0;
    virtual void on_alert_search_end() = 0;
    // The human's class settings of a follower's wandering facing: the
    // largest angle (radians) and how long (ms) one draw holds.
    virtual float follower_delta_angle() const = 0;
    virtual u32 follower_timeout() const = 0;

protected:
    ~search_host() = default;
};

class search_task final : public script_selector_task, public alert_search {
public:
    // One role's place and facing (degrees, metres).
    struct role_info {
        float offset_angle, distance, facing_angle;
    };
    static constexpr u32 role_count = 15;
    // The argument that means "this NPC's own role".
    static constexpr u32 own_role = 15;
    static constexpr float far_threat_sq = 81.0f;

    // The role table, built once on first use.
    static const role_info* search_squad_role_info();
    // The role's record; null outside 0 to 14.
    static const role_info* role_record(u32 role);
    static bool leader_role(u32 role) { return role >= 1 && role <= 3; }
    static bool search_role_1_to_10(u32 role) { return role >= 1 && role <= 10; }

    void set_host(search_host* host) { m_host = host; }

    // ---- the slots it overrides ----
    int can_be_active(int restricted, int dead) const override;
    using base_task::on_activate;
    void on_activate(base_task* prev) override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    using scripted_task::on_deactivate;
    void on_deactivate(int reason) override;
    void update_task_preconds(u32 delta) override;
    void update(u32 delta) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    int on_move_facing(ai_local_movement_goal& goal, float dt) override;
    void on_clamp_move_speed(float& speed, float low, float high) const override;
    const char* debug_info() const override { return "alert: search"; }
    ai::scripts select_script() override;

    // ---- alert_search (the path finder's questions) ----
    u32 get_timeout() const override;
    _vector squad_get_role_offset(const _vector& direction, int scale, int role) const override;
    _vector squad_get_role_dir(const _vector& direction, int scale, int role) const;

    // ---- the level data ----
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;

    // ---- the group brain's questions ----
    bool should_update_search(u32 t) const { return update_search_time >= t; }
    bool time_go_search_passed() const;
    void stop_search();
    // Not active, no current part, or waiting at the end of a leader's run.
    bool free_state_allowed() const override;
    bool should_override_speed() const;
    bool squad_ready_to_go() const { return false; }

    // The brain's threat changed (the memory records; null for none).
    void on_threat_changed(const memory_space::object_data* old_threat, const memory_space::object_data* new_threat,
                           u32 now);
    // The object's role (this NPC's for null) and whether it stands within
    // k × its role's distance of the leader (k 3 when wide, else 1).
    bool follower_near_leader(const uobject* object, bool wide) const;
    // The speed limit the role asks for now.
    float target_speed(u32 role) const;
    // Moves cur_search_speed toward `target` over dt ms.
    void blend_speed(float target, u32 dt);
    // `v` turned by the follower's wandering angle, drawn anew in
    // [-d, d] once the last draw's time is up.
    _vector add_follower_delta_angle(const _vector& v, u32 now);
    // The own role, as the host reads it; no role without a host.
    u32 role() const { return m_host ? m_host->search_role() : 0; }
    // The squad's leader brain (null without one or without a host).
    base_brain_unit* leader() const { return m_host ? m_host->search_leader() : nullptr; }
    // The state load_dynamic starts from.
    void clear_data(u32 now);

    // ---- the fields (the group brain reads and writes them) ----
    gtl::weak_ptr<ucover::cover> beg_cover, end_cover;
    u32 in_black_list = 0;
    u32 timeout_go_search = 0, timeout_nervous_alert = 0, timeout_nervous_alert_uber = 0;
    u32 time_threat_detected = 0;
    u32 num_runs = 0;
    u32 time_last_deactivate = 0;
    float cur_search_speed = 1.0f;
    u32 update_search_time = 0;
    bool path_calculated = false;
    // The follower's wandering facing and when it is drawn again (not
    // saved).
    u32 follower_delta_timer = 0;
    float follower_delta_angle = 0;
    // The yaw still to turn toward the search path at the last look (not
    // saved; -2 pi before the first).
    float last_turn_difference = -2 * 3.1415927f;

private:
    // The part handlers, by part.
    int start_get_search_path(const ai_script_part& part);
    int start_search_wait(const ai_script_part& part);
    int start_walkaround(const ai_script_part& part);
    int start_follow_path_to_leader();
    int start_path_to_waitpoint();
    int run_wait_for_movement(const ai_script_part& part);
    int start_face_group_threat();
    // Completes the part when `done`; answers whether it did.
    int complete_when(int done);
    int run_face_group_threat();
    int start_follow_search_path();
    int run_follow_search_path();
    // The yaw from the body's forward axis to its next waypoint, in
    // [-pi, pi); 0 with fewer than two waypoints.
    float yaw_to_path() const;
    void tell_approach_of_search();
    int leader_move_facing(base_brain_unit& brain, ai_local_movement_goal& goal, float dt);
    int follower_move_facing(base_brain_unit& brain, ai_local_movement_goal& goal, float dt);
    bool start_cover_free(const ucover::cover& start) const;
    void give_goal(ai::goaltype type, const uskeleton::variant_t<6>& first, const uskeleton::variant_t<6>& second,
                   u32 flags);
    float follower_speed(const base_brain_unit& lead) const;

    search_host* m_host = nullptr;
    // When the turn to the squad's threat gives up (engine ms; not saved:
    // a loaded part starts its turn again).
    u32 m_face_deadline = 0;
};
