#pragma once
// breakable_ice ("BREAKABLE_ICE"): a static sheet of ice that cracks when a
// harpy comes down on it or dies on it, or when a level script tells it to
// (vs_crack, toward a point, or with the invalid point, every component the
// largest float, one of its four crack variants drawn).
//
// The ice notices who is on it through a trigger sphere (level data
// "sphere": centre and radius, after the static object's level data): a
// harpy that enters joins its occupants and asks for an update; each
// update cracks the ice under the first occupant harpy that may crack it
// now (harpy::cracks_ice: a live one with "always_crack_ice", or any within
// 500 ms of its ice-crack stamp, which its death sets for 300 s), once a
// dead one only while the ice is whole; that harpy leaves the occupants,
// and a dead one's stamp moves back (harpy::on_ice_cracked). At most one
// crack per update.
//
// The crack's motions, bones, particles and sound, the player's push and
// the saved flags belong to the ice's own work still to come; crack keeps
// what was asked so that the updates and the tests read it.
//
// Threads: the trigger's events come from the physics step, the update from
// the scheduler; the occupants are touched only under occupants_lock.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "objects/kinds/uobject_static.h"

class icform_shape;

class breakable_ice : public uobject_static {
public:
    static constexpr u32 variant_count = 4;
    // The variant of a crack toward a point.
    static constexpr u8 toward_point = 0xFF;

    ~breakable_ice() override;
    breakable_ice* dcast_breakable_ice() override { return this; }

    // The static object's level data, then "sphere" (a sphere that is not
    // finite or has a negative radius makes no trigger, with a "!" line);
    // the trigger starts.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void unload_dynamic() override;

    // A harpy entering joins the occupants (once) and asks for an update; a
    // harpy leaving is dropped. Others are not followed.
    void on_trigger(const hit_trigger& event) override;
    // While cracked or occupied: the harpies' rule, then the object's
    // update; else the static object's.
    void update_state(u32 time) override;
    // None while whole and empty; else the object's, animated while
    // occupied.
    u32 update_type() const override;

    // Cracks the ice as seen from `point` (the invalid vector: no point).
    void crack(const _vector& point);
    // The level scripts' crack.
    void vs_crack(const _vector& point) { crack(point); }
    // The harpies' rule once (at most one crack); whether it cracked.
    bool crack_under_harpies(u32 now);
    u32 occupant_count() const;

    bool cracked = false;
    u8 crack_variant = toward_point;
    _vector crack_point{0, 0, 0, 0};
    // Centre and radius of the trigger.
    _vec4<float> sphere = {0, 0, 0, 0};

private:
    void start_trigger();
    void stop_trigger();

    gtl::intrusive_ptr<icform_shape> m_trigger;
    mutable threading::spin_lock m_occupants_lock;
    // Weak links to the harpies inside the sphere (under the lock).
    u_vector<gtl::weak_ptr<uobject>> m_occupants;
};
