#pragma once
// cskeleton: the skeleton library's skeleton instance (skeleton.h says who
// calls it and from where). It keeps, in one 16-byte-aligned block made by
// the first construct, per bone the model-space transform and the skinning
// matrices of this and the previous commit, per locator a lazily computed
// transform with the stamp of the update it belongs to, the bind keys the
// players start from, the bones' parents and their breadth-first order.
//
// The update cycle. Once per engine millisecond at most, pre_update asks
// the player to advance (update_tracks) and decides: busy (compute the
// bones), idle (computed once more from the bind pose, then skipped while
// nothing plays) or done. Depending on the update mode the bones are then
// computed in place, or (parallel mode) in a task-pool job that holds a
// share of the entity registry's serial-job count until it ends, so that
// the frame does not pass its synchronisation point before the bones are
// there; inside a parallel update group's job the group's bone jobs are
// gathered and queued together when it ends (taskpool::batch), where
// drop_jobs still reaches them. Locators are computed only when asked for: in the parallel mode a
// request without force is answered with the last transform and the
// locator is computed with the coming bones, and with every update while
// it stays asked for.
//
// The skeleton lock. Every update holds the owner's lock word (the one its
// scheduler update holds, re-entrant), or one global lock when the instance
// has no living owner; the masks, stamps, update times and matrices are
// plain data under that lock. A locator asked of attp_transform or
// calculate_locator is checked, computed and copied out under it, since
// those come from other threads while the owner's update runs (the main
// thread's render pass draws on a screen's locator while an update worker
// computes its bones). attp_transform_nodeadlock (calculate_locator's try
// form) only tries it: when another thread holds it, the locator's stamp is
// set to the update time and its last matrix read without the lock, while
// that thread may write them, since a caller that must not wait takes a
// matrix of this or the last pass.
//
// Bones asked of attp_transform, attp_transform_nodeadlock and
// attp_transform_nocalc come from other threads too (a ray cast from an
// update worker meets another object's skeleton collision form while that
// object's bone pass runs on the secondary thread). They are read under the
// skeleton lock when the asking thread holds it (the bone pass itself) or
// can take it at once; when another thread holds it, only tried, never
// waited for (the asker may hold its own object's lock word, and two
// updates casting rays at each other would wait on each other), the answer
// is the published copy: every bone pass ends by copying the model
// transforms there under the publish lock, a leaf lock held for that copy
// or one matrix's read alone. read_pose (a ray through the owner's skeleton
// collision form) takes the owner's transform with the bones by the same
// rule, so that one ray sees one pose: the owner's update writes its
// transform while it holds the owner's lock word (its transform step, in
// the scheduler update that also runs mt_update), and every mt_update and
// bone pass publishes, with the bones, the owner's transform it sees under
// that lock (an idle update its transform alone: the bones stand). The
// publish lock is then held for one pose's copy. The renderer's skinning
// reads (bones(), commit_renderstate) stay unlocked: they come after every
// update of the frame.

#include <atomic>

#include "animation/motion/motion.h"
#include "animation/player/control.h"
#include "animation/skeleton/skeleton.h"
#include "core/containers/sbitarray.h"
#include "core/threading/mutex.h"

class fx_control;

namespace uskeleton {

// The count of task-pool jobs the frame waits for before it passes its
// synchronisation point (the entity registry's serial-job count), of which
// a bone job holds one share while it is queued or runs; null while no
// registry runs, and then no bone job is queued. The object model installs
// the function before main.
using job_shares_fn = std::atomic<s32>* (*)();
extern job_shares_fn g_job_shares;

struct bone_inst {
    // Model-space transform of the update cycle.
    matrix_43T model;
    // The skinning matrix the renderer reads (m2b followed by model).
    matrix_43T render;
    // The skinning matrix of the commit before; a first element of
    // float_max marks it unset.
    matrix_43T previous;
};

struct locator_inst {
    matrix_43T transform;
    // Engine time of the update it was last computed or scheduled for;
    // no_stamp for never.
    u32 stamp;
};

} // namespace uskeleton

class cskeleton final : public uskeleton::skeleton {
public:
    static constexpr u32 no_stamp = 0xFFFFFFFF;
    static constexpr u8 no_smoothing = 255;

    cskeleton() = default;
    cskeleton(const cskeleton&) = delete;
    cskeleton& operator=(const cskeleton&) = delete;
    ~cskeleton() override;

    // ---- uskeleton::skeleton ----
    void bone_visible(u16 bone, int visible, int recursive) override;
    bool bone_drawn(u16 bone) const override;
    bool attp_visible(u16 id) const override;
    bool attp_visible(u16 id, int visible, int recursive) override;
    void post_smooth(u8 rate) override { m_post_smooth = rate; }
    skeleton* clone() const override;
    void construct() override;
    cskeleton* is_cskeleton() override { return this; }
    bool need_update() const override { return m_control && m_control->need_update(); }
    bool mtrpc_restricted() const override { return m_control && m_control->mtrpc_restricted(); }
    bool is_active() const override { return m_control && m_control->is_active(); }
    void mt_update() override;
    void serial_update(const char* reason) override;
    _matrix dbg_bind_transform(u16 bone) override;
    void dbg_bind_transform(u_vector<_matrix>& out) override;
    void dbg_locator_bind_transform(u_vector<_matrix>& out) override;
    void commit_renderstate() override;
    matrix_43T attp_transform(u16 id, int force) const override;
    bool attp_transform_nodeadlock(u16 id, matrix_43T& out) override;
    bool attp_transform_nocalc(u16 id, matrix_43T& out) const override;
    bool read_pose(const _matrix& owner_xform, _matrix& xform, const u16* bones, u32 count,
                   matrix_43T* out) const override;
    void calculate_locator(u16 id, int force, int try_lock) override;
    void locator_global(_quat& q, _vector& t, u16 parent, int option) const override;
    animated_control* is_animated() override { return m_control ? m_control->is_animated() : nullptr; }
    scripted_control* is_scripted() override { return m_control ? m_control->is_scripted() : nullptr; }
    uskeleton::fx* is_fx() override;
    void create_animated(uskeleton::animated_callback* callback) override;
    // A graph runner of `graph`, or of the script of the model's skeleton
    // (the skeleton manager's, shared) when null, started at once; it
    // replaces the control the instance had. Nothing without a graph.
    void create_scripted(const as::block_data* graph) override;
    // The skeleton definition names a facial-animation actor.
    bool fx_enabled() const override;
    // A facial player, once: none when its actor cannot be had.
    void create_fx() override;
    void destroy_control(int with_fx) override { idestroy_control(with_fx, 1); }
    void clear() override { iclear(1); }
    void remove_callbacks(const serializable_callback& callback) override;
    void on_scheduler_reg() override;
    void on_scheduler_unreg() override;

    // ---- for the players ----
    // Drops the instance's queued jobs when asked, deletes the players,
    // resets callbacks, masks, visibility, smoothing and the material
    // override and lets the owner go; the pose and its times stay.
    void iclear(int remove_jobs);
    void idestroy_control(int with_fx, int remove_jobs);
    // The bind pose of the bone and every bone below it, parents first.
    void calc_bones(const uskeleton::bone_def* bone);
    // The instance's own pose, as without a player: the bind pose, the
    // driven and dynamic bones, then the pending locators. A player whose
    // pose fails falls back to it.
    void calc_bones_and_locs();
    // A bone's model transform from a local rotation and position: local
    // followed by the parent's current model transform, then the bone
    // callback when the bone is one of its bones.
    void bone_apply(const uskeleton::bone_def* bone, uskeleton::bone_inst* out, const _quat& q, const _vector& t);
    // Sets a bone's model transform as it stands (no parent, no callback).
    void bone_apply_global(u16 bone, const matrix_43T& model_transform) { m_bones[bone].model = model_transform; }
    // The bones a driven bone changed get their direct children placed
    // again from their rest keys (a procedural bone's pose).
    void place_children_at_rest(u16 bone);
    // Adds the facial player's delta of the bone to its local key, when the
    // player drives the bone.
    void bone_apply_fx(const uskeleton::bone_def* bone, uskeleton::bone_key& key) const;
    fx_control* fx_player() const { return m_fx; }
    // The locators of the mask (locator numbers) from the current bones.
    void do_calc_locators(const uskeleton::bone_mask& mask);
    // One locator from its definition into its instance.
    void calculate_locator(const uskeleton::locator_def* def, int force);
    // out = local followed by the transform of `parent` (a bone, computed
    // at once first when forced, or a locator, made current first).
    void locator_global(u16 parent, const matrix_43T& local, matrix_43T& out, int force);

    // Hands the task-pool job its share of the registry's serial-job count
    // back; also for jobs dropped before they ran.
    void control_task_ser();

    u32 bone_count() const { return m_bone_count; }
    u32 locator_count() const { return m_locator_count; }
    uskeleton::bone_inst* bones() const { return m_bones; }
    uskeleton::locator_inst* locators() const { return m_locators; }
    const uskeleton::bone_def* bone_defs() const { return m_bone_defs; }
    const uskeleton::bone_key* bind_keys() const { return m_bind_keys; }
    // Each bone's parent id (255 for the root).
    const u8* bone_parents() const { return m_bone_parents; }
    // Bone ids in breadth-first order from the root: parents first.
    const u8* bone_order() const { return m_bone_order; }
    const uskeleton::bone_mask& visible() const { return m_visible; }
    uskeleton::control* control() const { return m_control; }
    // Engine time of the last update that computed bones; no_stamp before.
    u32 time() const { return m_time; }
    u32 prev_time() const { return m_prev_time; }
    const uskeleton::bone_mask& locators_pending() const { return m_locators_pending; }

    // The spring state of each dynamic bone (procedural_bones.h), grown by
    // the dynamic pass and kept for the instance's life.
    u_hvector<procedural::dynamic_bone::runtime_data, 16> dynamic_bone_states;

    // Bones whose model transforms go through bone_callback (a physics
    // shell's), set together with it.
    uskeleton::bone_mask callback_bones;
    uskeleton::bone_callback* bone_callback = nullptr;

private:
    class lock;

    bool pre_update(bool& need_control, bool serial);
    void post_update_mt(bool need_control);
    void compute(bool need_control, bool notify);
    void calc_bones_self(bool notify);
    void calc_bones_control(bool notify);
    void calc_locators(const uskeleton::bone_mask& mask);
    void notify_owner(bool notify);
    // Copies the owner's transform, and with `bones` the bones' model
    // transforms, to the published copy; under the skeleton lock, at the
    // end of every update (bones: of every bone pass).
    void publish_pose(bool bones);
    // A bone's model transform for any thread (see the skeleton lock above).
    matrix_43T bone_model(u16 bone) const;
    void defer_locator(u32 index);
    // calculate_locator's work, under the skeleton lock, which also copies
    // the locator's matrix to `out` when given; whether the matrix was ever
    // computed once it returns (false, out untouched, for an id that is no
    // locator, or a locator never computed whose lock the try form found
    // held).
    bool update_locator(u16 id, int force, int try_lock, matrix_43T* out);
    // The try form's answer while another thread holds the lock.
    bool give_up_locator(uskeleton::locator_inst& inst, matrix_43T* out);
    void remark_locators(bool speaking);
    void allocate_bone_data(u32 locators);
    void fill_bind_data();
    void drop_jobs();
    void delete_control();
    void delete_fx();
    bool fx_playing();
    // The facial player's step of a busy update (near: within 15 m of the
    // camera and the owner wants faces).
    void update_fx(bool playing);
    u32 locator_index(u16 id) const { return u32(id) - m_bone_count; }
    const uskeleton::locator_def& locator_def_of(u32 index) const;
    // The bone an attachment point hangs from; 0xFFFF when none.
    u16 bone_of_attp(u16 id) const;
    matrix_43T aux_offset(u32 aux) const;
    template <class End>
    bool aux_transform(u16 id, matrix_43T& out, End&& end_of) const;

    uskeleton::bone_mask m_visible;
    uskeleton::bone_mask m_visible_committed;
    uskeleton::bone_inst* m_bones = nullptr;
    uskeleton::locator_inst* m_locators = nullptr;
    // The model transforms of the last finished bone pass, one per bone,
    // the owner's transform of the last update, and whether an update has
    // written that transform yet: written by the update or its bone pass
    // (holding the skeleton lock) and read by askers from other threads,
    // all under m_published_lock.
    matrix_43T* m_published = nullptr;
    _matrix m_published_xform = m4f_identity;
    bool m_pose_published = false;
    mutable threading::spin_lock m_published_lock;
    const uskeleton::bone_def* m_bone_defs = nullptr;
    uskeleton::bone_key* m_bind_keys = nullptr;
    u8* m_bone_parents = nullptr;
    u8* m_bone_order = nullptr;
    u8 m_bone_count = 0;
    u32 m_locator_count = 0;
    void* m_bone_data = nullptr;
    uskeleton::control* m_control = nullptr;
    fx_control* m_fx = nullptr;
    u32 m_time = no_stamp;
    u32 m_prev_time = 0;
    uskeleton::bone_mask m_locators_pending;
    uskeleton::bone_mask m_locators_after_fx;
    u8 m_post_smooth = no_smoothing;
};
