#pragma once
// rtx_server_pc: every render target of the deferred frame and the
// operations that bind them around each pass.
//
// crender makes one at start-up (_construct creates the targets and the
// "hq_screen" and "zbuffer_maps" shaders), brackets a context change with
// _reset_begin/_reset_end, and keeps it until tear-down. The scene passes
// (crender_passes.cpp), the lights, the sun and the wall marks call the
// begin and end operations around their drawing. Each only appends
// commands to the recorder's stream (backend_mt): bind targets, clear,
// viewport, a full-screen quad; nothing is drawn before the stream is
// replayed.
//
// Screen-sized targets are made by size code (1 the render size, 2 a
// quarter of each side, 4 an eighth ... 32 a sixty-fourth, 64 2048 x 2048)
// from the render size, the window's supersampled back buffer. The main
// depth is the device's own depth buffer ("$base_dsv"); the back buffer is
// bound as no colour target. A target the backend could not make stays a
// null handle and binds as an empty slot.
//
// It embeds the combiner server (crt_server.h), which owns the shadow
// targets, the random textures and the screen shaders.
//
// Threads: main thread only, inside the frame, start-up, tear-down and
// resets.

#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/targets/crt_server.h"

namespace urender {

// Makes (width, height) the current size: the render size of the window and
// the draw context, the viewport, and constant 14 (1/width, 1/height and
// the pixel offset over each).
void output(u32 width, u32 height);

class rtx_server_pc {
public:
    // The targets in the order of their handles.
    enum target : u32 {
        pos, nrm, clr, acc, tmp0, ssao, blm1, blm2, blm3, blmt, bx2, bx2t, bx4, bx4t, bx8, bx8t, bx16, bx16t,
        hq_frame0, hq_frame1, hq_proxy, zbuffer4x, zbuffer16x, target_count
    };
    static const char* const target_names[target_count];

    // Builds the combiner server; the targets wait for _construct.
    rtx_server_pc() = default;
    virtual ~rtx_server_pc();
    rtx_server_pc(const rtx_server_pc&) = delete;
    rtx_server_pc& operator=(const rtx_server_pc&) = delete;

    // Creates every target and the two shaders (once, after construction).
    virtual void _construct();
    virtual void _destruct() {}
    // Frees the CPU copy of "$zbuffer16x" before a context change;
    // _reset_end sizes it again for the new render size.
    virtual void _reset_begin();
    virtual void _reset_end();
    virtual void zpass_begin();
    virtual void zpass_end() {}
    virtual void gbuffer_begin();
    // The depth unpacked into "$pos" and reduced into "$zbuffer4x" and
    // "$zbuffer16x" (read back for the software visibility).
    virtual void gbuffer_wm_begin();
    virtual void gbuffer_wm_dynamic();
    // Hands the recorded block to the backend.
    virtual void gbuffer_end();
    virtual void smap_begin(u32 index);
    virtual void smap_end(u32 index) { (void)index; }
    // "$acc", cleared by the first accumulation of an engine frame.
    virtual void accum_begin();
    virtual void accum_end() {}
    virtual void combine_begin();
    virtual void combine_fwd();
    virtual void combine_end() {}
    virtual void bloom_gather_begin();
    virtual void bloom_gather_end() {}
    virtual void distort_begin();
    virtual void distort_end() {}
    virtual void post_begin();
    // FXAA into the back buffer; with supersampling FXAA into "$clr", then
    // the down-sample to the window.
    virtual void post_end();
    virtual void lmblur_begin();
    virtual void lmblur_end() {}

    // Screen-space ambient occlusion into "$ssao" at quality 2 and up.
    void render_ssao();
    // "$blm3" at a quarter of the render size, until flares_end.
    void flares_begin();
    void flares_end();

    crt_server& combiner() { return m_crt; }
    rtexture* get(target which) const { return m_targets[which].get(); }
    rshader* hq_screen() const { return m_hq_screen.get(); }
    rshader* zbuffer_maps() const { return m_zbuffer_maps.get(); }

    // The CPU copy of "$zbuffer16x" that the software visibility fills.
    float* zbuffer16x_cpu = nullptr;
    u32 zbuffer16x_width = 0;
    u32 zbuffer16x_height = 0;
    u32 zbuffer16x_pitch = 0;
    // Read-backs of "$zbuffer16x" queued since the array was sized; the
    // array holds an image once a copy followed one (zbuffer16x_filled).
    u32 zbuffer16x_readbacks = 0;
    bool zbuffer16x_filled = false;

private:
    void create(target which, u32 format, u32 size_code);
    void size_zbuffer16x();
    // Binds up to three colour targets and the main depth or none.
    void bind(target c0, target c1, target c2, bool main_depth);
    void bind_one(target c0) { bind(c0, target_count, target_count, false); }
    void quad(rshader* shader, const str_shared& technique);

    crt_server m_crt;
    rtexture_ref m_main_depth;
    rtexture_ref m_targets[target_count];
    rshader_ref m_hq_screen;
    rshader_ref m_zbuffer_maps;
    // The render size that flares_end returns to.
    u32 m_flares_saved[2] = {0, 0};
};

} // namespace urender
