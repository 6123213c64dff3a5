// Loading saved games: in place (one serial step a frame), at once on the
// loader's thread (a map set-up or a quick load), the checks of saves and
// player files, and the carried player's data.
//
// A save comes from outside: before anything of the running level is
// destroyed, the whole record must unpack and its header must hold the
// prefix (version at most 30) and both level chunks (save_loadable). A
// refused save leaves the game running with a "!" line.

#include <SDL2/SDL_mouse.h>

#include <atomic>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "core/archive/u_archive.h"
#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/saves/level_file.h"
#include "game/saves/save_names.h"
#include "objects/entities/entities_core.h"
#include "physics/world/physics_world.h"
#include "sound/sound_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/leaderboard.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// 1 while a load at once runs and has not failed.
std::atomic<u8> gameload_at_once_result{0};

const char* const load_pause = "gameload";
const char* const chunk_level_dynamic = "chunk_level_dynamic";
const char* const chunk_level_active = "chunk_level_active";

// A reader over a storage's bytes; the storage must outlive it.
gtl::intrusive_ptr<vfs::ireader> reader_over(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    // No storage gives an empty reader instead of a null pointer, so callers may dereference the
    // result without a test.
    if (!storage)
        return new vfs::ireader(nullptr, 0);
    return new vfs::ireader(storage->begin(), storage->size());
}

// The storage mutex of the platform, held while content is open.
class storage_access {
public:
    explicit storage_access(const char* name)
        : m_state(xbox_state::instance)
    {
        // The lock is taken before the content opens and given back after it closes. m_state keeps
        // the instance that was locked, so the destructor unlocks that same one, or none if there
        // was no platform state.
        if (m_state)
            m_state->io_lock.lock();
        content_open(name, 0, nullptr);
    }
    ~storage_access()
    {
        content_close();
        if (m_state)
            m_state->io_lock.unlock();
    }
    storage_access(const storage_access&) = delete;
    storage_access& operator=(const storage_access&) = delete;

private:
    xbox_state* m_state;
};

// The prefix of `in` accepted: both texts match their CRC-32s, a level is
// named (a file of no level could be loaded nowhere) and the version is at
// most 30.
bool prefix_accepted(vfs::ireader& in, str_shared& level)
{
    str_shared build;
    // 0xFFFF lies above every accepted version, so a version that was never read cannot pass. On
    // success the reader stands right behind the prefix, where the first chunk begins; level may
    // be filled even when the answer is false.
    u16 version = 0xFFFF;
    return cgame::load_init(in, level, build, version) && version <= cgame::save_version_current && level.size();
}

// After the prefix: the chunk `name` is there and fits the header.
bool next_chunk_fits(vfs::ireader& in, const char* name)
{
    vfs::reader_base chunk;
    return in.chunk_try_open_at_current_position(u_identifier(name).value(), chunk);
}

// The user-data file begins with the player files' magic: it is read as
// one (a save file is not, and is not logged as a damaged player file).
bool is_player_file_named(const char* name)
{
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen_safe(name, true);
    return file && file->elapsed() >= s32(sizeof(u32)) && file->r_u32() == level_file::artm_magic;
}

// The part of a full save name after the edition's "<edition>_".
const char* short_save_name(const str_shared& full)
{
    // With edition "ed", "ed_auto_save" gives "auto_save"; a name without that prefix comes back
    // whole. The result points into full's text, so full must outlive it.
    const str_shared& edition = core.edition();
    const char* text = full.c_str();
    if (edition.size() && std::strncmp(text, edition.c_str(), edition.size()) == 0 && text[edition.size()] == '_')
        return text + edition.size() + 1;
    return text;
}

} // namespace

// ---- checks -------------------------------------------------------------------------

bool cgame::save_loadable(const save_data& record, str_shared& level)
{
    if (record.state != save_data::state_packed)
        return false;
    // Unpacks into a local record, so loaded_save and the running level stay untouched whatever
    // the outcome. The order of the tests below matters: the prefix is read first, which brings
    // the reader to the dynamic chunk, and the active chunk is looked for after that one.
    save_data unpacked;
    if (!unpacked.decompress(record))
        return false;
    const gtl::intrusive_ptr<vfs::ireader> header = reader_over(unpacked.header);
    return prefix_accepted(*header, level) && next_chunk_fits(*header, chunk_level_dynamic) &&
           next_chunk_fits(*header, chunk_level_active);
}

// Unpacks the header alone and tests only its prefix, to learn the level cheaply. A true answer
// does not show that the chunks or the object data are whole; save_loadable checks the record
// before a load.
bool cgame::touch_save(const save_data& data, str_shared& level)
{
    level = str_shared();
    if (!data.header)
        return false;
    save_data header;
    if (!header.decompress_header(data))
        return false;
    const gtl::intrusive_ptr<vfs::ireader> reader = reader_over(header.header);
    return prefix_accepted(*reader, level);
}

bool cgame::touch_save(const char* name, gtl::intrusive_ptr<vfs::ireader>& reader, str_shared& level,
                       int& is_player_file, int log_flag, bool* failed)
{
    rlog("*SL: touch name(%s) data(%s) mname(%s) gamesave(%s)", name ? name : "", reader ? "+" : "-",
         level.c_str(), log_flag ? "+" : "-");
    storage_access access(name);
    return touch_save_file(name, reader, level, is_player_file, failed);
}

bool cgame::touch_save(const str_shared& name, str_shared& map_name, s32& player_data, bool)
{
    gtl::intrusive_ptr<vfs::ireader> reader;
    int is_player_file = 0;
    const bool accepted = touch_save_file(name.c_str(), reader, map_name, is_player_file, nullptr);
    player_data = is_player_file;
    return accepted;
}

bool cgame::touch_save_file(const char* name, gtl::intrusive_ptr<vfs::ireader>& reader, str_shared& level,
                            int& is_player_file, bool* failed)
{
    is_player_file = 0;
    if (failed)
        *failed = false;
    // A refused name returns false with failed still false; failed becomes true only after a file
    // was tried and not accepted.
    if (!name || !save_file_name_allowed(name)) {
        level = str_shared();
        return false;
    }
    bool accepted = false;
    gtl::intrusive_ptr<vfs::ireader> player;
    if (is_player_file_named(name) && load_player_bin(player, str_shared(name))) {
        is_player_file = 1;
        // The prefix check moves the reader, so its position is put back: check_save copies
        // everything from there on, and load_player_checked expects a prefix at the start of the
        // data it is given.
        const s32 start = player->tell();
        accepted = prefix_accepted(*player, level);
        player->seek(start);
        reader = player;
    } else {
        save_data header;
        gtl::intrusive_ptr<vfs::ireader> file;
        accepted = load_save_bin_inner(header, name, 1, file) && touch_save(header, level);
    }
    if (!accepted && failed)
        *failed = true;
    return accepted;
}

// A packed save in memory goes before a carried player and leaves name as it is. An accepted
// carried player is made the pending one and name becomes null, which tells the caller that there
// is no save to load by name.
bool cgame::check_last_cp(str_shared& level, const char*& name)
{
    gtl::intrusive_ptr<vfs::istorage> player;
    {
        // The counted pointer is copied so that the storage stays alive after the lock is let go;
        // assign_player_storage takes the same lock itself and so must be called outside this
        // block.
        threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
        if (last_checkpoint.save.state == save_data::state_packed)
            return touch_save(last_checkpoint.save, level);
        if (!last_checkpoint.player)
            return false;
        player = last_checkpoint.player;
    }
    const gtl::intrusive_ptr<vfs::ireader> reader = reader_over(player);
    if (!prefix_accepted(*reader, level))
        return false;
    assign_player_storage(player);
    name = nullptr;
    return true;
}

// True means that the save called name is to be loaded on level. For an accepted carried player
// the answer is false, with name null, level set and the player's storage already assigned.
bool cgame::check_save(str_shared& level, const char*& name, int use_checkpoint)
{
    if (!name)
        return false;
    if (use_checkpoint && std::strcmp(name, "auto_save") == 0 && check_last_cp(level, name))
        return name != nullptr;
    const str_shared full = get_save_name(name);
    gtl::intrusive_ptr<vfs::ireader> reader;
    int is_player_file = 0;
    bool failed = false;
    str_shared file_level;
    const bool accepted =
        full.size() && touch_save(full.c_str(), reader, file_level, is_player_file, 1, &failed);
    if (accepted && is_player_file) {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        storage->w(reader->pointer(), u32(reader->elapsed()));
        assign_player_storage(storage);
        level = file_level;
        name = nullptr;
        return false;
    }
    if (accepted) {
        level = file_level;
        return true;
    }
    if (use_checkpoint)
        check_last_cp(level, name);
    else
        name = nullptr;
    return false;
}

void cgame::load_player(vfs::istorage& data)
{
    load_player_checked(data);
}

bool cgame::load_player_checked(vfs::istorage& data)
{
    // check_player leaves the reader behind the prefix, where player_load begins. The test of
    // g_level comes first because the level's name is needed for the comparison.
    vfs::ireader reader(data.begin(), data.size());
    if (!g_level || !check_player(reader, g_level->name())) {
        rlog("#!failed to load player - there's wrong level OR build version");
        return false;
    }
    return g_level->player_load(reader, 1) != 0;
}

// ---- requests -----------------------------------------------------------------------

void cgame::gameload(const char* name)
{
    // Each way out must end this pause or pass it on: an unusable name pops it here, a failed load
    // pops it in fail_load.
    engine.push_pause(str_shared(load_pause));
    const str_shared full = get_save_name(name);
    if (!full.size()) {
        engine.pop_pause(str_shared(load_pause));
        return;
    }
    if (engine.state() == cengine::state_loading) {
        serial_gameload_new(full, 0);
        return;
    }
    log_abandoned_save("a load was asked for before it was written");
    load_name = full;
    serial_state = serial_load_requested;
    serial_delay = 1;
}

void cgame::gameload_at_once_start()
{
    g_sound->loader(true);
    on_map_end();
    // Set before the load starts; fail_load and change_level_for store 0, and
    // gameload_at_once_finish reads what is left.
    gameload_at_once_result.store(1);
    engine.push_pause(str_shared(load_pause));
}

// Runs the whole load before returning and gives 1 only when the save was loaded. A save of
// another level gives 0 too, because change_level_for only queues a change of map.
int cgame::gameload_at_once(const char* name, int quick)
{
    gameload_at_once_start();
    const str_shared full = get_save_name(name);
    if (!full.size()) {
        fail_load();
    } else if (engine.state() == cengine::state_loading) {
        serial_gameload_new(full, quick);
    } else {
        load_name = full;
        serial_state = serial_load_requested;
        serial_gameload(load_name, quick);
    }
    return gameload_at_once_finish();
}

int cgame::gameload_at_once(const save_data& data, int quick)
{
    gameload_at_once_start();
    // A record received whole has no name; it is checked all the same and
    // must be of the running level.
    str_shared level;
    // With no level running the comparison is with an empty name, which no accepted prefix holds,
    // so the record is refused.
    if (!save_loadable(data, level) || !(level == (g_level ? g_level->name() : str_shared()))) {
        rlog("! Failed to load save : there is wrong build version/save is corrupted");
        fail_load();
    } else {
        restart_and_load(data, quick);
    }
    return gameload_at_once_finish();
}

int cgame::gameload_at_once_finish()
{
    // The pause is already off here, since whatever stored 0 also popped it.
    if (gameload_at_once_result.load() != 1) {
        g_sound->loader(false);
        return 0;
    }
    e_perform_defs(1);
    level_begin_callbacks.process();
    leaderboard->signin(false);
    if (g_level)
        g_level->loaded_from_save = 1;
    finish_load();
    return 1;
}

void cgame::continue_game()
{
    if (!last_checkpoint_level.size()) {
        rlog("!P: invalid continue");
        return;
    }
    SDL_SetRelativeMouseMode(SDL_TRUE);
    console()->execute("gameload %s", "auto_save");
}

// ---- the roads ----------------------------------------------------------------------

void cgame::serial_gameload(const str_shared& name, int quick)
{
    // The lock is held for the whole load, as the record is used by reference. A packed checkpoint
    // in memory is taken whatever name was asked for; otherwise the file is read straight into
    // last_checkpoint.save and so becomes the last checkpoint.
    threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
    if (last_checkpoint.save.state == save_data::state_packed) {
        perform_load(last_checkpoint.save, name, quick);
        return;
    }
    serial_state = serial_idle;
    storage_access access(name.c_str());
    serial_gameload_cb(name, last_checkpoint.save, quick);
}

void cgame::serial_gameload_cb(const str_shared& name, save_data& record, int quick)
{
    rlog("*SL: igame::internal_load - %s", name.c_str());
    gtl::intrusive_ptr<vfs::ireader> file;
    if (!load_save_bin_inner(record, name.c_str(), 0, file)) {
        rlog("! save '%s' cannot be read; not loaded", name.c_str());
        clear_save();
        fail_load();
        if (xbox_state::instance)
            xbox_state::instance->on_save_failed();
        return;
    }
    // perform_load returns nothing; a state of serial_load_active is the sign that the record was
    // loaded. A change of level leaves serial_idle, so its record is cleared as well.
    perform_load(record, name, quick);
    // A file that was refused must not stay behind as the last checkpoint.
    if (serial_state != serial_load_active)
        record.clear();
}

void cgame::serial_gameload_new(const str_shared& name, int quick)
{
    serial_state = serial_idle;
    storage_access access(name.c_str());
    serial_gameload_new_cb(name, quick);
}

void cgame::serial_gameload_new_cb(const str_shared& name, int quick)
{
    if (!name.size()) {
        fail_load();
        return;
    }
    rlog("igame::internal_load - %s", name.c_str());
    clear_save();
    // During a map load this is the level being set up; the save must belong to it, since no
    // change of level is made on this road.
    const str_shared loading = g_level ? g_level->name() : str_shared();
    threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
    save_data& record = last_checkpoint.save;
    if (record.state == save_data::state_packed) {
        // The checkpoint in memory serves any name, when it is of this level.
        str_shared level;
        if (!touch_save(record, level) || !(level == loading))
            record.clear();
    }
    if (record.state != save_data::state_packed) {
        gtl::intrusive_ptr<vfs::ireader> file;
        load_save_bin_inner(record, name.c_str(), 0, file);
    }
    str_shared level;
    if (record.state != save_data::state_packed || !save_loadable(record, level) || !(level == loading)) {
        rlog("! Failed to load save : there is wrong build version/save is corrupted");
        fail_load();
        return;
    }
    // The overload with two arguments loads without restart_and_load, so nothing of the level is
    // torn down first.
    perform_load(record, quick);
}

// Checks the record, then picks the road. With a level "a" running, a named save of "b" goes to
// change_level_for, while a save of "a" restarts the level in place. A record without a name is
// never sent to another level.
void cgame::perform_load(save_data& record, const str_shared& name, int quick)
{
    str_shared level;
    if (!save_loadable(record, level)) {
        rlog("! Failed to load save : there is wrong build version/save is corrupted");
        fail_load();
        engine.set_state(cengine::state_running);
        if (xbox_state::instance)
            xbox_state::instance->push_state(xbox_state::xstate_return_to_menu_corrupt_save, false);
        return;
    }
    const str_shared current = g_level ? g_level->name() : str_shared();
    if (name.size() && !(level == current)) {
        change_level_for(level, name);
        return;
    }
    restart_and_load(record, quick);
}

void cgame::change_level_for(const str_shared& level, const str_shared& name)
{
    // No fail_load follows on this road, so the pause is popped and the result set to 0 here.
    serial_state = serial_idle;
    engine.pop_pause(str_shared(load_pause));
    clear_save();
    gameload_at_once_result.store(0);
    const str_shared current = g_level ? g_level->name() : str_shared();
    if (!(current == core.menu_level())) {
        console()->execute_deferred("change_map %s", current.c_str());
        return;
    }
    // Both parts come from the save file and become a console line.
    const char* save = short_save_name(name);
    if (!save_level_allowed(level.c_str()) || !save_name_allowed(save)) {
        rlog("! save '%s' names the level '%s', which cannot be loaded", name.c_str(), level.c_str());
        return;
    }
    // A save "ed_auto_save" of level "l1" under edition "ed" gives "change_map l1 -save
    // auto_save". The edition is cut off because get_save_name puts it on again.
    console()->execute_deferred("change_map %s -save %s", level.c_str(), save);
}

// The record must have passed save_loadable: the entities are destroyed before it is read, and
// there is no way back to the old state.
void cgame::restart_and_load(const save_data& record, int quick)
{
    if (g_level)
        g_level->on_start(true);
    e_perform_defs(1);
    if (g_entities) {
        // A cover search still running on a worker reads the bodies and
        // covers the load replaces.
        g_entities->wait_for_ser();
        g_entities->e_dump();
        g_entities->e_destroy();
        g_entities->e_garbage_collect();
    }
    on_map_end();
    if (g_level)
        g_level->unload_dynamic();
    g_physics_world->cleanup_cur_scene(false, false);
    g_physics_world->load_cur_scene(false);
    perform_load(record, quick);
    if (g_entities)
        g_entities->e_dump();
}

// Loads the header and the dynamic part now; the active part is only unpacked, and
// save_load_active reads it later. set_save_header must come first because save_load_dynamic reads
// its chunks through header_reader.
void cgame::perform_load(const save_data& record, int quick)
{
    set_save_header(record);
    if (!quick)
        engine.serialization = 2;
    if (loaded_save.decompress_dynamic(record))
        save_load_dynamic();
    loaded_save.dynamic = nullptr;
    engine.serialization = 0;
    serial_delay = 3;
    loaded_save.decompress_active(record);
    serial_state = serial_load_active;
    g_skeleton->mpf_clear();
}

void cgame::set_save_header(const save_data& data)
{
    loaded_save.clear();
    if (data.state == save_data::state_packed && loaded_save.decompress_header(data))
        process_save_header();
    else
        clear_save();
}

void cgame::process_save_header()
{
    // header_reader reads loaded_save.header in place, so clear_save drops the two together.
    // load_init leaves it at the first chunk, where save_load_dynamic goes on. The version limit
    // is not tested here; the loads above run save_loadable first.
    header_reader = reader_over(loaded_save.header);
    if (!load_init(*header_reader, save_level_name, save_build_version, save_version))
        clear_save();
}

void cgame::save_load_dynamic()
{
    if (!header_reader || !g_level)
        return;
    if (gtl::intrusive_ptr<vfs::ireader> chunk =
            header_reader->chunk_open_at_current_position(u_identifier(chunk_level_dynamic).value())) {
        if (u_archive_ptr archive = create_u_archive_stream(chunk))
            g_level->load_level(*archive);
    }
    // The active chunk is opened here, while header_reader stands behind the dynamic one, but its
    // archive is kept in active_archive until save_load_active reads it.
    if (gtl::intrusive_ptr<vfs::ireader> chunk =
            header_reader->chunk_open_at_current_position(u_identifier(chunk_level_active).value()))
        active_archive = create_u_archive_stream(chunk);
    const gtl::intrusive_ptr<vfs::ireader> objects = reader_over(loaded_save.dynamic);
    g_level->load_spawns_bin_dynamic(nullptr, *objects);
}

void cgame::save_load_active()
{
    if (!g_level)
        return;
    // Without an active archive the input is given state 0 and no bindings. It is restored last,
    // after the level's data and the objects have been loaded.
    int input_state = 0;
    u_vector<int> bindings;
    if (active_archive)
        g_level->load_level_active(*active_archive, save_version, input_state, bindings);
    const gtl::intrusive_ptr<vfs::ireader> objects = reader_over(loaded_save.active);
    g_level->load_spawns_bin_active(*objects, save_version);
    if (g_input)
        g_input->restore_active_state(bindings.size(), input_state, bindings.data());
}

void cgame::clear_save()
{
    loaded_save.clear();
    header_reader = nullptr;
    active_archive = nullptr;
    save_level_name = str_shared();
    save_build_version = str_shared();
    save_version = 0xFFFF;
}

// Expects the load's pause to be pushed. It leaves the engine's state alone, which perform_load
// sets itself for a refused save.
void cgame::fail_load()
{
    serial_state = serial_idle;
    engine.pop_pause(str_shared(load_pause));
    gameload_at_once_result.store(0);
}
