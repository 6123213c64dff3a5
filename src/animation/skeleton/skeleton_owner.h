#pragma once
// uskeleton::iskeleton_owner: what the animation asks of the world object
// that owns a skeleton instance, an IK body or the target of a move: its
// placement and velocity, how and when it is updated, the reports of the
// limb IK, the attachment goals it supplies, and the ground checks of the
// animation graph's movement. The object model's world object implements
// it (every world object is one); the animation never sees the object's
// own class.
//
// The interface carries the object's counted base, so that the animation
// reaches the owner behind a weak pointer to a world object (owner_of)
// without knowing the object: a world object's counted base is the one of
// this interface, and the owner's lock word is that base's.
//
// Threads: each call comes from the thread that updates the owner, or the
// task-pool job of its parallel update, as the calling players document;
// on_bones_ready_mt may come from a worker.

#include <atomic>

#include "animation/skeleton/ground_pos.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace uskeleton {

class skeleton;

class iskeleton_owner : public gtl::intrusive_base {
public:
    // ---- placement ----
    virtual const _matrix& owner_xform() const = 0;
    virtual _vector center() const = 0;
    virtual _vec3<float> lin_vel() const = 0;
    virtual bool is_alive() const = 0;
    // The skeleton instance of the owner's model; null without one.
    virtual skeleton* owner_skeleton() const = 0;

    // ---- updates ----
    // The owner is updated on a worker already (its bones are computed in
    // place, never in a job of their own).
    virtual bool updates_in_parallel() const = 0;
    // The stamp of the last update of the owner's attachment root; 0 while
    // the root is not updated (asleep), when the stamp says nothing of now.
    virtual u32 root_update_stamp() const = 0;
    // The bones of the owner's skeleton are computed; any thread.
    virtual void on_bones_ready_mt() = 0;
    // The rate at which the owner's animation graph plays (1: as authored).
    virtual float anim_speed_coef() const = 0;
    // A motion started on a skeleton that had gone to sleep.
    virtual void on_animation_awake() = 0;
    // The facial animation is to be applied to the owner's skeleton.
    virtual bool should_apply_fx() const = 0;
    // The owner is drawn linked to another object (its render state holds
    // a live link): ground-locking IK rules give it no target.
    virtual bool render_linked() const = 0;

    // ---- limb IK ----
    virtual bool should_update_ik() const = 0;
    virtual void has_active_ik(int active) = 0;
    virtual bool correct_hill_orientation() const = 0;
    // The goal of an attachment rule by name; false when the owner has none.
    virtual bool get_ik_attachment(_quat& rotation, _vector& position, const str_shared& name) const = 0;
    virtual void ik_ground_contact_info(float lowest, float highest) = 0;
    virtual void ik_ground_orient_info(const _vector& normal) = 0;
    virtual void ik_ground_result_info(float distance, float weight) = 0;

    // ---- ground checks of movement (shape: the mover's shape index) ----
    // Whether the owner can stand at `to`, and where on the ground graph.
    virtual bool check_direction(const _vector& to, ground::pos& reached, int shape) const = 0;
    // Whether the owner can walk from `from` to `to`.
    virtual bool check_direction(const ground::pos& from, const _vector& to, ground::pos& reached,
                                 int shape) const = 0;
    // The same as far as the way goes; `reached` is where it ends.
    virtual bool try_check_direction(const _vector& to, ground::pos& reached, int shape) const = 0;
    virtual bool try_check_direction(const ground::pos& from, const _vector& to, ground::pos& reached,
                                     int shape) const = 0;
    // Where on the ground graph the owner stands; false when nowhere.
    virtual bool ground_pos(ground::pos& out) const = 0;
    // The ground point of a ground position.
    virtual bool ground_position(const ground::pos& at, _vector& point) const = 0;

    // Gives back one count an owner_hold took through the counted base; the
    // last one takes the owner down the way the object model does.
    virtual void release_hold() = 0;

protected:
    ~iskeleton_owner() = default;
};

// The owner behind a weak pointer to a world object; null while the pointer
// is empty or the object is dead.
inline iskeleton_owner* owner_of(const gtl::weak_ptr<uobject>& object)
{
    const gtl::intrusive_base::shared_part_mt* part = object.shared_part();
    return part ? static_cast<iskeleton_owner*>(part->object.load(std::memory_order_acquire)) : nullptr;
}

// One count on an owner, taken only while the owner is alive (its count
// above zero: never on one whose last holder is letting go or that is being
// destroyed), given back through release_hold().
template <class Owner>
class owner_hold {
public:
    owner_hold() = default;
    explicit owner_hold(Owner* owner) { hold(owner); }
    ~owner_hold() { hold(nullptr); }
    owner_hold(const owner_hold&) = delete;
    owner_hold& operator=(const owner_hold&) = delete;

    // Holds `owner` (null, or one no longer alive: nothing) in place of
    // what was held; the new count is taken before the old one goes.
    void hold(Owner* owner)
    {
        Owner* previous = m_owner;
        m_owner = owner && owner->try_add_ref() ? owner : nullptr;
        if (previous)
            previous->release_hold();
    }
    Owner* get() const { return m_owner; }
    Owner* operator->() const { return m_owner; }
    explicit operator bool() const { return m_owner != nullptr; }

private:
    Owner* m_owner = nullptr;
};

} // namespace uskeleton
