#pragma once
// The skeleton room (animation/skeleton): what a skeleton is and what one
// instance of it holds. The shared, read-only definitions (skeleton_value:
// bones, locators, partitions, IK chains, parameters; model_value: the
// animation side of a skeletal model; hit_preset; the material tables), the
// instance the renderer's skeletal models hand out (skeleton.h, cskeleton:
// bone update, locators, skinning matrices), the small values the players
// pass around (variant, bone_math), the archive fields that store skeleton
// references by name (skeleton_fields), and the two seams to the world
// above: the owner a skeleton asks for its placement, updates and ground
// (skeleton_owner.h) and the ground position of its checks (ground_pos.h).
// The skeleton manager (animation/manager) makes definitions and
// instances; the players (animation/player, animation/graph) animate them.
// Definitions are immutable once loaded; an instance's data is written
// under its skeleton lock, as below.
//
// uskeleton::skeleton: a skeleton instance as the rest of the engine sees
// it, the animated pose of one skeletal render model, which the model hands
// out as its control(). The skeleton library's one implementation is
// cskeleton (cskeleton.h), made and destroyed by the skeleton manager
// (create_control, destroy_control) and copied with clone for every
// instance of the render model; the bodies here do nothing, so that tests
// derive their doubles from this class.
//
// Who calls what, and from which thread:
// - the object model binds an instance to its object (owner), makes its
//   players (create_animated, create_fx) and writes its update mode (mode)
//   on the game thread;
// - the entity scheduler calls mt_update once per update of the owner, on
//   whichever thread updates the owner, under the owner's update lock;
// - serial_update brings the bones up to date on the calling thread (the
//   owner's transform update when a root mover drives it);
// - attp_transform and calculate_locator may come from any thread: the
//   instance takes the skeleton lock (the owner's lock word, or one global
//   lock for instances without owner) itself;
// - commit_renderstate runs in the scheduler's render-state commit.
//
// Attachment points share one u16 id space: bones, then locators, then
// auxiliary bones; 0xFFFF is none.

#include "animation/skeleton/hit_preset.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_owner.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace as {
struct block_data;
}
class animated_control;
class cskeleton;
class scripted_control;
class serializable_callback;
class uobject;

namespace uskeleton {

class animated_callback;
class fx;

class skeleton {
public:
    // The low three bits of `mode`: how the owner updates the instance.
    // root mover: the owner's transform update calls serial_update; the
    // scheduled (parallel) mode computes the bones in a task-pool job of
    // their own; not updated: mt_update does nothing.
    static constexpr u8 mode_root_mover = 0;
    static constexpr u8 mode_scheduled = 1;
    static constexpr u8 mode_not_updated = 2;
    static constexpr u8 mode_update_mask = 7;
    // This update's bones are computed in a task-pool job.
    static constexpr u8 mode_async_bones = 8;
    // The owner is updated on a worker already: its bones are computed in
    // place rather than in a job of their own.
    static constexpr u8 mode_in_place = 16;

    // Bone masks and poses of an instance hold this many bones; the manager
    // makes no instance of a larger skeleton.
    static constexpr u32 max_bones = 128;

    virtual ~skeleton() = default;

    // ---- visibility ----
    // Sets or clears the bone's drawn bit, with recursive also of every
    // bone below it.
    virtual void bone_visible(u16 bone, int visible, int recursive) { (void)bone, (void)visible, (void)recursive; }
    // The bone's drawn bit; true for an instance without bone masks.
    virtual bool bone_drawn(u16 bone) const
    {
        (void)bone;
        return true;
    }
    // The drawn bit of the bone an attachment point hangs from (walking up
    // locators and auxiliary bones); true when the chain ends at no bone.
    virtual bool attp_visible(u16 id) const
    {
        (void)id;
        return true;
    }
    // bone_visible on that bone; false, with nothing changed, when the
    // chain ends at no bone.
    virtual bool attp_visible(u16 id, int visible, int recursive)
    {
        (void)id, (void)visible, (void)recursive;
        return false;
    }
    // The render smoothing rate per second; 255: none.
    virtual void post_smooth(u8 smoothing) { (void)smoothing; }

    // The damage factor of hits on the bone: the hit preset's, 1 for a
    // bone it does not name.
    virtual float bone_hit_factor(u16 bone) const { return hit_preset ? hit_preset->factor(bone) : 1.0f; }
    // The voice name of the skeleton's speaker; empty for none.
    virtual const str_shared& voice() const { return voice_name; }
    // The bone without a parent; 0xFFFF without bones.
    virtual u16 root_bone() const { return model && model->skeleton ? model->skeleton->root : u16(0xFFFF); }
    // The game material of a bone (the model's table), 0xFFFF for none.
    virtual u16 bone_material(u16 bone) const
    {
        return model ? model->materials.find(bone, material_set) : u16(0xFFFF);
    }

    // ---- making ----
    // A new instance of the same model, hit preset and voice, constructed,
    // without players or owner; the caller owns it. Null when this kind of
    // instance cannot be copied.
    virtual skeleton* clone() const { return nullptr; }
    // (Re)builds the pose from the model: every bone drawn, identity
    // transforms, no locator computed.
    virtual void construct() {}

    // ---- the owner's update ----
    // The control wants per-update work (mt_update).
    virtual bool need_update() const { return false; }
    // That work must run on the game thread.
    virtual bool mtrpc_restricted() const { return false; }
    // The control plays.
    virtual bool is_active() const { return false; }
    virtual void mt_update() {}
    // Brings the bones up to date now; `reason` names the caller.
    virtual void serial_update(const char* reason) { (void)reason; }
    // The owner's render state was written this frame: the skinning
    // matrices for the renderer follow.
    virtual void commit_renderstate() {}

    // ---- bind-pose views for debugging (the definition's transforms) ----
    virtual _matrix dbg_bind_transform(u16 bone) { return (void)bone, m4f_identity; }
    virtual void dbg_bind_transform(u_vector<_matrix>& out) { out.clear(); }
    virtual void dbg_locator_bind_transform(u_vector<_matrix>& out) { out.clear(); }

    // ---- attach points ----
    // Model-space transforms of attachment points; the id is not checked
    // (callers test for 0xFFFF first). An auxiliary bone is its offset
    // (quaternion as stored) carried by its parent's transform.
    //
    // The point's transform, a stale locator computed first; `force` not 0
    // computes it at once rather than with the next bones. From any thread:
    // a locator is checked, computed and read under the skeleton lock,
    // which it waits for; a bone is read under it when the lock is free or
    // the caller's, else (another thread's bone pass holds it) from the
    // copy the last finished pass published, without waiting.
    virtual matrix_43T attp_transform(u16 id, int force) const
    {
        (void)id, (void)force;
        return m43f_identity;
    }
    // The same without waiting: a locator whose skeleton lock another
    // thread holds keeps its last transform, read without the lock. False,
    // with `out` untouched, when the point hangs on a locator never
    // computed. For code that may hold another skeleton's lock.
    virtual bool attp_transform_nodeadlock(u16 id, matrix_43T& out)
    {
        (void)id, (void)out;
        return false;
    }
    // The last transforms, computing nothing and waiting for no lock (bones
    // as attp_transform reads them, locators without the lock); false as
    // above. Safe inside the skeleton's own bone pass.
    virtual bool attp_transform_nocalc(u16 id, matrix_43T& out) const
    {
        (void)id, (void)out;
        return false;
    }
    // One pose for a reader on any thread (a ray through the owner's
    // collision form): the owner's transform and the model transforms of
    // `count` bones (ids below the bone count), all of the same update.
    // Taken as attp_transform takes bones: when the skeleton lock is free
    // or the caller's, `owner_xform` (the owner's own transform, which its
    // update writes while it holds that lock) and the live bones are read
    // under it; else, without waiting, the copy the last finished update
    // published, the owner's transform of that update with its bones.
    // False, nothing written, while no update has published one. The body
    // here (for test doubles) copies `owner_xform` and asks attp_transform.
    virtual bool read_pose(const _matrix& owner_xform, _matrix& xform, const u16* bones, u32 count,
                           matrix_43T* out) const
    {
        xform = owner_xform;
        for (u32 i = 0; i < count; ++i)
            out[i] = attp_transform(bones[i], 0);
        return true;
    }
    // Makes one locator (attachment id) current: deferred to the coming
    // bones in the parallel mode unless forced; try_lock gives up rather
    // than wait for another thread's skeleton lock.
    virtual void calculate_locator(u16 id, int force, int try_lock) { (void)id, (void)force, (void)try_lock; }
    // Makes a locator's bind pose (q, t, relative to the attachment point
    // `parent`) model-space; `option` forces the parent's computation.
    virtual void locator_global(_quat& q, _vector& t, u16 parent, int option) const
    {
        (void)q, (void)t, (void)parent, (void)option;
    }

    // ---- players ----
    // The instance as the skeleton library's own (bones, bind poses, bone
    // callbacks); null for other kinds.
    virtual cskeleton* is_cskeleton() { return nullptr; }
    virtual animated_control* is_animated() { return nullptr; }
    virtual scripted_control* is_scripted() { return nullptr; }
    virtual fx* is_fx() { return nullptr; }
    // A direct motion player whose time tags go to `callback`.
    virtual void create_animated(animated_callback* callback) { (void)callback; }
    // A scripted player running `graph`, or the graph of the skeleton
    // definition when null.
    virtual void create_scripted(const as::block_data* graph) { (void)graph; }
    virtual bool fx_enabled() const { return false; }
    virtual void create_fx() {}
    // Deletes the player (and with with_fx the facial player), after
    // dropping the instance's queued jobs.
    virtual void destroy_control(int with_fx) { (void)with_fx; }
    // Drops the players and the animation state; the owner is let go.
    virtual void clear() {}
    // Takes the callback out of every motion channel.
    virtual void remove_callbacks(const serializable_callback& callback) { (void)callback; }
    // The owner joined or left the entity scheduler.
    virtual void on_scheduler_reg() {}
    virtual void on_scheduler_unreg() {}

    // The model description; its skeleton definition names the bones and
    // locators of this instance.
    gtl::intrusive_ptr<uskeleton::model_value> model;
    // The object the instance animates.
    gtl::weak_ptr<uobject> owner;
    // Null when the model names no preset or it cannot be loaded.
    gtl::intrusive_ptr<uskeleton::hit_preset> hit_preset;
    str_shared voice_name;
    // Update mode (the low three bits) and the mode_ flags above.
    u8 mode = mode_scheduled;
    // The game material that overrides the bones' own (saved with the
    // owner's state as its low byte).
    u16 game_mtl_override = 0;
    // The instance's set in the skeleton's material table.
    u16 material_set = 0;
};

} // namespace uskeleton
