#pragma once
// lurker_brain_unit: the lurker's brain, the monster brain with a lair.
//
//   - the lair: a weak reference to the cover the lurker lives in, taken
//     from the brain's cover by part_lurker_set_lair, locked for the lurker
//     (lair_locker) while it sits there, let go when it dies, kept in saves
//     by cover id;
//   - the state (hidden, alerted, aggressive): changed through state(),
//     which raises precond_group_state_changed for the scripts; a visual
//     script sets it for the whole squad (vs_state);
//   - the preconditions 97 to 100 and the flags of one attack cycle
//     (can_attack, escaping, attack_ctr, test_lookback);
//   - the lurker parts (lurker_parts.cpp) and the climb-out search with the
//     blacklist escape evaluator (lurker_covers.cpp);
//   - six animation-graph parameters ("cover_lair", "cover_lookout",
//     "anim_lair", "anim_lookout", "success", "retreat_yaw"), looked up
//     once after the level placement and written only while the body's
//     animation runner is active and the index lies inside its table.
//
// Save state after the monster brain's: "_lair" (u16 cover id, 0xFFFF
// none; an id past the cover table loads as no lair with a "!" line), the
// lair locker's fields, "_state" (u8; a value past "aggressive" loads as
// hidden with a "!" line), "_attack_ctr", then the flags "_can_attack",
// "_escaping", "_test_lookback", "_force_nolair_attack".
//
//   body.brain(std::make_unique<lurker_brain_unit>());   // lurker::_construct
//
// Random draws: the look-back roll from the brain's own generator (seeded
// by one urandom::game draw), the lookout wait from the brains' shared
// generator, the scripted task's rolls from urandom::game.
//
// Threads: the thread that updates the brain (the game frame's, or a
// task-pool worker for a body updated in parallel), like every monster
// brain; no lock of its own. The one blacklist evaluator is per thread
// (lurker_covers.h). Other brains' memory jobs read only in_safety_copy.

#include <atomic>

#include "ai/cover/ucover.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/monster_brain_unit.h"

class lurker_scripted_task;

class lurker_brain_unit : public monster_brain_unit {
public:
    using e_state = lurker::e_state;

    // ---- own fields, in order ----
    gtl::weak_ptr<ucover::cover> lair;
    ucover::cover_locker lair_locker;
    u16 param_cover_lair = no_param;
    u16 param_cover_lookout = no_param;
    u16 param_anim_lair = no_param;
    u16 param_anim_lookout = no_param;
    u16 param_success = no_param;
    u16 param_retreat_yaw = no_param;
    u32 lookback_random = 0;
    u32 lurker_state = lurker::hidden;
    u8 attack_ctr = 0;
    bool can_attack = false;
    bool escaping = false;
    bool test_lookback = false;
    u32 force_nolair_attack = 0;
    // The safety bit of the flag word (lurker::safety_flag) as other brains'
    // memory jobs read it (lurker::in_safety) while this brain's thread
    // changes the word: kept in step by safe() and the mem parts.
    std::atomic<bool> in_safety_copy{false};

    // Metres, squared: nearer than this to its lair the lurker is home.
    static constexpr float home_distance_sq = 1.0f;
    // Metres: nearer than this to a live enemy an attacking lurker asks for
    // a script update every frame.
    static constexpr float attack_hurry_distance = 6.0f;
    // Metres per second: a look-back roll only for a lurker that runs.
    static constexpr float lookback_speed = 5.0f;
    // Degrees.
    static constexpr float turn_limit = 90.0f;
    static constexpr float lookback_yaw = 80.0f;

    lurker_brain_unit();
    ~lurker_brain_unit() override;

    lurker_brain_unit* is_lurker_brains() override { return this; }
    lurker* object() const;
    lurker_scripted_task* lurker_task() const;
    class scripted_task* scripted_task() override;
    // A lurker_scripted_task in the empty default slot, then the monster
    // brain's construction.
    void construct(uobject* object, ground::holder* holder) override;

    // ---- the state ----
    void state(e_state s);
    // The visual script's state action: through a lurker squad only, with
    // `force` kept in force_nolair_attack; nothing without one.
    void vs_state(e_state s, int force);
    bool stop_lookout() const;
    // Sets or clears the safety bit of the flag word and its copy.
    void safe(bool on);
    // The lair is a live cover.
    bool has_lair() const { return lair.get() != nullptr; }

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void on_after_load_dynamic() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the update and the hooks ----
    void on_frame(u32 delta) override;
    void update_preconds(u32 step) override;
    void on_new_scr(const ai_script* script) override;
    // The body is dying: the lair is let go.
    void on_death_begin();
    // A melee blow landed: "success" becomes 1.
    void on_kick();
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override
    {
        return (void)target, 1.5f;
    }
    int override_move_facing(ai_local_movement_goal& goal, float dt) override
    {
        return (void)goal, (void)dt, 0;
    }
    int override_update_yaw(float delta) override { return (void)delta, 0; }
    bool need_turn_before_move() const override { return true; }
    bool hold_aloof_set_target() const override { return false; }
    bool should_test_melee() const override { return can_attack; }

    // ---- the squad ----
    gtl::intrusive_ptr<brain_unit_group> create_group() override;
    bool can_be_in_group(brain_unit_group& squad) const override;
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override;

    // ---- covers and paths (lurker_covers.cpp) ----
    cover_filter pathfind_link_validator() const override;
    cover_filter interim_link_validator() const override { return {}; }
    // False for a cover whose type id is past the type table; true for one
    // not of class 3; for class 3 only towards the brain's current cover.
    int my_pathfind_validator(const ucover::cover* a, const ucover::cover* b);
    gtl::weak_ptr<ucover::cover> dynamic_cover_path(const ucover::cover* from) const override;
    ai_cover_evaluator* dynamic_cover_eval(ai::scripts script) override;
    // The climb-out search: the best free class-4 cover a pe link leads to
    // from the lair, reachable from `from` over cover links when that is a
    // live cover; empty without one.
    gtl::weak_ptr<ucover::cover> find_cover(ai_cover_evaluator* ev, const gtl::weak_ptr<ucover::cover>& from) const;

    // ---- the parts (lurker_parts.cpp) ----
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    // The four lookout parameters of the animation graph.
    void set_params(const gtl::weak_ptr<ucover::cover>& lair_cover, const gtl::weak_ptr<ucover::cover>& lookout,
                    const str_shared& anim_lair, const str_shared& anim_lookout);
    // The signed turn (degrees, in [-180, 180)) from the body's facing to
    // `target`.
    float turn_angle_to(const _vector& target) const;
    static float turn_angle(const _vector& from, const _vector& forward, const _vector& target);
    // One draw of the private generator, 0 to 32767.
    u32 lookback_draw();
    // Where `foe` stands and faces: its record in the brain's view (taken at
    // the last safe point; its own update may be moving it on another
    // thread now), else the object's own transform.
    void enemy_place(const uobject& foe, _vector& at, _vector& forward) const;
    float yaw_seen_by(const uobject& foe, const uobject& self) const;

private:
    bool owner_alive_now() const;
    void write_float(u16 index, float value);
    // The value slot `index` of the graph (null when it may not be written).
    uskeleton::variant_t<6>* param_slot(u16 index);
    void update_lair_preconds();
    void update_lookback();
    int part_lookout_start(base_task& task);
    int part_set_lair(base_task& task);
    int part_lock_lair(base_task& task, const ai_script_part& part);
    int part_change_lair(base_task& task);
    int part_climb_out_path(base_task& task, const ai_script_part& part);
    int part_set_lookout(base_task& task);
    int part_retreat(base_task& task);
    int part_turn_back(base_task& task);
    int part_chase_path(base_task& task, const ai_script_part& part);
    void start_turn(float degrees);
};
