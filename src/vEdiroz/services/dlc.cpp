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
    m_tokens.release();
    m_names.release();
    m_handles.release();
}

void dlc_server::handle::load(u_archive& archive)
{
    u_archive::ptr info = archive.do_r_section(0, "info");
    if (!info)
        return;
    handle loaded;
    if (auto rows = info->r_array(0, "levels", "rec_%04d")) {
        for (auto* row = rows->next(); *row; row = rows->next()) {
            lvl level;
            level.desc = (*row)->r_str(0, "desc");
            level.map_name = (*row)->r_str(0, "mapname");
            loaded.levels.push_back(level);
        }
    }
    if (auto rows = info->r_array(0, "achievements", "rec_%04d")) {
        for (auto* row = rows->next(); *row; row = rows->next()) {
            achievement item;
            item.key = (*row)->r_s32(0, "key");
            item.id = (*row)->r_u32(0, "id");
            item.entry = {nullptr, item.id};
            loaded.achievements.push_back(item);
        }
    }
    loaded.app_id = info->r_u32(0, "steam_appid");
    info->r_bool(0, "unlocked");
    if (info->failed() || archive.failed()) {
        rlog("! dlc: damaged descriptor ignored");
        return;
    }
    for (const lvl& level : loaded.levels)
        levels.push_back(level);
    for (const achievement& item : loaded.achievements)
        achievements.push_back(item);
    app_id = loaded.app_id;
    available = true;
}

void dlc_server::load()
{
    u_vector<vfs::file> files;
    vfs::file_list(files, folder, "*.key", 1, 0, 1, 0, {});
    if (files.empty())
        return;
    static const str_shared none("None");
    static const str_shared unavailable("Unavailable");
    m_tokens.push_back({none.c_str(), 0});
    m_tokens.push_back({unavailable.c_str(), u32(-1)});
    for (const vfs::file& file : files) {
        handle loaded;
        load_handle(file.name.c_str(), loaded);
    }
    m_tokens.push_back({nullptr, 0});
}

void dlc_server::load_handle(const char* name, handle& out)
{
    char path[260];
    if (snprintf(path, sizeof(path), "%s%s.key", folder, name) >= int(sizeof(path))) {
        rlog("! dlc: descriptor name too long: %s", name);
        return;
    }
    gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen(path);
    if (!reader) {
        rlog("! dlc: cannot open %s", path);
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

dlc_server::handle& dlc_server::find_or_add(u32 key)
{
    for (handle& item : m_handles) {
        if (item.key == key)
            return item;
    }
    handle added;
    added.key = key;
    m_handles.push_back(added);
    return m_handles.back();
}

void dlc_server::add_token(const char* name, u32 key)
{
    u32 end = 0;
    for (; end < m_tokens.size() && m_tokens[end].name; ++end) {
        if (m_tokens[end].value == key)
            return;
    }
    if (!m_names.push_back(str_shared(name)))
        return;
    m_tokens.insert(end, u_token{m_names.back().c_str(), key});
}

void dlc_server::levels(u_vector<lvl>& out) const
{
    for (const handle& item : m_handles) {
        if (!item.available)
            continue;
        for (const lvl& level : item.levels)
            out.push_back(level);
    }
}

const dlc_server::achievement_entry* dlc_server::ach_find(const char* name) const
{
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
