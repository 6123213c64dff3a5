#pragma once
// human_brain_unit: the brain of every armed human NPC (objects/base/human.h
// makes it in _construct). On the AI brain it adds the human combat tasks
// (ai/tasks/human_tasks.h and the common combat task), the per-NPC combat
// settings of the level (fire queues, static combat, common combat, alert
// and scary sections), the wounded state machine that may end in the
// NPC's death, the combat actions its squad coordinates, grenades, and
// two cover evaluators (human_cover_evaluator.h).
//
//   body.brain(std::make_unique<human_brain_unit>());
//   brain->load_dynamic(level_data, version);   // the settings, then
//   brain->on_after_load_dynamic();             // the skeleton's parameters
//   brain->on_frame(delta);                     // each frame
//
// The combat decisions (human_brain_combat.cpp) reach the behaviour
// scripts through preconditions: the combat check (check_combat) raises
// one of the five precond_combat_* and the static check
// precond_combat_need_return or precond_combat_need_turn.
//
// What the body's class record will give (the wounded-lie queue and
// distances, the combat-action cooldowns) is held in `statics`, the human
// class's defaults until the body's record fills it.
//
// Threads: the thread that updates the body in the game frame, like the
// rest of the brain. The combat-cover search (mt_cover_find) runs on a
// task-pool worker under the body's owner-thread lock (body_lock, the
// body's game_shared_lock) for its whole run. It writes the second
// evaluator's search data, find_set_lock_state and cover_find_failed
// (atomics), the brain's cover (held_cover, cover_lock and the cover
// record, through set_hc_cover) and the common combat task's cover-mode
// fields (relaxed atomics there); it reads force_cover. The game thread
// writes the second evaluator and force_cover, and reads and commits the
// found cover, only under that same lock.

#include <atomic>
#include <memory>

#include "ai/ai_brain_unit.h"
#include "ai/tasks/common_combat_task.h"
#include "ai/tasks/human_tasks.h"
#include "ai/tasks/patrol_path_task.h"
#include "animation/skeleton/variant.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "game/npc/human/human_combat_host.h"
#include "game/npc/human/human_cover_evaluator.h"
#include "objects/vs/player_triggers.h"

class human;

// The squad's coordination of combat actions (a human group brain).
class human_combat_group {
public:
    virtual bool select_combat_action(u32 type) = 0;
    virtual void start_combat_action(u32 type) = 0;
    virtual void finish_combat_action(u32 type) = 0;
    virtual void cancel_combat_action(u32 type) = 0;

protected:
    ~human_combat_group() = default;
};

class human_brain_unit : public ai_brain_unit {
public:
    static constexpr u16 no_param = 0xFFFF;
    // Wounded states (`wounded`).
    enum wounded_state : u8 {
        not_wounded = 0,
        wounded_acting = 1,
        wounded_entering_cover = 2,
        wounded_in_cover = 3,
        wounded_lying_down = 4,
        wounded_lying = 5,
        wounded_dying = 6,
    };
    static constexpr u8 last_wounded_state = wounded_dying;
    // Combat action types (the animation parameter "combat_action").
    enum combat_action_type : u32 {
        ca_none = 0,
        ca_scared_to_cover = 1,
        ca_ambush_cover = 2,
        ca_dodging = 3,
        ca_somersault = 4,
        ca_ambush = 5,
        ca_weapon_change = 6,
        ca_weapon_change_2 = 7,
    };
    // Mental states the decisions compare with.
    static constexpr u8 mental_danger = 50, mental_alert = 40, mental_scary = 30, mental_light_alert = 20;
    // What the human class record gives the brain (ms and metres).
    struct class_statics {
        u32 wounded_critical_activation_timeout = 1000;
        float wounded_lie_min_enemy_dist = 3;
        u32 wounded_lie_near_enemy_time = 3000;
        u32 wounded_lie_idle_time = 10000;
        u32 wounded_lie_min_queue_size = 3, wounded_lie_max_queue_size = 5;
        u32 wounded_lie_min_queue_interval = 500, wounded_lie_max_queue_interval = 1000;
        u32 weapon_change_danger_timeout = 0;
        // The open-combat lean: how fast it comes back ("lean_out_speed"),
        // the lean from which the body walks slowly ("lean_walk_slow"); the
        // nearest range of a grenade (m, "cc_grenade_min_range").
        float lean_out_speed = 1, lean_walk_slow = 0.5f, cc_grenade_min_range = 10;
        // A search follower's facing wanders by up to this angle (radians,
        // "search_follower_delta_angle"; 30 degrees) beside its role's,
        // drawn again after "search_follower_timeout" ms.
        float search_follower_delta_angle = 0.5235988f;
        u32 search_follower_timeout = 2000;
        // By combat action type; type 7 uses type 6's.
        u32 cooldowns[8] = {};
        u32 group_cooldowns[8] = {};
    };

    human_brain_unit();
    ~human_brain_unit() override;

    human_brain_unit* is_human_brains() override { return this; }
    const human_brain_unit* is_human_brains() const override { return this; }
    // The body as a human (null without one).
    human* object() const;

    // ---- life ----
    void construct(uobject* owner, ground::holder* holder) override;
    void destroy() override;
    // The scripted motor, and the step-planned one the graph switches to
    // (step_based_motor below).
    void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                       ai_motor*& sec) override;
    // Its combat tasks, after the scripted task and before the lead and
    // follow tasks; its move-away task comes after those (the brain's
    // add_tasks).
    void add_npc_specific_tasks() override;
    void on_deactivate() override;
    // A new squad name gets a human squad brain (human_group_brain_unit.h),
    // whose combat-action timeouts become the brain's combat_group.
    gtl::intrusive_ptr<brain_unit_group> create_group() override;
    void on_group_changed() override;

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void on_after_load_dynamic() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the frame ----
    void on_frame(u32 delta) override;
    // A goal is walked at the class's speed of the requested movement type
    // in the current animation state; a class without one (0) leaves it to
    // the animation.
    float target_speed(int mode) const override;
    void update_preconds(u32 step) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& now) const override;
    // The human part of it: the five combat preconditions carried over.
    static void preserve_combat_preconds(const ai::preconds& old, ai::preconds& now);
    // The wounded state machine's frame: the timed deaths, then the
    // "wounded" parameter.
    void update_wounded();
    // The body's wounded triggers hear each change of the wounded state
    // once: its start, then its end.
    void tell_wounded_change();

    // ---- task accessors (null for the player's brain) ----
    class static_combat_task* static_combat_task();
    class cover_combat_task* cover_combat_task();
    class cover_task* cover_task();
    class approach_task* approach_task() override;
    class search_task* human_search_task();
    alert_search* search_task() const override;
    // The search task keeps the time its threat was last found anew.
    void on_threat_changed(const memory_space::object_data* old_threat,
                           const memory_space::object_data* new_threat) override;
    class common_combat_task* common_combat_task();
    class scary_task* scary_task();
    class move_away_task* move_away_task() override;
    class overpower_task* overpower_task();
    // The patrol walk a level script's play-path block gives, after the
    // combat tasks (a fight comes first).
    class patrol_path_task* patrol_path_task() override;

    // ---- small queries ----
    bool is_sniper() const override { return sniper != 0; }
    bool reloading_now() const { return reloading != 0; }
    bool immovable() const { return wounded_value >= wounded_entering_cover; }
    bool should_test_melee() const override { return wounded_value <= wounded_acting; }
    bool ignore_hit() const;
    bool wounded_critical_activated() const;
    bool can_turn_body() const override { return wounded_value != wounded_in_cover && ai_brain_unit::can_turn_body(); }
    float weapon_aimed_dot(float dist) const override;
    void set_no_combat_mode(bool on);
    // The wounded state counts (see the header of human_brain_unit.cpp).
    bool wounded() const;
    void wounded(bool on);
    // Bit 0 of the "common_combat" flags: the combat choice takes cover
    // combat (a level script's cover-combat block).
    void cover_combat_allowed(bool on) { common_flags = u8(on ? common_flags | 1 : common_flags & ~1); }
    void static_combat_anims(const str_shared& idle, const str_shared& attack, const str_shared& reload, bool flag);

    // ---- the combat cover (human_brain_cover.cpp) ----
    // The brain holds a combat cover found by a threaded search: a schedule
    // call registers the body with the tactical manager (search_running),
    // the manager's job runs mt_cover_find on a task-pool worker, which
    // takes the body's owner-thread lock, asks the cover manager with the
    // second evaluator (search_evaluator) and sets the found cover
    // (search_done); a later schedule call on the game thread locks and
    // commits it under the same lock. A held cover is kept until
    // cover_timeout and let go when its weight drops by more than
    // weight_delta; a forced cover skips the search.
    //
    //   const char* verdict = "";
    //   if (brain.schedule_find_set_lock_cover(1, 1, verdict) == 1)   // 0: failed (verdict), -1: wait
    //       ... the brain holds its committed cover ...
    enum search_state : u32 { search_idle = 0, search_running = 1, search_done = 2 };
    // The cover scripts' "part_find_lock_combat_cover": its start schedules
    // the search (failing with the verdict, else the body aims and the part
    // runs on); each run locks and commits the cover found, failing with
    // the verdict, completing once committed and firing while the search
    // is still under way. Every other part is part_run_walking's.
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    static constexpr u32 cover_find_retry_ms = 10000;
    // A cover given up keeps its reservation this long for the others.
    static constexpr u32 cover_release_ms = 5000;
    static constexpr u32 no_behaviour_type = 0xFFFFFFFF;
    // What a search is made against: the enemy (or the threat record's
    // object), its position and navigation cell (-1: none).
    struct cover_search_inputs {
        uobject* enemy = nullptr;
        _vec3<float> position = {0, 0, 0};
        s32 node = -1;
    };
    // 1: keep the current cover; 0: failed (the verdict says why); -1: a
    // search runs, or its cover is not to be committed now.
    int schedule_find_set_lock_cover(int commit, int recheck, const char*& verdict);
    // 1: committed ("OK"); 0: failed; -1: "still processing".
    int lock_commit_cover(const char*& verdict);
    // Prepares the second evaluator and registers the search: 0 when the
    // behaviour type is no_behaviour_type, else 1.
    int find_set_lock_cover(const cover_search_inputs& inputs);
    void find_set_lock_reset() { find_set_lock_state.store(search_idle, std::memory_order_relaxed); }
    void find_set_lock_completed();
    // The search itself (a task-pool worker; the tactical manager's job).
    void mt_cover_find() override;
    // What the search's end means for the common combat task in cover
    // mode: `found` the cover the search gave (null: none) rated `weight`,
    // `held` the one the brain held before. No cover, the held one found
    // again, or one the task does not judge worth it (is_cover_valid) ends
    // cover mode, so that its next decision comes at once and without it.
    // False when the task refused the found cover.
    bool settle_cover_mode(const ucover::cover* found, const ucover::cover* held, float weight);
    // Schedules a search without committing: true unless the answer was -1.
    bool recalc_cover();
    bool can_change_cover();
    // False when the current cover lost more than weight_delta of its worth
    // (or its worth cannot be computed); a smaller drop is told to the
    // cover-invalid triggers (tell_cover_drop).
    bool check_cur_cover();
    // Every linked trigger whose threshold lies strictly below `drop`
    // fires, in list order.
    void tell_cover_drop(float drop);
    // The current cover's weight now (the first evaluator's); false when it
    // cannot be computed.
    bool calc_cover_weight(float& weight);
    // Its weight cannot be computed or dropped by more than weight_delta.
    bool cover_lost_worth();
    bool cover_accessible(const ucover::cover& item);
    // `target` prepared for the body against `inputs`, with the squad's
    // cover-group sets and the body's navigation cell and region.
    virtual void cover_evaluator(const cover_search_inputs& inputs, human_cover_evaluator& target);
    // False without an enemy and a threat record.
    bool cover_eval_params(cover_search_inputs& out) const;
    // The behaviour type's weights (null: none), the evaluators' argument.
    virtual const float* cover_weights() const;
    // A script's cover: taken unlocked with the worst weight and locked;
    // an empty one lets go of an old forced cover that is still held.
    void set_force_cover(const gtl::weak_ptr<ucover::cover>& c, const serializable_callback& cb);
    void on_enter_cover();
    void restart_cover_timeout();
    // A cover taken by the base brain's operations: with its combat
    // position found and an enemy, its weight is the first evaluator's.
    using ai_brain_unit::cover;
    void cover(const gtl::weak_ptr<ucover::cover>& c, float score, int flag) override;
    // For scripts: the best combat cover against `target` (null: the
    // enemy) and its position, none when nothing fits; 0 without a target.
    int vs_find_best_cover(uobject* target, gtl::weak_ptr<ucover::cover>& out,
                           const ucover::human_combat_cover*& position);
    // The cover pose the animation control plays (each frame): the cover
    // task's cover committed to the control when the brain holds it, and
    // the pose of the current action or, without one, of the combat
    // position's firing points.
    void update_cover_anim();
    // The pose (0 to 5) of a firing-point mask, for a cover facing `facing`
    // whose position lies `offset` from the reference point (the enemy,
    // the next path point or the body), both horizontal.
    static float cover_pose_of_mask(u32 mask, const _vec3<float>& offset, const _vec3<float>& facing);
    // The pose in the held cover `item`: the current action's, else its
    // firing points'.
    float held_cover_pose(const ucover::cover& item) const;

    // ---- combat decisions (human_brain_combat.cpp) ----
    // The combat check: raises one combat precondition; `verdict` says why
    // (diagnostics), `delay` the ms to its next run. Non-zero when the
    // change must be acted on at once.
    int check_combat(const char*& verdict, u32& delay);
    // Its rules from step 2 on, with the combat preconditions already
    // cleared (`was_static`, `was_cover`: what they held before).
    int check_combat_rules(const char*& verdict, u32& delay, bool was_static, bool was_cover);
    void check_static_combat();
    bool combat_actions_enabled() const;
    bool combat_action_enabled(u32 type) const;
    // Selects a combat action of `type` with the squad: 1 on success.
    int combat_action(u32 type);
    // The running combat action's type (0: none).
    u32 combat_action() const;
    void clear_combat_action(u32 type);
    // A grenade may be thrown now: the settings allow grenades (common
    // flag bit 3), there is an enemy, no reload is under way, the level's
    // player agrees (its shared grenade timing) and the body carries a
    // dynamite charge.
    bool can_throw_grenade() const;
    // Takes a script's grenade target: an object that still exists becomes
    // grenade_target (true). For a cover: a cover grenade_target whose
    // radius still holds the enemy's position stays (true); else the covers
    // linked from the given one (linked_grenade_cover) are asked, and the
    // one found, or none once grenade_allowed_after has passed, becomes the
    // target (true when there is one); before that time without one the
    // old target stays (true). Anything else: false.
    bool find_grenade_target(const uskeleton::variant_t<6u>& target);
    // The last cover of the grenade kind (8) reached from `from` over a
    // grenade link the body may follow whose radius holds the enemy's
    // position and no squad mate; empty for none. Walks the cover
    // manager's link table as manager::follow_link does.
    gtl::weak_ptr<ucover::cover> linked_grenade_cover(const ucover::cover& from) const;
    void on_combat_action_signal(const str_shared& signal);
    // The fire queue: a minimum size of 0 lets the brain choose it. The
    // firearm in the hands gets it and fires, or stops once firing is no
    // longer wished (on the brain's thread, which owns the body and its
    // held items during the update, as for the common combat task's
    // trigger).
    void weapon_state(u32 fire, u32 min_size, u32 max_size, u32 min_interval, u32 max_interval, bool flag);
    void press_held_trigger(bool was_firing);
    // 0 when firing is asked for (`fire`) and the magazine is empty: the
    // brain reloads instead. Otherwise it fires (1) while its enemy lives,
    // its weapon can reach the enemy and is aimed at it and no reload runs,
    // and stops firing (0) when not, whatever `fire` asked.
    int fire_if_can(int fire);
    void reload();
    void finish_reload();
    // ---- facing while moving (human_move_facing.cpp) ----
    // Strafing toward the enemy: in the whole 1000 m band while the
    // face-enemy switch of the base brain is on, in the fire band
    // (fire_enemy_min to fire_enemy_max) while face_enemy_while_moving is
    // set; otherwise, or when that strafing does not apply, the base rule.
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    // part_run's other parts: the AI brain's, and a part waiting for the
    // movement re-runs the facing rule each run while a cover task walks
    // the human.
    int part_run_walking(base_task& task, const ai_script_part& part);
    // The facing rule: face_enemy_while_moving is set when the enemy is in
    // the fire band (or the look target is a search target) and the
    // human's cover is still 2 m or more away. Answers the half that said
    // yes (0 the enemy, 1 a search target) or -1; `verdict` says why.
    int update_facing_params(const char*& verdict);

    // ---- network (game/npc/human/human_brain_network.cpp) ----
    // The base word, then the reload flag (bit 39, unless the movement
    // field says jump) and the body's shot counter (bits 44-46).
    void save_network(ai::state_data& state) const override;
    // On a client: the base step, then the weapon follows the host's.
    void client_update(u32 delta, const ai::state_data& state, float a, float b) override;
    // The host's reload flag starts and ends the copy's reload; the shots
    // the received counter is ahead are fired. Without a weapon in the
    // hands the shots are dropped: the counter takes the received value,
    // so that a weapon taken later does not fire them.
    void client_update_weapon(const ai::state_data& state);
    bool suppress_fire() const override;
    float attack_dot() const override;
    void on_signal(const str_shared& signal) override;
    // The search decision, and the behaviour type it and the wound give.
    bool can_goto_search() const;
    u32 behaviour_type() const;
    // The death animation for the wound (null: the plain death).
    const char* die_spec_request() const;
    // The animation action a wounded human plays for `action`; `activity`
    // becomes the danger activity the body raises (26 by default, 27 just
    // after a shot).
    str_shared wounded_action(const str_shared& action, u32& activity) const;

    // Two readers of the saved state, each checking what it reads: the
    // cover-invalid triggers' block references ("_cover_invalids", then
    // "e_id", "b_id" each; a reference that names no block is dropped with
    // a "!" line; the triggers that live enter the list again as their
    // graphs' saved states link them) and the forced cover's index
    // ("_force_cover").
    void load_cover_invalids(u_archive& in);
    void save_cover_invalids(u_archive& out);
    void load_force_cover(u_archive& in);

    // The parameter of the body's skeleton at `index` (0 without one) and
    // its setting.
    float anim_param(u16 index) const;
    void anim_param(u16 index, float value);

    // ---- the brain's fields, in this order ----
    u32 wounded_critical_activation = 0;
    u32 wounded_idle_deadline = 0;
    u32 wounded_enemy_near_deadline = 0;
    u16 wounded_param_index = no_param;
    u8 wounded_value = not_wounded;
    // Whether the body's wounded triggers last heard of a wound (not saved:
    // a loaded wound is told again at the first update).
    bool wounded_told = false;
    u8 sniper = 0;
    u16 uber_alert_delta_param_index = no_param;
    u16 wait_param_index = no_param;
    u8 face_enemy_while_moving = 0;
    _vec3<float> static_point_pos = {0, 0, 0};
    _vec3<float> static_point_dir = {0, 0, 1};
    s32 static_point_node = -1;
    float static_radius = 0;
    float static_enemy_dist = 0;
    gtl::weak_ptr<uobject> static_anchor;
    u16 static_anchor_id = 0xFFFF;
    u8 static_point_valid = 0;
    u8 hold_position = 0;
    u8 static_fire_flag = 0;
    u8 static_anims_flag = 0;
    u8 common_flags = 0;
    float cover_min_dist = 0, common_max_dist = 0, min_cover_weight = 0, wounded_max_dist = 0, weight_delta = 0;
    u32 timeout_min = 1, timeout_max = 2, timeout_min_see = 1, timeout_max_see = 2;
    float fire_enemy_min = 0.001f, fire_enemy_max = 0.002f;
    u8 combat_type = 0;
    u32 check_timeout = 0;
    human_cover_evaluator evaluator;
    // Written by the search's worker too (relaxed: a deadline read alone).
    std::atomic<u32> cover_find_failed{0};
    class static_combat_task m_static_combat;
    class cover_combat_task m_cover_combat;
    class cover_task m_cover;
    class approach_task m_approach;
    class search_task m_search;
    class common_combat_task m_common_combat;
    // Its answers to the common combat task (the fire decision).
    human_combat_host m_combat_host{*this};
    class scary_task m_scary;
    class move_away_task m_move_away;
    class overpower_task m_overpower;
    class patrol_path_task m_patrol;
    u32 close_min_queue_size = 0, close_max_queue_size = 0, close_min_queue_interval = 0,
        close_max_queue_interval = 0;
    u32 min_queue_size = 0, max_queue_size = 0, min_queue_interval = 0, max_queue_interval = 0;
    float close_distance = 0;
    u32 behaviour_type_value = 0;
    // The cover-invalid triggers linked to the brain, told in list order
    // by check_cur_cover; the triggers add and remove themselves (game
    // thread), and a destroyed one leaves the list.
    vs::listener_list<vs::itrigger_cover_invalid> cover_invalid_triggers;
    uskeleton::variant_t<6u> grenade_target;
    u32 grenade_allowed_after = 0;
    float suppress_fire_min_dist = 0;
    u32 suppress_fire_timeout = 0;
    u8 suppress_fire_enabled = 0;
    u8 reloading = 0;
    u8 net_reload = 0;
    u32 reload_finish = 0;
    u8 search_enabled = 0;
    u32 cover_timeout = 0;
    u32 combat_action_cooldowns[8] = {};
    u16 combat_action_param_index = no_param;
    // The running type as the parameter holds it, also for a body whose
    // skeleton has no "combat_action" (the brain's own record of it).
    float combat_action_value = 0;
    u32 post_action_deadline = 0;
    u32 combat_action_deadline = 0;
    u8 combat_action_fire = 0;
    u32 combat_action_current = 0;
    gtl::weak_ptr<ucover::cover> force_cover;
    serializable_callback force_cover_cb;
    // The graph's "step_based_start" signals not yet closed by a
    // "step_based_stop": the body walks by the step-planned (secondary)
    // motor while it is above 0. A saved count outside 0..64 loads as 0.
    static constexpr s32 max_step_based_nesting = 64;
    s32 step_based_motor = 0;
    // search_state: the worker's store of search_done releases the cover it
    // set, the commit's load acquires it.
    std::atomic<u32> find_set_lock_state{search_idle};
    human_cover_evaluator search_evaluator;

    class_statics statics;
    // The squad's combat-action coordination: the human squad the brain is
    // in (null: none, no action starts).
    human_combat_group* combat_group = nullptr;
    // Reloads started (the demo counts them).
    u32 reloads_started = 0;

private:
    static u32 now();
    bool body_alive() const;
    bool has_live_enemy() const;
    float enemy_distance_now() const;
    u32 cooldown(u32 type) const;
    void kill_wounded_body();
    void update_wounded_param();
    void update_alert_blend(u32 delta);
    void load_settings_sections(u_archive& in);
    void save_settings_sections(u_archive& out);
    // The enemy (or reference) point of the combat check's distance rules.
    _vec3<float> combat_reference_point(bool live_enemy) const;
    void start_combat_action_timing(u32 type, bool ex);
    void combat_action_param(float value);
};
