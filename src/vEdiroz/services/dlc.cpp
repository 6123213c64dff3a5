/*
 * Turns the *.key descriptors of one folder into handles keyed by the CRC-32 of their names, and
 * answers level and achievement queries from the handles marked available. load passes each file
 * to load_handle, which finds or adds the handle, fills it from the archive and lists its name as
 * a token. Tokens hold bare pointers into strings owned elsewhere, so those strings must outlive
 * them.
 */
#include "vEdiroz/services/dlc.h"

#include <cstdio>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/file_list.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"

namespace {

u32 name_crc(const char* name)
{
    return compression::crc32(name, strlen(name));
}

} // namespace

dlc_server& dlc_server::instance()
{
    static dlc_server server;
    return server;
}

dlc_server::~dlc_server()
{
    clear();
}

void dlc_server::clear()
{
    // The tokens go first because they point into the strings of m_names.
    m_tokens.release();
    m_names.release();
    m_handles.release();
}

void dlc_server::handle::load(u_archive& archive)
{
    u_archive::ptr info = archive.do_r_section(0, "info");
    if (!info)
        return;
    // Everything is read into a local handle first, so a damaged descriptor leaves the real one
    // unchanged.
    handle loaded;
    if (auto rows = info->r_array(0, "levels", "rec_%04d")) {
        for (auto* row = rows->next(); *row; row = rows->next()) {
            lvl level;
            level.desc = (*row)->r_str(0, "desc");
            level.map_name = (*row)->r_str(0, "mapname");
            if (!grown(loaded.levels.push_back(level), "dlc levels"))
                break;
        }
    }
    if (auto rows = info->r_array(0, "achievements", "rec_%04d")) {
        for (auto* row = rows->next(); *row; row = rows->next()) {
            achievement item;
            item.key = (*row)->r_s32(0, "key");
            item.id = (*row)->r_u32(0, "id");
            item.entry = {nullptr, item.id};
            if (!grown(loaded.achievements.push_back(item), "dlc achievements"))
                break;
        }
    }
    loaded.app_id = info->r_u32(0, "steam_appid");
    info->r_bool(0, "unlocked");
    // Checked once after all the reads, since any of them may have failed.
    if (info->failed() || archive.failed()) {
        rlog("! dlc: damaged descriptor ignored");
        return;
    }
    for (const lvl& level : loaded.levels)
        if (!grown(levels.push_back(level), "dlc levels"))
            break;
    for (const achievement& item : loaded.achievements)
        if (!grown(achievements.push_back(item), "dlc achievements"))
            break;
    app_id = loaded.app_id;
    // Set only after a good read. A handle whose descriptor is missing, damaged or without an
    // "info" section stays unavailable: it has a token, but the queries skip it.
    available = true;
}

void dlc_server::load()
{
    u_vector<vfs::file> files;
    vfs::file_list(files, folder, "*.key", 1, 0, 1, 0, {});
    // Without descriptors the token list stays empty; not even the two fixed tokens are added.
    if (files.empty())
        return;
    // Static, so the pointers that the tokens take from these strings stay valid after load
    // returns.
    static const str_shared none("None");
    static const str_shared unavailable("Unavailable");
    if (!grown(m_tokens.push_back({none.c_str(), 0}), "dlc tokens") ||
        !grown(m_tokens.push_back({unavailable.c_str(), u32(-1)}), "dlc tokens"))
        return;
    for (const vfs::file& file : files) {
        handle loaded;
        load_handle(file.name.c_str(), loaded);
    }
    // The entry with a null name ends the list for whoever walks it.
    grown(m_tokens.push_back({nullptr, 0}), "dlc tokens");
}

void dlc_server::load_handle(const char* name, handle& out)
{
    char path[260];
    // snprintf returns the length it wanted to write: 259 characters fit with the terminator,
    // while 260 or more mean the path was cut.
    if (snprintf(path, sizeof(path), "%s%s.key", folder, name) >= int(sizeof(path))) {
        rlog("! dlc: descriptor name too long: %s", name);
        return;
    }
    gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen(path);
    if (!reader) {
        rlog("! dlc: cannot open %s", path);
        // A descriptor that cannot be opened still gets its handle and token, without any
        // contents.
        load_handle(name, nullptr, out);
        return;
    }
    u_archive_ptr archive = create_u_archive_stream(reader);
    load_handle(name, archive.get(), out);
}

void dlc_server::load_handle(const char* name, u_archive* archive, handle& out)
{
    const u32 key = name_crc(name);
    handle& target = find_or_add(key);
    if (archive)
        target.load(*archive);
    out = target;
    add_token(name, key);
}

// The reference points into m_handles, so it holds only until the next handle is added.
dlc_server::handle& dlc_server::find_or_add(u32 key)
{
    for (handle& item : m_handles) {
        if (item.key == key)
            return item;
    }
    handle added;
    added.key = key;
    if (grown(m_handles.push_back(added), "dlc handles"))
        return m_handles.back();
    // Not kept: the caller fills a handle that no one will find.
    static handle unkept;
    // Reset on each use, so nothing from an earlier handle that found no room shows through.
    unkept = added;
    return unkept;
}

void dlc_server::add_token(const char* name, u32 key)
{
    // Stops at the closing null entry or at the end of the list. Only the CRC is compared, so a
    // key already listed gets no second token.
    u32 end = 0;
    for (; end < m_tokens.size() && m_tokens[end].name; ++end) {
        if (m_tokens[end].value == key)
            return;
    }
    if (!m_names.push_back(str_shared(name)))
        return;
    // Goes in before the closing entry, if there is one. With only the two fixed tokens present,
    // the first name lands at index 2.
    grown(m_tokens.insert(end, u_token{m_names.back().c_str(), key}), "dlc tokens");
}

void dlc_server::levels(u_vector<lvl>& out) const
{
    for (const handle& item : m_handles) {
        if (!item.available)
            continue;
        // Appends to what the caller already has in out, in handle order; when out cannot grow,
        // the levels copied so far remain.
        for (const lvl& level : item.levels)
            if (!grown(out.push_back(level), "dlc levels"))
                return;
    }
}

const dlc_server::achievement_entry* dlc_server::ach_find(const char* name) const
{
    // Descriptors store the key as a signed number, so the CRC is converted to match: 0xFFFFFFFF
    // is compared as -1.
    const s32 key = s32(name_crc(name));
    for (const handle& item : m_handles) {
        if (!item.available)
            continue;
        for (const achievement& candidate : item.achievements) {
            if (candidate.key == key)
                return &candidate.entry;
        }
    }
    return nullptr;
}
