// The three cover files: the game's cover type file, the level's cover
// file and its human combat cover file, with their writers for the tools.
// Every count and id is held against the data really there.

#include <cstdio>
#include <cstring>

#include "ai/cover/ucover.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 level_magic = 0x63767273;   // "srvc"
// Compared for equality, so level data of any other version, older or newer, is not loaded.
constexpr u32 level_version = 8;
constexpr u32 hcc_version = 8;

// The least bytes a record of each array takes untagged, so that a count
// the data cannot hold sizes nothing.
constexpr u32 least_inner_type = 5;
// The terms follow the order of the reads in read_cover_types, with an empty string counted as one
// byte, 38 in all. A field added there has to be added here too.
constexpr u32 least_cover_type = 4 + 1 + 4 + 12 + 12 + 1 + 1 + 1 + 1 + 1;
constexpr u32 least_link_inner_type = 6;
constexpr u32 least_cover = 12 + 4 + 4 + 4 + 2 + 1 + 1 + 2 + 2 + 1 + 1 + 1;

using array_ptr = u_archive::array_ptr;

// The array's record count when the data can hold it; else a "!G" line
// and 0.
u32 checked_count(const array_ptr& rows, u32 least_bytes, const char* what)
{
    // An array is taken with its whole count or not at all, never cut to what fits. A missing
    // array gives 0 without a log line.
    if (!rows)
        return 0;
    // The second limit keeps ids within 16 bits, so 70000 records are refused even when the data
    // holds them.
    if (!rows->count_fits(least_bytes) || rows->count() > 0xFFFF) {
        rlog("!G covers: the %s array claims %u records, more than its data holds; it is skipped", what,
             rows->count());
        return 0;
    }
    return rows->count();
}

// A table slot named by a record's id: ids outside the table are skipped.
template <class T>
T* slot(u_vector<T>& table, u32 id, const char* what)
{
    // The tables are sized by the record count, so ids must run from 0 to count - 1 but may come
    // in any order. With a duplicate id the later record overwrites the earlier one.
    if (id < table.size())
        return &table[id];
    rlog("!G covers: a %s record has id %u outside its table of %u; it is skipped", what, id, table.size());
    return nullptr;
}

gtl::intrusive_ptr<vfs::ireader> open_in_folder(const char* folder, const char* name)
{
    char path[1024];
    const int length = std::snprintf(path, sizeof path, "%s%s", folder, name);
    // A path that does not fit gives null instead of opening a shortened name. The folder has to
    // bring its own trailing separator, as the two parts are joined directly.
    if (length < 0 || size_t(length) >= sizeof path)
        return nullptr;
    return vfs::ropen(path);
}

u32 read_le32(const u8* at)
{
    u32 value;
    // The copy allows an address without alignment. The caller has to make sure that four bytes
    // are there.
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

namespace ucover {

// ---- the cover type file ------------------------------------------------------------------

void manager::load_static()
{
    char path[256];
    std::snprintf(path, sizeof path, "%s%s%s", "content\\scripts\\", "cover_manager", ".bin");
    // When the file cannot be read, load is not reached, and it is load that clears the tables, so
    // they stay untouched.
    const gtl::intrusive_ptr<vfs::ireader> file = engine.load_config(path);
    if (!file) {
        rlog("!G covers: the cover type file '%s' cannot be read; the game has no cover types", path);
        return;
    }
    if (u_archive_ptr in = create_u_archive_stream(file))
        load(*in);
}

void manager::read_inner_types(u_archive& in)
{
    const array_ptr rows = in.r_array(0, "cover_inner_type", "rec_%04d");
    const u32 count = checked_count(rows, least_inner_type, "cover_inner_type");
    // The chooser gets two entries more than there are names. The one at `count` is the nameless
    // entry set at the end; the one after it stays as resize made it.
    if (!cover_inner_types.resize(count) || !cover_inner_chooser.resize(count + 2))
        return;
    // A refused array still gets walked: the table then has size 0, so slot logs and skips each
    // record.
    for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
        u_archive& record = **row;
        const u32 id = record.r_u32(0, "id");
        const str_shared name = record.r_str(0, "name");
        // The name is read before the id is checked, so a skipped record has been read in full
        // like any other.
        if (str_shared* at = slot(cover_inner_types, id, "cover_inner_type")) {
            *at = name;
            // The cast loses nothing, because slot has just shown the id to be below a count of at
            // most 0xFFFF.
            cover_inner_chooser[id] = {name, u16(id)};
        }
    }
    cover_inner_chooser[count] = {str_shared(""), 255};
}

void manager::read_cover_types(u_archive& in)
{
    const array_ptr rows = in.r_array(0, "cover_type", "rec_%04d");
    if (!cover_types.resize(checked_count(rows, least_cover_type, "cover_type")))
        return;
    for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
        u_archive& record = **row;
        // Filled completely before the id picks its slot, so a record with a bad id leaves the
        // table alone.
        cover_type read;
        const u32 id = record.r_u32(0, "id");
        read.name = record.r_str(0, "name");
        // Stored as 32 bits but kept in 8: a stored 260 would become 4. save widens the field
        // again, which keeps the file layout.
        read.type = u8(record.r_u32(0, "type"));
        read.aabb_min = record.r_vec3f(0, "aabb_min");
        read.aabb_max = record.r_vec3f(0, "aabb_max");
        read.shape = record.r_u8(0, "shape");
        read.icon = record.r_u8(0, "icon");
        read.model = archive_fields::r_reference(record, 0, "model", "ref_model");
        read.g2g = record.r_bool(0, "g2g");
        read.radius = record.r_u8(0, "radius");
        if (cover_type* at = slot(cover_types, id, "cover_type"))
            *at = read;
    }
}

void manager::read_link_inner_types(u_archive& in)
{
    const array_ptr rows = in.r_array(0, "link_inner_type", "rec_%04d");
    if (!link_inner_types.resize(checked_count(rows, least_link_inner_type, "link_inner_type")))
        return;
    for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
        u_archive& record = **row;
        const u32 id = record.r_u32(0, "id");
        link_inner_pair read;
        read.mask = record.r_u8(0, "mask");
        read.icon = record.r_u8(0, "icon");
        if (link_inner_pair* at = slot(link_inner_types, id, "link_inner_type"))
            *at = read;
    }
}

void manager::load(u_archive& in)
{
    // Clearing first means that nothing of an earlier load survives, even when an array is missing
    // or refused. The three reads follow the order in which save writes.
    cover_inner_types.clear(true);
    cover_inner_chooser.clear(true);
    cover_types.clear(true);
    link_inner_types.clear(true);
    read_inner_types(in);
    read_cover_types(in);
    read_link_inner_types(in);
    if (in.failed())
        rlog("!G covers: the cover type file is damaged; the types read before the damage are kept");
}

void manager::save(u_archive& out) const
{
    // Ids are written from the table positions, so a slot that no record filled is saved as a
    // record with default contents and the other ids stay the same. The chooser is not saved,
    // since read_inner_types rebuilds it from the names.
    const u32 inner = cover_inner_types.size();
    auto inner_rows = out.w_array(0, "cover_inner_type", "rec_%04d", inner);
    for (u32 i = 0; i < inner; ++i) {
        auto* row = inner_rows->next();
        (*row)->w_u32(0, "id", "u32", i);
        (*row)->w_str(0, "name", "stringz", cover_inner_types[i]);
    }
    // Each array gets one next() more than it has records, matching the readers, which call it
    // until no record comes back.
    inner_rows->next();
    auto type_rows = out.w_array(0, "cover_type", "rec_%04d", cover_types.size());
    for (u32 i = 0; i < cover_types.size(); ++i) {
        const cover_type& type = cover_types[i];
        u_archive& record = **type_rows->next();
        record.w_u32(0, "id", "u32", i);
        record.w_str(0, "name", "stringz", type.name);
        record.w_u32(0, "type", "u32", type.type);
        record.w_vec3f(0, "aabb_min", "vec3f", type.aabb_min);
        record.w_vec3f(0, "aabb_max", "vec3f", type.aabb_max);
        record.w_u8(0, "shape", "u8", type.shape);
        record.w_u8(0, "icon", "u8", type.icon);
        record.w_str(0, "model", "ref_model", type.model);
        record.w_bool(0, "g2g", "bool", type.g2g);
        record.w_u8(0, "radius", "u8", type.radius);
    }
    type_rows->next();
    auto link_rows = out.w_array(0, "link_inner_type", "rec_%04d", link_inner_types.size());
    for (u32 i = 0; i < link_inner_types.size(); ++i) {
        u_archive& record = **link_rows->next();
        record.w_u32(0, "id", "u32", i);
        record.w_u8(0, "mask", "u8", link_inner_types[i].mask);
        record.w_u8(0, "icon", "u8", link_inner_types[i].icon);
    }
    link_rows->next();
}

// ---- the level's cover file -------------------------------------------------------------------

void manager::on_load_level(const char* folder)
{
    const gtl::intrusive_ptr<vfs::ireader> file = open_in_folder(folder, "nav_map.covers");
    // Without a valid level file the function ends here, and the human combat covers are neither
    // loaded nor cleared.
    if (!file || !load_level_file(file->pointer(), u32(file->elapsed())))
        return;
    char name[64];
    std::snprintf(name, sizeof name, "nav_map.%s.%s", "human_combat_covers", "pc");
    const gtl::intrusive_ptr<vfs::ireader> combat = open_in_folder(folder, name);
    // The result can be ignored, because the loader clears the old covers itself before any of its
    // checks. Only a missing file needs the explicit clearing below.
    if (combat)
        load_human_combat_covers(combat->pointer(), u32(combat->elapsed()));
    else
        clear_human_combat_covers();
}

bool manager::load_level_file(const u8* data, u32 size)
{
    // The size test has to come first, as the two header reads take 8 bytes. A file of exactly 8
    // bytes passes with an empty body.
    if (size <= 7 || read_le32(data) != level_magic || read_le32(data + 4) != level_version)
        return false;
    const gtl::intrusive_ptr<vfs::ireader> body(new vfs::ireader(data + 8, s32(size - 8)));
    const u_archive_ptr in = create_u_archive_stream(body);
    if (!in)
        return false;
    load_dyn(*in, nullptr, 0);
    return true;
}

void manager::read_covers(u_archive& in, u_vector<cover_link>* made, u32 mode)
{
    const array_ptr rows = in.r_array(0, "ucovers", "rec_%04d");
    const u32 count = checked_count(rows, least_cover, "ucovers");
    if (!rows)
        return;
    // Reserved once: spawning then never moves the covers read before.
    if (!covers.reserve(covers.size() + count))
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        // Ends the loop past the checked count, which keeps the spawning within the reserve made
        // above.
        if (rows->index() > count)
            break;
        // Without a list for the links, as in load_level_file, the records are spawned and no link
        // is handed back.
        if (!made) {
            spawn_cover_record(**row, mode);
            continue;
        }
        cover_link link = spawn_cover(**row, mode);
        // When the list cannot grow, only the collecting of links stops; the remaining covers are
        // still spawned.
        if (link.valid_link() && !made->push_back(link))
            made = nullptr;
    }
}

void manager::read_names(u_archive& in)
{
    // Names are replaced, while covers, groups and both kinds of links are added to those already
    // held. Loading a second set therefore keeps the old covers but drops their names.
    names.clear(true);
    const array_ptr rows = in.r_array(0, "unames", "rec_%04d");
    // The 3 bytes are an empty name and a 16-bit id.
    const u32 count = checked_count(rows, 3, "unames");
    if (!rows || !names.reserve(count))
        return;
    for (auto* row = rows->next(); *row && rows->index() <= count; row = rows->next()) {
        named_id read;
        read.name = (*row)->r_str(0, "name");
        read.id = (*row)->r_u16(0, "id");
        if (!names.push_back(read))
            return;
    }
}

void manager::read_groups(u_archive& in)
{
    const array_ptr rows = in.r_array(0, "ugroups", "rec_%04d");
    const u32 count = checked_count(rows, 1, "ugroups");
    // The reserve counts the groups already held, since the new ones go behind them.
    if (!rows || !groups.reserve(groups.size() + count))
        return;
    for (auto* row = rows->next(); *row && rows->index() <= count; row = rows->next())
        spawn_group(**row);
}

void manager::read_links(u_archive& in)
{
    const array_ptr rows = in.r_array(0, "ulinks", "rec_%04d");
    const u32 count = checked_count(rows, 2 + 2 + 1 + 1 + 4 + 2 + 1 + 4 + 4 + 1 + 1, "ulinks");
    if (!rows || !links.reserve(links.size() + count))
        return;
    for (auto* row = rows->next(); *row && rows->index() <= count; row = rows->next()) {
        link* made = links.emplace_back();
        if (!made)
            return;
        made->load_dynamic(**row);
    }
    // New links are appended in file order, so the list counts as sorted only when it is empty.
    links_sorted = links.empty();
}

void manager::read_pe_links(u_archive& in)
{
    const array_ptr rows = in.r_array(0, "ulinks_pe", "rec_%06d");
    const u32 count = checked_count(rows, 2 + 2 + 4 + 1 + 1, "ulinks_pe");
    if (!rows || !pe_links.reserve(pe_links.size() + count))
        return;
    for (auto* row = rows->next(); *row && rows->index() <= count; row = rows->next()) {
        pe_link* made = pe_links.emplace_back();
        if (!made)
            return;
        made->load(**row);
    }
    // Same rule as for links_sorted: any link present, old or new, marks the whole list as
    // unresolved.
    pe_links_resolved = pe_links.empty();
}

void manager::read_distances(u_archive& in)
{
    // Both arrays hold their counts against the data (an empty array and a
    // failed archive when the data is short).
    in.r_fp32_array(0, "pe_dist_coefs", pe_dist_coefs);
    in.r_u8_array(0, "pe_dist_infos", pe_dist_infos);
}

void manager::load_dyn(u_archive& in, u_vector<cover_link>* made, u32 mode)
{
    // The reads follow the order in which save_dyn writes; a change to one has to be made in the
    // other. Damage is checked once at the end, so the lists keep what they received.
    read_covers(in, made, mode);
    read_names(in);
    read_groups(in);
    read_links(in);
    read_pe_links(in);
    read_distances(in);
    if (in.failed())
        rlog("!G covers: the level's cover data is damaged; %u covers, %u links and what came before the damage are "
             "kept",
             covers.size(), links.size());
}

void manager::save_dyn(u_archive& out, u32 flags)
{
    auto cover_rows = out.w_array(0, "ucovers", "rec_%04d", covers.size());
    for (const cover& each : covers)
        each.save_dynamic(**cover_rows->next(), flags);
    cover_rows->next();
    auto name_rows = out.w_array(0, "unames", "rec_%04d", names.size());
    for (const named_id& each : names) {
        u_archive& record = **name_rows->next();
        record.w_str(0, "name", "stringz", each.name);
        record.w_u16(0, "id", "u16", each.id);
    }
    name_rows->next();
    auto group_rows = out.w_array(0, "ugroups", "rec_%04d", groups.size());
    for (const group& each : groups)
        each.save_dynamic(**group_rows->next());
    group_rows->next();
    // Has to run before the count is passed to w_array: if links were removed afterwards, the
    // count would no longer match the records. It is also why saving is not const.
    cleanup_links();
    auto link_rows = out.w_array(0, "ulinks", "rec_%04d", links.size());
    for (const link& each : links)
        each.save_dynamic(**link_rows->next());
    link_rows->next();
    auto pe_rows = out.w_array(0, "ulinks_pe", "rec_%06d", pe_links.size());
    for (const pe_link& each : pe_links)
        each.save(**pe_rows->next());
    pe_rows->next();
    out.w_fp32_array(0, "pe_dist_coefs", "fp32_array", pe_dist_coefs);
    out.w_u8_array(0, "pe_dist_infos", "u8_array", pe_dist_infos.data(), pe_dist_infos.size());
}

// ---- the human combat cover file ----------------------------------------------------------------

bool manager::load_human_combat_covers(const u8* data, u32 size)
{
    // Done before any check, so each failure below leaves the level with no combat covers instead
    // of those of the previous level.
    clear_human_combat_covers();
    if (size < 8) {
        rlog("! covers: the human combat cover file is shorter than its header; the level has no human combat covers");
        return false;
    }
    const u32 version = read_le32(data), count = read_le32(data + 4);
    // An empty file succeeds before its version is looked at, so one of another version needs no
    // resave.
    if (count == 0)
        return true;
    if (version != hcc_version) {
        rlog("#!invalid human combat covers version, please resave level");
        return false;
    }
    // Computed in 64 bits: a huge count times the entry sizes could wrap around in 32 bits and
    // pass the size test below.
    const u64 needed = 8 + u64(count) * (sizeof(human_combat_cover) + sizeof(hcc_index_entry));
    if (needed > size || count > 0xFFFF) {
        rlog("! covers: the human combat cover file claims %u covers, more than its %u bytes hold; the level has no "
             "human combat covers",
             count, size);
        return false;
    }
    const u8* records = data + 8;
    // The layout is the 8-byte header, `count` records, `count` index entries and an optional axis
    // byte.
    const u8* index = records + u64(count) * sizeof(human_combat_cover);
    // The axis byte is read only when the file goes on past the index; a file that ends exactly
    // there gets axis 1.
    const u8 axis = needed < size ? data[needed] : 1;
    adopt_human_combat_covers(records, index, count, axis);
    return true;
}

} // namespace ucover
