#pragma once
// monster: the body of every monster kind. On top of the NPC body it holds
// what all monsters share:
//
//   - a class record (monster::static_params) with the pack's orbit
//     settings, the vulnerable motions and bones, and the throw settings;
//   - the link between the brain's squad role and the animation parameter
//     "passive", with a move mode that level scripts may force
//     (vs_move_mode: 0 the role decides, 1 held active, 2 held passive);
//   - throwing a carried dynamite at the "grenade" time tag of a motion,
//     and aiming thrown objects from the throw locator at the enemy;
//   - the hit rules: the hit's damage scale, and the vulnerability factor
//     on a vulnerable bone while a vulnerable motion plays;
//   - two lists of script triggers told of role changes and of failed path
//     searches to the enemy. The lists hold plain pointers: a trigger adds
//     itself when linked and leaves the list before it goes.
//
// The kinds (game/monsters/plain_monsters.h and the others) derive from
// it and give it its brain in their _construct.
//
// Threads: the thread that updates the body (the game frame's), as for
// the body; the lists change only from the game thread.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "game/npc/net_npc.h"
#include "objects/base/base_npc.h"

class dynamite;

// A trigger told when the brain's path search to the enemy failed.
class pathfind_enemy_listener {
public:
    virtual ~pathfind_enemy_listener() = default;
    virtual void signal_failed() = 0;
};

// A trigger told after the squad role of the monster's brain changed; it
// reads the role from the object's brain itself.
class role_listener {
public:
    virtual ~role_listener() = default;
    virtual void do_check(const gtl::weak_ptr<uobject>& object) = 0;
};

class monster : public net_npc<base_npc> {
public:
    // The body's record, then the monster's 25 fields in file order (no
    // version test: every version reads every field). The three angles are
    // degrees on file and radians here.
    struct static_params : base_npc::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        bool group_behavior = false;
        bool dbg_pacifist = false;
        bool dbg_show_role = false;
        bool dbg_show_orbit = false;
        float orbit_radius = 0;
        float orbit_epsilon = 0;
        float approach_delta = 0;
        float revolve_delta_min = 0;
        float revolve_delta_max = 0;
        float snarl_probability = 0;
        float evil_time_min = 0, evil_time_max = 0;
        float evil_time_back_min = 0, evil_time_back_max = 0;
        u32 group_model_type = 0;
        u_vector16<str_shared> vulnerable_motions;
        u_vector16<str_shared> vulnerable_bones;
        float vulnerability_factor = 1;
        str_shared throw_weapon_locator;
        u32 throw_weapon_time = 0;
        float throw_weapon_speed = 0;
        float throw_weapon_height = 0;
        bool throw_weapon_force_dir = false;
        u32 crit_switch_aggressor = 0;
        u32 crit_cooldown = 0;
    };

    // The move modes of vs_move_mode.
    enum move_mode : u8 { mmode_auto = 0, mmode_active = 1, mmode_passive = 2 };

    u_vector16<pathfind_enemy_listener*> pathfind_enemy_listeners;
    u_vector16<role_listener*> role_listeners;
    // The mode level scripts forced; a saved value above 2 loads as 0.
    u8 vs_mmode = mmode_auto;

    ~monster() override;

    // The class record (the defaults for a body made without one).
    const static_params& monster_params() const;

    monster* dcast_monster() override { return this; }
    u32 physics_type() const override { return mov_control::type_monster; }
    int melee_attack_type() const override { return 1; }
    bool use_monster_hit_power() const override { return true; }

    // ---- the squad role and the move mode ----
    // False, nothing changed, for a mode above 2; else stores it and
    // writes "passive" by the current role (1.0 passive, else 0.0).
    bool vs_move_mode(u8 mode);
    // Writes the animation parameter at `index` as the float `value`, or as
    // the forced mode's; nothing without the body's animation runner, its
    // parameter table or for an index past it (0xFFFF).
    void role_param(u16 index, float value);
    // Each role listener in order (the count re-read before each step).
    void on_role() override;
    // Each path-search listener in order, the same way.
    void on_pathfind_enemy_failed();

    // ---- throwing ----
    // The "grenade" tag throws (and goes nowhere else); every other tag
    // goes to the body, then to the brain.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The body's clamp onto the AI map, then the brain hears of it.
    void on_ai_map_clamping(float squared_distance) override;
    // Whether a dynamite leaving this monster goes on with its own throw
    // handling.
    virtual bool can_throw_weapon() const { return false; }
    // Throws the last free throwable it carries from the attachment point
    // `locator` with the fuse `time` (ms) and `speed`, and asks the level
    // for a copy to carry for the next throw; 1 when the throw was handed
    // to the network core, else 0 (the first argument changes nothing).
    virtual int do_throw_weapon(int unused, const str_shared& locator, u32 time, float speed);
    // The carried dynamite thrown next: the last child that is a live
    // dynamite not held on a bone; null for none.
    uobject* free_throwable() const;
    // With a live enemy and "throw_weapon_force_dir", from the throw
    // locator toward the enemy's position raised by "throw_weapon_height";
    // otherwise (or without the locator, with a "!G" line) the eye's.
    void fire_params(_vector& position, _vector& direction) const override;
    using uobject::fire_params;

    // ---- hits ----
    // Unless the hit came from the network (hit_info::forced), its power is
    // scaled by its damage scale (fraction / 65535) first.
    bool hit(hit_info& h) override;
    // The entity's factor, times "vulnerability_factor" for a hit of the
    // player's (or of nobody) on a vulnerable bone while the brain's
    // scripted task plays the body's request of a vulnerable motion.
    float bone_hit_factor(const object_ref& initiator, u16 bone, str_shared* name) const override;

    // The body's level data; then a living monster's capsule joins the
    // physics world, so that hits, zones and queries meet it.
    void load_dynamic(u_archive& in, u16 version) override;
    // The body's save state, then the move mode ("_vs_mmode").
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

protected:
    // The world point of the attachment point `id` of the body's model.
    _vector attp_world_point(const uskeleton::skeleton& bones, u16 id) const;
    // The model's skeleton, or null.
    const uskeleton::skeleton* own_skeleton() const;
};
