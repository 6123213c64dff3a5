/*
 * Ties physics shapes to their game-side owners through the shape's user data and finds the way
 * back from a shape or actor. An owner's wrap stores its uph_shape_base pointer in the shape; the
 * cast functions read that pointer and ask its virtual is_... methods for the kind wanted, and the
 * cast_uobj functions go on to the owning object. Actor variants look at the first shape only, so
 * the shapes of one actor are expected to share an owner. Geometry pieces come from one shared
 * pool and learn their material id when they wrap a shape.
 */
#include "physics/forms/cnx_shape.h"

#include <cstdint>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/memory/segregated_storage.h"
#include "physics/px/px.h"
#include "physics/world/physics_owner.h"
#include "uRender/models/model.h"

namespace {

// The actor's scene, whose read lock guards the actor's shapes; null
// outside a scene.
px::scene* scene_of(const px::rigid_actor* actor)
{
    return actor ? actor->get_scene() : nullptr;
}

px::shape* first_shape(const px::rigid_actor& actor)
{
    // An actor without shapes leaves first at null, which the callers test.
    px::scene_read_lock hold(scene_of(&actor));
    px::shape* first = nullptr;
    actor.shapes(&first, 1);
    return first;
}

// Made on first use, destroyed at program exit.
segregated_storage<cnx_geom, cnx_geom::pool_chunk, threading::spin_lock>& geom_storage()
{
    static segregated_storage<cnx_geom, cnx_geom::pool_chunk, threading::spin_lock> pool;
    return pool;
}

constexpr const char* superstatic_name = "superstatic???";

} // namespace

// ---- shape owners ----

void cnx_shape_base::wrap(px::shape* shape)
{
    // The cast matters: in a cnx_geom the uph_shape_base part does not come first, so a plain this
    // turned into void* could be another address than the one cast_uph_shape_base expects.
    shape->user_data = static_cast<uph_shape_base*>(this);
}

void cnx_shape::wrap(px::shape* shape)
{
    cnx_shape_base::wrap(shape);
    m_shape = shape;
}

px::rigid_actor* cnx_shape::nx_actor() const
{
    if (!m_shape)
        return nullptr;
    px::scene_read_lock hold(scene_of(m_shape->actor()));
    return m_shape->actor();
}

// ---- geometry pieces ----

const _vec3<float>& cnx_geom::local_center()
{
    // Static because a reference is returned.
    static const _vec3<float> zero = {0, 0, 0};
    return zero;
}

void cnx_geom::wrap(px::shape* shape)
{
    // Must run before the base wrap, which overwrites the user data with the owner pointer. User
    // data 0x10007 gives material id 7. For the same reason a shape can be wrapped this way only
    // once: afterwards its user data is a pointer, not an id.
    material_id = u16(reinterpret_cast<uintptr_t>(shape->user_data) & 0xFFFF);
    shape->user_data = nullptr;
    cnx_shape::wrap(shape);
    px::filter_data data = shape->simulation_filter_data();
    // Only the low five bits, the group, change: 0x25 becomes 0x21 for a box and 0x20 for a
    // triangle mesh.
    data.word0 = (data.word0 & ~0x1Fu) | (shape->type() == px::geometry_type::triangle_mesh ? 0u : 1u);
    data.word2 = 0xFFFFFFFF;
    shape->set_simulation_filter_data(data);
    // Queries get the same words as the simulation, replacing what the shape's query filter held.
    shape->set_query_filter_data(data);
}

cnx_geom* cnx_geom::allocate()
{
    return geom_storage().create();
}

void cnx_geom::release(cnx_geom*& piece)
{
    geom_storage().destroy(piece);
    piece = nullptr;
}

bool cnx_geom::is_tri_mesh() const
{
    if (!m_shape)
        return false;
    px::scene_read_lock hold(scene_of(m_shape->actor()));
    return m_shape->type() == px::geometry_type::triangle_mesh;
}

u16 geom2gmtrl(const gtl::weak_ptr<cnx_geom>& piece)
{
    cnx_geom* geom = piece.get();
    uphysics::iphysics_owner* owner = geom ? uphysics::physics_owner_of(geom->owner_object()) : nullptr;
    if (!owner || !owner->owner_model())
        return 0xFFFF;
    // The model's per-bone table, as the skeleton form reads it (the
    // skeleton definition's own table is filled by nothing).
    const uskeleton::skeleton* control = owner->owner_model()->control();
    // The table is indexed with material_id, the number wrap took from the shape, not with the
    // bone field.
    return control ? control->bone_material(geom->material_id) : u16(0xFFFF);
}

// ---- mapping functions ----

uph_shape_base* cast_uph_shape_base(const px::shape& shape)
{
    // Valid only if the user data is null or was stored as a uph_shape_base*; a shape still
    // carrying a material id must not get here.
    return static_cast<uph_shape_base*>(shape.user_data);
}

uph_shape_base* cast_uph_shape_base(const px::rigid_actor& actor)
{
    px::shape* first = first_shape(actor);
    return first ? cast_uph_shape_base(*first) : nullptr;
}

cnx_shape_base* cast_shape_base_strong(const px::shape& shape)
{
    uph_shape_base* base = cast_uph_shape_base(shape);
    return base ? base->is_cnx_shape_base() : nullptr;
}

cnx_geom* cast_geom(const px::shape& shape)
{
    uph_shape_base* base = cast_uph_shape_base(shape);
    cnx_geom* piece = base ? base->is_bone_geom() : nullptr;
    // Two steps, as is_bone_geom answers for the kind and is_cnx_geom for the class; either may
    // say null.
    return piece ? piece->is_cnx_geom() : nullptr;
}

cnx_terrain* cast_terrain(const px::shape& shape)
{
    uph_shape_base* base = cast_uph_shape_base(shape);
    return base ? base->is_terrain() : nullptr;
}

nx_character* cast_mc(const px::shape& shape)
{
    uph_shape_base* base = cast_uph_shape_base(shape);
    return base ? base->is_nx_character() : nullptr;
}

uphysics::iphysics_owner* cast_uobj(const gtl::weak_ptr<uph_shape_base>& shape)
{
    // The weak reference keeps the owner record valid while it is read.
    gtl::weak_ptr<uph_shape_base> hold(shape);
    uph_shape_base* base = hold.get();
    return base ? uphysics::physics_owner_of(base->owner_object()) : nullptr;
}

uphysics::iphysics_owner* cast_uobj(const px::shape& shape)
{
    uph_shape_base* base = cast_uph_shape_base(shape);
    // Goes through a weak reference so that both variants share one path.
    return base ? cast_uobj(gtl::weak_ptr<uph_shape_base>(base)) : nullptr;
}

uphysics::iphysics_owner* cast_uobj(const px::rigid_actor& actor)
{
    px::shape* first = first_shape(actor);
    return first ? cast_uobj(*first) : nullptr;
}

const char* cast_uobj_name(const uphysics::iphysics_owner* object)
{
    if (!object)
        return superstatic_name;
    // An owner with an empty name gives null, so callers must be ready for that even with a live
    // object.
    return object->owner_name().size() ? object->owner_name().c_str() : nullptr;
}

const char* cast_uobj_name(const px::rigid_actor& actor)
{
    uphysics::iphysics_owner* owner = cast_uobj(actor);
    // An owner that is gone looks the same here as level geometry; the weak-reference variant
    // below returns null instead.
    return owner ? cast_uobj_name(owner) : superstatic_name;
}

const char* cast_uobj_name(const gtl::weak_ptr<uph_shape_base>& shape)
{
    uphysics::iphysics_owner* owner = cast_uobj(shape);
    return owner ? cast_uobj_name(owner) : nullptr;
}

px::rigid_actor* shape_actor_unsafe(uph_shape_base* shape)
{
    px::shape* collide = shape ? shape->nx_collide_shape() : nullptr;
    return collide ? collide->actor() : nullptr;
}
