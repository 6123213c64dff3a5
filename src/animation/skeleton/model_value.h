#pragma once
// Model descriptions: the animation side of one skeletal render model. A
// description names the skeleton definition the model is bound to, its
// level-of-detail meshes and physics models, its default hit-factor preset
// and voice, the motions it plays under other names, and three per-bone
// material tables (game material, melee impacts, footsteps).
//
// The skeleton manager makes one description per model name from the
// model's ".model" file (a chunk file, which the renderer reads for its
// meshes too) and shares it, counted, with every skeleton instance of the
// model. Loaded on the thread that loads models; immutable afterwards, so
// any thread may read a description it holds.
//
// The file comes from outside: a version of 6 or less, a table of more
// than 65,535 entries, a missing chunk 18 or 25, or a name that runs past
// the end of its chunk refuse the model with a "!A" line; level-of-detail
// names past three and physics names past four are read and dropped.

#include "animation/skeleton/skeleton_mtls.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

// The index of a material or collection name; 0xFFFF when unknown.
using name_index = u16 (*)(const str_shared& name);

// How the three tables turn names into indices. The game's material
// library installs its lookups when it loads; until then every name is
// unknown.
struct material_lookup {
    name_index material;
    name_index melee_collection;
    name_index step_collection;
};
extern material_lookup g_material_lookup;

namespace r_mtls {
// Reads one per-bone table at the reader's position: u32 n entries (u16
// bone, name, and 4 skipped bytes with skip4), then, from version 9, u16 m
// named sets of u16 k entries; each list sorted by bone. False when the
// data ends inside a name or a count exceeds what the table holds.
bool load(vfs::reader_base& in, bool skip4, u16 version, name_index index_of, mtls<unsigned short>& out);
} // namespace r_mtls

class model_value : public gtl::intrusive_base {
public:
    static constexpr u32 lod_count = 3;
    static constexpr u32 physics_count = 4;

    // Fills a fresh description (name set) from the model file; the skeleton
    // comes through the skeleton manager with the same registry flags. False
    // when the file is refused or its skeleton cannot be had.
    bool load(vfs::reader_base& in, u32 flags);
    // The name this model plays `name` under: the replacement of the first
    // substitution pair that names it, or the name itself.
    const str_shared& substituted(const str_shared& name) const
    {
        for (const auto& pair : substitutions)
            if (pair.first == name)
                return pair.second;
        return name;
    }
    // Appends the motion names of the skeleton's set, then its collection
    // names; nothing when the skeleton has no motions.
    void motion_names(u_vector<str_shared>& out) const;

    str_shared name;
    gtl::intrusive_ptr<skeleton_value> skeleton;  // never null once loaded
    str_shared lod_meshes[lod_count];
    // The first is the physics model game entities build their shell from.
    str_shared physics_models[physics_count];
    str_shared voice;       // default voice of the model's speech
    str_shared hit_preset;  // default hit-factor preset
    // Per bone: game material, melee-impact and footstep collection.
    mtls<unsigned short> materials;
    mtls<unsigned short> melee_collections;
    mtls<unsigned short> step_collections;
    // Motion names this model plays under another name: (from, to) pairs,
    // the first pair naming a motion wins.
    u_vector<pair<str_shared, str_shared>> substitutions;
    u32 kind_flag = 0;  // 1 for kinds 3 and 13
    u8 version = 0;

private:
    bool load_skeleton(vfs::reader_base& in, u32 flags);
    bool load_tables(vfs::reader_base& in);
    bool load_names(vfs::reader_base& in, u32 id, str_shared* out, u32 held);
    bool load_substitutions(vfs::reader_base& in);
    bool refuse(const char* why) const;
};

} // namespace uskeleton
