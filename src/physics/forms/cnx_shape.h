#pragma once
// The link from the physics layer back to the game: every shape the system
// creates carries, as its user data, the uph_shape_base of its owner: a
// geometry piece of a body (cnx_geom), a restrictor form, a terrain form or
// a character's movement controller. The mapping functions turn a shape or
// actor seen in a contact, trigger, overlap or ray report into the game
// object, form or controller behind it.
//
// Threads: the mapping functions on shapes take no lock (they run inside
// the layer's callbacks and under a scene lock the caller holds); their
// actor forms, cnx_shape::nx_actor and cnx_geom::is_tri_mesh take the
// actor's scene read lock. The piece pool is safe from any thread. Whoever
// releases a shape clears its user data first.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;
class cnx_shape_base;
class cnx_geom;
class cnx_terrain;
class cform_restrictor;
class nx_character;
namespace px {
class shape;
class rigid_actor;
} // namespace px
namespace uphysics {
class iphysics_owner;
}

class uph_shape_base : public gtl::intrusive_base {
public:
    virtual ~uph_shape_base() = default;
    virtual cnx_shape_base* is_cnx_shape_base() { return nullptr; }
    virtual nx_character* is_nx_character() { return nullptr; }
    virtual cnx_geom* is_bone_geom() { return nullptr; }
    virtual cform_restrictor* is_restrictor() { return nullptr; }
    virtual cnx_terrain* is_terrain() { return nullptr; }
    // Makes `shape` point back to this owner.
    virtual void wrap(px::shape* shape) = 0;
    // The object that owns the shape (a controller's: its character).
    virtual const gtl::weak_ptr<uobject>& owner_object() const = 0;
    // The shape this owner wrapped, and its actor.
    virtual px::shape* nx_collide_shape() const = 0;
    virtual px::rigid_actor* nx_actor() const = 0;
    virtual cnx_geom* is_cnx_geom() { return nullptr; }
};

class cnx_shape_base : public uph_shape_base {
public:
    cnx_shape_base* is_cnx_shape_base() override { return this; }
    // Sets the shape's user data to this owner.
    void wrap(px::shape* shape) override;
};

// A shape owner that remembers its shape.
class cnx_shape : public cnx_shape_base {
public:
    void wrap(px::shape* shape) override;
    px::shape* nx_collide_shape() const override { return m_shape; }
    px::rigid_actor* nx_actor() const override;

protected:
    px::shape* m_shape = nullptr;
};

// Puts the geometry interface's table first in a piece.
class vtable_at_top {
public:
    virtual ~vtable_at_top() = default;
};

// One shape of a physics body or of a skeleton form's body. Pieces live in
// a pool of 512-piece chunks: allocate and release, never new and delete.
class cnx_geom : public vtable_at_top, public cnx_shape {
public:
    static constexpr u32 pool_chunk = 512;

    // The shape's current user data holds the model's material id in its
    // low 16 bits: kept, then the user data points here; the filter data's
    // group becomes 1 (0 for a triangle mesh) and its query word all ones.
    void wrap(px::shape* shape) override;
    virtual float volume() { return 0; }
    virtual float radius() { return 0; }
    virtual const _vec3<float>& local_center();
    virtual void get_local_form(_matrix& out) { (void)out; }
    virtual void ref_object(const gtl::weak_ptr<uobject>& object) { m_owner = object; }
    const gtl::weak_ptr<uobject>& owner_object() const override { return m_owner; }
    virtual void init() {}
    virtual void build(const _vec3<float>& size) { (void)size; }
    virtual void set_position(const _vec3<float>& position) { (void)position; }
    virtual void destroy() {}
    cnx_geom* is_bone_geom() override { return this; }
    cnx_geom* is_cnx_geom() override { return this; }
    virtual void bone_id(u16 id) { bone = id; }

    // A constructed piece from the pool; null when memory runs out.
    static cnx_geom* allocate();
    // Destroys the piece, returns it to the pool and clears the pointer.
    static void release(cnx_geom*& piece);
    // Whether the piece's shape is a triangle mesh.
    bool is_tri_mesh() const;

    u16 material_id = 0;
    // The skeleton bone whose collision the shape is; 0xFFFF for none.
    u16 bone = 0xFFFF;

private:
    gtl::weak_ptr<uobject> m_owner;
};

// The game material of a piece: its bone's in the per-bone table of its
// owner's model (in the skeleton instance's material set first); 0xFFFF
// when any of them is missing.
u16 geom2gmtrl(const gtl::weak_ptr<cnx_geom>& piece);

// ---- mapping functions ----
// A shape without user data maps to null everywhere.

uph_shape_base* cast_uph_shape_base(const px::shape& shape);
// The user data of the actor's first shape.
uph_shape_base* cast_uph_shape_base(const px::rigid_actor& actor);
cnx_shape_base* cast_shape_base_strong(const px::shape& shape);
cnx_geom* cast_geom(const px::shape& shape);
cnx_terrain* cast_terrain(const px::shape& shape);
nx_character* cast_mc(const px::shape& shape);
// The owning object; null when it is gone.
uphysics::iphysics_owner* cast_uobj(const px::shape& shape);
uphysics::iphysics_owner* cast_uobj(const gtl::weak_ptr<uph_shape_base>& shape);
uphysics::iphysics_owner* cast_uobj(const px::rigid_actor& actor);
// The owner's name; "superstatic???" for an actor whose first shape has no
// owner and for a null object.
const char* cast_uobj_name(const px::rigid_actor& actor);
const char* cast_uobj_name(const uphysics::iphysics_owner* object);
// Null when the owner is gone.
const char* cast_uobj_name(const gtl::weak_ptr<uph_shape_base>& shape);
// The actor of the owner's shape, without any lock; null without a shape.
px::rigid_actor* shape_actor_unsafe(uph_shape_base* shape);
