#pragma once
// model_skin (kind 5): a mesh whose vertices follow up to four bones each.
// It is a model_std (one mesh in the mesh server's shared buffers, a shader,
// an engine material) plus the skeleton bones it uses, one oriented box per
// bone, and the skeleton model it belongs to (parent, not counted), through
// which it reaches the bone transforms. Skins are loaded from the mesh files
// of a skeleton model, which sets their parent (model_skeleton.h).
//
// The file. Chunk 5: u8 bone count n, n u8 skeleton bone indices, n boxes
// of 15 floats (a 3x3 rotation, the centre, the half-extents), then, unless
// the mesh came from the mesh cache, u32 vertex count and the 32-byte
// skinned vertices (vertex format 1). Chunk 4: for file version below 17 a
// u32 index count and the indices; from 17 a u16 triangle count, a u16
// extra triangle count (drawn alone in the shadow phases) and the indices.
// The boxes become 3x4 transforms of the cube [-1, 1]^3 and are shared
// between skins through g_shared_memory_container under their CRC-32.
//
// Skinning is done by the vertex shader from a palette of the bones'
// skinning transforms ("xmodel"); a skin of one bone ("imodel") is drawn
// rigid, the bone folded into the object transform.
//
// Files come from outside: a skin of no bones or of more than 80 (the
// palette and the box buffer hold 80) is refused, and so are short chunks,
// index values past the vertices and a mesh that does not fit the buffers,
// each with a "!" line. The skeleton model checks the bone indices against
// its skeleton.
//
// Threads: loaded on the loading thread; update_visy_mt runs on task-pool
// workers while the skeleton's bones do not change and writes only this
// skin's box and sphere; draw and setup_bones run on the recording (main)
// thread.

#include "animation/skeleton/cskeleton.h"
#include "core/containers/u_hvector.h"
#include "core/strings/str_shared.h"
#include "uRender/models/model_std.h"

namespace urender {

class model_skeleton;
class chunk_cursor;

class model_skin : public model_std {
public:
    using bone_list = u_hvector<u8, 4>;
    // The palette and box buffers hold this many bones.
    static constexpr u32 max_bones = 80;
    static constexpr u16 vertex_format = 1;
    static constexpr u16 instanced_single_format = 5;
    static constexpr u16 instanced_palette_format = 6;
    // Scene constants of the bone palettes.
    static constexpr u32 sbones_array = 16;
    static constexpr u32 sbones_istep = 17;
    static constexpr u32 sbones_array_prev = 47;
    static constexpr u32 prev_xform = 48;

    model_skin() = default;
    // Shares mesh, shader and bone boxes; copies the bone list; no parent.
    model_skin(const model_skin& source);
    ~model_skin() override;

    bool load(const str_shared& name, const reader_ptr& reader, load_params& params) override;
    bool valid() override { return m_parent != nullptr; }
    u32 batch_size() override { return m_bones.size() ? max_bones / m_bones.size() : 0; }
    model* instance() override { return mem_allocate(this); }

    void parent(model_skeleton* owner) { m_parent = owner; }
    model_skeleton* parent() const { return m_parent; }
    const bone_list& bones() const { return m_bones; }
    // The box transforms (3x4, transposed), one per bone.
    const matrix_43T* bone_boxes() const;
    // The parent's skeleton as the skeleton library's instance; null without
    // parent or control.
    cskeleton* skeleton() const;

    // Rebuilds the box from the visible bones (unchanged when none is),
    // scaled by the transform's axis lengths when one is given.
    void update_visy_mt(const _matrix* xform) override;

    // Binds the vertex format: the mesh's own, or 5 (one bone) or 6
    // (several) instanced.
    void draw_setup_streams(int instanced) const;
    // Several bones: the palette (and the previous one with `motion_blur`),
    // then the mesh. One bone: the bone folded into the present object
    // transform; with `motion_blur` and the previous object transform also
    // the previous bone into "prev_xform".
    void draw(u32 phase, bool motion_blur, const matrix_43T* previous_object) const;

    // Records the palette of `bones` (current or previous skinning
    // transforms) as sbones_array or sbones_array_prev; at most 80 bones.
    static void setup_bones(const bone_list& bones, const uskeleton::bone_inst* bone_inst, bool current);
    // Every bone of the palette (or the one bone) has a finite transform
    // whose position lies within 100 m of the model's origin.
    static bool pose_drawable(const bone_list& bones, const uskeleton::bone_inst* bone_inst);

    // CPU skinning for other consumers (wall marks): positions, positions
    // and texture coordinates, or those and the normal, of a vertex range
    // handed to a callback.
    struct forwarder {
        using callback = void (*)(void* object, u16 id, const void* data, u32 count, u32 element_size,
                                  const u16* indices, u32 index_count, u32 index_size, u64 user);
        void* object = nullptr;
        callback function = nullptr;
        u16 id = 0;
        u32 stride = 32;
        u32 count = 0;
        u32 first_vertex = 0;
        u32 first_index = 0;
        u32 index_count = 0;
        u64 user = 0;
        const model_skin* skin = nullptr;

        // Skinned positions (12 bytes each), + texture coordinates (20),
        // + the unrotated normal (32); false when the skin cannot be skinned
        // (no parent bones, range past the mesh) or the buffer is short.
        bool forward(void* out, u32 out_bytes) const { return run(out, out_bytes, 12); }
        bool forward_uv(void* out, u32 out_bytes) const { return run(out, out_bytes, 20); }
        bool forward_uvn(void* out, u32 out_bytes) const { return run(out, out_bytes, 32); }

    private:
        bool run(void* out, u32 out_bytes, u32 element_size) const;
    };
    // The skinned position of one vertex (32 bytes of vertex format 1).
    _vec3<float> unpack_pos(const u8* vertex, const uskeleton::bone_inst* bone_inst) const;
    static _vec3<float> unpack_normal(u32 packed);

    static model_skin* mem_allocate(const model_skin* source);
    void mem_deallocate() override;

private:
    bool load_bones(chunk_cursor& in, u32 count);
    bool load_mesh(chunk_cursor& vertices, vfs::ireader& file, u32 version);

    model_skeleton* m_parent = nullptr;
    bone_list m_bones;
    smem_node* m_boxes = nullptr;
};

} // namespace urender
