#pragma once
// The skeleton instance: the animated pose of one skeletal render model,
// which the model hands out as its control(). Made and destroyed by the
// skeleton manager (create_control, destroy_control) with the model's
// description, its hit-factor preset and its voice.

#include "animation/hit_preset.h"
#include "animation/model_value.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace as {
struct block_data;
}
class animated_control;
class fx_control;
class scripted_control;
class serializable_callback;
class uobject;
namespace uskeleton {
class animated_callback;
}

class cskeleton {
public:
    // The low three bits of `mode`: how the owner updates the control.
    static constexpr u8 mode_root_mover = 0;
    static constexpr u8 mode_scheduled = 1;
    static constexpr u8 mode_not_updated = 2;
    static constexpr u8 mode_update_mask = 7;
    // The bones are computed asynchronously.
    static constexpr u8 mode_async_bones = 8;

    // Bone masks and poses of an instance hold this many bones; the manager
    // makes no instance of a larger skeleton.
    static constexpr u32 max_bones = 128;

    virtual ~cskeleton() = default;

    // The owner's render state was written this frame (the scheduler's
    // commit job, on a task-pool thread): the pose for the renderer follows.
    virtual void commit_renderstate() {}

    // The voice name of the skeleton's speaker; empty for none.
    virtual const str_shared& voice() const { return voice_name; }
    // The bone without a parent; 0xFFFF without bones.
    virtual u16 root_bone() const { return model && model->skeleton ? model->skeleton->root : u16(0xFFFF); }
    // The game material of a bone (the model's table), 0xFFFF for none.
    virtual u16 bone_material(u16 bone) const { return model ? model->materials.find(bone, material_set) : u16(0xFFFF); }

    // The damage factor of hits on the bone: the hit preset's, 1 for a
    // bone it does not name.
    virtual float bone_hit_factor(u16 bone) const { return hit_preset ? hit_preset->factor(bone) : 1.0f; }

    // ---- the owner's update ----
    // The control wants per-update work (mt_update).
    virtual bool need_update() const { return false; }
    // That work must run on the game thread.
    virtual bool mtrpc_restricted() const { return false; }
    virtual void mt_update() {}
    // Marks a serial update point with a tag.
    virtual void serial_update(const char* reason) { (void)reason; }

    // ---- attach points ----
    virtual bool attp_visible(u16 id) const
    {
        (void)id;
        return true;
    }
    // The attach point's transform in model space; `mode` goes to the
    // locator computation (1 when computing an attach offset).
    virtual matrix_43T attp_transform(u16 id, int mode) const
    {
        (void)id, (void)mode;
        return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    }

    // Makes a locator's bind pose (q, t, relative to the attachment point
    // `parent`) model-space; `option` is the locator computation's.
    virtual void locator_global(_quat& q, _vector& t, u16 parent, int option) const
    {
        (void)q, (void)t, (void)parent, (void)option;
    }

    // ---- players of the control ----
    virtual animated_control* is_animated() { return nullptr; }
    virtual scripted_control* is_scripted() { return nullptr; }
    virtual fx_control* is_fx() { return nullptr; }
    virtual void create_animated(uskeleton::animated_callback* callback) { (void)callback; }
    // A scripted player running `graph`, or the graph of the skeleton
    // definition when null.
    virtual void create_scripted(const as::block_data* graph) { (void)graph; }
    virtual bool fx_enabled() const { return false; }
    virtual void create_fx() {}
    // Drops the players and the animation state.
    virtual void clear() {}
    // Takes the callback out of every motion channel.
    virtual void remove_callbacks(const serializable_callback& callback) { (void)callback; }
    virtual void post_smooth(u8 smoothing) { (void)smoothing; }
    // The owner joined or left the entity scheduler.
    virtual void on_scheduler_reg() {}
    virtual void on_scheduler_unreg() {}

    // The model description; its skeleton definition names the bones and
    // locators of this instance.
    gtl::intrusive_ptr<uskeleton::model_value> model;
    // The object the control animates.
    gtl::weak_ptr<uobject> owner;
    // Null when the model names no preset or it cannot be loaded.
    gtl::intrusive_ptr<uskeleton::hit_preset> hit_preset;
    str_shared voice_name;
    u8 mode = mode_scheduled;
    // The game material that overrides the bones' own (saved with the
    // owner's state as its low byte).
    u16 game_mtl_override = 0;
    // The instance's set in the skeleton's material table.
    u16 material_set = 0;
};
