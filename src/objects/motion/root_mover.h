#pragma once
// u_object_root_mover: places a world object from its animation while a
// motion with root movement plays.
//
// Owned by the object (one at most): made by uobject::create_rootmover when
// such a motion starts (or when a saved state had one), freed by
// delete_rootmover. While it exists, the object's transform step is the
// mover's: pre_update, then update, which builds the world matrix.
//
// Two modes. Root-movement mode reads the frame's root movement from the
// direct player and applies it to the base placement captured at bind.
// Otherwise the players' movement key is applied on top of the incoming
// placement (or alone, in local mode), and an ideal-move record may bend the
// result toward a required target (ideal_move.h).
//
// Runs on the thread that updates the object, under its update lock; the
// mover has no lock of its own.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class u_archive;
class uobject;

class u_object_root_mover {
public:
    // Binds at once.
    u_object_root_mover(uobject& object, bool root_movement, bool local);
    u_object_root_mover(const u_object_root_mover&) = delete;
    u_object_root_mover& operator=(const u_object_root_mover&) = delete;
    ~u_object_root_mover() = default;

    // Switches the player's root-movement extraction on (root-movement
    // mode) and captures the base placement: the identity in local mode,
    // else the object's transform with unit axis rows. Velocity becomes 0.
    void bind();
    // Switches the extraction off and lets go of the object; the mover is
    // freed next.
    void unbind();
    void pre_update();
    // Builds m (the object's transform, in and out); `scale` is the
    // object's scale, `dt_ms` the step. A player that gives no movement
    // leaves m unchanged.
    void update(_matrix& m, const _vec3<float>& scale, u32 dt_ms);

    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    bool root_movement() const { return m_root_movement; }
    bool local() const { return m_local; }
    // An update is running.
    bool updating() const { return m_updating; }
    // Metres per second, smoothed over the updates.
    _vec3<float> linear_velocity() const { return {velocity.x, velocity.y, velocity.z}; }

    _matrix base;
    _vector last_position = {0, 0, 0, 0};
    _vector velocity = {0, 0, 0, 0};
    // Set by force_transform in local mode: bind again before the next
    // update.
    bool rebind = false;

private:
    bool update_rmove(_matrix& m, const _vec3<float>& scale);
    bool update_posrot(_matrix& m);

    bool m_root_movement;
    bool m_local;
    // Equal to local mode at creation, cleared by every update; only saves
    // carry it.
    bool m_local_copy;
    bool m_updating = false;
    gtl::weak_ptr<uobject> m_object;
};
