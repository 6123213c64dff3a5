#pragma once
// model_skeleton (kinds 2, 3 and 13): the render model of an animated thing,
// a skeleton control made by the skeleton manager (g_skeleton->
// create_control) plus the skins that follow its bones, for the full detail
// (its children) and for two lower levels of detail (hierarchies of kind 4
// in its LOD slots). Every skin points back to this model (its parent),
// through which it reaches the bones when it is bounded and drawn.
//
// Loading reads only the header's float at 48 (vis_scale is 1 minus it),
// binds the caller's preset link, makes the control, then the meshes: with
// chunk 16 three comma-separated lists of "content\meshes\<item>.mesh"
// files (full detail first), else chunk 15's nested level chunks 0, 1, 2,
// each holding whole mesh files as nested chunks 0, 1, 2, ... named
// "<name>:l<level>:m<index>". A mesh file is a model file (normally a
// hierarchy of skins) whose chunk 13 names the skeleton data (the u32
// identifier, the skeleton's crc) it was made for.
//
// Bounds. update_visy_mt merges the skins' boxes (rebuilt from their
// visible bones) and those of LOD slot 0; update_visy with a transform does
// the same, with null it queues the model on the mesh server's visibility
// list, whose task-pool jobs run update_visy_mt(null) after the animation
// update.
//
// Files come from outside: a model whose control cannot be made, a mesh of
// other skeleton data, a missing mesh file, a mesh that fails and a skin
// naming a bone the skeleton lacks fail the whole model with a "!" line.
//
// Threads: loaded and instanced on the thread that asks for the model;
// update_visy_mt on task-pool workers while the bones do not change.

#include "uRender/models/model_hierrarhy.h"

namespace uskeleton {
class skeleton;
}

namespace urender {

class model_skeleton : public model_hierrarhy {
public:
    model_skeleton() = default;
    model_skeleton(const model_skeleton& source) : model_hierrarhy(source) {}
    ~model_skeleton() override;

    bool load(const str_shared& name, const reader_ptr& reader, load_params& params) override;
    uskeleton::skeleton* control() override { return m_skeleton; }
    model* instance() override;
    void swap_control(model* other) override;
    void update_visy(const _matrix* xform) override;
    // Safe on a worker thread; `xform` may be null.
    void update_visy_mt(const _matrix* xform) override;

    // One mesh file into `target`; false for a mesh of other skeleton data,
    // one that cannot be read or one whose skins name missing bones.
    bool load_lod_mesh(model_hierrarhy* target, const char* name, const reader_ptr& reader, load_params& params);
    // The mesh files of a comma-separated list.
    bool load_lod_meshes(model_hierrarhy* target, const char* list, load_params& params);
    // The nested mesh chunks 0, 1, 2, ... of one level chunk.
    bool load_lod_meshes(model_hierrarhy* target, const reader_ptr& chunk, u32 level, load_params& params);

    static model_skeleton* mem_allocate(const model_skeleton* source);
    void mem_deallocate() override;

private:
    bool load_levels_listed(vfs::ireader& lists, load_params& params);
    bool load_levels_nested(vfs::ireader& levels, load_params& params);
    // The target of level l: this model for 0, else a new kind 4 hierarchy
    // in LOD slot l - 1; null when none can be made.
    model_hierrarhy* level_target(u32 level);
    void adopt_skins(model_hierrarhy& target);
    bool bones_exist(const model_base& mesh) const;

    uskeleton::skeleton* m_skeleton = nullptr;
};

// The skeleton model's box refresh over one hierarchy of skins (itself or a
// LOD level).
void update_skins_visy(model_hierrarhy& target, const _matrix* xform);

} // namespace urender
