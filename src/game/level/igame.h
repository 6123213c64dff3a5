#pragma once
// The game object: the game's persistent state across levels (saves, the
// player carried between levels, the loading screen, the in-level menu
// mode) and its hooks in the engine's frame.
//
// One game object exists while the game runs, reached through g_game, null
// before it is made and after it is gone: callers check it. The game
// subsystem implements it; the hooks and queries that a game without levels
// can answer have defaults, so a stand-in overrides only what it is asked
// about.
//
// Threads: the app and serial hooks run on the main thread, the frame hooks
// in the game half (secondary thread); the loading-screen operations on the
// main thread, the loads themselves on the secondary thread; console
// commands on the thread that runs their line.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/level/callback_manager.h"

namespace vfs {
class ireader;
class istorage;
}
namespace vs {
class core;
}
class save_content_wi;
class ui_item;
class uobject;
struct save_data;

class igame {
public:
    // One file of the profile (saves and the user configuration).
    struct profile_file {
        enum e_kind : s32 { kind_user_config = 1, kind_level_save = 2, kind_checkpoint_save = 3 };

        str_shared name;
        str_shared map_name;
        s32 check = 0;  // non-zero when the file passed its check
        s32 player_data = 0;
        s32 kind = 0;
    };

    // The level's loading-screen data.
    struct loading_screen_data {
        // A key press is asked for before the level starts.
        bool wait_key = true;
    };

    // Bits of save_problems, set by on_profile_loaded and reported (and
    // cleared) by the profile state one at a time.
    static constexpr u8 problem_level_saves = 0x1F;  // a count of failed level saves
    static constexpr u8 problem_user_config = 0x20;
    static constexpr u8 problem_auto_save = 0x40;

    using callback_manager = game_callback_manager;

    virtual ~igame() = default;

    // The inner shape type of a game shape type, from the game's type
    // tables; 0xFFFFFFFF when the game has none.
    virtual u32 shape_type_inner_type(u32 shape_type) const
    {
        (void)shape_type;
        return 0xFFFFFFFF;
    }

    // ---- the engine's frame ----
    virtual void on_app_start() {}
    virtual void on_app_end() {}
    virtual void on_app_activate() {}
    virtual void on_app_deactivate() {}
    virtual void on_serial() {}
    // The game half; runs the entity scheduler's pass.
    virtual void on_frame() {}
    virtual void on_frame_level() {}
    virtual void on_frame_end(const char* tag) { (void)tag; }
    // Shut-down, before the object is deleted.
    virtual void _destruct() {}

    // ---- the loading screen ----
    virtual void maploader_begin(const str_shared& map, int arg) { (void)map, (void)arg; }
    virtual bool maploader_has_resources() { return true; }
    virtual void maploader_prepare_textures() {}
    // Ends the loading screen and pops the loader's pause reasons; warm
    // becomes 1 when warm-up frames are to be drawn.
    virtual void maploader_end(int& warm) { warm = 0; }
    virtual const loading_screen_data* mapldr_data() const { return nullptr; }

    // ---- loads and saves ----
    // The pending save, while pending_save is 1.
    virtual void perform_save() {}
    // Loads a save on the calling (secondary) thread; non-zero on success.
    virtual int gameload_at_once(const char* name, int arg) { (void)name, (void)arg; return 0; }
    virtual int gameload_at_once(const save_data& data, int arg) { (void)data, (void)arg; return 0; }
    // Records the level as the last checkpoint and queues checkpoint saves.
    virtual void save_last_cp(const str_shared& level, str_shared save_name) { (void)level, (void)save_name; }
    // Takes a save item (made with new) into the game's pending list; with
    // `replace`, a pending item of the same kind is deleted first. A game
    // without a pending list writes the item at once.
    virtual void push_pending_wi(save_content_wi* item, int replace);
    // The next due queued save, taken off the game's list; null when none.
    virtual save_content_wi* pop_pending_wi() { return nullptr; }
    virtual void notify_gamepad_mode(int mode) { (void)mode; }
    virtual void notify_autosave_info(bool from_state) { (void)from_state; }
    // Saves the running game under the name ("auto_save": the checkpoint).
    virtual void gamesave(const char* name) { (void)name; }
    // Continues from the last checkpoint.
    virtual void continue_game() {}
    // Whether the named save exists and can be read; its level goes to
    // `level`. With `resolve`, "auto_save" becomes the last checkpoint's
    // save name (written back to `name`).
    virtual bool check_save(str_shared& level, const char*& name, int resolve)
    {
        (void)level, (void)name, (void)resolve;
        return false;
    }
    // Drops the save data that check_save prepared.
    virtual void cancel_save() {}
    // The level of the last checkpoint save; empty until one was saved.
    virtual const str_shared& autosave_level_name() const
    {
        static const str_shared none;
        return none;
    }
    virtual void clear_autosave_level_name() {}
    // Told by "map" which level it is about to load.
    virtual void maploader_mp(const str_shared& map) { (void)map; }

    // ---- a level's set-up and tear-down (entities_server), secondary thread ----
    // A level's spawn file as an archive; null when it cannot be read.
    virtual u_archive_ptr load_level_bin(const char* path) { (void)path; return nullptr; }
    // Runs the registry's deferred actions (e_perform_deff_actions); with
    // `with_callbacks` also the deferred-callback list, then the actions
    // once more.
    virtual void e_perform_defs(int with_callbacks);
    // The profile's file of the player data carried into the level.
    virtual str_shared get_level_save_name(const str_shared& level) { (void)level; return str_shared(); }
    // A script object's shared-script reference: with a graph, the script
    // `name` is loaded into it and the answer is the name, or empty when it
    // cannot be loaded; without a graph the name unchanged. The first
    // argument is not used.
    str_shared r_vs_ref_impl(u64, const str_shared& name, vs::core* graph);
    // Reads the player data of the profile's file `name` into `out`; false
    // when there is none. The caller holds the profile state's io_lock and
    // has opened the storage.
    virtual bool load_player_bin(gtl::intrusive_ptr<vfs::ireader>& out, const str_shared& name)
    {
        (void)out, (void)name;
        return false;
    }
    // Loads the carried-over player data into the level.
    virtual void load_player(vfs::istorage& data) { (void)data; }
    // The save data now lives in `storage`: what it held is dropped.
    virtual void save_data_storage(const gtl::intrusive_ptr<vfs::istorage>& storage) { (void)storage; }
    // The level ends: its objects are gone, the level not yet unloaded.
    virtual void on_map_end() {}

    // ---- the profile's files (platform state and storage access) ----
    // Called on the calling thread of the save or enumeration: the main
    // thread, or the streaming server's IO thread for queued saves and the
    // profile enumeration. A game without saves keeps the defaults: nothing
    // is ready, written, listed or readable.
    //
    // The save data is ready (its state 2); `size` becomes its filesize.
    virtual bool save_data_ready(u32& size) { size = 0; return false; }
    // Records the level in the profile's list of opened levels.
    virtual void load_levels_source(const str_shared& level) { (void)level; }
    // The full game save, and the player data of `source`, into `out`;
    // false when nothing could be produced.
    virtual bool save_long_save(vfs::istorage& out) { (void)out; return false; }
    virtual bool save_player_bin(vfs::istorage* source, vfs::istorage& out)
    {
        (void)source, (void)out;
        return false;
    }
    // Appends the level-save names of the installed editions.
    virtual void enum_player_saves(u_vector<str_shared>& names) { (void)names; }
    // The file name of a named save ("auto_save" when `name` is empty).
    virtual str_shared get_save_name(const char* name) { (void)name; return str_shared(); }
    // The user configuration's file name for the console's configuration
    // name; the first argument is not used on this platform.
    virtual str_shared user_app_data(const char* folder, const char* name)
    {
        (void)folder;
        return str_shared(name);
    }
    // Whether the save can be read; fills its map name and whether it holds
    // player data only. Reads under the platform state's io_lock.
    virtual bool touch_save(const str_shared& name, str_shared& map_name, s32& player_data, bool checkpoint)
    {
        (void)name, (void)map_name, (void)player_data, (void)checkpoint;
        return false;
    }
    // Deletes the save file (the file layer's safe delete).
    virtual void delete_save(const str_shared& name) { (void)name; }
    // Starts a profile load; true when the profile's files are to be
    // listed now (at the menu level).
    virtual bool start_profile_load() { return false; }
    // Empties the pending achievement names and asks for the statistics.
    virtual bool profile_load_next() { return false; }
    // A new profile-file list (null: none could be made); sets
    // save_problems from it.
    virtual void on_profile_loaded(const u_vector<profile_file>* files) { (void)files; }
    // The storage icon and its background, drawn by the engine while
    // storage is accessed; null: none.
    virtual const ui_item* storage_icon_item() const { return nullptr; }
    virtual const ui_item* storage_background_item() const { return nullptr; }

    // ---- the console's game commands ----
    // With a level: the HUD's interface mode on or off, the in-level menu's
    // receiver takes (on) or releases (off) the input; then the console is
    // hidden. Without a level: nothing.
    virtual void menu_mode(bool on) = 0;
    // Moves the game to the next level: carries the player over with
    // "save_player %s", then "change_map %s".
    virtual void on_next_level(const char* arguments) = 0;
    // Saves the player (a checkpoint and the player storage) under the name.
    virtual void save_player(const str_shared& name) = 0;
    // Saves only the player's carried state into the player storage.
    virtual void save_only_player(const str_shared& name) = 0;

    // ---- script destruction (vs_destroy.cpp), game thread ----
    // Destroys every object queued in vs_destroy_queue, and those queued
    // while it runs, in order; dead requests are skipped. The lock is never
    // held while objects are destroyed.
    void vs_destroy_process();
    // Destroys an object as a script would: a zone the objects inside it, a
    // proxy its members (each expanded the same way), anything else itself
    // (vs_destroy). Nothing for an empty or dead reference; a zone or proxy
    // met again inside its own expansion is refused ("!G").
    void vs_destroy_entity(const gtl::weak_ptr<uobject>& object);

    // The deferred-callback list.
    callback_manager callbacks;
    // Saveable calls run when the level begins (not saved with the game);
    // entities take their pending calls back when they unload.
    callback_manager level_begin_callbacks;
    // Objects a script (or a breakable's death) asked to destroy; appended
    // under vs_destroy_lock by any thread, destroyed by the game.
    u_vector<gtl::weak_ptr<uobject>> vs_destroy_queue;
    threading::spin_lock vs_destroy_lock;
    // The player data carried over to the next level's set-up, which takes
    // it; null when none. Replaced under pending_lock.
    gtl::intrusive_ptr<vfs::istorage> pending_player;
    threading::spin_lock pending_lock;
    // Set by the main menu before it loads the menu level; the loader
    // clears it.
    bool return_to_menu = false;
    // The save a "continue" resumes; empty when there is none.
    str_shared continue_save;
    u16 loadable_saves = 0;
    // 1 while a save waits for the game half, 2 once it was produced.
    s32 pending_save = 0;
    u8 save_problems = 0;

    // The game's random generator: the next value in [0, 1] of a linear
    // congruential sequence. Game thread.
    float random_unit()
    {
        random_state = random_state * 214013u + 2531011u;
        return float((random_state >> 16) & 0x7FFF) / 32767.0f;
    }
    u32 random_state = 0;
};

extern igame* g_game;
