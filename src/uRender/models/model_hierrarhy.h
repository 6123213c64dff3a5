#pragma once
// model_hierrarhy (kind 1, and kind 4 for the levels of detail a skeleton
// model builds in memory): a render model made of child models plus up to
// two lower levels of detail. Its own file carries the header (and the
// presets of props that use them); the geometry lies in nested model files,
// one per child, and in two nested LOD files.
//
// Loading. Chunk 10 names children by index into the level's static models.
// Otherwise the outermost hierarchy of a load binds the caller's preset
// link, and chunk 9's nested chunks 0, 1, 2, ... (until one is missing)
// become children named "<base>:1", "<base>:2", ..., chunks 11 and 12 the
// LODs "<base>:lod_1" and "<base>:lod_2", each read through the mesh server
// as a whole model file (never cached under its name; meshes share by
// name). The base name is the asked-for name when this model owns the link,
// else its own. A child without a valid mesh is left out.
//
// LODs. lods_fixup leaves the two slots in one of three states: no LOD
// (count 0), one (count 2, both slots the same model) or two; with `check`
// it logs "!Invalid model" for a second LOD without a first, a second LOD
// larger than the first, and a LOD above 1/1.8 of the vertices of the level
// above it. The model is used in every case.
//
// Files come from outside: a chunk 10 index past the level's static models
// skips that child with a "!" line, and a hierarchy nested more than 32
// deep is refused (each level is a recursive load on the loading thread's
// stack).
//
// Threads: loaded and instanced on the thread that asks for the model
// (under the mesh server's loading lock); update_visy with a transform runs
// on the owner's update and touches only this model, its children and LODs.

#include "core/containers/u_hvector.h"
#include "uRender/models/model_base.h"
#include "uRender/rmem_alloc.h"

namespace urender {

using base_ptr = gtl::intrusive_ptr<model_base>;

// Counts the nested hierarchy and skeleton loads of this thread: each is a
// recursive load on the thread's stack. refused() (logged) past max_depth.
class nesting_guard {
public:
    explicit nesting_guard(const str_shared& name);
    ~nesting_guard();
    nesting_guard(const nesting_guard&) = delete;
    nesting_guard& operator=(const nesting_guard&) = delete;
    bool refused() const { return m_refused; }

private:
    bool m_refused;
};

class model_hierrarhy : public model_base {
public:
    // Nested hierarchies deeper than this are refused.
    static constexpr u32 max_depth = 32;

    model_hierrarhy() = default;
    // Shares the template's children and LODs (counted); instance() then
    // replaces them.
    model_hierrarhy(const model_hierrarhy& source);
    ~model_hierrarhy() override;

    bool load(const str_shared& name, const reader_ptr& reader, load_params& params) override;
    model* instance() override;
    void update_visy(const _matrix* xform) override;
    u32 get_v_count() const override;
    u32 get_f_count() const override;
    model* get_lod(u16 index) const override { return index < m_lod_count ? m_lods[index].get() : nullptr; }
    u32 get_lod_count() const override;
    u32 child_count() const override { return m_children.size(); }
    model_base* child(u32 index) const override { return m_children[index].get(); }

    // Normalises the LOD slots; with `check` logs the LOD faults.
    void lods_fixup(bool check);
    // Appends a child; false when the list cannot grow.
    bool add_child(const base_ptr& made);
    // Sets LOD slot `index` (0 or 1).
    void set_lod(u16 index, const base_ptr& lod) { m_lods[index] = lod; }
    model_base* lod_base(u16 index) const { return index < m_lod_count ? m_lods[index].get() : nullptr; }
    u16 lod_slots() const { return m_lod_count; }

    static model_hierrarhy* mem_allocate(const model_hierrarhy* source);
    void mem_deallocate() override;

protected:
    using children_list = u_hvector<base_ptr, 4, rmem_alloc>;

    // The children's boxes merged (invalid ones skipped); (0,0,0)-(1,1,1)
    // when none is valid; the sphere from the box.
    void store_merged_box(const _aabb3& merged);
    // Moves the children back inline when they fit.
    void shrink_children();
    // Instances of the template's children into this copy; a child that
    // cannot be instanced leaves an empty entry.
    void instance_children();

    children_list m_children;
    base_ptr m_lods[2];
    u16 m_lod_count = 2;

private:
    bool load_references(vfs::ireader& chunk);
    void load_nested(const reader_ptr& reader, load_params& params);
    base_ptr load_child(const reader_ptr& file, const char* suffix, load_params& params);
};

// An empty box (minimum the largest float, maximum its negative).
_aabb3 empty_aabb();
// Minimum not above maximum on x, y and z.
bool aabb_valid(const _aabb3& box);
void aabb_merge(_aabb3& into, const _aabb3& box);
// The sphere around the box: its centre and the distance to the maximum
// corner.
_sphere sphere_around(const _aabb3& box);

} // namespace urender
