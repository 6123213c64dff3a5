#pragma once
// The human brain layer over base_brain_unit (ai/brain/base_brain_unit.h),
// as far as it is built: its melee attacks and its firearm. An attack may
// carry a script graph, which the brain starts with the attack and stops
// when the attack completes (0) or is broken off (1), through the graph's
// start and stop handlers (vs::core::on_start, vs::core::on_stop). The
// graph never calls its handlers itself.
//
//   brain.melee_attacks.push_back({.script = graph});
//   brain.start_melee_attack();        // the graph's start handler
//   brain.on_melee_attack_completed(); // its stop handler with 0
//
// It also fires the character's firearm: an order sets the burst and
// pause bounds and the ignore-ammo flag, then presses the trigger.
//
// Its memory, enemy, current action and cover are the base brain's; it
// adds a scripted task (first in its list: the scripts a visual script
// gives the NPC) unless the kind puts its own in the default-task slot,
// and a do-nothing task (last) that a station sets while it seats the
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

#include <memory>
#include <mutex>

#include "ai/brain/base_brain_unit.h"
#include "ai/fire_control.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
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
    // the kind's own tasks (not for the player's brain), then the
    // do-nothing task.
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

    // ---- animation state bounds (255: none) ----
    // Both bounds stored, then the current animation state clamped anew.
    void min_max_anim_state(u8 min, u8 max);
    // The state `anim_state` takes for `wanted`: at least the lower bound,
    // then at most the larger of the two bounds (255 in either: no upper
    // bound).
    u8 clamp_anim_state(u8 wanted) const;
    void apply_anim_state(u8 wanted) { anim_state = clamp_anim_state(wanted); }
    u8 min_anim_state = 255;
    u8 max_anim_state = 255;
    // The base's motor, and a secondary one for the step-based locomotion.
    void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                       ai_motor*& sec) override;
    // The script parts of this layer, as far as they are built: the
    // face-enemy part turns the body toward the enemy's felt position and
    // completes once the enemy is in the aim cone or the body faces it (at
    // once without an enemy); the attack announcement is silent; face-none
    // sets the look's aim mode (1 for a 0 argument, else 0); face-look-
    // target turns to the look manager's view target. Every other code is
    // the base's.
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;
    // The danger state at once (a combat task begins): the mental state
    // becomes danger, with its change's reactions when it was another.
    void force_danger(const char* reason);

    struct melee_attack {
        // The attack's script; null for none. Not owned: it lives with the
        // character's graphs.
        vs::core* script = nullptr;
        // The attack's conditions hold (distance, angle, its pause).
        bool may_start = true;
        bool running = false;
        // The script's start handler was called for this run.
        bool script_started = false;
    };

    // Starts the current attack when it may start, with its script's start
    // handler when it has a script.
    void start_melee_attack();
    // Every running attack has ended as it should: the stop handler of each
    // started script gets 0.
    void on_melee_attack_completed();
    // The attack at `index` is broken off: a started script's stop handler
    // gets 1. An index out of range changes nothing.
    void stop_melee_attack(int index);

    // The bounds and the flag of the order, then the trigger pressed.
    static bool fire(ifire_control& gun, const fire_order& order);
    static bool cease_fire(ifire_control& gun) { return gun.action_fire(false); }

    u_vector<melee_attack> melee_attacks;
    // The attack the next start begins.
    u32 current_attack = 0;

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
    static void stop_script(melee_attack& attack, int interrupted);
    // The face-enemy part's step: completed (1) or still turning (0).
    int face_enemy_step(base_task& task, const char* who);
    // The face-look-target part: only in aim mode 3 with a live look
    // target; a target within 45 degrees completes at once while the
    // ignore-angle timer runs, else the timer moves on by its timeout (an
    // hour for 0) and the body turns until it faces the view target.
    bool facing_look_target() const;
    int face_look_target_start(base_task& task);
    int face_look_target_step(base_task& task);

    std::unique_ptr<base_task> m_default_task;
    class scripted_task m_scripted;
    class do_nothing_task m_do_nothing;
    mutable threading::spin_lock m_unreachable_lock;
    u_vector<unreachable_object> m_unreachable;
};
