/*
 * Turns a comma-separated folder list into a table of motions found on disk, with ids that are
 * indices into that table. Each slot starts with a null motion pointer and a name, so load only
 * lists files and reads no motion data. The ids of one folder are contiguous, and a folder entry
 * keeps just its last id, from which the path functions work back from an id to a folder. Names
 * are gathered in a batch across the folders and committed once at the end, so find sees them only
 * after that commit.
 */
#include "animation/motion/motions_value.h"

#include <cstdio>
#include <cstring>

#include "animation/motion/motion.h"
#include "core/fs/file_list.h"
#include "core/log/log.h"

namespace uskeleton {

namespace {

constexpr char motions_root[] = "content\\motions\\";

// The item `index` of the comma-separated list: its start and length, as
// written (no trimming).
const char* list_item(const char* list, u32 index, u32& length)
{
    const char* at = list;
    for (u32 i = 0; i < index; ++i)
        at = strchr(at, ',') + 1;
    const char* comma = strchr(at, ',');
    length = u32(comma ? comma - at : strlen(at));
    return at;
}

// The number of items: the commas plus one when text follows the last one.
u32 list_items(const char* list)
{
    if (!list || !*list)
        return 0;
    u32 commas = 0;
    const char* last = list;
    for (const char* at = list; *at; ++at)
        if (*at == ',') {
            ++commas;
            last = at + 1;
        }
    return commas + (*last ? 1 : 0);
}

} // namespace

motions_value::~motions_value()
{
    // A slot holding the in_flight() marker has no motion of its own to destroy.
    for (auto& slot : motions)
        if (slot.first != in_flight())
            motion::destroy(slot.first);
}

u16 motions_value::load(const char* folder_list, u32 skeleton_crc, u32 skeleton_bones)
{
    crc = skeleton_crc;
    bone_count = skeleton_bones;
    name_batch batch;
    const u32 items = list_items(folder_list);
    for (u32 i = 0; i < items; ++i) {
        u32 length = 0;
        const char* item = list_item(folder_list, i, length);
        if (length > 0 && item[length - 1] == '\\')
            --length;
        if (length > max_folder_item) {
            rlog("! motions: folder item of %u characters left out (at most %u)", length, max_folder_item);
            continue;
        }
        // False ends the scan, yet the names batched so far are still committed below.
        if (!add_folder(item, length, batch))
            break;
    }
    if (!batch.commit<1>(names))
        rlog("! motions: no room for the motion names");
    return u16(motions.size());
}

bool motions_value::add_folder(const char* item, u32 length, name_batch& batch)
{
    // An empty item names the motions root itself.
    char folder[sizeof(motions_root) + max_folder_item + 1];
    // The item is not terminated at its comma, so the precision bounds the copy.
    std::snprintf(folder, sizeof(folder), length ? "%s%.*s\\" : "%s%.*s", motions_root, int(length), item);
    u_vector<vfs::file> files;
    (void)files.reserve(1000);
    const u32 found = vfs::file_list(files, folder, "*.m2", 1, 0, 1, 1, {});
    if (found == 0)
        return true;
    const u32 room = max_motions - motions.size();
    const u32 taken = found < room ? found : room;
    if (!motions.reserve(motions.size() + taken))
        return grown(false, "motion set");
    (void)batch.reserve(batch.size() + taken);
    for (u32 k = 0; k < taken; ++k) {
        const str_shared name(files[k].name.c_str());
        const motion_id id = motion_id(motions.size());
        if (!motions.push_back({nullptr, name}) || !batch.push_back({name, id}))
            return grown(false, "motion set");
    }
    // Pushed after the folder's motions, so size - 1 is its last id; a folder without files gets
    // no entry.
    if (taken != 0 && !grown(folders.push_back({u16(motions.size() - 1), str_shared(item, length, 0)}), "motion folders"))
        return false;
    if (taken < found) {
        rlog("! motions: more than %u motions, %u of '%s' left out", max_motions, found - taken, folder);
        return false;
    }
    return true;
}

motion_id motions_value::find(const str_shared& name) const
{
    const auto* entry = names.find(name);
    return entry != names.end() ? entry->second : no_id;
}

bool motions_value::path_of(motion_id id, char* out, u32 size) const
{
    const u32 folder = folder_of(id);
    if (folder >= folders.size())
        return false;
    const int written = std::snprintf(out, size, "%s%s\\%s.m2", motions_root, folders[folder].second.c_str(),
                                      motions[id].second.c_str());
    return written > 0 && u32(written) < size;
}

u32 motions_value::folder_of(motion_id id) const
{
    if (id >= motions.size())
        return folders.size();
    // Last ids ascend, so the first one not below id marks the folder: folders of 3 and 2 motions
    // store 2 and 4, and id 3 falls in the second.
    for (u32 f = 0; f < folders.size(); ++f)
        if (folders[f].first >= id)
            return f;
    return folders.size();
}

bool motions_value::folder_path(u32 index, char* out, u32 size) const
{
    if (index >= folders.size())
        return false;
    const int written = std::snprintf(out, size, "%s%s", motions_root, folders[index].second.c_str());
    // snprintf returns the full length without the terminator, so a result equal to size means the
    // path was cut.
    return written > 0 && u32(written) < size;
}

} // namespace uskeleton
