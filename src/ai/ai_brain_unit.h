#pragma once
// The brain of one non-player character, as far as its melee attacks go:
// an attack may carry a script graph, which the brain starts with the
// attack and stops when the attack completes (0) or is broken off (1),
// through the graph's start and stop handlers (vs::core::on_start,
// vs::core::on_stop). The graph never calls its handlers itself.
//
//   brain.melee_attacks.push_back({.script = graph});
//   brain.start_melee_attack();        // the graph's start handler
//   brain.on_melee_attack_completed(); // its stop handler with 0
//
// It also fires the character's firearm: an order sets the burst and
// pause bounds and the ignore-ammo flag, then presses the trigger.
//
// It keeps the body it thinks for, its memory (ai/memory) and the cover it
// stands in, which the player's brain unit tracks for the NPCs' brains.
//
// Threads: the game frame that updates the character, never while a level
// loads or unloads the graphs.

#include <memory>

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "ai/fire_control.h"
#include "ai/memory/memory_managers.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace vs {
class core;
}
namespace ucover {
class cover;
}
class uobject;

class ai_brain_unit {
public:
    // Kinds of brain (the player's) are owned through this base.
    virtual ~ai_brain_unit() = default;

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

    // ---- the body, memory and cover (the player's brain unit reads them) ----
    // The body the brain thinks for; set when a body takes the brain.
    uobject* object() const { return m_object; }
    void bind(uobject* body) { m_object = body; }
    // The memory's update, once per think step; the base keeps nothing that
    // ages yet.
    virtual void update_mem(float dt) { (void)dt; }
    // How much a forced cover search widens its height band.
    virtual float y_offset_mul() const { return 1.0f; }
    // Null for a brain built without memory.
    std::unique_ptr<base_memory_manager> memory = std::make_unique<base_memory_manager>();
    // The cover the brain stands in now; empty for none.
    gtl::weak_ptr<ucover::cover> current_cover;

    // ---- what a mounted gun asks of its gunner's brain ----
    // The brain's current action by name (a station's gunner gets the
    // gun's "type_kulemet" and, leaving, its "type_idle"); the three
    // numbers are the action's options, kept as given.
    struct action_request {
        str_shared name;
        int a = 0, b = 0, c = 0;
    };
    void cur_action(const str_shared& name, int a, int b, int c) { current_action = {name, a, b, c}; }
    action_request current_action;
    // The do-nothing task: while it holds, the brain's planner leaves the
    // body where a station seated it.
    struct do_nothing {
        bool hold = false;
    };
    do_nothing* do_nothing_task() { return &m_do_nothing; }
    // The enemy the brain has now (empty for none) and where it believes
    // that enemy is.
    gtl::weak_ptr<uobject> enemy;
    _vec3<float> enemy_pos = {0, 0, 0};
    _vec3<float> enemy_feel_pos() const { return enemy_pos; }

private:
    static void stop_script(melee_attack& attack, int interrupted);

    do_nothing m_do_nothing;

    uobject* m_object = nullptr;
};
