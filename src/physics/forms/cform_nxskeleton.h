#pragma once
// cform_nxskeleton: the collision form of an animated object, one simple
// shape per physics bone, taken from the object's physics model at the
// bind pose (through the world's raycast scene) and moved with the
// skeleton's current bone transforms. It answers rays only: each shape is
// tested in its own frame, and every hit names its bone (the result's
// element) and the bone's game material.
//
// Who makes it: the form server (create_skeleton_form) for objects with a
// skeleton; the physics-model registry rebuilds it (reload_model) when the
// model it waited for has streamed in.
//
// Threads and locks: the slots are written under the form's write lock
// (construct, destroy) and read under its read lock, so rays from any
// thread may run while the physics side rebuilds the form. The owner's
// transform and bones that a ray reads are not the form's: the owner's
// update writes both while it holds the owner's lock word, which is the
// skeleton lock (its transform in the transform step, the bones in the
// bone pass). A ray takes them together, once, from the skeleton's
// read_pose: live when that lock is free or the ray's own, else, never
// waiting while another thread's update holds it, the copy the owner's
// last update published (cskeleton.h), its transform with its bones. So a
// ray holding this form's read lock, cast by an update that holds its own
// object's lock word, waits only for the copy's leaf lock, and meets every
// slot in one pose. A ray cast from a task-pool job holds a share of the
// registry's serial-job claim, which the death job holds alone while it
// moves a body to where its ragdoll starts.

#include <atomic>

#include "physics/forms/cform.h"
#include "physics/forms/cnx_raycast_scene.h"
#include "physics/world/ph_lockable.h"

class cform_nxskeleton final : public icform, public ph_lockable {
public:
    explicit cform_nxskeleton(const gtl::weak_ptr<uobject>& owner) : icform(owner) { kind = kind_dynamic; }
    ~cform_nxskeleton() override;

    // Builds the slots from the physics model (the skeleton's, else the
    // render model's name); nothing while the model streams.
    cform_nxskeleton* construct();
    void reload_model();
    // Drops the shapes without giving them back: the raycast scene is
    // going.
    void forget();
    void destroy(bool now) override;
    bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) override;
    void _box_query(const uspatial::box_defs&, const ray_receiver&) override {}
    void _overlap_query(const overlap_receiver&) const override {}
    bool valid() override { return is_not_empty(); }
    void setup_as_dynamic(bool) override {}
    // Built with at least one shape; read without the lock.
    bool is_not_empty() const override { return m_built.load(std::memory_order_acquire); }
    cform_nxskeleton* is_cform_nxskeleton() override { return this; }
    void save_active(u_archive&) const override {}

    u8 ii_count() const override;
    // The first slot of the bone; 255 for none.
    u8 bone2ii(u16 bone) const override;
    // The slot's bone; 0xFFFF past the slots.
    u16 ii2bone(u8 slot) const override;
    bool is_bone_physics(u16 bone) const override;
    // The first slot of the bone as an index; -1 for none.
    s32 bone_idx(u16 bone) const;

private:
    void give_back();
    u8 _bone2ii(u16 bone) const;

    nx_rc_actor m_rc;
    std::atomic<bool> m_built{false};
};

// Whether the ray passes the sphere (centre in world space, radius r)
// within its range; a ray starting inside always does.
bool skeleton_broad_check(const _vec3<float>& center, float r, const uspatial::ray_defs& ray);

// Whether a slot's shape (placed in model space by `shape_model`) may meet
// a ray given in model space with a unit direction: false only when the ray
// passes clear of a sphere grown beyond the shape, so that no hit of the
// shape's own test is left out. Meshes, planes and frames that scale are
// always tried.
bool skeleton_slot_may_meet(const NX_RAYCAST_SHAPE& shape, const _matrix& shape_model, const _vec3<float>& origin,
                            const _vec3<float>& dir, float range);
