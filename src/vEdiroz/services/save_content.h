#pragma once
// Save content and storage access: how saves and the user configuration
// reach the disk, and the profile's list of files.
//
// The game (its save queue) and the console (the configuration save) prepare
// the content and hand it over as a save_content_wi: run at once on the
// calling thread, or queued on the streaming server's high-priority queue
// and written on its IO-process thread. Every write holds xbox_state's
// io_lock from the open to the close, logs a "*SL:" line, shows the storage
// icon and, only when the file was written whole, records it in the
// profile-file list. init_profile_wi lists the profile's files when a
// profile loads.
//
// The game's part (its save data, the enumeration, the checks) is reached
// through g_game; without a game, saves of game data are refused, the
// enumeration lists nothing and no icon shows. The icon is the engine's.
//
// Threads: the profile-file list is edited under xbox_state's
// profile_files_lock, so the main thread may hand it to the game or swap it
// while a queued save records its file.

#include "core/containers/u_vector.h"
#include "core/fs/storage.h"
#include "core/fs/streaming.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/services/xbox_state.h"

namespace vfs {
class ireader;
}

// Two names of the profile's files are the same file: the same interned
// string, or equal text.
bool same_file_name(const str_shared& a, const str_shared& b);

// Storage access on xbox_state. Both opens log "*SL: content_open: %s [%s]"
// and return true; mode 2 returns right after the log, mode 0 (read) shows
// no icon.
bool content_open(const char* name, s32 mode, const wchar_t* display);
bool content_open_save(const char* name, const str_shared& level, s32 mode, bool level_save);
void content_close();

// Finds the record of that name (same node or equal text) or appends one,
// and overwrites its fields; under the profile-file lock.
void update_profile_file(xbox_state& state, const igame::profile_file& record);
// False when `files` is null or does not list `name` (exists untouched).
bool content_check(const str_shared& name, const u_vector<igame::profile_file>* files, bool& exists,
                   str_shared* map_name);
// Deletes the saves (kinds 2 and 3; with `only_failed`, those whose check is
// 0) and their records, then hands the list to the game (outside the list's
// lock: the game may save the configuration from there).
void delete_saves(xbox_state& state, bool only_failed);

// The platform service's cloud storage as a second place for a file; both
// answer false while the service is down. A cloud file that reads back
// shorter than announced gives no reader.
bool content_cloud_save(const char* name, const vfs::istorage& storage);
bool content_cloud_load(const char* name, gtl::intrusive_ptr<vfs::ireader>& reader);
// The reader of content_cloud_load, apart from the service so that any
// answer can be tried on it: `size` is the size the service announced,
// `read` fills a buffer of that size and answers the bytes it gave. Null
// unless exactly `size` bytes (1 to 2 GiB - 1) came.
using cloud_read = fastdelegate::FastDelegate<s32(void* data, u32 size)>;
gtl::intrusive_ptr<vfs::ireader> cloud_file_reader(u32 size, const cloud_read& read);

// Writes one save or the configuration (see save_content_wi::mode) into the
// user data folder. Game saves end in the CRC-32 of their bytes (read them
// with vfs::read_direct(name, true, ...)); the configuration is plain text.
// True when the file was written whole and recorded.
bool save_storage(vfs::istorage* source, const str_shared& name, const str_shared& level,
                  const wchar_t* display, s32 mode);

class save_content_wi final : public streaming::wi {
public:
    enum e_mode : s32 {
        mode_storage = 0,          // the source storage as the file (configuration)
        mode_level_save = 1,       // the player data, a level save
        mode_checkpoint = 2,       // the player data, a checkpoint
        mode_checkpoint_full = 3,  // the full game save, a checkpoint
    };

    // Takes a hold on the storage icon; the destructor gives it back.
    save_content_wi(const str_shared& file_name, const str_shared& level_name,
                    const gtl::intrusive_ptr<vfs::istorage>& source, const wchar_t* display, s32 mode);
    ~save_content_wi() override;

    // Ready to write; retry 1 when the game's save data is not ready yet.
    bool check(s32& retry);
    bool init();
    // Writes at once (and destroys the item), or hands it to the streaming
    // server's high-priority queue. An item that is not ready is destroyed
    // unwritten. `this` must come from new.
    void save(bool high_priority);

    void _download() override {}
    void _decompress() override {}
    void process() override;

    // The answer of the last write (false before any).
    bool written() const { return m_written; }
    const str_shared& file_name() const { return m_file_name; }
    const str_shared& level_name() const { return m_level_name; }
    s32 mode() const { return m_mode; }

private:
    str_shared m_file_name;
    str_shared m_level_name;
    gtl::intrusive_ptr<vfs::istorage> m_source;
    const wchar_t* m_display;
    s32 m_mode;
    bool m_written = false;
};

// Lists the profile's files on the IO-process thread; its destructor hands
// the list to xbox_state::update_profile_files.
class init_profile_wi final : public streaming::wi {
public:
    init_profile_wi() : wi(str_shared("$")) {}
    ~init_profile_wi() override;

    // Starts a profile load through the game; false when it refuses.
    static bool init_profile();

    void _download() override {}
    void _decompress() override {}
    void process() override { process_enum(); }
    void process_enum();

    const u_vector<igame::profile_file>& files() const { return m_files; }

private:
    // Appends the record of one name; keeps it only when its check passed.
    s32 add_profile_file(const str_shared& name, const str_shared& config_name,
                         const str_shared& checkpoint_name);

    u_vector<igame::profile_file> m_files;
};
