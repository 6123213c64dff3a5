#pragma once
// follow_task: an NPC keeps company with a leader (usually the player). A
// level script's follow block hands it an order (follow_goal) through
// base_npc::vs_follow; every heavy update the task measures the leader
// against the order's distance bands and the script it chooses walks or
// runs after him, stands near him, faces him, goes to a wait point, or
// steps aside when the player pushes.
//
//   far band       the leader is "far"   (precond_follow_leader_far)
//   follow band    beyond it he is "away" (precond_follow_leader_away)
//   near band      within it he is "near" (precond_follow_leader_near)
//
// Each band is drawn anew every 4 to 6 s. The block hears of the edges
// only ("leader far", "leader OK", "leader near"): the three bits are kept
// across a change of script (preserve_preconds), and the task measures
// each edge against the bits it computed last, since another task's change
// of script rebuilds the brain's set without them; so neither a new script
// nor another task fires them again. Outputs and the order's end reach the block as its
// saveable callbacks on the game thread's deferred list, never directly:
// brains update on workers.
//
// The block is held as its follow interface. A block that unlinks or dies
// detaches itself from every NPC it ordered (detach), so the pointer never
// outlives it; the order then ends quietly, as with no block.
//
// Active data after the selector's: "_action_follow" (block reference; a
// block of another kind reads as none with a "!" line), the six bands,
// "_leader_visible", "_leader_near", "_next_dist_update" (time left, as
// save_timer writes it), "_goto_waitpoint", "_resume_following",
// "_first_facing", "_pos" and "_tolerance" (the mark).
//
// Threads: the brain's thread writes the task while it updates, holding
// the body's owner lock; goal, detach, clear_goal and the block's inputs
// come from the graph's thread under the same lock.

#include "ai/tasks/script_selector_task.h"
#include "core/archive/serializable_callback.h"
#include "objects/base/u_link.h"

class u_archive;

// The follow order: who to follow, where to wait, the distance bands (m)
// and the near delay band (ms). The defaults are a new block's.
struct follow_goal {
    // Flag bits.
    static constexpr u32 ignore_combat = 1u << 0;
    static constexpr u32 face_leader = 1u << 1;

    u_link leader{uobject_link_base::no_id};
    u_link wait_point{uobject_link_base::no_id};
    u32 flags = 0xFFFFFFFF;
    float follow_distance_min = 3, follow_distance_max = 5;
    float near_distance_min = 1, near_distance_max = 2;
    u32 near_delay_min = 5000, near_delay_max = 10000;
    float far_distance_min = 8, far_distance_max = 10;
    float max_distance = 120;

    // "leader", "wait_point" (entity links), "flags", the far, follow and
    // near bands, "near_delay_min", "near_delay_max", "max_distance". Each
    // maximum is raised above its minimum (follow and near by 0.001, the
    // delay by 1 ms). False, nothing changed, for damaged data.
    bool load(u_archive& in);
    void save(u_archive& out) const;
};

namespace vs {

class block;

// The follow block as the task reads and tells it.
class iaction_follow {
public:
    enum output : u32 { out_wait, out_leader_near, out_leader_far, out_leader_ok, out_finish };

    virtual const follow_goal& follow_order() const = 0;
    // The callback that signals `which` on the game thread.
    virtual serializable_callback output_callback(output which) const = 0;
    virtual block* dcast_block() = 0;

protected:
    ~iaction_follow() = default;
};

} // namespace vs

class follow_task final : public script_selector_task {
public:
    // Distance bands a goal gives for zeros.
    static constexpr float default_follow = 4.0f;
    static constexpr float near_below_follow = 1.5f;
    static constexpr float far_times_follow = 3.0f;
    static constexpr float mark_tolerance = 1.5f;
    static constexpr float no_mark = -1.0f;

    int can_be_active(int restricted, int dead) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    void on_deactivate(int reason) override;
    void update_task_preconds(u32 delta) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    const char* debug_info() const override { return "follow"; }
    void preserve_preconds(const ai::preconds& src, ai::preconds& dst) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    ai::scripts select_fail_script() const override;

    // Takes the order of `block`; false, nothing changed, without a live
    // leader. Zero bands take defaults from the follow band.
    bool goal(const follow_goal& given, const vs::iaction_follow* block);
    // Ends the order: both links emptied, the block forgotten and told
    // ("finish").
    void clear_goal();
    // The block's detach: when the order came from `block`, it ends
    // without telling the block (which is going away).
    void detach(const vs::iaction_follow* block);
    // Lets the NPC stop in order; the script's last part ends the order.
    void soft_deactivate();
    // Draws the current distances inside their bands.
    void update_follow();
    // The leader within `radius` horizontally and within `height` up or
    // down, the allowance growing to twice `height` from half the radius
    // out (height -1: the body's physics box height); with visibility one
    // of the two seeing the other.
    bool is_goal_in_range(float radius, float height, bool need_visibility) const;
    bool is_leader_in_range(float range, bool need_visibility) const;
    bool player_is_pushing() const;
    bool should_move_to_leader() const;
    void set_mark();
    // The brain's voice plays a sound that is not the breathing.
    bool is_speaking() const;
    bool has_order() const { return leader_object() != nullptr; }
    const vs::iaction_follow* order_block() const { return action; }

    // The order as taken (its zero bands filled); the inputs of the block
    // change this copy, never the block's record.
    follow_goal order{u_link(uobject_link_base::no_id), u_link(uobject_link_base::no_id), 0};
    // The current distances, drawn inside the bands.
    float follow_distance = 0, near_distance = 0, far_distance = 0;
    // The leader's place when the NPC last settled; tolerance no_mark: none.
    _vec3<float> mark = {0, 0, 0};
    float tolerance = no_mark;
    // Engine-time deadlines (0: none).
    u32 delay_until = 0;
    u32 leader_visible = 0;
    u32 leader_near = 0;
    u32 next_face_time = 0;
    u32 next_dist_update = 0;
    u8 move_type = 255;
    bool cannot_reach = false;
    bool first_facing = false;
    bool goto_waitpoint = false;
    bool resume_following = false;

private:
    uobject* leader_object() const;
    uobject* wait_object() const;
    float stopping(float speed) const;
    void signal(vs::iaction_follow::output which) const;
    void signal_edges(const ai::preconds& before, const ai::preconds& now) const;
    // The brain's set before this update, with the three distance bits as
    // this task last computed them.
    ai::preconds bits_before(const ai::preconds& p) const;
    void remember_bits(const ai::preconds& p);
    bool has_enemy() const;
    bool hurt() const;
    // A path to `target` standing at `at`; false when none was found.
    bool path_to(const gtl::weak_ptr<uobject>& target, const _vec3<float>& at);
    // The path's goal within the brain's valid height of the leader.
    bool goal_height_fits() const;
    int start_path_to_leader();
    int run_path_to_leader();
    int start_move_to_leader();
    int run_move_to_leader(const ai_script_part& part);
    // Walks to a near, seen leader without an enemy; runs otherwise.
    void choose_move_type(base_brain_unit& brain, const uobject& target);
    int start_path_to_waitpoint();
    // Turns to the leader (to where he looks with an enemy) at most every
    // 3 to 12 s, unless he is already within 45 degrees.
    int start_face_leader();
    // The wait point's forward axis becomes the arrival direction.
    void face_waitpoint_on_arrival();

    const vs::iaction_follow* action = nullptr;
    // The far, away and near bits of the last update (bits 0 to 2); none
    // known before the first update of an order or after a load.
    u8 m_last_bits = 0;
    bool m_bits_known = false;
};
