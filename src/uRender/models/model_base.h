#pragma once
// model_base: the part every render model kind of the mesh server shares.
//
// It holds the screen-size and visibility words the gatherer keeps, the kind
// number and render flags in one u16, the engine material, the shader, the
// name and the mesh, and reads the two chunks every model file has: the
// 64-byte header (chunk 1: version, kind, level material index, box,
// sphere) and the material (chunk 2: texture list, shader, game material,
// and for static models a material key and flags). The kinds derive from it
// and come from pools of their own (mem_allocate / mem_deallocate).
//
// Model files come from outside: the material chunk is checked against its
// size. A chunk whose strings lack their terminators counts as absent (the
// model keeps the header's material); one that ends before its flags is
// damaged, and the load fails with a "!" line.
//
// Threads: loaded on the loading thread under the mesh server's loading
// lock (the shader specialisation is one process-wide value); destroyed on
// the main thread by the mesh server's serial update.
//
// The box and sphere (model::bounding_box / bounding_sphere) change while
// the frame is gathered: a plain prop's update_visy runs in the game half
// of the frame on the game thread or a task-pool worker, a soft body's box
// changes where it is drawn on the main thread, and the gathering's and
// the sun analysis's jobs read them meanwhile. Those writers and readers
// meet under the bounds lock: writers through write_bounds, readers
// through read_bounds (a copy). The lock is a leaf: nothing else is taken
// while it is held. Code that reads the fields where nothing else runs
// (loading, the serial step, one thread in a test) reads them as they are.

#include "core/fs/reader.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "uRender/front/shader.h"
#include "uRender/models/load_params.h"
#include "uRender/models/model.h"
#include "uRender/models/model_mesh.h"

namespace urender {

// The model kinds (the low 7 bits of the kind word).
namespace model_kind {
inline constexpr u16 static_mesh = 0;
inline constexpr u16 hierarchy = 1;
inline constexpr u16 skeleton = 2;
inline constexpr u16 skeleton_b = 3;
inline constexpr u16 hierarchy_b = 4;
inline constexpr u16 skin = 5;
inline constexpr u16 soft_body = 8;
inline constexpr u16 particle_effect = 11;
inline constexpr u16 particle_system = 12;
inline constexpr u16 skeleton_c = 13;
} // namespace model_kind

class model_base : public model {
public:
    using reader_ptr = gtl::intrusive_ptr<vfs::ireader>;

    static constexpr u16 kind_mask = 0x7F;

    model_base();
    model_base(const model_base& source);
    ~model_base() override;
    model_base& operator=(const model_base&) = delete;

    const str_shared& name() const override { return m_name; }
    // Names a model made empty for a definition's name (the particle
    // models): its users tell a running effect by the name it was made for.
    // Loaded models take theirs from load.
    void name(const str_shared& value) { m_name = value; }
    uskeleton::skeleton* control() override { return nullptr; }
    model_base* dcast_model_base() override { return this; }

    // Reads the header and material chunks; false for a damaged material.
    virtual bool load(const str_shared& name, const reader_ptr& reader, load_params& params);
    // False for a model that must not be drawn (a skin without its
    // skeleton).
    virtual bool valid() { return true; }
    virtual bool valid_mesh() const { return true; }
    virtual u32 batch_size() { return 0; }
    virtual model* get_lod(u16 index) const
    {
        (void)index;
        return nullptr;
    }
    virtual u32 get_lod_count() const { return 0; }
    // The parts of a container kind (hierarchy, skeleton) and the effects of
    // a particle system; none for the other kinds.
    virtual u32 child_count() const { return 0; }
    virtual model_base* child(u32 index) const
    {
        (void)index;
        return nullptr;
    }
    // A particle system: whether it plays, and the lock its effect list is
    // read under; false and null for the other kinds.
    virtual bool playing() const { return false; }
    virtual threading::spin_lock* children_lock() { return nullptr; }
    // update_visy as the mesh server's visibility jobs run it, on a worker
    // thread (the skeletal kinds rebuild their boxes from the bones).
    virtual void update_visy_mt(const _matrix* xform) { update_visy(xform); }
    // Stateless kinds share one object.
    virtual model* instance() { return this; }
    void mem_deallocate() override = 0;

    // Bit 12 of the kind word: the model casts no shadow.
    static constexpr u16 flag_no_shadow = 0x1000;

    u16 kind() const { return u16(kind_flags & kind_mask); }
    void set_kind(u16 kind) { kind_flags = u16((kind_flags & ~kind_mask) | (kind & kind_mask)); }
    const shader_ptr& shader() const { return m_shader; }
    const mesh_ptr& mesh() const { return m_mesh; }
    u16 material() const { return engine_material; }

    struct bounds {
        _aabb3 box;
        _sphere sphere;
    };
    // The box and sphere as one copy, under the bounds lock (any thread).
    bounds read_bounds() const
    {
        threading::scoped_lock<threading::spin_lock> hold(m_bounds_lock);
        return {bounding_box, bounding_sphere};
    }
    // Sets the box and sphere under the bounds lock (the model's updater; a
    // skeletal model's also for the hierarchy that holds its skins).
    void write_bounds(const _aabb3& box, const _sphere& sphere)
    {
        threading::scoped_lock<threading::spin_lock> hold(m_bounds_lock);
        bounding_box = box;
        bounding_sphere = sphere;
    }

    // The gatherer's occlusion cache, written by many gathering threads at
    // once: each a whole frame number, a lost update only repeats or skips
    // one test. No frame number at first: a new model is neither seen nor
    // hidden in frame 0.
    threading::relaxed<u32> vis_next_test{0};
    threading::relaxed<u32> vis_frame_seen{~0u};
    threading::relaxed<u32> vis_frame_hidden{~0u};
    float vis_scale = 1.0f;
    // Low 7 bits the kind, high 9 bits render flags (bit 12: no shadow
    // views; decals carry 0x9000).
    u16 kind_flags = 0;
    u16 engine_material = 0xFFFF;

protected:
    // Guards bounding_box and bounding_sphere while the frame is gathered
    // (see the header's comment); a copy starts with its own, free. It lies
    // on the cache line that holds the end of the box, which every reader
    // touches anyway.
    mutable threading::spin_lock m_bounds_lock;

    // A hook the copy constructors and destructors of every kind call.
    void wait_for_shader() {}
    shader_ptr m_shader;
    str_shared m_name;
    mesh_ptr m_mesh;

private:
    void apply_header(const u8 (&header)[64], load_params& params);
    bool load_material(vfs::ireader& chunk, load_params& params);
};

// The 64-byte header of a model file (chunk 1); false without one of 1 to
// 64 bytes (the buffer is then all zeros).
bool read_model_header(vfs::reader_base& reader, u8 (&header)[64]);

} // namespace urender
