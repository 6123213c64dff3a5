#pragma once
// missile_weapon: the part of a world object that can be thrown or fired
// and then flies, and is picked up again. It holds no model and no physics
// of its own: it works on its owner (the uobject it is part of) and that
// owner's physics shell. The kinds that can be thrown derive from the
// owner's class and from this one, forward their persistence, attach and
// detach hooks here and override the virtual operations below.
//
// This part holds the throw itself (start pose, dispersion, inherited
// velocity, collision group, deadline), the flight's state and its fast
// update flag, the take-back and throw tests, the pose of a missile inside
// a surface and the impact transform, and the level data and saved state.
//
// Threads: everything here runs on the game thread (the throw when the
// object model carries out the queued detach, the persistence functions,
// the attach hooks) and takes no lock.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "game/throwables/missile_weapon_params.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject_fwd.h"

class u_archive;
class cphysics_shell;
class uobject;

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

    // ---- the throw -------------------------------------------------------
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
    bool pinned_to_static = false;
    // 0 until the first throw, 1 from a throw until a contact was handled,
    // then 2.
    u8 contact_state = 0;
    gtl::weak_ptr<uobject> stuck_target;

protected:
    cphysics_shell* shell() const;

private:
    uobject& m_owner;
    const static_params* m_params = nullptr;
    estates m_state = ms_rest;
};

// The rotation whose `axis_row` (1 the second row, 2 the third) is the unit
// `direction`, the other rows built against the world up axis (0,1,0), or
// (0,0,1) when the direction is within 1e-5 of vertical; translation
// `position`.
_matrix missile_pose(const _vector& direction, const _vector& position, int axis_row);

// The impact transform of the bullet server and the water zone: second row
// the unit direction.
void calc_hit_xform(const _vector& position, const _vector& direction, _matrix& out);
