#pragma once
// The forms room (physics/forms/): what the world collides with and rays
// hit - collision forms (static meshes, skeletons, restrictors, shells),
// the shape wrappers that lead from a physics shape back to its owner,
// collision groups and filtering, overlaps, ray-cast shape copies, the
// collision-mesh cache and the raycast scene. The object model holds
// forms; the ray front and the world's contacts read them.
//
// icform: the collision side of a world object, a counted form held by the
// object, and g_nx_cform_creator, the server that makes every form.
//
// Who calls it: the ray front and the object's own code ask the form for
// ray, box and overlap hits, its bounds and triangles, and the mapping
// between the owner's skeleton bones and the form's shape slots; the owner
// sets the form up (form_setup), tells it of moves (form_move) and ends it
// with destroy, which hands it to the physics world's deferred release: a
// form is never deleted directly, the last reference deletes it.
//
// Every kind implements the one interface below, in this slot order; the
// base answers are those of a form that has nothing: no triangles, no shape
// slots, collision group 0xFFFF (none) taken from the model, the empty box.
// icform_shape is the base of forms made of a list of spheres and oriented
// boxes (restrictors and force-field volumes).
//
// Threads: forms are queried from any game thread while the physics side
// updates them; kinds that hold physics state guard it with their own
// ph_lockable (physics/world/ph_lockable.h).

#include "core/containers/u_hvector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"

class u_archive;
class uobject;
class icform_shape;
class cform_nxmesh_static;
class cform_nxskeleton;
class cphysics_shell;
namespace uspatial {
struct ray_defs;
struct box_defs;
struct rq_result;
struct oq_result;
} // namespace uspatial
namespace uphysics {
struct triangle;
}

class icform : public gtl::intrusive_base {
public:
    // The form kinds the ray front tells apart (`kind`).
    static constexpr u32 kind_dynamic = 0;
    static constexpr u32 kind_static_mesh = 2;
    // The collision group a static object's form gets unless told otherwise.
    static constexpr u16 default_group = 4;
    // physx__clg(): the form's shapes carry no group of their own.
    static constexpr u16 no_group = 0xFFFF;

    using ray_receiver = fastdelegate::FastDelegate<void(uspatial::rq_result&)>;
    using overlap_receiver = fastdelegate::FastDelegate<void(uspatial::oq_result&)>;

    icform() = default;
    explicit icform(const gtl::weak_ptr<uobject>& owner) : owner(owner) {}
    // Releases the owner, then the shared part.
    virtual ~icform() = default;

    // Hands the form to the physics world's deferred release; `now` tears
    // it out of the scene at once.
    virtual void destroy(bool now) = 0;
    // true: set the form up; false: its owner moved.
    virtual void update_form(bool force) { (void)force; }
    virtual void add_sphere(const _sphere& sphere) { (void)sphere; }
    // An oriented box: its pose and half sizes.
    virtual void add_box(const _matrix& pose, const _vec3<float>& half) { (void)pose, (void)half; }
    virtual void clear() {}
    virtual void activate(bool on) { (void)on; }
    // The form's own state, after its owner's.
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    // Reports the ray's hits; true when one was reported.
    virtual bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) = 0;
    virtual void _box_query(const uspatial::box_defs& box, const ray_receiver& receiver) = 0;
    // Reports the objects that the form's shapes overlap.
    virtual void _overlap_query(const overlap_receiver& receiver) const = 0;
    // Prepares a new form once its owner is collidable.
    virtual void form_setup() { update_form(true); }
    virtual void form_move() { update_form(false); }
    virtual bool valid() = 0;
    // Whether the form follows a moving owner as a dynamic body.
    virtual void setup_as_dynamic(bool on) = 0;
    // The form's box; the empty box (min above max) by default.
    virtual _aabb3 compute_bounds() const
    {
        constexpr float big = math_constants::float_max;
        return {{big, big, big, big}, {-big, -big, -big, -big}};
    }
    // The triangle `index` of the hit whose result carried `user`.
    virtual bool get_triangle(u32 index, void* user, uphysics::triangle& out) const
    {
        (void)index, (void)user, (void)out;
        return false;
    }
    // Leaves `count` untouched when the form has no triangles.
    virtual bool get_triangle_count(u32& count) const
    {
        (void)count;
        return false;
    }
    virtual bool is_not_empty() const = 0;
    virtual bool is_active() const { return true; }
    virtual cform_nxmesh_static* is_cform_nxmesh_static() { return nullptr; }
    // The shape interface of a restrictor's form; null for other forms.
    virtual icform_shape* is_cform_restrictor() { return nullptr; }
    virtual cform_nxskeleton* is_cform_nxskeleton() { return nullptr; }
    virtual void save_active(u_archive& out) const = 0;
    // Shape slots and their bones: none by default.
    virtual u8 ii_count() const { return 0; }
    virtual u8 bone2ii(u16 bone) const
    {
        (void)bone;
        return 255;
    }
    virtual u16 ii2bone(u8 slot) const
    {
        (void)slot;
        return 0xFFFF;
    }
    virtual bool is_bone_physics(u16 bone) const
    {
        (void)bone;
        return false;
    }
    // The collision group of the form's physics shapes, no_group for none.
    virtual u16 physx__clg() const { return no_group; }
    // Whether rays against the form are answered through the physics scene.
    virtual bool physx__raycast() const { return false; }
    // Whether the collision group comes from the model.
    virtual bool physx__clg_from_model() const { return true; }

    // Empty for the level's super-static form.
    gtl::weak_ptr<uobject> owner;
    u32 kind = kind_dynamic;
    // The form's box in its owner's space, as the owner last computed it.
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
        // Every kind but 0 counts as a box.
        u32 kind = sphere;
    };
    using shape_list = u_hvector<shape_def, 1>;

    using icform::icform;

    // The box around every shape; the unit box from (0,0,0) to (1,1,1) for
    // a form without shapes.
    _aabb3 compute_bounds() const override;
    icform_shape* is_cform_restrictor() override { return this; }

    // Whether the sphere touches a shape.
    virtual bool contact(const _sphere& sphere) = 0;
    // Fills `out` with the shape at `index` (below nb_shapes()).
    virtual void shape(u16 index, shape_def& out) const = 0;
    virtual u16 nb_shapes() const = 0;
    // Switches between a trigger volume (false) and an obstacle (true).
    virtual void set_obstacle(bool on) = 0;
};

namespace urender {
class model;
}

// The collision-form server: makes the forms of objects. Null forms while
// no physics library installs its own server.
class cnx_cform_server {
public:
    virtual ~cnx_cform_server() = default;
    // A form of the owner's skeleton bones.
    virtual gtl::intrusive_ptr<icform> create_skeleton_form(const gtl::weak_ptr<uobject>& owner)
    {
        (void)owner;
        return nullptr;
    }
    // A trigger form of the listed spheres and boxes (in the owner's space);
    // its contacts come to the owner as hit_trigger reports.
    virtual gtl::intrusive_ptr<icform_shape> create_trigger_form(const gtl::weak_ptr<uobject>& owner,
                                                                 const icform_shape::shape_list& shapes)
    {
        (void)owner, (void)shapes;
        return nullptr;
    }
    // A static form (kind 2) from the owner's model.
    virtual gtl::intrusive_ptr<icform> create_static_mesh_form(const gtl::weak_ptr<uobject>& owner, bool raycast,
                                                                u16 collision_group, bool group_from_model)
    {
        (void)owner, (void)raycast, (void)collision_group, (void)group_from_model;
        return nullptr;
    }
    // The level's static geometry as one form without an owner.
    virtual gtl::intrusive_ptr<icform> create_supper_static_form() { return nullptr; }
    // A form that follows a physics shell.
    virtual gtl::intrusive_ptr<icform> create_shell_form(const gtl::weak_ptr<cphysics_shell>& shell)
    {
        (void)shell;
        return nullptr;
    }
    // A form that follows the owner's physics shell.
    virtual gtl::intrusive_ptr<icform> create_shell_form(const gtl::weak_ptr<uobject>& owner)
    {
        (void)owner;
        return nullptr;
    }
    // Prepares the static form of a model in advance.
    virtual void cache_static_cform(const gtl::intrusive_ptr<urender::model>& model) { (void)model; }
};

// Never null: a server making no forms stands in until the physics library
// installs its own.
extern cnx_cform_server* g_nx_cform_creator;
