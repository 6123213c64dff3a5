#pragma once
// uskeleton::control: what a skeleton instance (cskeleton) asks of the
// animation player it owns, the direct motion player or the scripted one,
// and uskeleton::bone_callback, through which a physics shell overrides
// bone transforms.
//
// The instance calls these under its skeleton lock, on the thread that
// updates its owner or in the task-pool job of a parallel update; the
// defaults describe a player that does not play.

#include "core/containers/sbitarray.h"
#include "core/containers/u_svector.h"
#include "core/math/matrix.h"
#include "core/types.h"

class animated_control;
class cskeleton;
class u_archive;
class scripted_control;

namespace uskeleton {

struct bone_def;
struct locator_def;

// Overrides the model transforms of the bones an instance names
// (cskeleton::callback_bones); `index` is the bone's rank among them.
class bone_callback {
public:
    virtual void callback(_matrix& model, const bone_def* bone, u32 index) = 0;

protected:
    ~bone_callback() = default;
};

using bone_mask = sbitarray<128>;

class control {
public:
    virtual ~control() = default;

    virtual bool is_active() const { return false; }
    virtual bool need_update() const { return false; }
    virtual bool mtrpc_restricted() const { return false; }
    // Advances the motions to the engine time; true when the bones must be
    // computed.
    virtual bool update_tracks() { return false; }
    // The part of a parallel update that runs on the scheduling thread
    // before the job.
    virtual void precalculate_bones(const bone_mask& pending, const bone_mask& after_fx)
    {
        (void)pending, (void)after_fx;
    }
    // Computes every bone of the instance, then the locators of both masks
    // (locator numbers, not attachment ids).
    virtual void calculate_bones(const bone_mask& pending, const bone_mask& after_fx)
    {
        (void)pending, (void)after_fx;
    }
    // Computes the locators of the mask (locator numbers) from the current
    // bones, or from `matrices` (one per bone) when given.
    virtual void do_calc_locators(const bone_mask& locators, const u_svector<_matrix, 128>* matrices)
    {
        (void)locators, (void)matrices;
    }
    // Computes one locator now.
    virtual void calculate_locator(const locator_def* def, int force) { (void)def, (void)force; }
    virtual animated_control* is_animated() { return nullptr; }
    virtual scripted_control* is_scripted() { return nullptr; }
    // The control's part of its owner's saved state.
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) { (void)out; }
    // A track update in steps; answers 0 and leaves `out` alone where the
    // control has none.
    virtual int update_tracks_partly(u32 step, u32& out)
    {
        (void)step, (void)out;
        return 0;
    }
    virtual void on_scheduler_reg() {}
    virtual void on_scheduler_unreg() {}
    // The next track update advances from now, not from the last one: for a
    // player that was set aside for a while (a shared view model lent
    // again), whose motions must not jump ahead by the pause.
    virtual void restart_tracks_time() {}

    // The facial control's frame of this update; the player applies the
    // facial keys when it is not 0.
    int fx_frame = 0;
    // The instance that owns the player; set when the instance makes it.
    cskeleton* owner = nullptr;
};

} // namespace uskeleton
