#pragma once
// The simulation step: once a frame the manager's update advances the
// clocks, gives every playing instance that owes one a tick of 33 ms (at
// most one per step), and queues one job per processor on the task pool.
// Each job takes instances one at a time (an atomic index), skips those
// outside the view, and runs one tick of each: dead particles are removed,
// the definition's actions and a modifier's run over the particles, and a
// closing pass ages, turns, moves, animates and bounds every particle. The
// tick works in the buffer the render model is not reading, then flips.
//
// Jobs work in slices of 333 microseconds and requeue themselves, so that
// particle work interleaves with the frame's other jobs. There is no join
// inside the library: the frame's drain of the task pool ends the step's
// jobs before the next step. With `sync` the caller's thread runs them
// (the loading screen), still requeuing a job whose slice runs out.
//
// Threads: update and update_clear serialise on the manager's update lock;
// global_context is written by update before it queues the jobs and only
// read by them, but for `next`, taken by fetch-and-add. A job holds an
// instance's `lock` from the view test (which reads the stop flag and the
// box) through its tick; the render model takes it to play, stop or read.
// Every kernel gets the execute_context of its instance and tick, on the
// job's stack; the shared `random` is stepped atomically (p_vec.h).

#include <atomic>

#include "core/math/coloranim.h"
#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "particles/ep_action.h"
#include "particles/p_domain.h"
#include "particles/particle.h"

namespace upapi {

struct effect_def;
struct effect_inst;

// The length of a tick.
inline constexpr u32 tick_ms = 33;
inline constexpr float tick_seconds = 0.033f;
// A job's time slice.
inline constexpr u32 slice_microseconds = 333;
// Instances a job ticks between two looks at the slice's clock.
inline constexpr u32 slice_clock_every = 8;
// Within this distance of the camera an instance the physics simulates is
// stepped even out of view.
inline constexpr float physx_near_sq = 225;

struct execute_list {
    const PActionBase* actions = nullptr;
    u32 size = 0;
    // Rows: the X, Y and Z axes, the position with 1.
    _matrix transform = {};
};

// One instance's working record for one tick, on the job's stack.
struct execute_context {
    effect_inst* inst;
    particle_t* particles;  // the buffer being written
    u32 count;
    u32 capacity;
    execute_list lists[2];
    u32 list_count;
    const execute_list* current_list;
    _vector view_pos;
    _vector view_dir;
    // For each world axis a: (row a of the transform) . motion_factor *
    // velocity[a].
    pVec emitter_motion;
    // The instance's parent colour with fl_use_parent_color, else white.
    _vector color;
    int physx;
    const u16* frames;
    u32 frame_table_size;
    u16 next_id, last_frame;
    u32 seed;
    _vector bbox_min, bbox_max;
    float effect_rate_r, effect_rate_b;
    float emit_accumulator;
    // The view's width over its height as the step published it (below 0
    // before a frame set it).
    float aspect;

    const effect_def& def() const;
    // The step's length in seconds: step_ticks ticks.
    float dt() const;
    // The domain record at a distance from the start of the list being run.
    const pDomain& domain(u16 offset) const
    {
        return *reinterpret_cast<const pDomain*>(reinterpret_cast<const u8*>(current_list->actions) + offset);
    }
    // A new particle at index `count`, or null when the buffer is full or
    // the position or velocity is not finite.
    particle_t* spawn(const pVec& pos, const pVec& rotation, const pVec& vel, const pVec& rot_vel,
                      const _vec2<float>& size, const _vector& color, float aux, unsigned life_ms);
    // One step of the instance's own generator: its state.
    u32 seed_step();
};

// A kernel's copy of a domain record of the list being run, bound to its
// kernels, on the kernel's stack.
struct domain_copy {
    unsigned words[max_domain_words];
    domain_ops ops;

    domain_copy(const execute_context& ctx, u16 offset) : ops(ctx.domain(offset).copy(words)) {}
    // The copy moved by `m`.
    domain_copy(const execute_context& ctx, u16 offset, const _matrix& m) : domain_copy(ctx, offset)
    {
        ops.xform(ctx.domain(offset), m);
    }
    // The bound kernels point into the copy.
    domain_copy(const domain_copy&) = delete;
    domain_copy& operator=(const domain_copy&) = delete;
    // A point of the domain.
    pVec operator()() const { return ops.Generate(); }
};

// The step's shared job record.
struct execute_task_context {
    ~execute_task_context() { view.count = 0; }

    // One job: a slice, then its count in `in_flight` given back.
    void main_task();
    // Instances until all are taken or the slice is used up (then the rest
    // is queued as a new job).
    void run_slice();

    std::atomic<int> next{-1};  // the last index taken
    // Jobs queued and not yet returned: the step's caller waits for none
    // before it changes the instances or this context (a loading screen's
    // update may come while the frame's jobs still run).
    std::atomic<u32> in_flight{0};
    effect_inst* const* items = nullptr;
    u32 size = 0;
    _vector view_pos = {0, 0, 0, 1};
    _vector view_dir = {0, 0, 1, 0};
    float aspect = -1;
    frustum view;
};

extern execute_task_context global_context;

// Whether the physics world simulates particles (its advanced particle
// simulation is on), read once per job; installed by whoever owns the
// physics world. Null: never.
extern bool (*g_particles_physx_enabled)();

// One tick of one instance.
void execute_actions(const _vector& view_pos, const _vector& view_dir, effect_inst* instance, int physx);
// Removal of dead particles, then update_internal with the definition's
// rate animation.
void execute_alist_internal(execute_context& ctx);
void update_internal(execute_context& ctx, particle_t* first, const coloranim_base::key* keys,
                     const coloranim_base::key* keys_end, unsigned length, unsigned short smooth_type);
// Runs one action record by its type; kinds without a kernel yet do
// nothing.
void execute_action(const PActionBase* action, execute_context& ctx);
// Advances a particle's sprite animation by `frames`.
void calculate_frame(execute_context& ctx, particle_t& p, float frames);

// A transform's rotation alone: its position row (0, 0, 0, 1).
inline _matrix without_translation(const _matrix& m) { return {m.i, m.j, m.k, {0, 0, 0, 1}}; }

// The fields' quantisations.
u16 quantise16(float v);                // [0, 1] over 65535
u16 quantise(float v, float scale);     // [0, 1] over `scale`
u32 pack_color(const _vector& color);   // RGBA8, red lowest, truncated

} // namespace upapi
