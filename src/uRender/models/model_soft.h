#pragma once
// model_soft (kind 8): a soft body (cloth) whose geometry the physics side
// delivers at run time through soft_data (soft_model.h). The model file
// gives only the header and the material (chunks 1 and 2; the shader takes
// the specialisation "softbody").
//
// Each soft body owns one vertex and one index buffer from the shared
// vbib_allocator (vbib_allocator.h), asked for with init_data. update_data
// only copies the geometry; the model's next draw in a later frame than
// its last upload writes the copies into the buffers (at most once per
// frame, so a buffer a frame has drawn from is not rewritten within it)
// and takes the delivered box. The vertices are in world space: draw sets
// the identity transform and turns back-face culling off around its draw.
//
// Only the update mode of the buffers is built (copies uploaded at draw
// time), the mode in force once the shader cache runs.
//
// Files and callers from outside: geometry larger than the buffers or than
// the 16-bit counts is refused with a "!" line and the previous data kept;
// readback_vertices copies at most what was delivered.
//
// Threads: the physics side calls the soft_data operations from any thread;
// the main thread draws and runs the allocator's frame step. The model's
// spin lock guards its data; the allocator's lock is taken after it.

#include "core/memory/segregated_storage.h"
#include "uRender/models/model_base.h"
#include "uRender/models/soft_model.h"
#include "uRender/models/vbib_allocator.h"

namespace urender {

class model_soft final : public model_base, public soft_data {
public:
    static constexpr u32 vertex_format = 17;
    static constexpr u32 max_count = 0xFFFF;

    model_soft();
    model_soft(const model_soft& source);
    ~model_soft() override;

    bool load(const str_shared& name, const reader_ptr& reader, load_params& params) override;
    // A pooled copy of the material part only: no buffers, no data.
    model* instance() override { return mem_allocate(this); }
    soft_data* s_control() override { return this; }
    // The gatherer takes a soft body only once both buffers are there.
    bool valid_mesh() const override { return has_data(); }

    // ---- soft_data ----
    bool initialized() override { return has_data(); }
    bool filled() override;
    bool has_data() const;
    void init_data(u32 index_count, u32 vertex_count, int unused) override;
    bool update_data(const vformat::v_soft_vertex* vertices, u32 vertex_count, const u16* indices, u32 index_count,
                     const _aabb3& box) override;
    u32 readback_vertices(vformat::v_soft_vertex* out, u32 count) override;
    _aabb3 cur_aabb() override;
    void release_data() override;
    u16 engine_material() const override { return material(); }

    // Uploads delivered data (see the essay) and draws the triangles
    // (main thread, while recording), in the engine's current frame or the
    // one given.
    void draw();
    void draw(u32 frame);
    // The counts of the geometry in the buffers.
    u32 index_count();
    u32 vertex_count();

    // The shared allocator: made at the renderer's creation, its queued
    // buffers made once per frame, emptied at level unload, destroyed with
    // the renderer (main thread).
    static void init_vbibs();
    static void update_vbibs();
    static void cleanup_vbibs();
    static void deinit_vbibs();
    static vbib_allocator* allocator();

    static model_soft* mem_allocate(const model_soft* source);
    void mem_deallocate() override;

private:
    void _update_data(u32 frame);
    void _release_buffers();
    void set_box(const _aabb3& box);

    buffer_ref m_ib;
    vbib_slot m_ib_slot;
    buffer_ref m_vb;
    vbib_slot m_vb_slot;
    // Index count in the low 16 bits, vertex count in the high 16 bits.
    u32 m_counts = 0;
    u_vector16<vformat::v_soft_vertex> m_cpu_vertices;
    u_vector16<u16> m_cpu_indices;
    _aabb3 m_pending_box;
    u32 m_upload_frame = 0xFFFFFFFF;
    u8 m_dirty = 0;
    mutable threading::spin_lock m_lock;
};

} // namespace urender
