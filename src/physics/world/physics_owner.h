#pragma once
// uphysics::iphysics_owner: what the physics asks of the world object that
// owns a collision form, a shell or a character controller. The object
// model's world object implements it (every world object is one); the
// physics never sees the object's own class.
//
// It extends the render owner (uRender/front/render_owner.h), itself a
// skeleton owner, so that the object keeps one counted base: the physics
// reaches the owner behind a weak pointer to a world object
// (physics_owner_of) without knowing the object, and reads its placement
// (owner_xform), model (owner_model) and skeleton (owner_skeleton) through
// the calls it inherits.
//
// Threads: the calls read the owner's own fields; each comes from the
// thread that may read them, as the calling forms document (the game
// thread, or the physics thread while the game thread waits for its step).

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "uRender/front/render_owner.h"

class icform;
class iforce_field;
class uobject;

namespace uphysics {

class iphysics_owner : public urender::irender_owner {
public:
    // The owner's collision form; null without one.
    virtual icform* physics_form() const = 0;
    // The owner's force-field part; null for an owner that is no field.
    virtual iforce_field* dcast_iforce_field() = 0;
    // The ground word a zone gives the characters that stand on its
    // restrictor shapes: the material in its low 16 bits (0xFFFF: none),
    // bit 17 a slippery ground; false for an owner that is no zone.
    virtual bool zone_ground_word(u32& word) const = 0;

protected:
    ~iphysics_owner() = default;
};

// The owner behind a weak pointer to a world object; null while the pointer
// is empty or the object is dead.
inline iphysics_owner* physics_owner_of(const gtl::weak_ptr<uobject>& object)
{
    // Every world object is a physics owner: the skeleton owner found is one.
    return static_cast<iphysics_owner*>(uskeleton::owner_of(object));
}

} // namespace uphysics
