#pragma once
// watchman_brain_unit: the watchman's brain, the monster brain with
//
//   - the avoid reflex: a "jump_avoid" or "jump_new_avoid" tag of the
//     chase leaps aside only while the enemy is off to one side (outside
//     the "avoid_angle" sectors ahead and behind); the leap starts the
//     avoid cooldown, refuses melee for "avoid_melee_cooldown" and keeps
//     the brain in model 3 at "avoid_orbit_radius" for "avoid_time";
//   - the pack's model: the pack (watchman_group_brain_unit) hands out one
//     model, orbit radius and phase ("state") to every member with an
//     enemy; a member takes them back by itself when it regains an enemy,
//     when its scripted task activates and when its avoid time ends;
//   - the crit and its cooldown, the melee gating around avoids, model
//     changes and melee parts, and the aggressor's rules (the pack's
//     reinforcement caller is aggressive only by "leader_can_be_attacker");
//   - the reinforcement call: in model 3 (types 1 and 2), or on a rise of
//     its mental state to 40 (type 2), the brain offers itself to the pack
//     as the caller;
//   - its tasks: the watchman scripted task in the default slot, the
//     overpower and the avoid tasks before it (watchman_tasks.h).
//
//   body.brain(std::make_unique<watchman_brain_unit>());   // watchman::_construct
//   brain->on_event(tag);                                  // every time tag
//
// Random draws come from urandom::game (the caller's aggressiveness).
//
// Threads: the brain's heavy update (a task-pool worker) and the body's
// calls from its own update (time tags, its death), never at once for one
// brain; a hit may come from the physics pass meanwhile: it only sets
// hit_pending (an atomic), and the brain's update runs the crit rule. The
// group model is written through an atomic reference (group_model(u8)):
// the other members read it from their own updates (set_model_no_attackers).
// The pack's step (update1) writes the model, radius, phase and melee window
// of its members from the squad's job, while no member updates.

#include <atomic>

#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/watchman/watchman.h"
#include "game/monsters/watchman/watchman_tasks.h"

class watchman_group_brain_unit;
namespace uskeleton {
struct time_tag;
}

class watchman_brain_unit : public monster_brain_unit {
public:
    // The "state" values of the avoid.
    static constexpr float state_new_avoid_ahead = 111, state_new_avoid_left = 133, state_new_avoid_right = 166,
                           state_avoid_left = 222, state_avoid_right = 333;
    // How long a melee part holds the aggressor's melee privilege (ms).
    static constexpr u32 melee_part_hold = 15000;
    // The melee window after a pack model of a brain without an owner (ms).
    static constexpr u32 ownerless_melee_window = 1000;
    static constexpr u8 type_count = 3;

    // ---- own fields, in order ----
    bool hold_aloof = false;
    u8 watchman_type = 0;
    u8 watchman_cur_type = 0;
    // Engine ms, 0: none.
    u32 avoid_until = 0;
    u32 group_melee_until = 0;
    u32 crit_cooldown_until = 0;
    u32 melee_part_until = 0;
    u16 state_param = no_param;
    u16 turn_yaw_param = no_param;
    u16 dist_param = no_param;
    watchman_overpower_task overpower_task;
    watchman_avoid_task avoid_task;
    // Set by on_hit on the body's thread, taken by the brain's update.
    std::atomic<bool> hit_pending{false};
    // The owner as construct found it (null for another kind).
    watchman* owner_watchman = nullptr;

    watchman_brain_unit();
    // The pack forgets it as its reinforcement caller.
    ~watchman_brain_unit() override;

    watchman_brain_unit* is_watchman_brains() override { return this; }
    watchman_scripted_task& watchman_task() const;
    watchman* object() const;
    // The watchman's record (its defaults without an owner).
    const watchman::static_params& wparams() const;

    // The watchman scripted task in the empty default slot, then the
    // monster brain's construction.
    void construct(uobject* object, ground::holder* holder) override;
    // The overpower and avoid tasks before the monster brain's.
    void add_tasks() override;

    // ---- level data and saves ----
    // The monster brain's, then "watchman_type" (3 or more: 0), the three
    // parameters resolved, the avoid deadline 1 ms ahead.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The monster brain's, then "_hold_aloof" and "watchman_cur_type"; the
    // timers are not saved.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the frame and the heavy update ----
    // The AI brain's frame; the melee window closes once the group change
    // was taken up; the end of the avoid time takes back the pack's model.
    void on_frame(u32 delta) override;
    // A brain without a model that has an enemy takes back the pack's.
    void heavy_update(u32 step) override;
    void update_preconds(u32 step) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& now) const override;

    // ---- the pack ----
    // The pack's model and radius (model 3 while the avoid time runs);
    // without an enemy first the default radius and no model.
    void restore_group_model();
    // Models 1 and 2 need an enemy; leaving model 2 walks.
    void group_model(u8 model) override;
    using monster_brain_unit::group_model;
    // The pack's hand-out: "state" := phase, the radius and the model, the
    // group-change precondition and the melee window.
    void group_model(u8 model, float radius, float phase);
    // Model 3 at `radius` when another member of the pack attacks (model 1
    // or 2); nothing otherwise.
    void set_model_no_attackers(float radius);
    // The brain's pack, or null.
    watchman_group_brain_unit* pack() const;
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override;
    bool can_be_in_group(brain_unit_group& squad) const override;
    gtl::intrusive_ptr<brain_unit_group> create_group() override;
    bool can_be_aggressive() const;
    void select_new_aggressor(int kind, const char* reason) override;
    // Tells the pack that this member begins to die.
    void on_death_begin();

    // ---- reinforcements ----
    // True for a running scr_get_reinforcements0 when `check_script`;
    // else true (precond_get_reinforcements set) in model 3 for a type
    // other than 0.
    bool get_reinforcements(int check_script);
    // The visual scripts' entry: false without a pack, else true, the
    // test above made when the pack holds a watchman.
    bool vs_group_get_reinforcements(int check_script);
    void on_mental_state_change(ai::emental_state state, const gtl::weak_ptr<uobject>& object) override;

    // ---- crits and melee ----
    void on_hit(const hit_info& h) override;
    // The crit rule for a hit taken now; the update runs it for the kept
    // hit.
    void crit_rule();
    bool crit_cooldown_started() const override { return crit_cooldown_until != 0; }
    // Not while the movement must complete; inside the melee window only.
    bool can_melee_attack() const;
    bool can_attack(const sighted_object& foe) const override;
    ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                             const sighted_object& foe,
                                             const memory_space::memory_info& info) override;
    bool group_melee_allowed(const sighted_object& foe) const override;
    bool stop_melee_attack(int force) override;
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override
    {
        return (void)target, 2.0f;
    }

    // ---- events, parts and movement ----
    // The watchman's own time tags: the avoid, "summon_wath", the rest to
    // the overpower task.
    void on_event(const uskeleton::time_tag& tag);
    using monster_brain_unit::on_event;
    void on_signal(const str_shared& signal) override { (void)signal; }
    void on_new_scr(const ai_script* script) override;
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    bool need_turn_before_move() const override;
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;

private:
    bool avoid_time_runs(u32 now) const;
    bool avoid_melee_cooldown_runs(u32 now) const;
    void avoid_event(const uskeleton::time_tag& tag, bool new_avoid);
    void side_avoid(bool new_avoid, float h);
    // The signed yaw offset from the watchman to `point`, in [-pi, pi).
    float yaw_offset_to(const _vec3<float>& point) const;
    void write_state(float value) { write_param(state_param, value); }
    int part_set_state(base_task& task, const ai_script_part& part);
    void take_pack_model();
};
