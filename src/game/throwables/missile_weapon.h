#pragma once
// missile_weapon: the part of a world object that can be thrown or fired
// and then flies, and is picked up again. It holds no model and no physics
// of its own: it works on its owner (the uobject it is part of) and that
// owner's physics shell. The kinds that can be thrown derive from the
// owner's class and from this one, forward their persistence, attach and
// detach hooks here and override the virtual operations below.
//
// This part holds the throw itself (start pose, dispersion, inherited
// velocity, collision group, deadline), the flight step (one ray query
// along the way flown since the last step, and what the first hit that
// counts means: a pin into a wall, a stick into a body, a flight through a
// soft body, a stop on a surface it may not enter), the deferred pin of a
// dead NPC to the wall behind it, the hit record, the replay of physics
// contacts, the take-back and throw tests, the pose of a missile inside a
// surface and the impact transform, and the level data and saved state.
//
// Threads: the flight step (update_xform) runs in the entity scheduler's
// update of the owner, which may be a task-pool worker; contact hits (hit)
// come on the game thread. Both hold m_flight_lock (the recursive mutex
// "missile_weapon") around the whole of process_flying and their checks of
// the flight state before it, so last_pos, the flight direction, the
// state, the deadline, contact_state and the pin records change only under
// it while a flight can be stepped. The throw, the persistence functions
// and the pin callback (run by the engine's timer queue) take no
// flight lock: the object model runs them while no flight step of the owner
// runs. The pin callback runs in the game half, while the frame is drawn:
// it places the owner (force_transform) under the owner's update lock, as
// the owner's own update writes its transform, and leaves the render state
// (which the renderer reads while it draws) to the next commit, which shows
// the jump without motion. pinned_to_static, which that callback sets, is
// relaxed: the renderer's gather on a task-pool worker reads it to place a
// pinned missile in its sector.

#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "core/types.h"
#include "game/throwables/missile_weapon_params.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject_fwd.h"
#include "physics/world/ray_query.h"

class u_archive;
class cplayer;
class cphysics_joint;
class cphysics_shell;
class uobject;
struct hit_info;
struct take_info;
namespace game_material {
struct bullet_desc;
}

class missile_weapon {
public:
    using static_params = missile_weapon_static_params;

    enum estates : u8 { ms_rest = 0, ms_flying = 1 };

    static constexpr u32 invalid_clsid = 0xFFFFFFFFu;
    // The scheduler's fast update flag, asked while a deadline is pending.
    static constexpr u32 fast_update = 0x800;
    // Collision group of a held, stuck or frozen missile.
    static constexpr u16 held_group = 4;
    // "count" in files: a u16 whose all-ones value stands for -1.
    static constexpr u16 count_none = 0xFFFF;
    static constexpr u16 no_entity = 0xFFFF;
    static constexpr u16 no_bone = 0xFFFF;
    // The deferred pin runs this long after the hit (engine ms).
    static constexpr u32 pin_delay_ms = 120;
    // A pinned NPC ends this far short of the wall (m).
    static constexpr float pin_rest_gap = 0.25f;
    // The missile's rays ask dynamic and static forms; the start-point
    // and contact checks ask entity mask 2.
    static constexpr u32 ray_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    // The query flags of the flight's ray tests.
    static constexpr u32 flight_query_flags = 48;
    static constexpr u32 probe_entities = 2;
    // Segments shorter than this (m) are not queried.
    static constexpr float min_segment = 0.1f;

    // The results of one flight query: 16 inline, more on the heap.
    using results_t = u_hvector<uspatial::rq_result, 16>;
    // One result under test.
    struct rq_data {
        // The straight distance from "_throw_pos" to the segment origin.
        float flown = 0;
        _vector origin = {0, 0, 0, 1};
        _vector direction = {0, 0, 1, 0};
        _vector point = {0, 0, 0, 1};
        results_t* results = nullptr;
        u32 index = 0;
        const uspatial::rq_result& result() const { return (*results)[index]; }
    };
    // The pending or made pin of a dead NPC to a wall.
    struct pin_to_static {
        gtl::weak_ptr<uobject> npc;
        cphysics_joint* joint = nullptr;
        float gap = 0;
        u16 element = no_bone;
    };
    // What a hit on a wall left for the deferred pin.
    struct static_pin_record {
        float flown = 0;
        float range = 0;
        _vector origin = {0, 0, 0, 1};
        _vector direction = {0, 0, 1, 0};
        _vector normal = {0, 1, 0, 0};
    };
    // Which pin the queued callback makes.
    enum class pending_pin : u8 { none, wall, npc };

    explicit missile_weapon(uobject& owner);
    virtual ~missile_weapon() = default;
    missile_weapon(const missile_weapon&) = delete;
    missile_weapon& operator=(const missile_weapon&) = delete;

    // ---- virtual operations (kinds override them) ------------------------
    // False when the owner's parent is not `parent`, while throwing or
    // flying; else true when forced, else only for a living parent that
    // carries the owner as a plain child (not on an attach point).
    virtual bool can_be_thrown(const uobject* parent, bool force) const;
    virtual gtl::weak_ptr<uobject> hit_initiator() const { return initiator; }
    // Called right after a throw is performed.
    virtual void set_collision_group() {}
    // Start pose of a throw: third row the throw direction, translation
    // `position`. Leaves `check` as it is.
    virtual void calc_startup_mat(_matrix& pose, int& check, const _vector& position) const;
    // Pose of a missile inside a surface hit at `range` along the segment:
    // the depth falls from "penetrate_depth" at point blank to 30 % of it
    // at "msl_fire_distance"; the point sags by range x "fly_damp" x 0.008.
    virtual void calc_penetrate_mat(_matrix& pose, float flown, float extra, const _vector& origin,
                                    const _vector& direction, float range, const _vector& normal) const;
    // Level data: "count".
    virtual void load_dynamic(u_archive& in);
    virtual void save_dynamic(u_archive& out) const;
    // At rest and the owner not queued for destruction.
    virtual bool can_be_taken() const;
    virtual void deactivate_missile();
    virtual u16 collision_group() const { return 1; }
    virtual bool explode_on_touch() const { return false; }
    // Whether dead NPCs hit in front of a wall are pinned to it.
    virtual bool pin_npc_to_static() const { return false; }
    // Called with the hit normal when a ray hit ends the flight.
    virtual void end_flying(const _vector& normal, int) { (void)normal; }
    // Whether the target counts as a surface the missile enters, whatever
    // the material pair says.
    virtual bool allow_non_penetrable(uobject* target) const
    {
        (void)target;
        return false;
    }
    // A surface the missile may not enter; true ends the flight.
    virtual bool process_non_penetrable(const rq_data& data, const game_material::bullet_desc& desc)
    {
        (void)data, (void)desc;
        return true;
    }
    virtual u32 missile_hit_type() const { return 5; }
    // The kind's saveable callback that runs on_pin_to_static.
    virtual serializable_callback on_pin_to_static_cb() = 0;
    // Whether the thrower keeps a copy of a thrown object (single play).
    virtual bool need_clone() const { return true; }
    virtual void stop_trace_particles() {}
    // Called when the object is taken.
    virtual void on_missile_take() {}
    // Whether the player loots this kind (and its loot factor).
    virtual bool get_missile_loot(const cplayer* player, float& factor) const = 0;
    // The inventory slot of the kind's stack.
    virtual u32 missile_slot() const = 0;

    // ---- the throw -------------------------------------------------------
    // A counted throw: unless `no_count` or the player's unlimited-ammunition
    // flag, "count" drops by one (staying at 0); then fire_me.
    void throw_me(const gtl::weak_ptr<uobject>& by, float speed, bool no_count);
    // The world transform of the thrower's first-person arms' locator
    // `point` (the player's arms); false for a thrower without arms.
    static bool throwing_xform(const uobject* thrower, const str_shared& point, _matrix& out);
    // The throw request: in single play the thrower keeps a copy (when the
    // kind asks for one); the item is marked released, the missile is
    // throwing, the owner's detach from its parent is queued; `by` is
    // credited with its hits and `speed` flies it.
    void fire_me(const gtl::weak_ptr<uobject>& by, float speed);
    // The queued detach is being carried out: performs the requested throw
    // (when `perform`), sets the kind's group, ends "_throwing" and, when
    // asked, deactivates the item unless it is hidden. Nothing unless
    // throwing.
    void on_before_independent(const _vec3<float>& angular_velocity, float speed, bool perform, bool deactivate_item,
                               u32 timer_ms);
    // Performs a throw from the thrower's fire position: deadline `timer`
    // ms ahead (0 none; saturating), dispersion, start pose, velocity of
    // "_fly_speed", else `speed`, else "msl_speed", plus the share of the
    // top-most ancestor's velocity along the throw. An owner without a
    // physics shell is refused with one "!G" line and stays at rest.
    // Returns whether the throw was performed.
    bool do_throw(u32 timer, float speed, const _vec3<float>& angular_velocity);
    // The scheduler flags: fast_update while not throwing, flying and the
    // deadline not reached; else 0.
    u32 update_type() const;
    void missile_state(estates state) { m_state = state; }
    estates missile_state() const { return m_state; }

    // ---- taking (missile_take.cpp) ----------------------------------------
    // Whether the ordinary take goes on (true) or this object moves into
    // the taker's inventory as the stack of its kind (false, "count" the
    // number taken: at most info.amount). A taker carrying the stack of its
    // slot gets the count added to it; this object is left with none and
    // marked consumed. Unless `quiet`, the HUD shows the missiles taken and
    // a take of none goes on as an ordinary take. The level's player takes
    // only a kind it loots; a taker without an inventory takes as usual.
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet);

    // ---- the flight ------------------------------------------------------
    // The flight step: the deadline ends the flight; else, while flying
    // and not throwing, process_flying from last_pos to the owner's place.
    // True when a flight ended in this step.
    bool update_xform(float dt);
    // One ray query along the way from last_pos to `position` (nothing for
    // less than min_segment, an end past "msl_fire_distance"); the nearest
    // hit that counts ends the flight. Takes m_flight_lock.
    void process_flying(const _vector& position);
    // A hit on the missile. Answers 1 when it laid a slowly rolling missile
    // flat; a physics contact (type 2) while flying, or before the first
    // contact was handled, is replayed as a 0.6 m flight segment, unless
    // the missile is stuck in a wall (that contact is taken as handled).
    u32 hit(const hit_info& h);
    // The deferred pin (run by the kind's callback): a dead NPC is held by
    // a joint and pulled to pin_rest_gap from the wall; a wall hit puts
    // the missile into it. An NPC gone meanwhile leaves everything as is.
    void on_pin_to_static();
    // Withdraws the pending pin and takes its callback off the timer queue;
    // true when one was queued.
    bool cancel_pin_to_static();
    void on_unload_dynamic() { (void)cancel_pin_to_static(); }
    // The owner becomes a child again: the NPC pin joint goes, the shell
    // is held.
    void on_before_child();
    // The point by which a pinned missile is placed in a sector: its
    // placed sphere's centre (as the spatial database holds it for other
    // threads) moved back along the throw by the radius and 0.1 m, so that
    // a missile half inside a wall belongs to the sector it came from. The
    // fourth component is the radius.
    _vector sector_point() const;
    const pin_to_static& npc_pin() const { return m_npc_pin; }
    pending_pin pin_pending() const { return m_pin_pending; }

    // ---- attach hooks ----------------------------------------------------
    // Held, stuck or frozen: the shell (if any) gets group 4 and turns
    // kinematic.
    void deactivate_ps();
    // Free again: the shell (if any) gets collision_group() and the missile
    // is no longer pinned.
    void activate_ps();

    // ---- persistence -----------------------------------------------------
    // The saved state, "_throw_pos" to "_throwing". A "_missile_state"
    // above 1 reads as at rest; an "_initiator" that is not an entity reads
    // as none.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;
    // The record of a wall pin still pending, for a kind that keeps it
    // after its saved state: the timer queue saves the pin's callback, and
    // without its record the loaded missile would never be put into the
    // wall. The bool "_pin_due", then when it is true "_pin_flown",
    // "_pin_range", "_pin_origin", "_pin_direction", "_pin_normal". The
    // mark is always written: saved states lie back to back in the carried
    // player's data, so the data left after a state tells nothing. The
    // reader makes the wall pin pending again; a record with a value that
    // is not finite gets a "!" line and leaves no pin pending.
    bool wall_pin_pending() const { return m_pin_pending == pending_pin::wall; }
    void save_wall_pin(u_archive& out) const;
    void load_wall_pin(u_archive& in);

    const static_params& params() const { return *m_params; }
    void params(const static_params* record) { m_params = record; }
    uobject& owner() const { return m_owner; }

    // The saved and thrown state (the keys of the saved state).
    _vector throw_pos = {0, 0, 0, 1};
    _vector throw_dir = {0, 0, 1, 0};
    _vector throw_right = {1, 0, 0, 0};
    _vector last_pos = {0, 0, 0, 1};
    gtl::weak_ptr<uobject> initiator;
    u32 weapon_clsid = invalid_clsid;
    float fly_speed = -1.0f;
    u32 timer = 0;
    float hit_coef = 1.0f;
    bool throwing = false;
    // How many missiles this object stands for; -1 when the file says none.
    s32 count = 0;
    threading::relaxed<bool> pinned_to_static = false;
    // 0 until the first throw, 1 from a throw until a contact was handled,
    // then 2.
    u8 contact_state = 0;
    gtl::weak_ptr<uobject> stuck_target;

protected:
    cphysics_shell* shell() const;

private:
    // What one result means; true ends the flight there.
    bool process_query_res(rq_data& data);
    void process_static(const rq_data& data, const game_material::bullet_desc& desc);
    // The line a missile enters a surface of `normal` along: its flight's
    // when that runs into the surface, else the step's own direction.
    _vector entry_line(const _vector& normal, const _vector& step) const;
    void process_dynamic(rq_data& data, const game_material::bullet_desc& desc, uobject& target, uobject* npc);
    // Sticks into the hit bone of the target (when "can_attach").
    void do_attach(const rq_data& data, uobject& target, u16 bone);
    // A wall within the pin gap limit behind the NPC among the later results.
    bool try_pin_to_static(uobject& npc, u16 bone, const rq_data& data);
    void do_hit(uobject& target, const _vector& position, const _vector& normal, u16 bone, float power_coef,
                float impulse_coef);
    float weapon_fired_coef() const;
    // The description's mark, when it has one, of size "wallmark_size" at
    // `position` (in the frame of `object`'s `bone` when an object is given).
    void set_collision_wallmark(const game_material::bullet_desc& desc, const _vector& position, const _vector& normal,
                                const gtl::weak_ptr<uobject>& object, u16 bone);
    void queue_pin();
    void release_npc_pin();
    // Stuck in a wall (its pin pending or done): contacts are not replayed.
    bool in_wall() const;
    // A contact replay that the stuck NPC's own body explains.
    bool contact_inside_stuck_target(const _vector& contact) const;

    uobject& m_owner;
    const static_params* m_params = nullptr;
    // Written by the game thread; read also by the physics simulator's
    // contact filters (a thrown knife slows on contact only in flight).
    threading::relaxed<estates> m_state = ms_rest;
    pin_to_static m_npc_pin;
    static_pin_record m_static_pin;
    // The direction of the last segment flown without a hit (the throw
    // direction before the first): the line the missile enters a wall
    // along. The step that meets the wall may bend away from it, its body
    // turned by its own contact with the wall within the step.
    _vector m_flight_dir = {0, 0, 1, 0};
    pending_pin m_pin_pending = pending_pin::none;
    threading::mutex m_flight_lock{"missile_weapon"};
};

// The rotation whose `axis_row` (1 the second row, 2 the third) is the unit
// `direction`, the other rows built against the world up axis (0,1,0), or
// (0,0,1) when the direction is within 1e-5 of vertical; translation
// `position`.
_matrix missile_pose(const _vector& direction, const _vector& position, int axis_row);

// The impact transform of the bullet server and the water zone: second row
// the unit direction.
void calc_hit_xform(const _vector& position, const _vector& direction, _matrix& out);
