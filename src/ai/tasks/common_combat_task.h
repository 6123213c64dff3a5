#pragma once
// common_combat_task: the open-combat behaviour of human NPCs, away from
// covers and fixed posts. It chooses one of the library's common-combat
// scripts (select_script: dodging, rolling, an ambush, a ram, a grenade,
// kneeling to shoot, moving round the enemy, going to its last place,
// looking round) and hands the NPC to cover combat when its cover mode is
// on. A human brain holds one and registers it with its task manager; it
// can be active only while the brain's combat check has raised
// precond_combat_common.
//
// What the task needs of the human brain and its NPC that the AI layer does
// not hold (the player, the damage preset, the flinch task, the skeleton's
// "enemy_yaw", passability, the squad, the fire decision, the lean
// settings, the network client's steps) it asks its host; without a host it
// rams nobody, takes no squad's rule, never fires and never leans.
//
// Every frame the human brain calls update_params, which moves the body's
// "cc_lean" toward `lean`. While the NPC walks, on_move_facing turns it to
// its enemy (or to the look point while it steers on its way to the last
// place); on_clamp_move_speed slows it while it leans.
//
// Each update, after its script, the task fights the enemy it sees: the
// body turns to it (the brain's face-enemy switch and the body's yaw), and
// once the body faces it within attack_facing_dot the host's fire decision
// (the fire queue, or a reload instead) holds the trigger of the weapon in
// the hands (g_ai_weapons, ai/weapon_queries.h) pressed with that order;
// the trigger is released when the decision says no, the enemy is out of
// sight, or the task ends.
//
// Level data: the "common" sub-section (load_dynamic, save_dynamic, twelve
// keys). Active data, after the scripted task's: twelve fields, deadlines
// as the time left, "_moving_dir" only in state 2, the grenade source by
// its cover id (active_data_fields below).
//
// Threads: the brain's thread, except the cover-mode fields (cover_mode,
// update_timer, ignore_cover_on_update), which the human brain's
// combat-cover search writes from a task-pool thread under the NPC's owner
// lock while the brain's thread reads them: they are relaxed atomics.

#include <atomic>

#include "ai/fire_control.h"
#include "ai/tasks/script_selector_task.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"

class ai_animation;
class base_brain_unit;
namespace ucover {
class cover;
}

// The human brain's and its NPC's answers the task asks for.
class common_combat_host {
public:
    virtual bool enemy_is_player() const = 0;
    // The NPC's damage-handling preset allows a ram.
    virtual bool taran_allowed() const = 0;
    // The brain has a flinch task whose last flinch is at most `ms` old.
    virtual bool flinched_within(u32 ms) const = 0;
    // The skeleton's "enemy_yaw" value; false when it has none.
    virtual bool enemy_yaw(float& value) const = 0;
    virtual float taran_probability() const = 0;
    // The straight move between the points is passable (exact check).
    virtual bool passable(const _vec3<float>& from, const _vec3<float>& to) const = 0;
    // The radius of the NPC's movement inner shape.
    virtual float inner_shape_radius() const = 0;
    // The human brain's cover-search failure deadline has passed.
    virtual bool cover_search_failure_passed() const = 0;
    // In a human squad, the NPC is the member nearest the squad's threat.
    virtual bool nearest_to_squad_threat() const = 0;
    // The human brain allows a grenade now.
    virtual bool grenade_allowed() const = 0;
    // The brain's fire decision with its enemy seen and faced: true with
    // the order to fire; false when it holds fire (it may start a reload
    // instead).
    virtual bool decide_fire(fire_order& order) = 0;
    // The human parameter "cc_grenade_min_range" (m).
    virtual float grenade_min_range() const = 0;
    // The human brain finds a grenade target and throw from the cover.
    virtual bool find_grenade_target(const gtl::weak_ptr<ucover::cover>& source) const = 0;
    // The human parameters "lean_walk_slow" and "lean_out_speed", and the
    // speed of walking slowly.
    virtual float lean_walk_slow() const = 0;
    virtual float lean_out_speed() const = 0;
    virtual float walk_slowly_speed() const = 0;
    // The human brain holds fire (its weapon state 0, no queue).
    virtual void hold_fire() = 0;
    virtual bool suppress_fire() const = 0;
    // A network client's steps: the brain's replay of the word's types and
    // parts (true when it applied a change), the human's crouch and the
    // brain's weapon replay.
    virtual bool client_update_types(const ai::state_data& state) = 0;
    virtual bool client_update_parts(const ai::state_data& state) = 0;
    virtual void crouch() = 0;
    virtual void client_update_weapon(u32 delta, const ai::state_data& state) = 0;

protected:
    ~common_combat_host() = default;
};

class common_combat_task : public script_selector_task {
public:
    // _moving_dir_state.
    enum moving_dir : u32 { moving_none = 0, moving_steering = 1, moving_resume = 2 };
    static constexpr u32 no_movement = 255;
    // The crouch flag of the network state word.
    static constexpr u64 crouch_bit = u64(1) << 40;

    ~common_combat_task() override;

    // The bodies face an enemy within this cosine (45 degrees) before the
    // trigger is pressed.
    static constexpr float attack_facing_dot = 0.70710677f;

    int can_be_active(int a, int b) const override;
    void update(u32 delta) override;
    // Network clients only: the crouch flag, the move or idle action, the
    // weapon.
    void client_update(u32 delta, const ai::state_data& state, float speed, float b) override;
    int on_move_facing(ai_local_movement_goal& goal, float dt) override;
    // The task's own parts: part_get_path_to_enemy (a goal beside the
    // enemy at radius_near, never the enemy's own spot: a body that walked
    // up to its enemy stood too close to aim at it), part_cc_move_path (the path of the part before
    // it at the pace the enemy's distance gives: walking slowly inside
    // radius_near, walking inside radius_far, else running; a forced next
    // movement once) and part_cc_wait (0: `timeout` and a short draw,
    // 0xFFFFFFFF: `timeout_goto_target`). Every other code is the base's.
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    void on_cur_scr(const ai_script* script) override;
    void on_deactivate(int reason) override;
    using script_selector_task::on_deactivate;
    void save_network(ai::state_data& state) const override;
    void on_clamp_move_speed(float& speed, float low, float high) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const char* debug_info() const override { return "common_combat"; }

    // The next script's id by the rules of open combat, after stopping
    // looking.
    ai::scripts select_script() override;
    // What survives a script change: the brain's rule, then the task's own
    // common-combat preconditions (115, 116, 117, 119, 120, 121).
    void preserve_preconds(const ai::preconds& old, ai::preconds& now) const override;
    // The task's part of it alone.
    static void preserve_own_preconds(const ai::preconds& old, ai::preconds& now);
    // The frame's lean (`delta` ms): "cc_lean" a fraction of its way toward
    // `lean`, dt / 500 leaning out, dt x lean_out_speed / 100 coming back;
    // false when the body has no "cc_lean" or it is there already.
    // update_lean does the same and answers true.
    bool update_params(u32 delta);
    bool update_lean(u32 delta);
    // The three animation parameters by name in the body's skeleton
    // (0xFFFF each when missing); the brain calls it once the skeleton is
    // bound.
    void resolve_params(const ai_animation& body);
    // The ram test; draws from urandom::game only after its first five checks.
    bool can_taran() const;
    // Keeps the grenade source while it is within 5 m (none beyond its
    // radius), else searches the covers round the NPC, at most every 500 ms;
    // true when a source is held.
    bool find_grenade_source();
    // The grenade test: allowed, not too near the enemy, a source and a
    // target; and its cheap form without the source and target.
    bool can_throw_grenade();
    bool can_throw_grenade_preconds() const;
    void stop_looking();
    // Whether a member `offset` away from the NPC stands in the way of its
    // fight: nearer than 3.5 m and on the right-hand side of the line to the
    // enemy. False for a zero offset, or with the enemy on the NPC's spot.
    // The squad asks it once a second for its members (precond_cc_blocked).
    bool in_blocked_sector(const _vec3<float>& offset) const;

    // The human brain's combat-cover search (a task-pool thread).
    void cover_mode(bool on) { m_cover_mode.store(on, std::memory_order_relaxed); }
    bool cover_mode() const { return m_cover_mode.load(std::memory_order_relaxed); }
    bool is_cover_valid(float weight) const { return weight > valid_cover_weight; }
    // No cover worth keeping: cover mode ends and the next decision comes
    // at once, without cover mode.
    void cancel_cover_mode();
    u32 update_timer() const { return m_update_timer.load(std::memory_order_relaxed); }
    void update_timer(u32 deadline) { m_update_timer.store(deadline, std::memory_order_relaxed); }
    bool ignore_cover_on_update() const { return m_ignore_cover_on_update.load(std::memory_order_relaxed); }
    void ignore_cover_on_update(bool on) { m_ignore_cover_on_update.store(on, std::memory_order_relaxed); }

    // The "common" sub-section: resets, then the twelve keys in order.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;

    void set_host(common_combat_host* host) { m_host = host; }
    // The trigger is held pressed (the host's decision to fire).
    bool trigger_pressed() const { return m_trigger; }
    // Scripts the task has started since construction (each selection, a
    // script's own next one and the fail script).
    u32 selections() const { return m_selections; }
    const gtl::weak_ptr<ucover::cover>& grenade_source() const { return _grenade_source; }

    // Parameters (level data) and state, in their order.
    float radius_near = 0;
    float radius_far = 0;
    u32 timeout = 0;
    float lean = 0;
    u32 _crouch_timer = 0;
    u32 random_state = 1;
    _vec3<float> _moving_dir = {0, 0, 0};
    u32 _moving_dir_state = moving_none;
    u32 _next_movement = no_movement;
    u32 _kneel_attack_timer = 0;
    u32 update_interval = 0;
    u32 kneel_interval = 0;
    float crouch_probability = 0;
    float kneel_probability = 0;
    float cover_probability = 0;
    bool kneel_after_corner = false;
    u32 timeout_goto_target = 0;
    u32 time_in_cover = 0;
    u32 _in_cover_timer = 0;

private:
    std::atomic<bool> m_cover_mode{false};

public:
    float valid_cover_weight = 0;

private:
    std::atomic<u32> m_update_timer{0};
    std::atomic<bool> m_ignore_cover_on_update{false};

public:
    float _kneel_yaw = 0;
    u16 lean_param = 0xFFFF;
    u16 kneel_yaw_param = 0xFFFF;
    u16 move_yaw_param = 0xFFFF;
    _vec3<float> goal_threat_pos = {0, 0, 0};

private:
    gtl::weak_ptr<ucover::cover> _grenade_source;

public:
    u32 grenade_search_timer = 0;
    u32 _pure_cover_combat_timer = 0;

private:
    // Rules 6 (the enemy seen or placed) and 7 of select_script.
    ai::scripts select_with_enemy_known(const base_brain_unit& brain, const _vec3<float>& at, float d2) const;
    ai::scripts select_otherwise(const ai::preconds& p, float d2) const;
    bool look_around_allowed() const;
    void stop_looking(base_brain_unit* brain);
    // The movement type of part_cc_move_path.
    u32 path_movement();
    // part_get_path_to_enemy's goals, tried in this order: the stored
    // moving direction (moving_resume), a side of the enemy at the near
    // radius, straight away from it and then turned by quarters; `left`
    // (one draw) picks the side tried first and the way the quarters turn.
    int start_path_around_enemy();
    bool resume_moving_dir(base_brain_unit& brain, const _vector& from);
    bool goal_beside_enemy(base_brain_unit& brain, const _vector& from, bool left);
    bool side_reaches(base_brain_unit& brain, const _vector& from, const _vector& side, float distance) const;
    bool goal_away_from_enemy(base_brain_unit& brain, const _vector& from, bool left);
    // A move by `offset` ends in the squad's blocked sector (precond_cc_blocked).
    bool is_blocked(const _vec3<float>& offset) const;
    // Starts or runs `code` with `value` as its first argument through the
    // brain's interpreter.
    int chain_start(ai::parts code, u32 value);
    int chain_run(ai::parts code, u32 value);
    // The update's fight (`delta` ms since the last): turn toward the enemy
    // seen, press or release the trigger.
    void fight_seen_enemy(u32 delta);
    bool faces(const uobject& body, const _vec3<float>& at) const;
    void press_trigger(bool on, const fire_order& order);

    common_combat_host* m_host = nullptr;
    bool m_trigger = false;
    u32 m_selections = 0;
};
