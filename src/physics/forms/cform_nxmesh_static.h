#pragma once
// cform_nxmesh_static: the collision form of static geometry. One per
// static prop (made from the collision meshes of its model, moved with its
// owner) and one per physics world without an owner: the super-static form,
// the level's own static collision, which the ray front asks first.
//
// The form holds one terrain piece (cnx_terrain, a static actor with one
// triangle-mesh shape) per mesh of its collision-mesh data. The
// super-static form also files its pieces in a spatial database of its own,
// so a ray tests only the pieces along it, each after a bounding-sphere
// check. destroy(false) keeps the mesh data, so the world rebuilds the same
// pieces at the next scene load without reading the level's file again.
//
// Who calls it: the collision-form server (g_nx_cform_creator, installed
// with the physics world) makes the forms; static props hold theirs; the
// world holds the super-static form (get_super_static). Queries run on any
// thread under the form's reader lock; construction, destruction, moves
// and bounds take its writer lock, and the scene's locks inside it.

#include "core/containers/u_hvector.h"
#include "physics/forms/cform.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/world/ph_lockable.h"

class cnx_terrain;
class uSpatialDB;
namespace uspatial {
class entity;
}

class cform_nxmesh_static final : public icform, public ph_lockable {
public:
    static constexpr u32 group_bits = 0x1F;
    static constexpr u32 raycast_bit = 0x20;
    static constexpr u32 group_from_model_bit = 0x40;
    static constexpr u32 valid_bit = 0x80;

    // A form of the owner; an empty owner makes a super-static form.
    explicit cform_nxmesh_static(const gtl::weak_ptr<uobject>& owner);
    ~cform_nxmesh_static() override;

    // Sets the flags and builds the pieces: from the owner's model, or for
    // the super-static form from the kept mesh data or the level's file.
    cform_nxmesh_static* construct(bool raycast, u16 group, bool group_from_model);
    // The flags construct sets: the pieces' group, whether the form answers
    // rays and boxes, whether each piece takes its mesh's group.
    void set_flags(bool raycast, u16 group, bool group_from_model);
    // Builds one piece per mesh; the form keeps the mesh data it already
    // holds and ignores `meshes` then. Nothing without a mesh.
    void create(const cnx_mesh::data_ptr& meshes, bool super_static, u16 group, bool group_from_model);
    // Keeps the model's meshes in the world's cache for later forms.
    static void cache(const gtl::intrusive_ptr<urender::model>& model);

    void destroy(bool release_mesh) override;
    // Takes the pieces out of the scene (the form is no longer valid),
    // keeping the mesh data: the scene's cleanup, for forms whose owners
    // outlive the scene.
    void release_pieces();
    void update_form(bool force) override;
    bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) override;
    void _box_query(const uspatial::box_defs& box, const ray_receiver& receiver) override;
    void _overlap_query(const overlap_receiver& receiver) const override { (void)receiver; }
    bool valid() override { return (m_flags & valid_bit) != 0; }
    void setup_as_dynamic(bool on) override { (void)on; }
    _aabb3 compute_bounds() const override;
    bool get_triangle(u32 index, void* user, uphysics::triangle& out) const override;
    bool get_triangle_count(u32& count) const override;
    bool is_not_empty() const override { return m_meshes && !m_meshes->meshes.empty(); }
    cform_nxmesh_static* is_cform_nxmesh_static() override { return this; }
    void save_active(u_archive& out) const override { (void)out; }
    u16 physx__clg() const override { return u16(m_flags & group_bits); }
    bool physx__raycast() const override { return (m_flags & raycast_bit) != 0; }
    bool physx__clg_from_model() const override { return (m_flags & group_from_model_bit) != 0; }

    // The pieces' database; null unless super-static.
    uSpatialDB* database() const { return m_database; }
    u32 piece_count() const { return m_pieces.size(); }
    const cnx_mesh::data_ptr& mesh_data() const { return m_meshes; }

private:
    void create_static_props(u16 group, bool group_from_model);
    void create_super_static();
    // With the writer lock held.
    void drop_pieces();
    bool _ray_query_ss(const uspatial::ray_defs& ray, const ray_receiver& receiver);
    // The piece behind a result's user value, when it is one of this form.
    const cnx_terrain* piece_of(void* user) const;

    u_hvector<cnx_terrain*, 4> m_pieces;
    cnx_mesh::data_ptr m_meshes;
    uSpatialDB* m_database = nullptr;
    u32 m_flags = 0;
};

// The server of the physics world: static-mesh forms for static props, the
// super-static form, and the model cache; the other kinds as the base.
class cnx_cform_server_nx : public cnx_cform_server {
public:
    gtl::intrusive_ptr<icform> create_static_mesh_form(const gtl::weak_ptr<uobject>& owner, bool raycast,
                                                        u16 collision_group, bool group_from_model) override;
    gtl::intrusive_ptr<icform> create_supper_static_form() override;
    void cache_static_cform(const gtl::intrusive_ptr<urender::model>& model) override;
    // Forms that follow a shell (physics/forms/shell_cform.h).
    gtl::intrusive_ptr<icform> create_shell_form(const gtl::weak_ptr<cphysics_shell>& shell) override;
    gtl::intrusive_ptr<icform> create_shell_form(const gtl::weak_ptr<uobject>& owner) override;
    // Forms of skeleton bones (physics/forms/cform_nxskeleton.h).
    gtl::intrusive_ptr<icform> create_skeleton_form(const gtl::weak_ptr<uobject>& owner) override;
    // Restrictor forms (physics/forms/cform_restrictor.h).
    gtl::intrusive_ptr<icform_shape> create_trigger_form(const gtl::weak_ptr<uobject>& owner,
                                                         const icform_shape::shape_list& shapes) override;
};
