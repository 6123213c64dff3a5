#pragma once
// gi_solver: indirect sunlight in the style of radiance hints.
//
// A box of 32 x 16 x 32 cells (48 x 24 x 48 m times "r_gi_volume") follows
// the camera, centred "r_gi_snap_fwd" of its size ahead of it and snapped
// to whole cells, so the box moves in cell steps. Each cell holds the
// light that the sun's reflective shadow map (cascade 1 drawn into "$rsmf"
// flux, "$rsmn" normals and the "$smd" depth) bounces toward it, as two
// bands of spherical harmonics per colour: one volume texture each for red,
// green and blue (four coefficients in RGBA16F).
//
// A ring of four such volumes ("$gi_r%d", "$gi_g%d", "$gi_b%d") is built
// one per frame, the frame number modulo 4 choosing the volume, each with
// another pattern of reflective-map samples ("gi_construct/variation=%d");
// "gi_merge" then averages the newest with the three older ones, each read
// at the offset the box has moved since (whole cells, so the volumes stay
// aligned), into the merged volume "$gi_xa", "$gi_ra", "$gi_ga", "$gi_ba"
// that the combiner samples (its "pm_final" variant without "nogi" adds
// the bounce at each pixel's scene point). Each pass draws one quad
// instanced over the 32 depth slices of its layered targets (the vertex
// shader picks the slice through ARB_shader_viewport_layer_array; a device
// without it cannot compile the passes, which then draw nothing, with a
// line in the log when the shader cache loads); a frame's bounce thus
// reaches the image at once, smoothed over four frames.
//
// Scene constant "gi_bbox" (slot 32): during the construct pass the
// volume's min and max corners; during the merge the three older volumes'
// offsets in texture units (newest-but-one first; a volume never built yet
// gets gi_unbuilt_offset, outside the volume); after the merge min and max
// of the merged volume again (the third row keeps the oldest offset), which
// is what the combiner reads.
//
// Who calls: the combiner server (crt_server.h) owns the solver and calls
// initialize when it picks its combiner while "r_gi" is on; the sun
// renderer, after drawing cascade 1 as a reflective map, queues a call that
// runs at command replay: gi_run (below) does begin and RH_gather.
//
// Threads: begin, RH_gather and RH_merge run where the command stream is
// replayed, under backend_lock, and call the device directly; initialize
// runs on the main thread too (the combiner's recompilation and the replay
// never overlap). No lock of its own.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/rtexture.h"

struct engine_camera;

namespace urender {

class cbackend_base;

// Console variables of the solver.
extern float r_gi_snap_fwd;  // 0..1, 0.33: box centre ahead, in box sizes
extern s32 r_gi_dbg_grid;    // 0..1, 0: registered only
extern s32 r_gi_pattern;     // 0..4, 0: 0 construct variation = frame % 4, else fixed pattern - 1
extern float r_gi_volume;    // 0.5..5, 1 (saved): scale of the box

// Where a frame's volume sits. Pure: the test and the solver share it.
struct gi_box {
    _vector extent;  // box size in metres, fourth 0
    _vector cell;    // one cell's size
    _vector min;     // corners in world space, fourth 0
    _vector max;
};

// The box for a camera at `position` looking along `direction`, with the
// box scale and the forward snap fraction given.
gi_box gi_place(const _vector& position, const _vector& direction, float volume_scale, float snap_forward);

// How far the box of an older volume at `older_min` sits from the one at
// `current_min`, in texture units of the volume (fourth 0): the merge reads
// the older volume at the current coordinate plus this.
_vector gi_offset(const _vector& current_min, const _vector& older_min, const _vector& cell);

// The merge's offset for a ring volume not built yet: outside every cell.
inline constexpr float gi_unbuilt_offset = 4.0f;

// The construct variation of a frame: the frame's ring slot, or the fixed
// pattern "r_gi_pattern" - 1 when it is set.
u32 gi_variation(u32 ring_slot, s32 pattern);

class gi_solver {
public:
    static constexpr u32 ring_size = 4;
    static constexpr s32 dims[3] = {32, 16, 32};
    static constexpr u32 pixel_format = 9;  // four 16-bit floats
    static constexpr u32 gi_bbox_constant = 32;

    struct volume {
        _vector min = {0, 0, 0, 0};
        _vector max = {0, 0, 0, 0};
        rtexture_ref x, r, g, b;
    };

    gi_solver() = default;
    gi_solver(const gi_solver&) = delete;
    gi_solver& operator=(const gi_solver&) = delete;
    // Releases the merged volume, the merge shaders, the ring and the
    // construct shaders, in that order (the members' reverse order).
    ~gi_solver() = default;

    // Creates the textures and shaders once. A texture or shader the
    // backend cannot make stays null; the device skips null targets and
    // shaders.
    void initialize();
    bool initialized() const { return m_initialized; }

    // Places the volume of ring slot frame % 4 (and the merged volume) for
    // the camera; initializes first when needed.
    void begin(const engine_camera& camera, u32 frame);
    // The construct pass of this frame's volume from the reflective map
    // seen through `sun_matrix` (world to cascade 1's clip space, before
    // the atlas's y flip), then RH_merge.
    void RH_gather(cbackend_base& device, const _matrix& sun_matrix);
    // The merge into the merged volume.
    void RH_merge(cbackend_base& device);

    u32 ring_slot() const { return m_slot; }
    const volume& ring(u32 slot) const { return m_ring[slot]; }
    const volume& merged() const { return m_merged; }
    const _vector& extent() const { return m_extent; }
    const _vector& cell() const { return m_cell; }
    rshader* construct_shader(u32 variation) const { return m_construct[variation].get(); }
    rshader* merge_shader(u32 slot) const { return m_merge[slot].get(); }

private:
    // Render targets r, g, b of `target`, no depth, the volume's viewport,
    // identity world and view, then the quad over its 32 slices.
    void bind_volume(cbackend_base& device, const volume& target);
    void draw_slices(cbackend_base& device);

    bool m_initialized = false;
    _vector m_extent = {0, 0, 0, 0};
    _vector m_dims_f = {0, 0, 0, 0};
    _vector m_cell = {0, 0, 0, 0};
    rshader_ref m_construct[ring_size];
    volume m_ring[ring_size];
    rshader_ref m_merge[ring_size];
    volume m_merged;
    u32 m_slot = 0;
    // Ring volumes built at least once; the merge leaves the others out.
    bool m_built[ring_size] = {};
    // The quad's four corners (declaration XYZ), made on the device at the
    // first pass.
    buffer_ref m_quad;
};

// The sun renderer's replay-time step after cascade 1: the render-target
// server's solver placed for the frame camera and engine frame, then its
// gather from `sun_matrix`, on the recorder's device. Nothing when the
// renderer has no render-target server or the combiner has not initialised
// the solver yet (the frame "r_gi" turned on: its resources are not made
// under the backend lock). The sun renderer's GI hook.
void gi_run(const _matrix& sun_matrix);

} // namespace urender
