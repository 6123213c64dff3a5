#pragma once
// r_water: the water surfaces of the frame. Water zones hand the renderer a
// flat four-cornered patch every frame while the scene is gathered
// (crender::add_water from the zone's render job); r_water keeps at most 16
// of them and draws each in three places of the frame:
//
//   render_deffer   after the opaque items and the sky: the patch's
//                   stencil mask and its depth cleared to far ("mask",
//                   "zfill"), then, for a patch that reflects geometry,
//                   the scene mirrored in its plane, gathered through a
//                   reflection view of its own and drawn into the masked
//                   pixels with the patch plane as a clip plane, and the
//                   mirrored sky; then the stencil marks are cleared
//                   ("unmask") for the dynamic lights, which count in
//                   the stencil;
//   render_forward  the shaded surface over the combined image;
//   render_distort  the surface's screen distortion.
//
// The gathering starts a job per visible water zone (the zone's renderable
// carries it, spatial flag 0x8) and counts it here: the job wrapper lowers
// the count once the job has run, whatever the job did, and render_deffer
// waits (running pool jobs) until the count is 0, so every patch of the
// frame is in before the masks are drawn. add_water itself changes no
// count: a job that adds nothing cannot hang the frame, nor a call from
// outside a job drive the count below 0.
//
// A reflection's gather_context lives from add (its jobs run while the
// frame goes on) to the end of that patch's step in render_deffer. Its job
// reads the objects' render states, which the entity scheduler's commit
// jobs replace between the serial half and the drawing of the next frame:
// so a reflection is gathered only while a frame is drawn, from
// clear_patches (or the construction) to end_frame. A patch added between
// frames is kept without one; the next frame drops it before it is drawn.
//
// Threads: add on pool workers (several at once; the computation uses only
// locals and the frame camera, the append takes the spin lock); every
// render_* and clear_patches on the main thread, which owns the command
// stream; set_tex_cb where the stream is replayed.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/effects/water_config.h"
#include "uRender/rmem_alloc.h"

class gather_context;
class r_sector;
class renderable;
class visibility_context;

namespace urender {

// The camera a patch is added for: its eye, view, projection and their
// product (the frame camera's, or a test's).
struct water_view {
    _vector eye = {0, 0, 0, 1};
    _matrix view{};
    _matrix projection{};
    _matrix view_projection{};
};

// The mirror of a patch seen from a view (water_reflection).
struct water_mirror {
    // The corner polygon clipped by the camera frustum.
    frustum_base::polygon clipped;
    // The water plane, unit normal facing away from the side the corners'
    // winding looks at.
    _plane plane{};
    // The reflection in the plane (row vectors).
    _matrix reflection{};
    // The reflection's gather frustum: the plane, one side plane per clipped
    // edge, the far plane; at most 12 planes.
    frustum view;
    // The reflection's eye point.
    _vector eye = {0, 0, 0, 1};
};

// The plane, mirror matrix and reflection frustum of the four corners seen
// from `view`, with the far plane `farplane` metres out along the mirrored
// ray. False when the camera sees none of the polygon.
bool water_reflection(const water_view& view, const _vec3<float>* corners, float farplane, water_mirror& out);

// The mirror matrix of the plane (n, d), n of unit length.
_matrix reflection_matrix(const _plane& plane);

class r_water {
public:
    static constexpr u32 max_patches = 16;
    static constexpr u16 initial_count_hint = 128;

    // One patch of this frame.
    struct patch {
        patch() = default;
        // New references on both textures, a fresh copy of the corners;
        // everything else by value.
        patch(const patch& other);
        patch& operator=(const patch& other);
        // Releases the corners and both textures (not the reflection, which
        // r_water owns).
        ~patch() = default;

        // Makes "$water" and "$water_mask" show this patch's textures
        // (replay time).
        void set_tex_cb();

        const r_sector* sector = nullptr;
        texture_ptr texture;
        texture_ptr mask;
        water_params params;
        u_vector<_vec4<float>, rmem_alloc> corners;
        gather_context* reflection = nullptr;
        _plane plane{};
        _matrix mirror{};
        _matrix mirrored_view{};
        _matrix projection{};
        u16 count_hint = initial_count_hint;
    };

    // The "$water" and "$water_mask" handles and the two shaders.
    r_water();
    // Waits for the water jobs and drops the patches.
    ~r_water();
    // The renderer's one instance (the last made), null before it and after
    // its end: the water jobs report to it.
    static r_water* instance() { return s_instance; }
    r_water(const r_water&) = delete;
    r_water& operator=(const r_water&) = delete;

    // Registers one patch of four corners for this frame, seen by the frame
    // camera, or by `view`. Dropped silently when 16 are registered, when
    // the camera frustum or the software visibility leaves nothing of it.
    void add(const r_sector* sector, const _vec3<float>* corners, water_config& config);
    void add(const r_sector* sector, const _vec3<float>* corners, water_config& config, const water_view& view);

    // The start of a frame with a level: waits for the jobs of the last
    // frame, then drops its patches and any reflection still held; adds
    // gather reflections again from here.
    void clear_patches();
    // The end of the frame's drawing: waits for the water jobs; until the
    // next clear_patches no add starts a reflection gather.
    void end_frame();

    void render_deffer();
    void render_forward();
    void render_distort();

    // ---- the water jobs ----
    // Counts the renderable's job and queues it on the pool's priority
    // ring; the job lowers the count once it has run.
    void queue_job(renderable& object);
    void job_done() { m_pending.fetch_sub(1, std::memory_order_acq_rel); }
    s32 pending_jobs() const { return m_pending.load(std::memory_order_acquire); }
    // Runs pool jobs until every counted job has run.
    void wait_jobs();

    u32 count() const { return m_count; }
    const patch& patch_at(u32 index) const { return m_patches[index]; }
    rshader* shader(bool use_sun) const { return use_sun ? m_shader_sun.get() : m_shader.get(); }

private:
    void render_masks();
    void render_reflection(patch& slot, const visibility_context& visibility);
    void applyconfig(patch& slot);
    u32 fill_vb(const patch& slot);
    void draw(const patch& slot);
    // The technique's effect, then per patch its constants, texture set
    // and triangles.
    void draw_patches(rshader* shader, const str_shared& technique);
    void append(const patch& local, const water_mirror& mirror, const water_view& view);

    static inline r_water* s_instance = nullptr;
    rtexture_ref m_water_texture;
    rtexture_ref m_mask_texture;
    rshader_ref m_shader;
    rshader_ref m_shader_sun;
    std::atomic<s32> m_pending{0};
    threading::spin_lock m_lock;
    patch m_patches[max_patches];
    // Changed under m_lock (or on the main thread between frames); add reads
    // it first without the lock to give up early.
    std::atomic<u16> m_count{0};
    // Whether a frame is being drawn: written by the main thread in
    // clear_patches and end_frame while no water job runs, read by add.
    std::atomic<bool> m_drawing{true};
};

} // namespace urender
