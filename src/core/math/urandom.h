#pragma once
// The engine's random numbers: a tiny linear congruential generator,
// stepped state = state * 214013 + 2531011 (mod 2^32), whose draw is
// (state >> 16) & 0x7FFF, an integer from 0 to 32,767.
//
// Two process-wide generators exist: urandom::game (game logic, the entity
// scheduler, the network connect) and urandom::primary (presentation:
// lights, particles, hints...). Both start at 1 in every process, before
// any code runs, and nothing reseeds them. Functions that draw from a stream
// chosen by their caller take a urandom::simple& and step it.
//
// Threads: the globals are stepped from the main thread, the secondary
// thread and the task pool's workers. Every step is therefore one relaxed
// atomic compare-and-swap on the state word: concurrent draws never lose or
// repeat a step, and together they consume exactly the single sequence the
// generator gives on one thread (which thread gets which number is up to
// the scheduler). Nothing orders other memory. Reading or setting `seed`
// directly (seeding, saving) is for the owner while no other thread steps
// the generator.

#include <atomic>

#include "core/types.h"

namespace urandom {

struct simple {
    u32 seed = 1;

    static constexpr u32 step(u32 state) { return state * 214013u + 2531011u; }
    static constexpr u32 draw_of(u32 state) { return (state >> 16) & 0x7FFFu; }

    // Steps the state; returns 0 to 32,767.
    u32 draw();
    // draw / 32767: [0, 1], both ends included.
    float unit() { return float(draw()) / 32767.0f; }
    // `count` units of consecutive steps, what as many unit() calls give on
    // one thread, taken by one compare-and-swap (concurrent draws come
    // before or after the whole run).
    void units(float* out, u32 count);
    // a + unit * (b - a): [a, b].
    float range(float a, float b) { return a + unit() * (b - a); }
    // a + draw mod (b - a): [a, b). An empty range (b <= a) gives a; it
    // still steps, so the sequence does not depend on the range asked for.
    s32 range(s32 a, s32 b);

private:
    // Steps the state `count` times in one compare-and-swap; returns the
    // state it stepped from.
    u32 advance(u32 count);
};

// One step of a generator that a single owner keeps in a plain word (a
// script block's own state): no atomic, since nobody else steps it.
inline u32 draw_owned(u32& state)
{
    state = simple::step(state);
    return simple::draw_of(state);
}

extern constinit simple primary;
extern constinit simple game;

// Bell-shaped values in [0, 1] centred on 0.5: a normal deviate by the
// polar method, cut where the radius drops to e^-1/2 so that it stays
// within about one standard deviation. The owner sets `seed`; each call
// steps it an even number of times (two per attempt).
struct normal : simple {
    float f();
};

inline u32 simple::advance(u32 count)
{
    std::atomic_ref<u32> state(seed);
    u32 before = state.load(std::memory_order_relaxed);
    u32 after;
    do {
        after = before;
        for (u32 i = 0; i < count; ++i)
            after = step(after);
    } while (!state.compare_exchange_weak(before, after, std::memory_order_relaxed));
    return before;
}

inline u32 simple::draw()
{
    return draw_of(step(advance(1)));
}

inline void simple::units(float* out, u32 count)
{
    u32 state = advance(count);
    for (u32 i = 0; i < count; ++i) {
        state = step(state);
        out[i] = float(draw_of(state)) / 32767.0f;
    }
}

inline s32 simple::range(s32 a, s32 b)
{
    const u32 value = draw();
    if (b <= a)
        return a;
    const u32 span = u32(b) - u32(a);
    return s32(u32(a) + value % span);
}

} // namespace urandom
