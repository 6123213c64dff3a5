/*
 * Writes the game's saves and configuration, keeps records of the files, and lists or deletes
 * saves. A save_content_wi carries one save: save() checks that the data is ready, then leaves the
 * item to the streamer or runs it at once, and save_storage does the writing. An init_profile_wi
 * works at profile load, testing the saves that exist and handing over their records when it is
 * destroyed. Saving and testing run under io_lock; the record list has its own spin lock, which
 * save_storage takes inside io_lock.
 */
#include "vEdiroz/services/save_content.h"

#include <cstring>

#include "core/fs/reader.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "platform/service/service.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using profile_file = igame::profile_file;

const char* const user_config_file = "user.cfg";
// How long one access keeps the storage icon up at most.
constexpr u32 storage_icon_ttl_ms = 20000;

// The profile-file record of a written file.
profile_file written_record(const str_shared& name, const str_shared& level, s32 mode)
{
    profile_file record;
    record.name = name;
    record.map_name = level;
    record.check = 1;
    // The file name decides before the mode, so user.cfg is a configuration whatever mode wrote
    // it. Of the modes left for the last branch, only mode_checkpoint sets player_data to 1.
    if (strcmp(name.c_str(), user_config_file) == 0) {
        record.player_data = 0;
        record.kind = profile_file::kind_user_config;
    } else if (mode == save_content_wi::mode_storage || mode == save_content_wi::mode_level_save) {
        record.player_data = 1;
        record.kind = profile_file::kind_level_save;
    } else {
        record.player_data = mode == save_content_wi::mode_checkpoint ? 1 : 0;
        record.kind = profile_file::kind_checkpoint_save;
    }
    return record;
}

// The content of a game save, made by the game into a memory storage.
bool produce_save(vfs::istorage* source, s32 mode, vfs::istorage& out)
{
    if (!g_game) {
        rlog("~ save: game not available");
        return false;
    }
    if (mode == save_content_wi::mode_checkpoint_full)
        return g_game->save_long_save(out);
    return g_game->save_player_bin(source, out);
}

// A file of the platform service's cloud storage, read by name.
struct cloud_file {
    const char* name;
    s32 read(void* data, u32 size) { return platform_service::file_read(name, data, size); }
};

} // namespace

bool same_file_name(const str_shared& a, const str_shared& b)
{
    return a == b || strcmp(a.c_str(), b.c_str()) == 0;
}

bool content_open(const char* name, s32 mode, const wchar_t*)
{
    rlog("*SL: content_open: %s [%s]", name, mode ? "write" : "read");
    // Mode 2 shows no icon at all, 0 is a read and any other value a write.
    if (mode == 2)
        return true;
    // Reads pass no icon, so they show none.
    if (g_game)
        engine.storage_icon_show(mode ? g_game->storage_icon_item() : nullptr, g_game->storage_background_item(),
                                 storage_icon_ttl_ms, 1.0f);
    return true;
}

bool content_open_save(const char* name, const str_shared&, s32 mode, bool)
{
    return content_open(name, mode, nullptr);
}

void content_close()
{
    engine.storage_icon_hide(false);
}

void update_profile_file(xbox_state& state, const profile_file& record)
{
    threading::scoped_lock<threading::spin_lock> hold(state.profile_files_lock());
    u_vector<profile_file>& files = state.profile_files();
    for (profile_file& file : files) {
        // A file written again replaces its record in place, so the list does not grow with each
        // save.
        if (same_file_name(file.name, record.name)) {
            file = record;
            return;
        }
    }
    if (!files.push_back(record))
        rlog("! save: no memory to record %s", record.name.c_str());
}

bool content_check(const str_shared& name, const u_vector<profile_file>* files, bool& exists, str_shared* map_name)
{
    if (!files)
        return false;
    for (const profile_file& file : *files) {
        if (!(file.name == name))
            continue;
        // The return value says whether the name is listed, exists whether its file passed the
        // last check. For an unlisted name exists and map_name are left untouched, so the caller
        // has to preset them. No lock is taken here.
        exists = file.check != 0;
        if (exists && map_name)
            *map_name = file.map_name;
        return true;
    }
    return false;
}

void delete_saves(xbox_state& state, bool only_failed)
{
    u_vector<str_shared> doomed;
    {
        threading::scoped_lock<threading::spin_lock> hold(state.profile_files_lock());
        u_vector<profile_file>& files = state.profile_files();
        // Runs backwards so that erase(i) moves only entries already visited. The configuration
        // has another kind and so stays listed.
        for (u32 i = files.size(); i-- > 0;) {
            const profile_file& file = files[i];
            const bool save = file.kind == profile_file::kind_level_save ||
                              file.kind == profile_file::kind_checkpoint_save;
            if (!save || (only_failed && file.check != 0))
                continue;
            // A save that cannot be listed for deletion stays listed and kept.
            if (!grown(doomed.push_back(file.name), "saves to delete"))
                break;
            files.erase(i);
        }
    }
    // File deletion is slow: never under the spin lock.
    if (g_game) {
        for (const str_shared& name : doomed)
            g_game->delete_save(name);
    }
    state.hand_profile_files_to_game();
}

bool content_cloud_save(const char* name, const vfs::istorage& storage)
{
    if (!platform_service::up())
        return false;
    return platform_service::file_write(name, storage.begin(), u32(storage.size()));
}

gtl::intrusive_ptr<vfs::ireader> cloud_file_reader(u32 size, const cloud_read& read)
{
    // The size is passed on as s32, so anything above INT32_MAX is refused, as is an empty file.
    if (size == 0 || size > u32(INT32_MAX))
        return nullptr;
    void* buffer = memory().main_realloc(nullptr, size, 16, "content_load_state_data steam file-buffer");
    if (!buffer)
        return nullptr;
    // A short read counts as a failure: 90 of 100 bytes gives no reader. The buffer is given back
    // here by a realloc to 0; on success the reader takes it over.
    if (read(buffer, size) != s32(size)) {
        memory().main_realloc(buffer, 0, 16, "content_load_state_data steam file-buffer");
        return nullptr;
    }
    return gtl::intrusive_ptr<vfs::ireader>(new vfs::autofree_reader(buffer, s32(size)));
}

bool content_cloud_load(const char* name, gtl::intrusive_ptr<vfs::ireader>& reader)
{
    if (!platform_service::up())
        return false;
    cloud_file file{name};
    gtl::intrusive_ptr<vfs::ireader> read =
        cloud_file_reader(platform_service::file_size(name), cloud_read::bind<&cloud_file::read>(&file));
    if (!read)
        return false;
    // The caller's reader is replaced only on success; a failed load leaves it as it was.
    reader = read;
    return true;
}

bool save_storage(vfs::istorage* source, const str_shared& name, const str_shared& level, const wchar_t* display,
                  s32 mode)
{
    if (!name.size())
        return false;
    xbox_state* state = xbox_state::instance;
    if (!state) {
        rlog("! save: no platform state, %s not written", name.c_str());
        return false;
    }
    // Held over the whole save, so that it and the test in add_profile_file do not work on files
    // at the same time.
    threading::scoped_lock<threading::mutex> io(state->io_lock);
    bool written = false;
    if (mode == save_content_wi::mode_storage) {
        content_open(name.c_str(), 2, display);
        written = source && source->write(name.c_str(), false);
        state->cloud_save();
    } else {
        content_open_save(name.c_str(), level, 1, mode == save_content_wi::mode_level_save);
        gtl::intrusive_ptr<vfs::istorage> content(new vfs::istorage);
        // Game saves end in a CRC-32, which the readers check.
        if (produce_save(source, mode, *content)) {
            state->cloud_save();
            written = content->write(name.c_str(), true);
        }
    }
    // Recorded only after a successful write, since written_record marks the file as good; after a
    // failure an older record stays as it is.
    if (written)
        update_profile_file(*state, written_record(name, level, mode));
    else
        rlog("! *SL: %s was not written", name.c_str());
    content_close();
    return written;
}

save_content_wi::save_content_wi(const str_shared& file_name, const str_shared& level_name,
                                 const gtl::intrusive_ptr<vfs::istorage>& source, const wchar_t* display, s32 mode)
    : wi(str_shared("$")), m_file_name(file_name), m_level_name(level_name), m_source(source), m_display(display),
      m_mode(mode)
{
    // Paired with the -1 in the destructor, so the lock lasts while the item waits in a queue as
    // well as while it is written.
    engine.storage_icon_lock(+1);
}

save_content_wi::~save_content_wi()
{
    engine.storage_icon_lock(-1);
}

bool save_content_wi::check(s32& retry)
{
    retry = 0;
    // An item with its own source needs nothing from the game. Without one the game must have its
    // save data ready, and retry becomes 1 when it has not.
    if (m_source)
        return true;
    u32 size = 0;
    if (!g_game || !g_game->save_data_ready(size)) {
        retry = 1;
        return false;
    }
    return true;
}

bool save_content_wi::init()
{
    s32 retry = 0;
    return check(retry);
}

void save_content_wi::save(bool high_priority)
{
    // The item must come from new and must not be used after this call, as each path deletes it or
    // gives it away. A save whose data is not ready is dropped here, not tried again.
    if (!init()) {
        delete this;
        return;
    }
    if (m_mode == mode_level_save && g_game)
        g_game->load_levels_source(m_level_name);
    if (high_priority && g_streamer) {
        g_streamer->add_hi(this);
        return;
    }
    // Without high priority or without a streamer, the write runs on the calling thread and is
    // finished on return.
    process();
    delete this;
}

void save_content_wi::process()
{
    m_written = save_storage(m_source.get(), m_file_name, m_level_name, m_display, m_mode);
}

init_profile_wi::~init_profile_wi()
{
    // The destructor delivers the result, so the records reach the platform state only once the
    // item is deleted.
    if (xbox_state::instance)
        xbox_state::instance->update_profile_files(m_files);
}

bool init_profile_wi::init_profile()
{
    // The order counts: profile_load_next is tried only if start_profile_load succeeded, and a
    // false from either means that no listing is started.
    if (!g_game || !g_game->start_profile_load() || !g_game->profile_load_next())
        return false;
    init_profile_wi* item = new init_profile_wi;
    if (!g_streamer) {
        item->process_enum();
        delete item;
        return true;
    }
    g_streamer->add(item);
    return true;
}

void init_profile_wi::process_enum()
{
    if (!g_game)
        return;
    u_vector<str_shared> names;
    g_game->enum_player_saves(names);
    const str_shared checkpoint_name = g_game->get_save_name("auto_save");
    grown(names.push_back(checkpoint_name), "profile save names");
    const str_shared config_name = g_game->user_app_data(nullptr, console()->config_name());
    for (const str_shared& name : names)
        add_profile_file(name, config_name, checkpoint_name);
}

s32 init_profile_wi::add_profile_file(const str_shared& name, const str_shared& config_name,
                                      const str_shared& checkpoint_name)
{
    // The configuration is recorded when it is saved, not listed here.
    if (same_file_name(name, config_name))
        return 0;
    profile_file record;
    record.name = name;
    const bool checkpoint = same_file_name(name, checkpoint_name);
    record.kind = checkpoint ? profile_file::kind_checkpoint_save : profile_file::kind_level_save;
    xbox_state* state = xbox_state::instance;
    if (state) {
        // Taken for one file at a time, so a save can get in between two tests.
        threading::scoped_lock<threading::mutex> io(state->io_lock);
        content_open(name.c_str(), 0, nullptr);
        record.check = g_game->touch_save(name, record.map_name, record.player_data, checkpoint) ? 1 : 0;
        content_close();
    }
    // Only files that passed the test are listed, and one that finds no memory for its record
    // counts as failed.
    if (record.check && !grown(m_files.push_back(record), "profile files"))
        return 0;
    return record.check;
}
