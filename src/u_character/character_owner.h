#pragma once
// What the character control asks of the world outside the physics: of the
// character it moves (icharacter_owner) and of the entity registry
// (icontrol_entities). The object model implements both: its world object
// is a character owner (every world object is one), and its entity
// registry binds g_control_entities; the control never sees either class.
//
// icharacter_owner extends the physics owner (physics/world/physics_owner.h),
// so that the object keeps one counted base: the control reaches its
// character behind the weak pointer it keeps (character_owner_of).
//
// Threads: the owner's calls come from the thread that moves the control
// (the game thread, or the physics thread while the game thread waits for
// its step, as mov_control_nx documents); the registry's as its own calls
// say (the game thread's serial pass).

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "physics/world/physics_owner.h"

class uobject;

namespace ucharacter {

class icharacter_owner : public uphysics::iphysics_owner {
public:
    // The owner's entity id (0xFFFF: none), for the saved ladder.
    virtual u16 owner_id() const = 0;
    // The owner is the level's player object.
    virtual bool is_level_player() const = 0;
    // The owner is attached to a living parent.
    virtual bool alive_parent_attached() const = 0;
    // The owner's platform keeps the controller (it rides, not follows).
    virtual bool slow_mc_platform_owned() const = 0;
    // The answer (0 or 1) to a move into the controller of `other`, from
    // the control's own answer `v`.
    virtual int slow_on_move_filter(const gtl::weak_ptr<uobject>& other, int v) = 0;
    // The velocity of a physical move, which the owner may change.
    virtual void slow_mt_calc_velocity(_vec3<float>& velocity) = 0;
    // A character riding a platform moved by its own `step` (relative to
    // the platform).
    virtual void slow_on_platform_move(const _vec3<float>& step) = 0;
    // After a simulation: false when the control is to place itself (the
    // owner did not take the positions and the measured velocity).
    virtual bool on_after_simulation(_vec3<float>& current, const _vec3<float>& recorded,
                                     const _vec3<float>& measured) = 0;

protected:
    ~icharacter_owner() = default;
};

// The character behind the control's weak pointer; null while it is empty
// or the character is dead.
inline icharacter_owner* character_owner_of(const gtl::weak_ptr<uobject>& object)
{
    // Every world object is a character owner: the skeleton owner found is one.
    return static_cast<icharacter_owner*>(uskeleton::owner_of(object));
}

// The entity registry as the control sees it.
class icontrol_entities {
public:
    // The living object with the entity id; empty without one or without a
    // registry.
    virtual gtl::weak_ptr<uobject> find(u16 id) = 0;
    // Two characters' controllers hit each other (ignored without a
    // registry).
    virtual void register_controller_hit(const gtl::weak_ptr<uobject>& moving,
                                         const gtl::weak_ptr<uobject>& other) = 0;

protected:
    ~icontrol_entities() = default;
};

} // namespace ucharacter

// Bound by the object model's entity registry (objects/entities) at constant
// initialisation, so never null; its calls read g_entities every time.
extern ucharacter::icontrol_entities* const g_control_entities;
