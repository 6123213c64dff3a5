#pragma once
// cform_restrictor: the collision form of restrictors and zones, volumes of
// boxes and spheres on one actor of the level's scene.
//
// Three independent modes. Trigger or obstacle: trigger shapes (group 5)
// report the objects that enter and leave them through the world's trigger
// queue to the owner's ph_on_trigger; obstacle shapes (group 10) are solid
// for the groups the collision matrix pairs with them. Static or dynamic: a
// dynamic form is a kinematic actor that follows a moving parent; its first
// shape is a small anchor box (group 4) that is never one of the form's own
// shapes. Active or inactive: only active shapes take part in queries (and
// obstacle shapes in the simulation). A new form (construct_trigger) is a
// static, inactive trigger. Saves keep the dynamic and obstacle modes (two
// bytes, save_active).
//
// The form keeps a copy of its own shapes' world poses and geometries while
// it is active, so that rays and sphere contacts are answered from the copy
// without the scene lock.
//
// Who calls it: the collision-form server makes it for a restrictor
// (create_trigger_form); the owner drives it (form_setup and form_move,
// activate, set_obstacle, setup_as_dynamic) and ends it with destroy, which
// hands it to the world's release queue. Threads: queries take the form's
// reader lock, changes its writer lock, and the scene's locks inside it.

#include "physics/forms/cform.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/nx_raycast_shape.h"
#include "physics/world/ph_lockable.h"

struct NX_SHAPE_DESC;

class cform_restrictor final : public icform_shape, public cnx_shape_base, public ph_lockable {
public:
    // The collision groups of the form's shapes and the mask they carry.
    static constexpr u32 trigger_group = 5;
    static constexpr u32 obstacle_group = 10;
    static constexpr u32 anchor_group = 4;
    static constexpr u32 shape_mask = 4;
    // Form type 1 of the collision-form server.
    static constexpr u32 form_type = 1;
    // Half size of a dynamic form's anchor box.
    static constexpr float anchor_half = 0.1f;
    // Pose changes below this (per matrix element) leave the actor alone.
    static constexpr float pose_tolerance = 0.001f;

    explicit cform_restrictor(const gtl::weak_ptr<uobject>& owner);
    // The actor must be gone (destroy or clear).
    ~cform_restrictor() override;

    // Builds the static actor of the definitions at the owner's pose: an
    // inactive trigger form. Definitions other than boxes and spheres are
    // kept but get no shape.
    void construct_trigger(const shape_list& definitions);

    // ---- icform ----
    void destroy(bool now) override;
    void update_form(bool teleport) override;
    void add_sphere(const _sphere& sphere) override;
    void add_box(const _matrix& pose, const _vec3<float>& half) override;
    void clear() override;
    void activate(bool on) override;
    void load_active(u_archive& in, u16 version) override;
    bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) override;
    void _box_query(const uspatial::box_defs& box, const ray_receiver& receiver) override { (void)box, (void)receiver; }
    void _overlap_query(const overlap_receiver& receiver) const override;
    bool valid() override { return m_actor != nullptr; }
    void setup_as_dynamic(bool on) override;
    _aabb3 compute_bounds() const override;
    bool is_not_empty() const override;
    bool is_active() const override { return is_not_empty(); }
    icform_shape* is_cform_restrictor() override { return this; }
    void save_active(u_archive& out) const override;

    // ---- icform_shape ----
    bool contact(const _sphere& sphere) override;
    void shape(u16 index, shape_def& out) const override;
    u16 nb_shapes() const override;
    void set_obstacle(bool on) override;

    // ---- the shape side (uph_shape_base) ----
    cform_restrictor* is_restrictor() override { return this; }
    // Points the shape back to this form and gives it the group of its mode.
    void wrap(px::shape* shape) override;
    const gtl::weak_ptr<uobject>& owner_object() const override { return owner; }
    // The actor's first shape (the anchor of a dynamic form).
    px::shape* nx_collide_shape() const override;
    px::rigid_actor* nx_actor() const override { return m_actor; }

    bool is_dynamic() const;
    bool is_obstacle() const;
    // The scene's cleanup: every living form lets its actor go with the
    // scene, keeping its definitions; a form emptied now leaves nothing
    // that its owner's later destroy would touch.
    static void release_actors();

    // The shapes the ray and contact tests see now.
    u32 cached_shape_count() const { return m_raycast.size(); }

private:
    // The index of the first own shape: 1 on a dynamic actor (the anchor).
    u32 first_own() const;
    u32 own_count() const;
    px::shape* own_shape(u32 index) const;
    px::scene* scene() const;
    // With the writer lock held.
    void _add_shape(NX_SHAPE_DESC& desc);
    bool _is_obstacle() const;
    bool _is_dynamic() const;
    bool _is_active() const;
    void _shape(u16 index, shape_def& out) const;
    void _update_raycast_shapes();
    void _clear(bool forget_definitions);
    // Applies `change` to every own shape under the scene's write lock,
    // then rebuilds the cache (writer lock held).
    template <class Change>
    void change_own_shapes(Change change);
    // The owner's pose with its axes normalised; the origin without owner.
    px::transform owner_pose() const;
    px::material* first_material() const;
    // Sets the group's filter data (mask 4, query word all ones) on both
    // filters of the shape.
    static void set_group(px::shape& shape, u32 group);
    static px::filter_data with_group(px::filter_data data, u32 group);

    px::rigid_actor* m_actor = nullptr;
    shape_list m_definitions;
    u_hvector<NX_RAYCAST_SHAPE, 1> m_raycast;
};
