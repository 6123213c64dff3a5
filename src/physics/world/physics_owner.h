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

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/front/render_owner.h"

class cphysics_shell;
class icform;
class iforce_field;
class isoft_entity;
class iwaterzone;
struct hit_info;
struct hit_trigger;
class uobject;
class uph_shape_base;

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

    // ---- what the shells ask ----
    // The owner's name ("" without one), for log lines.
    virtual const str_shared& owner_name() const = 0;
    // The owner this one is attached to; null without a parent.
    virtual iphysics_owner* owner_parent() const = 0;
    // The owner's physics shell and its character controller (a shape
    // owner, for the joints that link a shell to it); null without one.
    virtual cphysics_shell* slow_physics_shell() const = 0;
    virtual uph_shape_base* physics_controller() const = 0;
    // The owner's cloth settings; null for an owner that is no soft entity.
    virtual isoft_entity* dcast_isoft_entity() const = 0;
    // Whether the owner keeps its shell asleep (a saved shell without an
    // awake state starts so).
    virtual bool slow_sleeping() const = 0;
    // The owner's shell fell asleep (true) or woke (false).
    virtual void on_ph_sleeping_changed(bool asleep) = 0;
    // An element of the owner's shell was killed (play_break_sound) and
    // removed (destroy_part_by_physics); a breakable shell that broke
    // freezes the owner's sector (freeze_sector(true)).
    virtual void play_break_sound() = 0;
    virtual void destroy_part_by_physics() = 0;
    virtual void freeze_sector(bool on) = 0;

    // ---- what the ray front asks ----
    // The objects attached to the owner (weak pointers, some dead).
    virtual const u_vector<gtl::weak_ptr<uobject>>& owner_children() const = 0;
    // The owner is attached to a bone of its parent.
    virtual bool bone_attached() const = 0;
    // The owner's query flags in the spatial database (uspatial::query_flag).
    virtual u16 owner_query_flags() const = 0;
    // The owner's local bounding box.
    virtual const _aabb3& owner_bounding_box() const = 0;
    // The topmost ancestor (the owner itself without a parent).
    virtual iphysics_owner* owner_root() = 0;

    // ---- what the collision groups ask ----
    // The owner is an entity (a body of the game's kinds), a non-player
    // character, the player the level controls now.
    virtual bool is_entity() const = 0;
    virtual bool is_npc() const = 0;
    virtual bool is_controlled_player() const = 0;
    // The entity's physics mode (1 and 2: its shell decides its group).
    virtual int get_ph_mode() const = 0;

    // ---- what the world's contacts, triggers and water ask ----
    // A contact with `other` (empty: asked for the owner's contacts at
    // large) passes unmerged and unremembered.
    virtual bool slow_on_contact_filter(const gtl::weak_ptr<uobject>& other) = 0;
    // The owner's contacts count at any distance from the camera.
    virtual bool should_send_contacts() const = 0;
    // Whether the owner hears a contact of `initiator`, then the hit itself.
    virtual bool on_contact(const gtl::weak_ptr<uobject>& initiator) = 0;
    virtual void ph_hit(const hit_info& hit) = 0;
    // The owner's damage and second factor of a hit of its `bone` on a
    // character controller.
    virtual void collision_hit_params(u16 bone, float& damage, float& second) const = 0;
    // A body entered or left the owner's trigger.
    virtual void ph_on_trigger(const hit_trigger& trigger) = 0;
    // The owner's water-zone part; null for an owner that is no water.
    virtual iwaterzone* dcast_iwaterzone() const = 0;
    // A body entered or left a water zone; both sides hear it. The exit
    // hook answers true when the other side is to be told too.
    virtual bool enter_to_water(const hit_info& hit) = 0;
    virtual bool exit_from_water(const hit_info& hit) = 0;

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

// The owner whose counted base is `counted` (an entry of the spatial
// database gives a world object's, spatial_entity::counted_object); null
// for null.
inline iphysics_owner* physics_owner_of(gtl::intrusive_base* counted)
{
    // A world object's counted base is its skeleton owner's.
    return static_cast<iphysics_owner*>(static_cast<uskeleton::iskeleton_owner*>(counted));
}

// A weak pointer to the world object that is `owner` (null: empty). The
// owner is alive: the caller holds it.
inline gtl::weak_ptr<uobject> owner_ref(iphysics_owner* owner)
{
    // Every physics owner is a world object, on the one counted base.
    return gtl::weak_ptr<uobject>::of_base(gtl::weak_ptr<iphysics_owner>(owner));
}

} // namespace uphysics
