#pragma once
// icform: an object's collision form, a counted handle held by the object.
//
// Only what the world object reads of a form is here: its kind (2 for a
// static mesh form), its local bounding box, the parameters it was made
// with, the tear-down that removes it from the physics scene before its
// handle goes, and what a restrictor asks of its form of spheres and boxes
// (icform_shape): following its owner, activation, the obstacle switch,
// dynamic set-up, its shapes and its own saved state.

#include "core/containers/u_hvector.h"
#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class u_archive;
class icform_shape;

class icform : public gtl::intrusive_base {
public:
    static constexpr u32 kind_static_mesh = 2;

    virtual ~icform() = default;
    // Removes the form from the physics scene; `now` tears it down at once.
    virtual void destroy(bool now) { (void)now; }
    // true: set the form up again; false: its owner moved.
    virtual void update_form(bool force) { (void)force; }
    virtual void activate(bool on) { (void)on; }
    // The form's own state, after its owner's.
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) const { (void)out; }
    // Prepares a new form once its owner is collidable.
    virtual void form_setup() { update_form(true); }
    // Whether the form follows a moving owner as a dynamic body.
    virtual void setup_as_dynamic(bool on) { (void)on; }
    // The form's box in its owner's space; the empty box (min above max) by
    // default.
    virtual _aabb3 compute_bounds() const
    {
        constexpr float big = math_constants::float_max;
        return {{big, big, big, big}, {-big, -big, -big, -big}};
    }
    // The shape interface of a restrictor's form; null for other forms.
    virtual icform_shape* is_cform_restrictor() { return nullptr; }
    // The parameters of a static mesh form: answers ray queries, its
    // collision group, and whether the group comes from the model.
    virtual bool physx__raycast() const { return false; }
    virtual u16 physx__clg() const { return default_group; }
    virtual bool physx__clg_from_model() const { return false; }

    static constexpr u16 default_group = 4;

    u32 kind = 0;
    _aabb3 local_box = {};
};

// A form made of simple shapes (spheres and oriented boxes), as restrictors
// and force fields place them.
class icform_shape : public icform {
public:
    struct shape_def {
        static constexpr u32 sphere = 0;
        static constexpr u32 box = 1;

        // A box's orientation and centre in the owner's space.
        _matrix pose = m4f_identity;
        // A sphere's centre, or a box's half extents.
        _vec3<float> center = {0, 0, 0};
        float radius = 0;
        float height = 0;
        u32 kind = sphere;
    };
    using shape_list = u_hvector<shape_def, 1>;

    // Whether the sphere touches a shape.
    virtual bool contact(const _sphere& sphere) = 0;
    // Fills `out` with the shape at `index` (below nb_shapes()).
    virtual void shape(u16 index, shape_def& out) const = 0;
    virtual u16 nb_shapes() const = 0;
    // Switches between a trigger volume (false) and an obstacle (true).
    virtual void set_obstacle(bool on) = 0;
    icform_shape* is_cform_restrictor() override { return this; }
};

class uobject;
namespace urender {
class model;
}

// The collision-form server: makes the forms of entities. Null forms while
// no physics library installs its own server.
class cnx_cform_server {
public:
    virtual ~cnx_cform_server() = default;
    // A form from the entity's skeleton.
    virtual gtl::intrusive_ptr<icform> create_skeleton_form(uobject& entity)
    {
        (void)entity;
        return nullptr;
    }
    // A form that follows the entity's physics shell.
    virtual gtl::intrusive_ptr<icform> create_shell_form(uobject& entity)
    {
        (void)entity;
        return nullptr;
    }
    // A static form (kind 2) from the object's model.
    virtual gtl::intrusive_ptr<icform> create_static_mesh_form(const gtl::weak_ptr<uobject>& entity, bool raycast,
                                                                u16 collision_group, bool group_from_model)
    {
        (void)entity, (void)raycast, (void)collision_group, (void)group_from_model;
        return nullptr;
    }
    // A trigger form of the listed spheres and boxes (in the owner's space)
    // for the owner; its contacts come to the owner as hit_trigger reports.
    virtual gtl::intrusive_ptr<icform_shape> create_trigger_form(const gtl::weak_ptr<uobject>& owner,
                                                                 const icform_shape::shape_list& shapes)
    {
        (void)owner, (void)shapes;
        return nullptr;
    }
    // Prepares the static form of a model in advance.
    virtual void cache_static_cform(const gtl::intrusive_ptr<urender::model>& model) { (void)model; }
};

// Never null: a server making no forms stands in until the physics library
// installs its own.
extern cnx_cform_server* g_nx_cform_creator;
