#pragma once
// The six actions that shape how particles look and move over their lives
// without making or killing any: two pull the colour or the size from the
// birth value toward a fixed target as the particle ages (target colour,
// target size), and four multiply a birth value by a colour animation
// sampled at the particle's age (colour, size, velocity and auxiliary
// animations).
//
// The targets depend on the birth value and the age alone: after n ticks a
// particle has moved 1 - b^n of the way, b = 1 - clamp(scale * 0.033, 0, 1)
// (the tick's length does not enter). An animation is sampled at the age in
// milliseconds after this tick when looped, else across the particle's
// life; an animation of length 0 samples 0, and a particle of life 0
// counts as one tick. An animation builds on the value an earlier action
// of the same tick set (the particle's step flags), else on the birth
// value. The velocity animation scales along the emitter's axes (or the
// world's with ignore_rotation); a frame of no inverse leaves the
// particles alone for that tick.
//
// An animation action whose "animator" names no colour animation of the
// library is not valid(): the list's load leaves it out (logged), so a
// running record always holds an animation.
//
// Threads: editing objects on the loading thread; the kernels inside a
// tick, under the instance's lock. The colour animation library keeps the
// animations a record points at for as long as the definitions live.

#include <cstring>

#include "core/math/vector.h"
#include "particles/ep_action.h"

class coloranim;

namespace upapi {

struct execute_context;

// ---- running records ------------------------------------------------------------

struct PATargetColor {
    PActionBase header;
    float color[4];
    float scale;

    void Execute(execute_context& ctx) const;
};

struct PATargetSize {
    PActionBase header;
    float size[2];
    float scale[2];

    void Execute(execute_context& ctx) const;
};

// The record of the four animation kinds. A packed list keeps its records
// 4-byte aligned only: the animation's pointer is copied in and out.
struct PAAnim {
    // Bit of the velocity animation's header `flags`: world axes.
    static constexpr u8 fl_ignore_rotation = 2;

    PActionBase header;
    u8 unused[4];
    u8 animation_bytes[8];
    u8 looped;
    u8 unused_tail[7];

    const coloranim* animation() const
    {
        const coloranim* a = nullptr;
        std::memcpy(&a, animation_bytes, sizeof(a));
        return a;
    }
    void set_animation(const coloranim* a) { std::memcpy(animation_bytes, &a, sizeof(a)); }
};

struct PAAnimColor : PAAnim {
    void Execute(execute_context& ctx) const;
};
struct PAAnimSize : PAAnim {
    void Execute(execute_context& ctx) const;
};
struct PAAnimVelocity : PAAnim {
    void Execute(execute_context& ctx) const;
};
struct PAAnimAux : PAAnim {
    void Execute(execute_context& ctx) const;
};

static_assert(sizeof(void*) == 8);
static_assert(sizeof(PATargetColor) == 24 && sizeof(PATargetSize) == 20 && sizeof(PAAnim) == 24);
static_assert(sizeof(PAAnimColor) == 24 && sizeof(PAAnimVelocity) == 24);

// The animation's sampling time for a particle of `age` and `life` ticks:
// (age + 1) * 33 ms when looped, else (age + 1) / life * (length - 1).
float anim_sample_time(const coloranim& animation, bool looped, u16 age, u16 life);

// The four animation kinds.
inline bool animates(action_type kind)
{
    return kind == at_anim_color || kind == at_anim_size || kind == at_anim_vel || kind == at_anim_aux;
}

// ---- editing classes ------------------------------------------------------------

class epa_target_color final : public ep_action {
public:
    epa_target_color() : ep_action(at_target_color) {}

    void build(void* start, void*& cursor) const override;
    void load(u_archive& in) override;
    void save(u_archive& out) const override;
    // Not in one list with a colour animation.
    bool compatible(const ep_action* other) const override;
    u32 mem_usage() const override { return sizeof(PATargetColor); }

    _vec4<float> color = {0, 0, 0, 1};
    float scale = 0;
};

class epa_target_size final : public ep_action {
public:
    epa_target_size() : ep_action(at_target_size) {}

    void build(void* start, void*& cursor) const override;
    void load(u_archive& in) override;
    void save(u_archive& out) const override;
    // Not in one list with a size animation.
    bool compatible(const ep_action* other) const override;
    u32 mem_usage() const override { return sizeof(PATargetSize); }

    _vec2<float> size = {0, 0};
    _vec2<float> scale = {0, 0};
};

// The animation family: "animator" (a colour animation's name) and
// "looped"; each restarts its effect when it changes.
class epa_anim : public ep_action {
public:
    explicit epa_anim(action_type kind) : ep_action(kind) {}

    void build(void* start, void*& cursor) const override;
    void load(u_archive& in) override;
    void save(u_archive& out) const override;
    bool valid() override { return animation != nullptr; }
    u32 mem_usage() const override { return sizeof(PAAnim); }
    virtual bool need_restart() { return true; }

    const coloranim* animation = nullptr;
    bool looped = false;
};

class epa_anim_color final : public epa_anim {
public:
    epa_anim_color() : epa_anim(at_anim_color) {}
};

class epa_anim_size final : public epa_anim {
public:
    epa_anim_size() : epa_anim(at_anim_size) {}
};

// Adds "ignore_rotation" after the animation's keys.
class epa_anim_vel final : public epa_anim {
public:
    epa_anim_vel() : epa_anim(at_anim_vel) {}

    void build(void* start, void*& cursor) const override;
    void load(u_archive& in) override;
    void save(u_archive& out) const override;

    bool ignore_rotation = false;
};

class epa_anim_aux final : public epa_anim {
public:
    epa_anim_aux() : epa_anim(at_anim_aux) {}
};

} // namespace upapi
