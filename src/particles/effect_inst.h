#pragma once
// One playing effect: the live simulation state that a render model makes
// through particle_manager::alloc_inst, configures, plays and reads, and
// lets go of with free_inst; the manager steps it every frame and destroys
// it after it is let go.
//
// Threads: the owner (a render model) writes the set-up fields under
// `lock`; the step writes the simulation fields under the manager's update
// lock and the instance's `lock`. A tick flips `current` and sets `count`
// under `lock` and then publishes the pair, with the step it reached, in
// one atomic word, which a reader takes with drawn() (no lock), so that a
// draw never pairs one buffer with the other's count. `released` is set by the owner and read
// by the step, which alone destroys the instance.

#include <atomic>
#include <cfloat>

#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "particles/ep_action.h"
#include "particles/particle.h"
#include "particles/physx_preset.h"

namespace upapi {

struct effect_def;

struct alignas(16) effect_inst {
    effect_inst();

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The buffer the render model reads and its live particles, as one tick
    // left them.
    // The step and its ticks are those the buffer was simulated to.
    struct shown_buffer {
        const particle_t* particles;
        u32 count;
        u16 step, step_ticks;
    };
    shown_buffer drawn() const
    {
        const u64 word = m_shown.load(std::memory_order_acquire);
        return {particles[(word >> 31) & 1], u32(word & 0x7FFFFFFF), u16(word >> 32), u16(word >> 48)};
    }
    // Publishes `current`, `count`, `step` and `step_ticks` together; under
    // `lock`.
    void publish()
    {
        m_shown.store(u64(current & 1) << 31 | (count & 0x7FFFFFFF) | u64(step) << 32 | u64(step_ticks) << 48,
                      std::memory_order_release);
    }

    effect_def* def = nullptr;
    // The double buffer of `capacity` records each, taken by the render
    // model through the renderer's shared memory.
    particle_t* particles[2] = {nullptr, nullptr};
    u32 current = 0;
    u32 count = 0;
    u32 capacity = 0;
    // The larger of `count` before and after the last tick.
    u32 count_max = 0;
    u32 start_time = 0;  // ms of its clock at play
    u32 time = 0;        // ms up to which it is stepped
    // The world box of the particles; empty (min above max) to begin.
    _vector bbox_min = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    _vector bbox_max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    matrix_43T transform = m43f_identity;
    matrix_43T modifier_transform = m43f_identity;
    // The packed list of a modifier applied to the effect; null when none.
    const PActionBase* modifier_actions = nullptr;
    u32 modifier_actions_size = 0;
    u16 step = 0;
    // 33 ms ticks the current step covers.
    u16 step_ticks = 1;
    // The next particle's id: 14 bits, wrapping after 16383.
    u16 next_id = 0;
    // The last sprite frame chosen at random; 65535 none yet.
    u16 last_frame = 65535;
    u32 seed;
    _vec4<float> parent_color = {1, 1, 1, 1};
    _vec3<float> velocity = {0, 0, 0};
    _vec3<float> scale = {1, 1, 1};
    float emit_accumulator = 0;
    u32 warmup_left = 0;  // ms
    float frozen_time = 0;  // ms
    bool stopping = false;
    // It has had a tick since it was played: a soft stop asked before that
    // still lets the first tick emit (the owner stops by the clock, which
    // slow frames or the game thread running ahead of the step's job can
    // put past the stop before the step gave the effect any tick).
    bool ticked = false;
    bool simple_mode = false;
    bool always_update = false;
    bool playing = false;
    std::atomic<bool> released{false};
    // On the game clock (true) or the real-time one (false).
    bool pausable = true;
    bool frozen = false;
    bool execute = false;
    threading::spin_lock lock;

private:
    std::atomic<u64> m_shown{u64(1) << 48};
};

} // namespace upapi
