#pragma once
// renderable: the render part of a world object that draws something
// (uobject::dcast_renderable returns it).
//
// The renderer draws an object from its render state: for each of up to
// three model slots the transform of this frame and of the previous one (for
// motion vectors) and a counted model reference, plus the object's visual
// and the number of used slots. The state is written only by the entity
// scheduler's commit jobs (between the serial half and the drawing of a
// frame, see objects/scheduler/entity_scheduler.h) and made or dropped there;
// the renderer reads it while it draws.
//
// `next` is the object drawn together with this one after it (a drawing
// child); the state keeps it as a weak reference, so a state never keeps
// another object alive, beside the plain pointer to its render part.
//
// Threads: the commit jobs run on task-pool threads, one job per object in a
// frame; the scheduler's wait (commit_sync) orders them before the drawing.
// Nothing else writes a state: a placement that must show no motion asks
// the next commit for it (reset_motion, any thread).
// Every gathering that reads a state (the main view's, and the shadow and
// reflection jobs the drawing starts, look-ahead prefetches included) runs
// between that wait and the end of the frame's drawing; none starts between
// frames (r_water gathers no reflection for a patch added then).

#include <atomic>

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "core/types.h"
#include "uRender/models/model.h"

class uobject;
class weapon_item;
namespace urender {
class irender_owner;
}

class renderable {
public:
    static constexpr u32 max_slots = 3;

    struct renderstate {
        // The transforms as three rows of four floats (the transposed 4x3).
        // A first value of the largest finite float marks a transform as
        // unset: the first commit copies its transforms into `previous`, so
        // a new state shows no motion.
        matrix_43T current[max_slots];
        matrix_43T previous[max_slots];
        gtl::intrusive_ptr<urender::model> models[max_slots];
        u32 slots = 0;
        gtl::weak_ptr<uobject> next;
        // The render part of `next`, written with it by the commit: the
        // renderer follows it while `next` is alive (expired() needs no
        // complete object type, so the renderer never includes the object
        // model to walk the chain).
        renderable* next_part = nullptr;
    };

    // Fills the render auxiliary values of a drawn item of the object; the
    // render front calls it when it sets the item's shader values.
    using aux_provider = fastdelegate::FastDelegate<void(_vec3<float>&)>;
    // Called by the scheduler once per frame in which the renderer drew the
    // object, on the secondary thread; what it does is the renderer's.
    using visible_callback = fastdelegate::FastDelegate<void()>;

    // Fields of the first render word, the ambient occlusion's: the low
    // byte of the engine frame of its last update, the value in use and the
    // computed or stored value (0..65535 for 0..1; the target doubles as
    // the blink phase), whether the value is computed at run time, wanted
    // again, initialised, and blinking near the camera.
    static constexpr u64 dao_stamp_bits = 0xFF;
    static constexpr u64 dao_current_bits = u64(0xFFFF) << 8;
    static constexpr u32 dao_current_shift = 8;
    static constexpr u64 dao_dynamic = u64(1) << 24;
    static constexpr u64 dao_request = u64(1) << 25;
    static constexpr u64 dao_ready = u64(1) << 26;
    static constexpr u64 dao_blink = u64(1) << 27;
    static constexpr u64 dao_target_bits = u64(0xFFFF) << 28;
    static constexpr u32 dao_target_shift = 28;

    // Bit 49 of the first render word: the object shows in water
    // reflections.
    static constexpr u64 reflection_bit = u64(1) << 49;
    // The first render word: the frame byte of the last dao update (255),
    // dao enabled (bit 24), dao to recompute (bit 25), the two render
    // options of the spawn data (bits 47, 48) and the reflection bit.
    static constexpr u64 initial_word0 =
        255u | (u64(1) << 24) | (u64(1) << 25) | (u64(1) << 47) | (u64(1) << 48) | reflection_bit;

    renderable() = default;
    renderable(const renderable&) = delete;
    renderable& operator=(const renderable&) = delete;
    virtual ~renderable() { do_destroy_renderstate(); }

    // The world object that owns this part, as the renderer sees it, or null.
    virtual urender::irender_owner* dcast_render_owner() { return nullptr; }
    // The counted base of that object (what the rendered-object list keeps
    // a weak pointer to), or null.
    virtual gtl::intrusive_base* counted_object() { return nullptr; }
    // The owning object, followed up its attachments to the root, is in the
    // entity scheduler (the analysis blurs only such objects' motion); the
    // object model answers, a part without an object is not. Any thread:
    // the game half may re-parent meanwhile (the object model says how it
    // reads the chain).
    virtual bool root_scheduled() const { return false; }
    virtual weapon_item* dcast_weapon_item() { return nullptr; }

    // Makes the state when there is none, every transform marked unset.
    void do_create_renderstate();
    // Drops the state; nothing when there is none.
    void do_destroy_renderstate();
    renderstate* render_state() const { return m_state; }
    // Asks the next commit to show no motion: it writes the new transforms
    // into `previous` as well, so an object placed anew jumps there instead
    // of smearing from where it was. Any thread (a timer callback of the
    // game half places objects while the frame is drawn): the state itself
    // is left to the commit, which takes the request (take_motion_reset).
    void reset_motion() { m_motion_reset.store(true, std::memory_order_relaxed); }
    bool take_motion_reset() { return m_motion_reset.exchange(false, std::memory_order_relaxed); }

    // The auxiliary values the render front uses (the provider is taken
    // under aux_lock and called outside it): the provider's, or the
    // second render word's three 21-bit fields, each decoded as
    // field x 2048 / 2,097,150 - 1024.
    _vec3<float> aux_values() const;
    // Stores the values into the second word, each clamped to
    // [-1024, 1024] (a 21-bit field cannot hold more; NaN becomes 0); bit 63
    // is kept.
    void aux_values(const _vec3<float>& values);
    // The ambient-occlusion sample the drawing sends with the object (the
    // shaders' entity_instance): the aux position, and as w the current
    // intensity (bits 8-23 of word 0 / 65535, doubled while it blinks).
    _vector ambient_sample() const;
    // One field of a packed aux word, and all three.
    static float aux_decode(u64 word, u32 field);
    static _vec3<float> aux_decode(u64 word);
    // A value clamped and packed into its field (the other bits zero), and
    // all three into `word`, keeping its bit 63.
    static u64 aux_encode(float value, u32 field);
    static u64 aux_encode(const _vec3<float>& values, u64 word);
    // The bit of the aux word that is no aux value.
    static constexpr u64 aux_keep_bit = u64(1) << 63;
    // A child's dao follows its parent's: the current and target values are
    // taken over and the recompute mark cleared, unless the child blinks.
    void inherit_dao(const renderable& parent);

    // Written and read under aux_lock: scripts install it while the
    // renderer may call it.
    aux_provider on_aux_values;
    // Guards the provider and the aux animation of the owning object.
    mutable threading::spin_lock aux_lock;
    visible_callback on_visible;
    // The render job of a water surface (spatial flag 0x8): the main view's
    // gathering queues it on the pool each frame the surface is in view,
    // instead of drawing the object (urender::r_water).
    using job = fastdelegate::FastDelegate<void()>;
    job render_job;
    // Runs render_job, then tells the water surfaces it has run, whatever
    // it did (pool thread).
    void run_render_job();
    // Non-zero: the object is reported each frame it is drawn in the main
    // view (cengine's rendered-object list), as it is when it has a
    // render_job.
    u8 report_drawn = 0;
    bool asks_report() const { return report_drawn != 0 || bool(render_job); }
    // Bit 1: direct parts: drawn with the main projection in the near depth
    // range, the attachment chain not followed (first-person items). Set and
    // cleared on the game thread (a level graph's aura) while the gathering
    // jobs read it.
    static constexpr u8 flag_direct_parts = 0x2;
    threading::relaxed<u8> renderable_flags{0};
    // Dao state and the render options (word 0); the render auxiliary vector,
    // three 21-bit fields (word 1). Word 0 is written by the main thread and
    // by the ambient-occlusion jobs of the light server, always whole (their
    // updates compare and exchange it).
    std::atomic<u64> render_word0{initial_word0};
    u64 render_word1 = 0;
    // Rewrites word 0 as `change` of it in one compare-and-exchange, retried
    // while another thread wrote the word meanwhile (so `change` may run
    // more than once and must only compute): a job's update made in between
    // is never lost. Returns the word `change` was given last.
    template <class Change>
    u64 change_word0(Change change)
    {
        u64 seen = render_word0.load(std::memory_order_acquire);
        while (!render_word0.compare_exchange_weak(seen, change(seen), std::memory_order_acq_rel))
            ;
        return seen;
    }

private:
    renderstate* m_state = nullptr;
    std::atomic<bool> m_motion_reset{false};
};
