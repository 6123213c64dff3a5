#pragma once
// This folder, vEdiroz/game/, holds what the engine shell and the object
// model know of the game: the game object's interface igame (below) with the
// parts it holds by value (deferred callbacks, the save record, control
// presets, the environment), the game library's entry points
// (game_library.h), and the small answers of the HUD (igame_hud.h,
// chud_item.h, ui_item.h), the player (cplayer.h), the cameras
// (camera_manager.h), the game materials (game_material.h) and inventory
// items (inventory_item.h, iinventory_item.h). The game implements them in
// src/game/ and installs itself at start-up; the shell never includes a game
// header.
//
// The game object: the game's persistent state across levels (saves, the
// player carried between levels, the loading screen, the in-level menu
// mode) and its hooks in the engine's frame.
//
// The base owns what every game of the engine needs: the HUD, the camera
// manager, the leaderboard client, the environment (g_environment points at
// it while the game lives), the four deferred-callback lists, the list of
// objects that scripts want destroyed, the serial step of saves and loads
// (serial_state) and the small game-data record read from "gamedata".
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

#include <atomic>

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "vEdiroz/game/callback_manager.h"
#include "vEdiroz/game/control_presets.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/save_data.h"
#include "vEdiroz/input/receiver.h"
#include "vEdiroz/services/locale.h"

namespace vfs {
class ireader;
class istorage;
class iwriter;
}
namespace vs {
class core;
}
namespace flares {
class manager;
}
class camera_manager;
class cgame;
struct engine_camera;
class cphysics_shell;
class cleaderboard;
class igame_hud;
class save_content_wi;
class ui_item;
class uobject;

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

    // The short form of a map's loading-screen description: an entry of the
    // map-loader table ("maploader_datas") and the head of the full
    // description (loading_screen_data.h). Fields in file order.
    struct maploader_data {
        virtual ~maploader_data() = default;
        // Reads and writes the fields below in file order; a field the
        // archive lacks reads as the archive's default.
        virtual void load(u_archive& archive);
        virtual void save(u_archive& archive) const;
        // By name, as the table is sorted (bytes, strcmp).
        static bool less(const maploader_data& a, const maploader_data& b);

        s32 mp_mode = 0;  // the network game mode of the map
        str_shared map_name;
        str_shared name;
        locale caption;
        u8 max_players = 0;
        u8 opt_players = 0;
        // The player must press a key when the load is done. Before any
        // description was read a load never waits (a headless load ends).
        u8 press_any_key = 0;
    };

    // Bits of menu_flags, set by on_profile_loaded and reported (and
    // cleared) by the profile state one at a time.
    static constexpr u8 problem_level_saves = 0x1F;  // a count of failed level saves
    static constexpr u8 problem_user_config = 0x20;
    static constexpr u8 problem_auto_save = 0x40;

    using callback_manager = game_callback_manager;

    // The game's small configuration record ("content\scripts\gamedata.bin"
    // in the configuration file): the default control presets and the four
    // storage items of the interface, which animate by real time.
    struct game_data {
        game_data();
        ~game_data();
        game_data(const game_data&) = delete;
        game_data& operator=(const game_data&) = delete;

        // Reads "presets.controls_defaults", then "ui.ui_disk_reading",
        // "ui.ui_disk_writing", "ui.ui_disk_bg_icon", "ui.ui_disable_save";
        // a missing or short part keeps its defaults (logged by the archive).
        void load(u_archive& archive);
        void save(u_archive& archive) const;

        control_presets_storage controls;
        ui_item* ui_disk_reading;
        ui_item* ui_disk_writing;
        ui_item* ui_disable_save;
        ui_item* ui_disk_bg_icon;
    };

    // Values of serial_state: the save and load machine run by on_serial.
    enum e_serial_state : u32 {
        serial_idle = 0,
        serial_save_requested = 1,    // perform_save runs it on the secondary thread
        serial_save_packing = 2,
        serial_save_packed = 3,       // waits for the safe-save zone
        serial_save_ready = 4,        // written by serial_gamesave_complete
        serial_load_requested = 5,
        serial_load_active = 6,       // the dynamic part is in, the active part pending
        serial_load_finished = 7,     // the load pause is lifted next
    };

    // Bit of menu_flags: the main menu has not been shown since start.
    static constexpr u8 menu_not_shown = 0x80;

    // Shows the console, makes the camera manager and the leaderboard
    // client, points g_environment at the environment and reads the game
    // data through the engine's configuration file.
    igame();
    virtual ~igame();
    // The game's own object (game/cgame), for the game's code; null for a
    // stand-in.
    virtual cgame* dcast_cgame() { return nullptr; }
    igame(const igame&) = delete;
    igame& operator=(const igame&) = delete;

    // The inner shape type of a game shape type, from the game's type
    // tables; 0xFFFFFFFF when the game has none.
    // The game's ammunition type tokens (terminated), which the level's
    // class table limits; null while the game has none.
    virtual const u_token* ammo_type_tokens() const { return nullptr; }
    virtual u32 shape_type_inner_type(u32 shape_type) const
    {
        (void)shape_type;
        return 0xFFFFFFFF;
    }

    // What a brain's hit reaction reads of a damage-handling preset: when a
    // hit counts as heavy (a crit) and whether the crit plays as a delta.
    struct damage_limits {
        float crit_damage = 0;
        u32 crit_cooldown = 0;
        bool play_crit_as_delta = false;
    };
    // The heavy-hit limits of the damage-handling preset at the position in
    // the game's type table; false for a position the table lacks. Any
    // thread: the tables are read-only once loaded.
    virtual bool damage_limits_at(u32 position, damage_limits& out) const
    {
        (void)position, (void)out;
        return false;
    }

    // The radius in metres of the inner shape type at the position in the
    // game's type table; 0 for a position the table lacks.
    virtual float inner_shape_type_radius(u32 position) const
    {
        (void)position;
        return 0;
    }

    // The range in metres of the sound type at the position in the game's
    // sound type table; 0 for a position the table lacks. Any thread.
    virtual float sound_range(u32 position) const
    {
        (void)position;
        return 0;
    }

    // ---- the engine's frame ----
    // Start-up, main thread: the HUD, the main menu, the flares manager and
    // the environment; on_app_end lets go of them.
    virtual void on_app_start();
    virtual void on_app_end();
    // Sound on again.
    virtual void on_app_activate();
    // Outside benchmark mode: a running single-player level that is not the
    // menu level queues "mainmenu" unless a menu page is up; sound muted.
    virtual void on_app_deactivate();
    // Main thread, every frame: the save and load step, the environment,
    // the registry's serial and attach passes around serial_callbacks, the
    // level's serial step.
    virtual void on_serial();
    // The game half (secondary thread): the environment, the renderer's
    // synchronous update, then frame_callbacks and link_callbacks.
    virtual void on_frame();
    // The level's frame, when a level exists.
    virtual void on_frame_level();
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
    // The current screen description; null for a game without one.
    virtual const maploader_data* mapldr_data() const { return nullptr; }
    // The renderer's loading pass, render thread, each frame of a load in
    // this order; then, while maploader_hidden is false after the end, the
    // fading screen. The menu-level fade runs while
    // maploader_need_draw_for_menu_level is true.
    virtual void maploader_draw_map(engine_camera& camera) { (void)camera; }
    virtual void maploader_draw_text(engine_camera& camera) { (void)camera; }
    virtual void maploader_draw_particles(engine_camera& camera) { (void)camera; }
    virtual void maploader_draw_for_menu_level(engine_camera& camera) { (void)camera; }
    virtual bool maploader_need_draw_for_menu_level() const { return false; }
    virtual bool maploader_hidden() const { return true; }
    // A level is unloaded: its voice may play again at the next load.
    virtual void maploader_reset_voice_played() {}

    // ---- loads and saves ----
    // The pending save, while serial_state is serial_save_requested.
    virtual void perform_save() {}
    // The program is about to end ("quit"; main thread, the secondary thread
    // waiting at its barrier, the level still there): finishes the checkpoint
    // between request and write and writes every queued file, or logs with a
    // "!" line what is lost.
    virtual void finish_saves() {}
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
    // Tells the level's autosave-info triggers what the main menu offers:
    // a new game for a guest, else continue (a checkpoint exists), chapters
    // (levels were reached) or a new game; the first call since start-up
    // first tells each that the game came from the dashboard.
    virtual void notify_autosave_info(bool guest);
    // Saves the running game under the name ("auto_save": the checkpoint).
    virtual void gamesave(const char* name) { (void)name; }
    // Continues from the last checkpoint.
    virtual void continue_game() {}
    // Tells the player that a save was written; nothing in the base.
    virtual void show_save_complete_message() {}
    // The kind of game being played; 0 in the base.
    virtual int game_type() const { return 0; }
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
    virtual const str_shared& autosave_level_name() const { return last_checkpoint_level; }
    virtual void clear_autosave_level_name() { last_checkpoint_level = str_shared(); }
    // The player's current difficulty is a ranger-mode one; false without a
    // controlled player.
    virtual bool is_ranger_mode_active() const { return false; }
    // The text the game supplies for a markup tag of that name (a value only
    // the game knows), filled into `text`; false for a name it does not know.
    virtual bool get_context_text(const char* name, locale& text) const
    {
        (void)name, (void)text;
        return false;
    }
    // Told by "map" which level it is about to load: reads the level's
    // screen description and answers its network game mode.
    virtual int maploader_mp(const str_shared& map)
    {
        (void)map;
        return 0;
    }

    // ---- a level's set-up and tear-down (entities_server), secondary thread ----
    // A level's spawn file ("levl", level_file.h) from the content packages
    // as an archive; null when it is missing (silently) or damaged (logged).
    virtual u_archive_ptr load_level_bin(const char* path);
    // Flushes the physics world's queues and runs the registry's deferred
    // actions (e_perform_deff_actions); with `with_callbacks` then
    // frame_callbacks and link_callbacks, the flush and the actions once
    // more. The caller's thread.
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
    // has opened the storage. The base reads the "artm" file from the user
    // data folder (load_bin).
    virtual bool load_player_bin(gtl::intrusive_ptr<vfs::ireader>& out, const str_shared& name);
    // Loads the carried-over player data into the level.
    virtual void load_player(vfs::istorage& data) { (void)data; }
    // The save data now lives in `storage`: what it held is dropped.
    virtual void save_data_storage(const gtl::intrusive_ptr<vfs::istorage>& storage) { (void)storage; }
    // The level ends: its objects are gone, the level not yet unloaded.
    // Lifts a pending load pause, drops the game's timers, idles the serial
    // machine, enables saving, stops the camera tracks, resets the HUD,
    // closes the menus, leaves a network game, tells the sound.
    virtual void on_map_end();

    // ---- the profile's files (platform state and storage access) ----
    // Called on the calling thread of the save or enumeration: the main
    // thread, or the streaming server's IO thread for queued saves and the
    // profile enumeration. A game without saves keeps the defaults: nothing
    // is ready or listed, and without a checkpoint nothing is written.
    //
    // The save data is ready (its state 2); `size` becomes its filesize.
    virtual bool save_data_ready(u32& size) { size = 0; return false; }
    // Records the level in the profile's list of opened levels.
    virtual void load_levels_source(const str_shared& level) { (void)level; }
    // The full game save (the base: the last checkpoint's packed save), and
    // the player data of `source` as an "artm" file, into `out`; false when
    // nothing could be produced.
    virtual bool save_long_save(vfs::istorage& out);
    virtual bool save_player_bin(vfs::istorage* source, vfs::istorage& out);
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
    virtual void delete_save(const str_shared& name);
    // Starts a profile load; true when the profile's files are to be
    // listed now (at the menu level).
    virtual bool start_profile_load() { return false; }
    // Empties the pending achievement names and asks for the statistics.
    virtual bool profile_load_next() { return false; }
    // A new profile-file list (null: none could be made); sets
    // menu_flags' damaged-file bits from it.
    virtual void on_profile_loaded(const u_vector<profile_file>* files) { (void)files; }
    // The storage icon and its background, drawn by the engine while
    // storage is accessed; null: none.
    virtual const ui_item* storage_icon_item() const { return nullptr; }
    virtual const ui_item* storage_background_item() const { return nullptr; }

    // ---- the profile's level lists (cgame_profile.cpp) ----
    // Whether the chapter list offers `level`: a level the profile reached,
    // or the edition's intro level once any level was reached, while it
    // runs, or when a checkpoint exists. Level names compare without case.
    bool is_level_open(const str_shared& level) const;
    // Whether the menu's next load is a long one (the loading screen's
    // choice): before the main menu was first shown, and afterwards when the
    // profile has neither a checkpoint nor a reached level.
    bool long_menu_load() const;
    // Appends the name of every level of the content ("edition\\level", the
    // folders below "content\\maps\\" that hold a "level" file, lower case).
    static void enum_levels(u_vector16<str_shared>& out);
    // The profile changed: the last checkpoint and the pending save are
    // dropped (the game with saves overrides it).
    virtual void on_profile_changed() {}
    // Set by the first profile load that read the configuration.
    bool profile_loaded = false;

    // ---- prices and object links (the game's weapon tables, the link action) ----
    // The price of the weapon `key` (`ammo` false) or of its ammunition, with
    // the difficulty's and the level's trade factors when `coefficients` is
    // not 0; 0 for a weapon the game does not know. The byte is not used.
    virtual s32 get_item_cost(u32 key, u8 unused, int coefficients, bool ammo)
    {
        (void)key, (void)unused, (void)coefficients, (void)ammo;
        return 0;
    }
    // The icon of an item's interface type (the weapon tables' icon), its
    // colour or (`bw`) black-and-white version; null for a type the game
    // does not know.
    virtual const ui_item* item_icon(u32 ui_type, bool bw) const
    {
        (void)ui_type, (void)bw;
        return nullptr;
    }
    // Whether objects `a` and `b` can be joined, each with its bone (an
    // empty name: none); on true `shell` is the shell to join on, both bone
    // indexes are set and `a` and `b` may have changed places. A refusal
    // logs its reason, then `format` with the object's name.
    virtual bool prepare_physic_link(cphysics_shell*& shell, const str_shared& bone_a, u16& bone_index_a,
                                     gtl::weak_ptr<uobject>& a, const str_shared& bone_b, u16& bone_index_b,
                                     gtl::weak_ptr<uobject>& b, const char* format)
    {
        (void)shell, (void)bone_a, (void)bone_index_a, (void)a, (void)bone_b, (void)bone_index_b, (void)b;
        (void)format;
        return false;
    }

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
    // Destroys every object queued in destroy_list, and those queued
    // while it runs, in order; dead requests are skipped. The lock is never
    // held while objects are destroyed.
    void vs_destroy_process();
    // Destroys an object as a script would: a zone the objects inside it, a
    // proxy its members (each expanded the same way), anything else itself
    // (vs_destroy). Nothing for an empty or dead reference; a zone or proxy
    // met again inside its own expansion is refused ("!G").
    void vs_destroy_entity(const gtl::weak_ptr<uobject>& object);

    // ---- full-screen videos: called on the video thread ----
    // A video other than the legal notice begins (`outro`: an outro video)
    // or the legal notice does (0; no subtitles are drawn over it).
    virtual void on_draw_video_subtitles_begin(int outro) { (void)outro; }
    // After each frame of a video other than the legal notice.
    virtual void on_draw_video_subtitles() {}
    virtual void on_draw_video_subtitles_end() {}

    // ---- the game-object base ----
    // Called by the level when it starts (main thread): the gamepad preset,
    // the sound, then waits, yielding, until the level object exists (stops
    // with a "!" line when the load failed and none will come).
    void on_level_start();
    // Called by the level when play begins: level_begin_callbacks, then the
    // leaderboard client signs in.
    void on_level_begin();
    // Sets whether saving is disabled; the previous value.
    bool disable_save(bool disabled);
    // The game's part of a saved game's active data (inside the level's):
    // frame_callbacks, serial_callbacks, and in a single-player game the
    // camera manager's, the HUD's and the platform state's parts.
    virtual void load_active(u_archive& archive, u16 version);
    virtual void save_active(u_archive& archive) const;
    // Ends a load: serial_state back to idle and the pause named by
    // pause_reason popped.
    void serial_game_unpause();
    // A checkpoint between request and write (serial_state 1 to 4) is about
    // to be abandoned: says so with a "!" line naming it and the reason.
    void log_abandoned_save(const char* reason) const;
    // The call target "igame:refresh_lb_menu_cb": the main menu's
    // leaderboard button follows the client's readiness.
    void refresh_lb_menu_cb();
    void refresh_lb_menu() {}
    // The call target "igame:serial_safe_save_zone_reached", five seconds
    // after a checkpoint was packed; the game decides whether it stands.
    virtual void serial_safe_save_zone_reached() {}
    // Loads the named save in place, one serial step a frame (the game's).
    virtual void gameload(const char* name) { (void)name; }

    // ---- save files (igame_save_file.cpp) ----
    // The file layouts are in save_data.h and level_file.h. Readers take
    // files from outside: a damaged file fails its read with a "!" line and
    // leaves the record unchanged. Any thread; the record is the caller's.
    //
    // Writes a packed record (state 2) as a save file: the 40-byte preamble
    // ("DEZP", then raw size, part-name CRC-32 and packed size of "header",
    // "dynamic", "active"), then the packed parts; logs "*compressed*". 1 on
    // success; 0 for a record that is not packed or a write that failed.
    static int save_save_bin(const save_data& data, vfs::iwriter& out);
    static int save_save_bin(const save_data& data, vfs::istorage& out);
    // Reads a save file into the record (state 2, the three raw sizes, the
    // packed header part, and unless `header_only` the packed dynamic and
    // active parts). 0 when the magic or a part-name CRC differs or the file
    // is shorter than its preamble says.
    static int load_save_bin(save_data& data, vfs::ireader& in, int header_only);
    // The same from the user-data file `name` (checksummed); `reader` is
    // left holding the file. 0 also when there is no such file.
    static int load_save_bin_inner(save_data& data, const char* name, int header_only,
                                   gtl::intrusive_ptr<vfs::ireader>& reader);
    static int load_save_bin(save_data& data, const char* name, int header_only);
    // Opens the "levl"/"artm" file `name` (the user data folder with
    // `user_folder`, else the content packages) and replaces `reader` with
    // a reader at its data (level_file::data_of; `build`: the file holds a
    // build text). 1 on success; 0, `reader` untouched, when the file is
    // missing or damaged.
    static int load_bin(u32 magic, gtl::intrusive_ptr<vfs::ireader>& reader, const char* name, int user_folder,
                        const char* build);
    // Appends magic, the text and its NUL (when given), the raw size (when
    // not 0) and `size` data bytes. 0 without a storage.
    static int save_bin(u32 magic, u32 raw_size, const void* data, u32 size, vfs::istorage* out, const char* text);
    // The player data as an "artm" file: the build text of the core (when
    // it has one), the raw size and one LZ4 packet. 0 for empty player
    // data (never written: its file would lack the raw size) or a failed
    // write.
    static int save_player_bin(const vfs::istorage& player, vfs::iwriter& out);
    static int save_player_bin(const vfs::istorage& player, vfs::istorage& out);
    // Writes the last checkpoint's packed save under its lock; 1 when there
    // was one and it was written. `hide_message`: hides the engine's
    // on-screen message afterwards.
    int save_long_save(vfs::iwriter& out, bool hide_message);
    int save_long_save(vfs::istorage& out, bool hide_message);

    // The last checkpoint: the packed save and the player storage that a
    // "continue" and the checkpoint files come from. Guarded by its lock,
    // taken by the saving code, the storage thread's writes and the loader.
    struct checkpoint {
        threading::spin_lock lock;
        gtl::intrusive_ptr<vfs::istorage> player;
        save_data save;
    };
    checkpoint last_checkpoint;

    // Owned; made by on_app_start through the class registry ("HUD_MNGR"),
    // null before and after, and when no HUD is built in.
    igame_hud* hud = nullptr;
    // Owned, made by the constructor.
    ::camera_manager* cameras = nullptr;
    cleaderboard* leaderboard = nullptr;
    // Owned, made by the constructor (the game's cenvironment), installed
    // as g_environment while the game lives.
    ienvironment* environment = nullptr;
    // Owned; made by the renderer in on_app_start, unloaded and deleted by
    // on_app_end (or the destructor).
    flares::manager* flares = nullptr;

    // The deferred-callback lists, by the step that runs them (callback_manager.h):
    // on_frame and e_perform_defs(1); saved with the game.
    callback_manager frame_callbacks;
    // on_frame after frame_callbacks, the start of every save, e_perform_defs(1).
    callback_manager link_callbacks;
    // on_serial (main thread); saved with the game.
    callback_manager serial_callbacks;
    // on_level_begin and the end of an immediate load.
    callback_manager level_begin_callbacks;

    // Objects a script (or a breakable's death) asked to destroy; appended
    // under destroy_lock by any thread, destroyed by the game.
    threading::spin_lock destroy_lock;
    u_vector<gtl::weak_ptr<uobject>> destroy_list;

    u8 save_disabled = 0;
    // Frames the serial machine waits before its next step.
    s32 serial_delay = 0;
    // e_serial_state. Atomic: the secondary thread looks for a requested
    // save while the main thread's frame commits finished save work, which
    // moves the state on.
    std::atomic<u32> serial_state{serial_idle};
    str_shared save_name;
    str_shared load_name;
    // The pause reason popped when a load ends ("gameload"), or null.
    const char* pause_reason = nullptr;
    game_data gamedata;
    // Levels the profile has reached.
    u_vector<str_shared> opened_levels;
    // The level of the last checkpoint; empty when there is none.
    str_shared last_checkpoint_level;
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
    // menu_not_shown, and the damaged-file bits set by on_profile_loaded and
    // reported (and cleared) by the profile state one at a time.
    u8 menu_flags = menu_not_shown;

    // The game's random generator: the next value in [0, 1] of a linear
    // congruential sequence. Game thread.
    float random_unit()
    {
        random_state = random_state * 214013u + 2531011u;
        return float((random_state >> 16) & 0x7FFF) / 32767.0f;
    }
    u32 random_state = 0;
    // Milliseconds into the playing video's sound; 0 while none plays.
    // Written by the video thread.
    std::atomic<u32> video_time{0};

protected:
    // The steps of the serial machine. The base has no save data: a save
    // or load reaching them simply ends (serial_state idle).
    // State 4: writes the packed save.
    virtual void serial_gamesave_complete(const str_shared& name);
    // State 5: reads the save's dynamic part.
    virtual void serial_gameload(const str_shared& name, int arg);
    // State 6: reads the active part, then releases the loaded save.
    virtual void save_load_active() {}
    virtual void clear_save() {}

    // State 6 done: warm-up frames, a full flush, then the unpause.
    void finish_load();

private:
    void serial_step();
    void perform_deferred_actions();
    // Unloads and deletes the flares manager, if any.
    void release_flares();
};

extern igame* g_game;

// The main thread sets and clears g_game through publish_game; a thread that
// runs beside it while the game is made or goes (the video thread, which
// plays the start-up video while the game object is constructed) reads it
// through game_from_other_thread. The main thread itself reads g_game as it is.
inline void publish_game(igame* game)
{
    std::atomic_ref<igame*>(g_game).store(game, std::memory_order_release);
}
inline igame* game_from_other_thread()
{
    return std::atomic_ref<igame*>(g_game).load(std::memory_order_acquire);
}

// Waits for the confirm button (the pad's A, or B while the pad swaps them):
// then releases the input and hides the main menu. Everything else is
// ignored.
class press_xpad_a_key final : public uinput::receiver {
public:
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}
};
