#pragma once
// cnx_terrain: one piece of static collision, a static actor with one
// triangle-mesh shape made from a cooked mesh (nx_trimesh), owned by its
// static-mesh form (cform_nxmesh_static). The piece is its shape's user
// data, so contacts and scene rays that meet level geometry map back to it
// and through its form to the form's owner; in a super-static form it is
// also an entity of the form's own spatial database.
//
// Rays and boxes are answered against a copy of the shape's pose and
// geometry taken when the piece was made, so they take no scene lock and
// may run on any thread while the scene simulates. create,
// enable_spatial_queries and triangle take the scene locks.
//
// Meshes may carry any 32-bit index and any triangle count: the physics
// layer stores every mesh with 32-bit indices.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/nx_raycast_shape.h"
#include "spatial/spatial_entity.h"

class cform_nxmesh_static;

class cnx_terrain : public cnx_shape, public uspatial::entity {
public:
    // The piece uses the form's own database (none outside a super-static
    // form). The form owns the piece and outlives it.
    explicit cnx_terrain(cform_nxmesh_static* form);
    // Leaves the database, clears the shape's user data and hands the
    // actor to the world's deferred release.
    ~cnx_terrain() override;

    // Builds the actor in the world's main scene at the owner's pose (its
    // axis lengths become the mesh scale), material of preset 0, the low
    // five bits of `group` in filter word 0. Null without a scene or when
    // the actor cannot be made. `unused` is not written.
    cnx_terrain* create(const gtl::intrusive_ptr<nx_trimesh>& mesh, const gtl::weak_ptr<uobject>& owner, u16 group,
                        u32& unused);
    // Moves the actor without waking anything and takes a fresh ray-cast
    // copy; the caller holds the form's writer lock, which keeps the form's
    // queries off the copy meanwhile.
    void set_pose(const px::transform& pose);
    // Files the piece in its database with its actor's bounding sphere.
    void enable_spatial_queries();

    // The nearest hit and, unless the ray is one-sided or wants the entry
    // or the first hit only, the exit (the first surface met back from the
    // ray's end, when it lies beyond the entry); false when the mesh takes
    // no rays, for a zero range or a zero direction.
    bool ray_query(const uspatial::ray_defs& ray, const rq_receiver& receiver) const;
    // Every triangle whose own box meets the box, in index order.
    bool box_query(const uspatial::box_defs& box, const rq_receiver& receiver) const;
    // World corners (the mesh scale not applied) and material of one
    // triangle; false past the last one.
    bool triangle(u32 index, uphysics::triangle& out) const;
    u32 triangle_count() const;

    cnx_terrain* is_terrain() override { return this; }
    // The ground material of the mesh (0xFFFF: none).
    u16 material() const { return m_mesh ? m_mesh->material() : u16(0xFFFF); }
    const gtl::weak_ptr<uobject>& owner_object() const override;
    cform_nxmesh_static* form() const { return m_form; }
    const NX_RAYCAST_SHAPE& raycast_copy() const { return m_copy; }

private:
    void fill_result(uspatial::rq_result& result) const;
    // One hit at `distance` along the ray to the receiver.
    void report(const px::ray_hit& hit, float distance, const rq_receiver& receiver) const;

    cform_nxmesh_static* m_form;
    gtl::intrusive_ptr<nx_trimesh> m_mesh;
    NX_RAYCAST_SHAPE m_copy;
};

// The triangles of the ray-cast copy's mesh whose own box meets the world
// box; true when any was found.
bool nx_overlap_aabb_tris(const NX_RAYCAST_SHAPE& shape, u_vector<u32>& out, const px::bounds3& box);
// Whether the triangle's own box meets the box (centre and half extents).
bool nx_tri_box_overlap(const px::vec3& centre, const px::vec3& half, const px::vec3* vertices, const u32* indices);
// The triangle's corners at the shape's world pose, unscaled; false past the
// last triangle. No lock.
bool nx_mesh_tri_unsafe(const px::shape& shape, u32 index, _vec3<float> (&out)[3]);

// The pose of an owner's matrix: the normalised axes as a rotation and the
// position; the axis lengths in `scale`.
px::transform nx_pose_of(const _matrix& m, px::vec3& scale);
