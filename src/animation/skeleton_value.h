#pragma once
// Skeleton definitions: the shared, read-only description of one skeleton.
//
// A skeleton definition names its bones, locators, body partitions and
// animation-graph parameters, and owns its motion set, which maps motion
// names to the 16-bit motion ids of the skeleton. Ids only mean something
// for one definition (they follow the order in which it lists things), so
// whatever outlives the process (saves, data files) stores names and turns
// them back into ids here.
//
// Attachment points share one u16 id space per skeleton: bone ids first,
// then locator ids; 0xFFFF means none.
//
// Made and loaded by the skeleton manager, immutable afterwards, so any
// thread may read a definition it holds a reference to.

#include <memory>

#include "animation/skeleton_mtls.h"
#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

using motion_id = u16;
inline constexpr u16 no_id = 0xFFFF;
// The flag bit of an index entry's id.
inline constexpr u16 nb_flag = 0x8000;

class motion;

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

// A bone or locator: its name and attachment-point id.
struct bone_def_base {
    str_shared name;
    u16 id = no_id;
};

struct bone_def : bone_def_base {};
struct locator_def : bone_def_base {
    // The bone the locator hangs on.
    u16 bone = no_id;
};

// A body partition: its name and, per bone id, whether the partition moves
// the bone (non-zero); bones past the end of the mask are not moved.
struct part_def {
    str_shared name;
    u_vector<u8> bones;

    bool covers(u16 bone) const { return bone < bones.size() && bones[bone] != 0; }
};

// An animation-graph parameter; its id is its position in the list.
struct param {
    str_shared name;
};

// The motions of one skeleton: names to ids, and each id's motion and name.
class motions_value {
public:
    u_map<str_shared, motion_id> names;
    u_vector<pair<motion*, str_shared>> motions;
};

class skeleton_value : public gtl::intrusive_base {
public:
    // The attachment-point id of a bone or locator by name (bones first),
    // the flag bit cleared; no_id when neither has the name.
    u16 attp_id(const str_shared& name) const;
    // The motion id of `name` for this skeleton, no_id when it has none.
    // `mask` (may be null) is the caller's memory between calls.
    motion_id motion_id_ex(const str_shared& name, u32* mask) const;
    // The motion id of `name`: the name index first, then motion_id_ex;
    // no_id for an empty name or without motions.
    motion_id find_motion(const str_shared& name) const;
    // The position of the first partition named `name`; no_id when none is
    // (an empty name names nothing).
    u16 partition_id(const str_shared& name) const;

    str_shared name;
    // The physics collection entities with this skeleton build their
    // shells from; empty: the model's own.
    str_shared physics_shell;
    u_vector<bone_def> bones;  // a bone's id is its position
    u_vector<locator_def> locators;
    u_vector<part_def> partitions;
    u_vector<param> params;
    std::unique_ptr<motions_value> motions;  // null when the skeleton has no motions
    u_vector<nb_pair> bone_index;             // sorted by pred_sort_nb
    u_vector<nb_pair> locator_index;          // sorted by pred_sort_nb
    // Game materials of the model's materials, globally and per set.
    mtls<u16> materials;
};

} // namespace uskeleton
