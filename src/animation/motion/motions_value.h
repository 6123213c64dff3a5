#pragma once
// The motion set of a skeleton: the catalogue of its motions.
//
// The skeleton file names one or more motion folders; every "*.m2" file
// directly inside "content\motions\<folder>\" becomes one motion with a
// 16-bit motion id: the folders in the order of the list, and within a
// folder the lower-cased file names in ascending order. The set is built
// from the file listing alone (no motion file is opened), so a skeleton
// with thousands of motions loads its definition quickly; the skeleton
// manager loads each motion into its slot when it is first needed.
//
// Built once by the skeleton definition's loader on the thread that loads
// skeletons; from then on the names, folders, crc and bone count never
// change. The slots are filled and emptied by the skeleton manager. The set
// owns the motions in its slots and destroys them with itself.

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

// The position of a motion in its skeleton's motion set.
using motion_id = u16;
inline constexpr u16 no_id = 0xFFFF;
// The flag bit of a name index entry's id.
inline constexpr u16 nb_flag = 0x8000;

class motion;
class skeleton_value;

class motions_value {
public:
    // 0xFFFF is no motion, so this many ids exist.
    static constexpr u32 max_motions = 65535;
    // The longest folder item taken; longer ones are left out.
    static constexpr u32 max_folder_item = 254;

    motions_value() = default;
    motions_value(const motions_value&) = delete;
    motions_value& operator=(const motions_value&) = delete;
    ~motions_value();

    // Builds the set from the comma-separated folder list (an item's
    // trailing backslash is dropped; blanks are kept). Returns the number
    // of motions. A folder item longer than max_folder_item characters and
    // motions beyond max_motions are left out, each with one "!" line.
    u16 load(const char* folder_list, u32 skeleton_crc, u32 skeleton_bones);

    // The id of a motion name; no_id when the set has no such motion.
    motion_id find(const str_shared& name) const;
    // The file of motion `id`: "content\motions\<folder>\<name>.m2". False
    // when the id is not in the set or the path does not fit `size`.
    bool path_of(motion_id id, char* out, u32 size) const;
    // The index in `folders` of the folder holding motion `id`;
    // folders.size() when the id is not in the set.
    u32 folder_of(motion_id id) const;
    // The folder of `folders[index]`: "content\motions\<folder>". False when
    // there is no such folder or the path does not fit `size`.
    bool folder_path(u32 index, char* out, u32 size) const;

    // ---- loading and prefetch (motions_prefetch.cpp) ----
    // The value a slot holds while a streaming item will fill it: no motion.
    // No slot holds it once the prefetch that set it has been awaited.
    static motion* in_flight();
    // The slot's motion, or null while it is empty or in flight. Any thread.
    motion* resident(motion_id id) const;
    // Loads motion `id` now into its slot and answers it; null (the slot
    // emptied) when its file is missing or its crc or bone count differ from
    // the set's.
    motion* load_single(motion_id id, const skeleton_value* skeleton);
    // Makes the set hold the motions of `ids` (descending, duplicates
    // allowed): empty slots among them are streamed (g_streamer; loaded at
    // once when no server runs or the caller is not the thread that commits
    // it); with `unload`, loaded slots not among them are freed. Ids past
    // the slots are ignored.
    void prefetch(const u_vector<u16>& ids, const skeleton_value& skeleton, bool unload);

    u_map<str_shared, motion_id> names;
    // Per folder that holds motions, in list order: the id of its last
    // motion and the folder item as written (no trailing backslash).
    u_vector<pair<u16, str_shared>> folders;
    u32 crc = 0;         // the skeleton's; every motion must carry it
    u32 bone_count = 0;  // the skeleton's; every motion must carry it
    // Per motion id: the loaded motion (owned; null until loaded) and its
    // name.
    u_vector<pair<motion*, str_shared>> motions;

private:
    // Streams the slots of `ids` (each already holding in_flight), or loads
    // them at once when no server runs or this thread does not commit it.
    // The ids of one folder go in items of up to a batch's motions each.
    void stream(const u_vector<u16>& ids, const skeleton_value& skeleton);

    using name_batch = u_batch_inserter<pair_less_eq<less<str_shared>>, u_vector<pair<str_shared, motion_id>>>;

    // Appends the motions of one folder item; false once the set is full.
    bool add_folder(const char* item, u32 length, name_batch& batch);
};

} // namespace uskeleton
