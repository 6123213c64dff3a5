#pragma once
// The NPC room of the block library: script blocks that command NPC
// bodies. Every block here is an action (objects/vs/vs_action.h): its
// queued activation walks the objects behind "target", keeps those of the
// right kind, calls one operation of the body or its brain on each and
// fires "finish" at once or when the body calls back through a saveable
// callback ("action:on_end", or a block method registered in
// call_targets.cpp).
//
//   npc_action_base.h   vs::action_npc_base (per-NPC exec / exec_detach),
//                       vs::npc_action (a scripted action aimed at an
//                       object: "_attack_type", "_set_enemy", the yaw
//                       difference) and the callback withdrawal of unlink.
//   movement_blocks.h   goto target, fallback, play path, check movement.
//   fire_blocks.h       open fire (vs::iaction_fire), one shot, scripted
//                       fire, freegun, animated gunmode.
//   set_enemy_block.h   set enemy.
//   weapon_blocks.h     dispersion, hit power, reload, the ammo-spend
//                       trigger.
//   follow_block.h,     the escort orders: follow a leader, lead a
//   lead_block.h        follower to a goal; the blocks remember the NPCs
//                       they ordered (ordered_npcs) and take the order
//                       back when they go away.
//
// A block that hands callbacks to NPCs takes them back in unlink
// (withdraw_from_targets): every object the "target" output named when it
// last resolved is told base_npc::vs_unlink for each callback, so no body
// calls into an unlinked block.
//
// The NPC triggers are trigger_base blocks (triggers/vs_trigger.h): while
// on, do_link subscribes the trigger to an event list of each target body
// and do_unlink takes it out; the body runs the trigger's test when the
// event happens.
//
// Game thread (the thread that runs the graph); the blocks hold no locks,
// the body's operations take its owner lock themselves.

#include <initializer_list>

#include "core/containers/u_vector.h"
#include "objects/vs/vs_action.h"

class base_brain_unit;
class base_npc;
class human;
class human_brain_unit;

namespace vs {

// The object as an NPC body or a human; null for anything else or none.
base_npc* npc_of(const gtl::weak_ptr<uobject>& object);
human* human_of(const gtl::weak_ptr<uobject>& object);
// The object's brain when it is a human brain; null otherwise.
human_brain_unit* human_brain_of(const gtl::weak_ptr<uobject>& object);
// The brain chooses its task's script anew at its next update ("_inner_state"
// bit 0).
void reselect(base_brain_unit& brain);
// "!G script [graph]: damaged <what>, defaults kept".
void log_damaged(const block& item, const char* what);

// The NPCs a block gave a standing order to (each once), so that the
// block can take it back from each when it goes away.
class ordered_npcs {
public:
    void remember(const gtl::weak_ptr<uobject>& object);
    // `forget` for each remembered NPC still there, then none remembered.
    template <class Forget>
    void release(Forget forget)
    {
        for (const gtl::weak_ptr<uobject>& object : m_npcs)
            if (base_npc* npc = npc_of(object))
                forget(*npc);
        m_npcs.clear();
    }

private:
    u_vector<gtl::weak_ptr<uobject>> m_npcs;
};

// Tells every object the pin named when last resolved (the reference
// blocks' caches, not refreshed) to forget each callback.
void withdraw_from_targets(const pin_output& target, std::initializer_list<serializable_callback> callbacks);

class action_npc_base : public action {
public:
    explicit action_npc_base(bool deactivatable = false) : action(deactivatable) {}
    action_npc_base(const action_npc_base& other) = default;

    // An NPC body: exec, then on_end. Anything else: nothing.
    void execute(const gtl::weak_ptr<uobject>& object) override;
    // An NPC body: exec_detach; never finishes.
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    virtual void exec(base_npc* npc) const = 0;
    virtual void exec_detach(base_npc* npc) const { (void)npc; }
};

// The yaw, in [0, 2π) in steps of a 65536th of a turn, of the horizontal
// direction (x, z); 0 when both are 0.
float stepped_yaw(float x, float z);
// The turn from the NPC's facing to the object, in [-π, π).
float yaw_difference(const uobject& npc, const uobject& object);

// The second base of blocks that make an NPC carry out one of its scripted
// actions towards an object; it follows the block's action part.
class npc_action {
public:
    explicit npc_action(bool set_enemy) : set_enemy(set_enemy) {}
    npc_action(const npc_action& other) = default;
    virtual ~npc_action() = default;

    // The owning block enumerates it as "object".
    pin_output object;
    u8 attack_type = 0;
    bool set_enemy;

    // The owning block's token table of action types.
    virtual const char* const* action_types() const = 0;

    // "_attack_type" (u8), "_set_enemy" (bool); damaged data keeps the
    // defaults with one "!G" line naming the owner.
    void load_dynamic(u_archive& in, const block& owner);
    void save_dynamic(u_archive& out) const;

    // Asks the NPC for the action towards the first object of "object",
    // with the owner's "action:on_end" to call when it ends; no object: no
    // call, and the owner does not finish.
    void exec(const gtl::weak_ptr<uobject>& npc, const action& owner) const;
};

} // namespace vs
