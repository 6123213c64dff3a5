#pragma once
// urender::irender_owner: what the renderer asks of the world object whose
// model it draws, marks or lights: the model, whether the object is part of
// the static world, its bounding sphere's radius. The object model's world
// object implements it (every world object is one); the renderer never sees
// the object's own class.
//
// It extends the skeleton owner (animation/skeleton/skeleton_owner.h), so
// that the object keeps one counted base: the renderer reaches the owner
// behind a weak pointer to a world object (render_owner_of) without knowing
// the object, and reads its placement (owner_xform), centre and skeleton
// through the calls it inherits. The physics owner extends this one.
//
// A world object dies in two steps (its _destruct(), then delete), which
// only the object model knows, so the renderer never lets go of a count
// through this interface's counted base: owner_hold takes a count through
// the base and gives it back through release_hold(), which the object
// implements as the release of a counted pointer to itself.
//
// Threads: the calls read the owner's own fields; the model under the
// owner's update lock (intrusive_base::owner_lock) where the game thread may
// swap it meanwhile, as the calling effects document. owner_hold may take
// and give back its count on any thread (the counts are atomic).

#include "animation/skeleton/skeleton_owner.h"
#include "core/memory/intrusive_ptr.h"

class renderable;
class uobject;
namespace uspatial {
class entity;
}

namespace urender {

class model;

class irender_owner : public uskeleton::iskeleton_owner {
public:
    // The owner's render model; empty without one.
    virtual const gtl::intrusive_ptr<model>& owner_model() const = 0;
    // The owner is a static object of the world (its marks stay where they
    // were made, in world space).
    virtual bool is_static_object() const = 0;
    // The radius of the owner's bounding sphere around center().
    virtual float radius() const = 0;
    // How near the camera the owner's ambient blinks (when it is marked to).
    virtual float dao_blink_distance() const = 0;
    // The owner's render part and its entry in the spatial database.
    virtual renderable* owner_renderable() = 0;
    virtual uspatial::entity* owner_spatial() = 0;

protected:
    ~irender_owner() = default;
};

// The owner behind a weak pointer to a world object; null while the pointer
// is empty or the object is dead.
inline irender_owner* render_owner_of(const gtl::weak_ptr<uobject>& object)
{
    // Every world object is a render owner: the skeleton owner found is one.
    return static_cast<irender_owner*>(uskeleton::owner_of(object));
}

// One count on a render owner while the owner is alive (skeleton_owner.h).
using owner_hold = uskeleton::owner_hold<irender_owner>;

} // namespace urender
