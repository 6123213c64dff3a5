#pragma once
// The human brain layer over base_brain_unit (ai/brain/base_brain_unit.h),
// as far as it is built: its melee attacks and its firearm.
//
// Melee attacks (ai/brain/melee_attacks.cpp): one record per attack of the class.
// Each memory job tests every attack against the enemy (distance, facing,
// and what the last box pick hit) and chooses one candidate by weight;
// each frame with a live enemy that a test found in reach asks for a box
// pick (ai/brain/melee_box_pick.h) on the task pool. The melee part (54)
// starts the chosen attack: its action, and its script graph's start
// handler, and stops it through the graph's stop handler with 0
// (completed) or 1 (broken off) (vs::core::on_start, vs::core::on_stop).
//
//   brain.melee_attacks[0].graph = graph;   // as the level data gives it
//   // the memory job selects it (bit 1), then on the game thread:
//   brain.start_melee_attack();             // the graph's start handler
//   brain.stop_melee_attack(0);             // its stop handler with 1
//
// It also fires the character's firearm: an order sets the burst and
// pause bounds and the ignore-ammo flag, then presses the trigger.
//
// Its memory, enemy, current action and cover are the base brain's; it
// adds a scripted task (first in its list: the scripts a visual script
// gives the NPC) unless the kind puts its own in the default-task slot,
// the flinch task right after it (ai/tasks/flinch_task.h), and a
// do-nothing task (last) that a station sets while it seats the
// body as its gunner.
//
// It keeps the objects it failed to reach for three seconds each
// (mark_as_unreachable): an object is unreachable while its record lasts
// and it stays within 7.5 m of where it was marked.
//
// Threads: the game frame that updates the character, never while a level
// loads or unloads the graphs. The unreachable list is written by the
// brain's thread and read by its memory job on a task-pool worker: both
// under m_unreachable_lock.

#include <atomic>
#include <memory>
#include <mutex>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/melee_box_pick.h"
#include "ai/fire_control.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/flinch_task.h"
#include "ai/tasks/follow_task.h"
#include "ai/tasks/lead_task.h"
#include "ai/tasks/melee_attack_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "core/types.h"
#include "objects/kinds/brain_static_params.h"

namespace vs {
class core;
}

class ai_brain_unit : public base_brain_unit {
public:
    ai_brain_unit* is_ai_brains() override { return this; }
    const ai_brain_unit* is_ai_brains() const override { return this; }
    // The default task when the slot holds one (else the scripted task),
    // the flinch task, the melee attack task (not for the player's brain nor a monster's),
    // the kind's own tasks and the follow task (not for the player's
    // brain), then the do-nothing task.
    void add_tasks() override;
    // The base's, then the look manager runs each frame and turns the head
    // (capability bits 10 and 11).
    void construct(uobject* owner, ground::holder* holder) override;
    virtual void add_npc_specific_tasks() {}
    // The base's, then the default task goes (a derived brain's construct
    // fills the slot again).
    void destroy() override;
    // The default-task slot: a derived brain puts its own task here before
    // ai_brain_unit's construction adds the tasks; a brain that leaves it
    // empty has none (the plain scripted default task is not built yet).
    base_task* default_task() const { return m_default_task.get(); }
    void default_task(std::unique_ptr<base_task> task) { m_default_task = std::move(task); }
    class do_nothing_task* do_nothing_task() override { return &m_do_nothing; }
    // Records the action, then asks the body's graph for it through the
    // locomotion driver: without this a walk's "move" never reached a
    // graph. A body without a graph asks nothing. The target action stays
    // the brain's own (its fights read it).
    void cur_action(const str_shared& name, int a, int set_target, int b) override;
    // The class's brain record (null before the body gives it one): every
    // NPC body's record holds the AI brain's.
    const ai_brain_unit_static_params* brain_params() const
    {
        return static_cast<const ai_brain_unit_static_params*>(params);
    }
    // The class's "optimal_melee_dist", plus "player_melee_dist_plus"
    // against the player (1 m without a record).
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override;
    // One melee record for each of the class's melee attacks, each new.
    void on_load_static_data() override;
    // The embedded scripted task, for a kind without a default task of
    // its own (null otherwise: the kind's default task runs the scripts).
    class scripted_task* scripted_task() override { return m_default_task ? nullptr : &m_scripted; }
    class melee_attack_task& melee_task() { return m_melee; }
    // The follow task, for any brain but the player's.
    class follow_task* follow_task() override { return is_player() ? nullptr : &m_follow; }
    // The lead task, for any brain but the player's.
    class lead_task* lead_task() override { return is_player() ? nullptr : &m_lead; }
    class flinch_task* flinch_task() override { return &m_flinch; }

    // ---- objects it could not reach ----
    struct unreachable_object {
        _vec3<float> center = {0, 0, 0};
        gtl::weak_ptr<uobject> object;
        u32 until = 0;
    };
    static constexpr u32 unreachable_ms = 3000;
    static constexpr float unreachable_reach_sq = 56.25f;
    // The record of `object` renewed (or made): now + 3 s, at its centre.
    // Records of dead objects and run-out ones go.
    void mark_as_unreachable(const gtl::weak_ptr<uobject>& object) override;
    // A live record whose object is within 7.5 m of where it was marked.
    bool is_unreachable(const sighted_object& foe) const override;
    u32 unreachable_count() const;

    // ---- hit bones ----
    // Whether the owner's skeleton gives `bone` a body part of the upper
    // body (1, 2, 4, 5, 8) or of the lower body (3, 6, 7); false for no bone
    // (0xFFFF), a bone past the skeleton or a body without one.
    bool is_upper_body_hit(u16 bone) const;
    bool is_lower_body_hit(u16 bone) const;

    // ---- animation state bounds (255: none) ----
    // Both bounds stored, then the current animation state clamped anew.
    void min_max_anim_state(u8 min, u8 max);
    // The state `anim_state` takes for `wanted`: at least the lower bound,
    // then at most the larger of the two bounds (255 in either: no upper
    // bound).
    u8 clamp_anim_state(u8 wanted) const;
    void apply_anim_state(u8 wanted) { anim_state = clamp_anim_state(wanted); }
    // The animation state the mental state asks for, once a frame: relaxed
    // up to 20, alert at 30 and 40, danger at 50 (it picks the column of the
    // gait speeds, so a body in danger runs at its danger speeds). The
    // player's brain is always in danger; a scripted body keeps the state
    // its script gave it.
    void update_anim_state();
    u8 min_anim_state = 255;
    u8 max_anim_state = 255;
    // The base's motor, and a secondary one for the step-based locomotion.
    void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                       ai_motor*& sec) override;
    // The base's frame, the animation state (with a complete memory), then,
    // with a live enemy and a complete memory, the box pick asked for.
    void on_frame(u32 delta) override;
    // The script parts of this layer, as far as they are built: the
    // face-enemy part turns the body toward the enemy's felt position and
    // completes once the enemy is in the aim cone or the body faces it (at
    // once without an enemy); the attack announcement is silent; face-none
    // sets the look's aim mode (1 for a 0 argument, else 0); face-look-
    // target turns to the look manager's view target; then the melee part
    // (54), the distance goals and the parts that only set a value or fail
    // (ai_brain_parts.cpp). Every other code is the base's.
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    // The two distances a distance goal packs in `_data_0`: a div 1000 and
    // a mod 1000 metres (5012: 5 and 12).
    struct packed_distances {
        float first, second;
    };
    static packed_distances distances_of(const ai_script_part& part);
    // The place the saved-position parts store (24, 25) and walk to or
    // face (27, 51); node invalid for none.
    _vec3<float> save_position = {0, 0, 0};
    ground::pos save_node = ground::pos::invalid();
    // Aiming the weapon for the aim-state part (185): nothing here; the
    // humans aim theirs.
    virtual void aim_begin(u8 mode) { (void)mode; }
    virtual void aim_end() {}
    // Whether a hold-aloof goal follows the enemy it keeps away from.
    virtual bool hold_aloof_set_target() const { return true; }
    // The danger state at once (a combat task begins): the animation state
    // becomes danger, and so does the mental state, with its change's
    // reactions when it was another.
    void force_danger(const char* reason);

    // ---- melee attacks (ai/brain/melee_attacks.cpp) ----
    // One record per melee attack of the class, in the class's order. The
    // memory job tests each against the enemy (update_melee_attack_preconds)
    // and reads what the last box pick found; the box pick (box_pick_mt, a
    // task-pool job queued by on_frame) sweeps the strike of one attack
    // that a test stamped and stores its first hit in every record it
    // covers. The game thread starts, completes, stops and locks attacks.
    //
    // Threads: `lock` (a spin lock, never held across a call out) guards
    // query_time and the mt_ fields; weight and the results are the memory
    // job's, written under it too; `flags` is an atomic word (bit 1 the
    // memory job's, the others the game thread's).
    struct melee_attack {
        enum flag : u32 {
            flag_enabled = 0x1,
            flag_selected = 0x2,
            flag_acting = 0x4,
            flag_started = 0x8,
            flag_locked = 0x10,
            flag_disabled = 0x20,
        };
        static constexpr u32 no_time = 0xFFFFFFFF;
        static constexpr float no_range = 3.4028235e38f;

        melee_attack() = default;
        melee_attack(const melee_attack& other) { *this = other; }
        melee_attack& operator=(const melee_attack& other);

        bool has(u32 bit) const { return (flags.load(std::memory_order_acquire) & bit) != 0; }
        void raise(u32 bit) { flags.fetch_or(bit, std::memory_order_acq_rel); }
        void drop(u32 bit) { flags.fetch_and(~bit, std::memory_order_acq_rel); }

        mutable threading::spin_lock lock;
        u32 index = 0;
        str_shared vs_reference;
        float probability = 1;
        std::atomic<u32> flags{flag_enabled};
        float weight = 0;
        u32 result_set = 0;
        u32 result_clear = 0;
        u32 query_time = no_time;
        u32 mt_time = no_time;
        gtl::weak_ptr<uobject> mt_object;
        float mt_range = no_range;
        // What the pick job found of mt_object (the job walks its parent
        // links, the test may not): the enemy of that pick when the object
        // is it or hangs on it, else null; whether the object is an entity.
        const uobject* mt_enemy = nullptr;
        u8 mt_entity = 0;
        // The attack's script graph; not owned (it lives with the
        // character's graphs). Null for none.
        vs::core* graph = nullptr;
    };
    // What one test of an attack goes by (the memory job's view of the
    // owner and the enemy).
    struct melee_test {
        const char* caption = "";
        float enemy_dist = 0;
        float min_dist = 0, max_dist = 0;
        // The unit direction to the enemy.
        _vec3<float> dir = {0, 0, 1};
        float min_dot_yaw = -1, min_dot_pitch = -1;
        _vec3<float> own_position = {0, 0, 0};
        _vec3<float> own_center = {0, 0, 0};
        _vec3<float> own_forward = {0, 0, 1};
        _vec3<float> move_check = {0, 0, 0};
        float pitch = 0, yaw = 0;
        const sighted_object* enemy = nullptr;
        u32 now = 0;
    };
    // One attack's distance, facing and obstruction rules: `set` the
    // precondition it gives (30 too close, 31 too far or no fresh pick, 32
    // not facing or blocked by an entity, 36 can attack, 77 a wall nearer
    // than the enemy), `clear` one to clear (0: none), `can` 1 for a
    // candidate. Stamps query_time under the record's lock.
    void test_melee_attack(const melee_test& test, melee_attack& record, int& can, ai::precond& set,
                           ai::precond& clear);
    // Every enabled record tested, one candidate chosen by weight (bit 1);
    // the precondition to set. The memory job.
    ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                             const sighted_object& foe,
                                             const memory_space::memory_info& info) override;
    // The box pick of one freshly tested attack (a task-pool job).
    void box_pick_mt(const struct melee_pick_view& view);
    // The attacks selected by the last test started: their action, and
    // each graph's start handler when the owner and the enemy may be
    // locked (the enemy then locked as this NPC's enemy). 1.
    int start_melee_attack();
    // Every acting attack ended as it should: each started graph's stop
    // handler gets 0; the attacks stay acting.
    void on_melee_attack_completed();
    // The acting attacks broken off (a script's lock kept unless `force`):
    // the enemy unlocked, each started graph's stop handler gets 1. True
    // when one was stopped.
    virtual bool stop_melee_attack(int force);
    // The first acting attack's script lock set or cleared; false for none.
    bool vs_lock_melee_attack(int lock);
    bool melee_attack_acting(int& locked) const;
    // The enemy has locked this NPC as its enemy while an attack acts:
    // the attack waits for the enemy's side.
    bool need_melee_wait() const;
    int melee_attack_idx() const;
    melee_attack* cur_melee_attack();
    virtual bool should_test_melee() const { return true; }
    // Whether the enemy may be struck in melee now (the packs keep some
    // members off); the memory job asks with its view of the enemy.
    virtual bool group_melee_allowed(const sighted_object& enemy) const { return (void)enemy, true; }
    // The base's, then "_save_position" (a valid vector), "_save_node"
    // and the melee records as "_melee_attacks" (a count, then the
    // records; a count past the data reads none, records beyond the
    // class's are skipped).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void load_melee_attacks(u_archive& in);
    void save_melee_attacks(u_archive& out) const;
    // The pick job withdrawn (a queued one blanked, a running one waited
    // for): before the records change or go.
    void withdraw_box_pick();

    u_vector<melee_attack> melee_attacks;
    // The two private generators: the memory job and the pick job share
    // the first (a draw is one atomic step), the pick job alone steps the
    // second.
    urandom::simple melee_random;
    urandom::simple box_pick_random;
    // The strike's yaw and pitch toward the enemy (radians, relative to
    // the heading), taken with the pick's view.
    float enemy_yaw_rad = 0, enemy_pitch_rad = 0;

    // The bounds and the flag of the order, then the trigger pressed.
    static bool fire(ifire_control& gun, const fire_order& order);
    static bool cease_fire(ifire_control& gun) { return gun.action_fire(false); }

    // What the brain asks of its body's weapon: five values and a flag, all
    // 0 and false at rest (a death puts the brain there). Only kept so far:
    // the brain's weapon planning reads them once it is built.
    struct weapon_wish {
        u32 values[5] = {0, 0, 0, 0, 0};
        bool flag = false;
    };
    void weapon_state(u32 a, u32 b, u32 c, u32 d, u32 e, bool flag) { weapon = {{a, b, c, d, e}, flag}; }
    weapon_wish weapon;

private:
    // What the memory job reads of the brain's own state, written by the
    // brain's thread each frame (relaxed words: a test a frame late only
    // shifts when an attack becomes possible).
    struct melee_frame {
        threading::relaxed<u32> window{0};
        threading::relaxed<bool> moving{false};
        threading::relaxed<bool> in_melee_script{false};
    };
    void update_melee_frame();
    bool melee_tested_lately() const;
    // An attack's reach (its melee distance inside the melee script, else
    // its initial one, plus `plus`).
    static float melee_reach(const ai_brain_unit_static_params::melee_attack& a, float plus, bool in_script);
    // Whether a stamp `t` is fresh at `now`: within 200 ms or within the
    // heavy-update window.
    static bool melee_fresh(u32 t, u32 now, u32 window);
    // The record's and the attack's own rules (enabled, weight, player,
    // moving, turned); its weight.
    bool melee_applies(const melee_attack& r, const ai_brain_unit_static_params::melee_attack& a,
                       const sighted_object& foe, float& weight) const;
    bool melee_target_alive(const gtl::weak_ptr<uobject>& hit, const melee_test& t) const;
    bool melee_path_clear(const melee_test& t, const _vec3<float>& strike, float forward) const;
    // The parts that set a value or fail (44, 85, 86, 185, 13, 14); -1
    // for another code.
    int part_start_simple(base_task& task, const ai_script_part& part);
    // The distance goals (109 hold aloof, 110 fall back, 107 wander, 9
    // move away from the player); -1 for another code. They run until the
    // script moves on.
    int part_start_distance_goal(base_task& task, const ai_script_part& part);
    int start_move_away(base_task& task, packed_distances d);
    // The saved-position parts (24 store where the threat came from, 25
    // the enemy's place, 27 walk there, 51 face it); -1 for another code.
    int part_start_save_position(base_task& task, const ai_script_part& part);
    int store_threat_origin(base_task& task);
    int face_save_position_step(base_task& task);
    // The melee part (54): start and run.
    int part_start_melee(base_task& task);
    int part_run_melee(base_task& task);
    bool melee_lockable(uobject* foe) const;

    melee_frame m_melee_frame;
    melee_pick_job m_box_pick{*this};
    // Set by a pick that met the enemy; the brain's thread hurries its
    // next heavy update.
    std::atomic<bool> m_melee_hurry{false};
    // The face-enemy part's step: completed (1) or still turning (0).
    int face_enemy_step(base_task& task, const char* who);

    std::unique_ptr<base_task> m_default_task;
    class scripted_task m_scripted;
    class do_nothing_task m_do_nothing;
    class flinch_task m_flinch;
    class melee_attack_task m_melee;
    class follow_task m_follow;
    class lead_task m_lead;
    mutable threading::spin_lock m_unreachable_lock;
    u_vector<unreachable_object> m_unreachable;
};
