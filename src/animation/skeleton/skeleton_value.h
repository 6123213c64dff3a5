#pragma once
// Skeleton definitions: the shared, read-only description of one skeleton.
//
// A skeleton definition names its bones with their bind pose, its locators
// and auxiliary bones (named points hung off bones), its body partitions,
// IK chains, fixed bones, procedural bones and animation-graph parameters,
// and owns its motion set, which maps motion names to the 16-bit motion ids
// of the skeleton; its collections map a name onto a weighted choice of
// motions. Ids only mean something for one definition (they follow the
// order in which it lists things), so whatever outlives the process (saves,
// data files) stores names and turns them back into ids here.
//
// Attachment points share one u16 id space per skeleton: bone ids first,
// then locator ids, then auxiliary-bone ids; 0xFFFF means none. Names are
// compared by interned handle, and the name indexes are sorted by handle,
// so every lookup is a binary search without a string comparison (the
// order is stable within one run only).
//
// The skeleton manager makes a definition and loads it from the file
// "content\meshes\<name>.skeleton.bin" (load below) on the thread that
// loads skeletons; afterwards it is immutable, so any thread may read a
// definition it holds a reference to. motion_id_ex draws from the game's
// random generator and writes the caller's mask, nothing of the definition.
//
// The loader checks the file: a damaged or short archive, more than 256
// bones, or IK-chain or fixed-bone ids beyond the bones refuse the file with
// a "!" line naming the skeleton, and load answers false.

#include <memory>

#include "animation/motion/motions_value.h"
#include "animation/procedural/procedural_bones.h"
#include "animation/skeleton/skeleton_mtls.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {
class skeleton;
}

namespace uskeleton {

// An entry of a name index: a name and the id it stands for, whose top bit
// is a flag.
struct nb_pair {
    str_shared name;
    u16 id = no_id;
};

// The order of name indexes: by handle (the interned node), not by text.
struct pred_sort_nb {
    bool operator()(const nb_pair& a, const nb_pair& b) const { return a.name < b.name; }
};

// The entry of `name` in an index sorted by pred_sort_nb, or null.
const nb_pair* find_nb(const u_vector<nb_pair>& index, const str_shared& name);

// The kinds of attachment points.
enum bone_kind : u16 { kind_bone = 0, kind_locator = 1, kind_aux_bone = 2 };

// A bone, locator or auxiliary bone: its name, attachment-point id and bind
// pose relative to its parent.
struct bone_def_base {
    str_shared name;
    u16 id = no_id;
    str_shared parent;  // empty for none
    u16 parent_id = no_id;
    u16 bp = 0;  // body part of a bone (hit handling); 0 for the others
    u16 kind = kind_bone;
    _quat q = {0, 0, 0, 1};
    _vector t = {0, 0, 0, 0};  // metres
};

struct bone_def : bone_def_base {
    // The inverse of the bone's model-space bind matrix (model to bone).
    matrix_43T m2b = m43f_identity;
    // Child bone ids in file order (ids fit a byte: at most 256 bones).
    u_hvector<u8, 24> children;

    // Computes m2b of this bone and, recursively, of its children, from the
    // parent's model matrix. `bones` is the list this bone belongs to.
    void calculate_m2b(bone_def* bones, u32 count, const _matrix& parent_matrix);
};

struct locator_def : bone_def_base {
    // Ignores the facial animation: while a face moves, the graph runner
    // computes the locator from its pose without the facial keys.
    static constexpr u8 flag_animated = 0x02;

    u8 flags = 0;

    // The locator's bind pose (q, t) made model-space by the instance.
    void bind_pose(const uskeleton::skeleton& skeleton, _quat& q, _vector& t, int option) const;
};

struct aux_bone_def : bone_def_base {};

// A body partition: per bone id, that bone's weight in the partition
// (byte / 255); exactly one byte per bone.
struct part_def {
    str_shared name;
    u_hvector<u8, 4> infl;

    bool covers(u16 bone) const { return bone < infl.size() && infl[bone] != 0; }
};

// Three bones bent by the limb IK: root, middle and end.
struct ik_chain {
    _vector knee_dir = {0, 0, 0, 0};  // the pole, in the frame of b0; zero for none
    float knee_lim = 0;
    str_shared name;
    u16 b0 = no_id;
    u16 b1 = no_id;
    u16 b2 = no_id;
};

// An animation-graph parameter; its id is its position in the list. b and
// e bound its range; a loop other than 0 is the period with which blenders
// wrap the value around the middle of that range.
struct param {
    str_shared name;
    float b = 0;
    float e = 1;
    float loop = 0;
};

struct weighted_motion {
    str_shared m;
    float w = 0;
};

// A name that stands for a weighted choice among motions.
struct collection {
    str_shared name;
    str_shared path;
    u_vector<weighted_motion> mots;
};

} // namespace uskeleton

template <>
struct u_set_less<str_shared, uskeleton::collection> {
    static const str_shared& key(const str_shared& name) { return name; }
    static const str_shared& key(const uskeleton::collection& c) { return c.name; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return key(a) < key(b);
    }
};

namespace uskeleton {

using collection_set = u_set<str_shared, collection>;

class skeleton_value : public gtl::intrusive_base {
public:
    // Child lists keep bone ids in a byte.
    static constexpr u32 max_bones = 256;

    // Fills a freshly made definition from the skeleton file's archive.
    // False, with a "!" line naming the skeleton, when the file is damaged
    // or breaks the limits above; the definition is then not to be used.
    bool load(archive& in);

    // The attachment-point id of a bone, locator or auxiliary bone by name
    // (in that order), the flag bit cleared; no_id when none has the name.
    u16 attp_id(const str_shared& name) const;
    // The point a name that is not found falls back on: the root bone.
    u16 default_attp() const { return 0; }
    // The motion id of a collection name: one of its motions, drawn by
    // weight (or evenly, avoiding repeats through the caller's `mask`, which
    // may be null). no_id when no collection has the name.
    motion_id motion_id_ex(const str_shared& name, u32* mask) const;
    // The motion id of `name`: the motion set's names first, then the
    // collections; no_id for an empty name or without motions.
    motion_id find_motion(const str_shared& name, u32* mask = nullptr) const;
    // The position of the first partition named `name`; no_id when none is
    // (an empty name names nothing).
    u16 partition_id(const str_shared& name) const;
    // Has the skeleton manager register the facial-animation definition of
    // facefx (when there is one).
    void try_create_fx();
    void update_ik_chain_tokens() {}

    // ---- bind-pose model transforms, for debugging views ----
    // A bone's: the product of the local bind transforms from the bone up
    // to the root; the identity for an id past the bones.
    _matrix bind_transform(u16 bone) const;
    // Every bone's.
    void bind_transforms(u_vector<_matrix>& out) const;
    // Every locator's: its local transform under its parent's (a bone's
    // from bind_transforms, a locator's computed first; none: the local
    // transform alone). A locator chain that loops ends at the identity.
    void locator_bind_transforms(u_vector<_matrix>& out) const;

    str_shared name;
    str_shared facefx;  // the facial-animation actor; empty for none
    // The physics collection entities with this skeleton build their
    // shells from; empty: the model's own.
    str_shared physics_shell;
    // The additional shell of the bodies with this skeleton (monster_base):
    // empty for none. The skeleton file carries no such name; a model's
    // builder may give one.
    str_shared add_shell;
    u_hvector<bone_def, 4> bones;  // a bone's id is its position
    u32 crc = 0;                   // the bone set; every motion carries it too
    u_vector<aux_bone_def> aux_bones;
    u_vector<locator_def> locators;
    u_vector<part_def> partitions;
    u_vector<ik_chain> ik_chains;
    u_vector<u16> fixed_bones;
    u_hvector<procedural::driven_bone, 16> driven_bones;
    u_hvector<procedural::dynamic_bone, 16> dynamic_bones;
    u_vector<param> params;
    std::unique_ptr<motions_value> motions;  // null when the skeleton has no motions
    collection_set collections;
    u_vector<nb_pair> bone_index;      // sorted by pred_sort_nb
    u_vector<nb_pair> aux_bone_index;  // sorted by pred_sort_nb
    u_vector<nb_pair> locator_index;   // sorted by pred_sort_nb
    u16 root = no_id;
    // Game materials of the model's materials, globally and per set.
    mtls<u16> materials;

private:
    bool load_bones(archive& in);
    void link_bones();
    bool load_locators(archive& in);
    bool load_aux_bones(archive& in);
    bool load_driven_bones(archive& in);
    bool load_dynamic_bones(archive& in);
    bool load_partitions(archive& in);
    bool load_ik_chains(archive& in);
    bool load_fixed_bones(archive& in);
    bool load_params(archive& in);
    bool load_collections(archive& in);
    bool ids_within_bones() const;
    u16 attp_or_bone(const str_shared& name) const;
    // The entry of a collection of two or more to take: evenly (avoiding
    // the entries the mask holds) or by weight.
    static u32 choose(const collection& c, u32* mask);
    static u32 choose_evenly(u32 n, u32* mask);
    bool refuse(const char* why) const;
};

} // namespace uskeleton
