#pragma once
// flares::renderer: the renderer's flares manager, which also draws the
// flares. The frame calls render between the flare targets' begin and end:
// new instances are taken over, abandoned ones swept out (eight examined a
// frame), every instance faded in or out by distance, view angle and
// occlusion (a software sample of the visibility context), and each one
// still showing drawn as one batch of its elements' quads.
//
// The fade of an instance carries from frame to frame at the speed its
// description gives (the decrease takes "fade_in_time", the increase
// "fade_out_time"); an instance behind the camera drops to 0 at once.
//
// Threads: render and append on the main thread; create (the base's) on
// any.

#include "core/containers/u_vector.h"
#include "uRender/effects/effect_vertex.h"
#include "uRender/front/flares.h"
#include "uRender/rmem_alloc.h"

class visibility_context;

namespace flares {

using urender::effect_vertex;

// What an instance is seen from while it fades and draws.
struct view {
    _vector eye = {0, 0, 0, 1};
    _vector forward = {0, 0, 1, 0};
    _vector right = {1, 0, 0, 0};
    // tan of half the base field angle.
    float tan_half_fov = 0.5f;
    float near_distance = 0.1f;
    // 0.5 in stereo, else 1; times r_flares.
    float opacity = 1;
    // Engine milliseconds, for the colour animations.
    u32 time_ms = 0;
};

// 1 for mode none; otherwise the smoothstep of x over the range from start
// to end, falling (mode out) or rising (mode in). A range of no width is a
// step at its one value.
float fade_by_mode(u8 mode, float start, float end, float x);
// `value` moved towards `target` by at most `step`.
float fade_towards(float value, float target, float step);

// The fade of one frame: the instance's visibility (the squared sampled
// fraction `visible`) and fade after `dt` seconds; answers whether it is
// listed for drawing (its showing value at least 0.001).
bool fade_instance(instance& flare, const view& from, float visible, float dt);

// The quads of one instance's drawn elements, 4 vertices each, into `out`
// (room for 4 per element); answers how many elements were written and
// the largest 2 × max(half-width, half-height) among them in `priority`.
u32 flare_quads(const instance& flare, const view& from, effect_vertex* out, float& priority);

class renderer final : public manager {
public:
    renderer() = default;
    ~renderer() override;

    void unload() override;
    // The frame's step; `time_step` is not used (the engine's frame time
    // is). Main thread.
    void render(float time_step) override;
    // One instance's visibility and fade; listed for drawing when it may
    // show.
    void append(instance_ptr& flare, visibility_context& visibility);

    // The live instances (for tests and the sweep).
    u32 live_count() const { return m_live.size(); }

private:
    void take_new();
    void sweep();
    void draw(const instance& flare, const view& from);

    u32 m_cursor = 0;
    u_vector<instance_ptr, rmem_alloc> m_draw;
    view m_view;
    float m_dt = 0;
    const str_shared m_technique = str_shared("normal");
};

} // namespace flares
