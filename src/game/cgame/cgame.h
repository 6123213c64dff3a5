#pragma once
// This folder, game/cgame/, holds the game object: cgame (below), the base
// behaviour of every game (igame.cpp), its queries, diary, video overlay and
// profile lists, the in-level menu input (menu_input.h), recent damage
// (hit_stats.h), object links and script destruction. Its saves are in
// game/saves/, its loading screen in game/loading/.
//
// The game's game object: the one igame behind g_game from start-up to
// shut-down, made by the class registry under "G_PERSIS".
//
// It starts the game layer (materials, the object factory, the type
// tables), runs the game half of each frame, closes each frame with a
// barrier of four parties that queues the frame-end work once, moves the
// player to the next level and keeps the kill history of a network game.
//
// Threads: construction, the app hooks, on_serial, on_next_level and
// menu_mode on the main thread; on_frame on the secondary thread; the
// frame-end work on a task-pool worker. The trigger lists and the kill
// history are changed and read on the game thread only.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"
#include "core/types.h"
#include "game/hud/ext_particles.h"
#include "game/loading/loading_screen_data.h"
#include "game/records/achievement_type_rec.h"
#include "game/records/behaviour_type_rec.h"
#include "game/records/net_prop_rec.h"
#include "game/records/sound_type_rec.h"
#include "game/saves/save_queue.h"
#include "objects/spawning/object_factory.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/services/xbox_state.h"
#include "vEdiroz/types/types_load.h"
#include "vEdiroz/types/user_data_rec.h"
// The query block's types.
#include "core/strings/choose.h"
#include "game/game_actions.h"
#include "game/records/diary_level_rec.h"
#include "game/records/weapon_table_recs.h"
#include "vEdiroz/services/locale.h"

namespace umainmenu {
class ui_menu;
}

class hit_stats;
struct hit_info;

namespace vs {
// A script trigger that hears about the kills of a network game.
class itrigger_die_info {
public:
    // A network player: its slot, and the identity byte of the player now in
    // that slot, which tells a later player of the same slot apart.
    struct player_id {
        u8 slot = 0;
        u8 identity = 0;
        bool operator==(const player_id&) const = default;
    };
    struct die_info {
        u32 time_ms = 0;
        player_id killer;
        player_id victim;
        u8 reserved[2] = {};  // for the triggers' use
        str_shared killer_name;
        str_shared victim_name;
    };
    // Kills of one victim by one killer; both counts are raised together,
    // the triggers read and change them.
    struct kill_info {
        player_id killer;
        player_id victim;
        u16 count = 0;
        u16 second_count = 0;
    };

    virtual ~itrigger_die_info() = default;
    // Milliseconds of history the trigger wants.
    virtual u32 time_limit() const = 0;
    virtual void trigger(const gtl::weak_ptr<uobject>& killer, const gtl::weak_ptr<uobject>& victim,
                         const hit_stats& stats, u_vector16<die_info>& dies, u_vector16<kill_info>& kills) = 0;
};

// A script trigger told of the helpers of a network kill: each enemy of
// the victim besides the killer who hurt it lately, with its share of the
// victim's recent damage.
class itrigger_die_assist {
public:
    virtual ~itrigger_die_assist() = default;
    virtual void trigger(const gtl::weak_ptr<uobject>& assistant, float share) = 0;
};

// A script trigger told of every non-player body and every lamp that dies,
// with the killing hit (the death-report triggers of other subsystems build on it).
class itrigger_death {
public:
    virtual ~itrigger_death() = default;
    virtual void trigger(uobject* dead, const hit_info& hit, int a, int b) = 0;
};

// A script trigger told when the gamepad mode changes.
class itrigger_gamepad {
public:
    virtual ~itrigger_gamepad() = default;
    virtual void on_gamepad_mode(int mode) = 0;
};

// A script trigger told the game-time step of each running frame.
class itrigger_time_in_game {
public:
    virtual ~itrigger_time_in_game() = default;
    virtual void on_game_time(u32 delta_ms) = 0;
};
} // namespace vs

class cgame final : public igame, public iconstructable {
public:
    // The build version, given to the core and reported by build_version.
    static constexpr const char* version = "PC_2013_05_14";

    // A weapon class and its compact weapon id.
    struct clsid_rec {
        u32 index = 0;
        u32 class_id = 0;
    };

    cgame();
    ~cgame() override;
    cgame* dcast_cgame() override { return this; }

    // The core's version, the version line, the script block registration
    // and the game's action names for the input manager.
    iconstructable* _construct() override;
    void _destruct() override {}

    void on_app_start() override;
    void on_app_end() override;
    float sound_range(u32 position) const override;
    void on_map_end() override;
    void on_app_activate() override;
    void on_app_deactivate() override;
    void on_serial() override;
    void on_frame() override;
    // The deferred actions, then the navigation graph's queued changes.
    void e_perform_defs(int with_callbacks) override;
    // The end of the game frame: the level's bullet events, then its next
    // bullet jobs.
    void bullets_frame();
    // Near the start of the game frame, once the objects have been updated:
    // the explosion manager's frame.
    void explosions_frame();
    // One step of the tactical manager's cover searches on the task pool.
    void queue_cover_find();
    // A party of the frame-end barrier; the label names the caller only.
    void on_frame_end(const char* label) override;

    void menu_mode(bool on) override;
    void on_next_level(const char* level) override;
    void gamesave(const char* name) override;
    void notify_gamepad_mode(int mode) override;

    // ---- the profile's files and level lists (cgame_profile.cpp) ----
    // At the menu level: the configuration is read again and true; on any
    // other level the checkpoint is kept (saved again when its file is
    // unreadable, else the overwrite question is queued) and false.
    bool start_profile_load() override;
    bool profile_load_next() override;
    // Rebuilds the checkpoint level, the opened levels and the damaged-file
    // bits of menu_flags from the list (null: no files).
    void on_profile_loaded(const u_vector<profile_file>* files) override;
    void load_levels_source(const str_shared& level) override;
    void enum_player_saves(u_vector<str_shared>& names) override;
    // The last checkpoint and the pending save are dropped, as cancel_save
    // drops them (a save being packed is dropped when its packing ends).
    void on_profile_changed() override;

    const char* build_version() const { return version; }
    // Adds `amount` to the money of the controlled player, if any.
    void get_gold(unsigned amount);
    bool is_ranger_mode_active() const override;
    // The explosions, then the kill history.
    void clear_map_data();

    // ---- the weapon class list ----
    static bool is_npc(const u_identifier_typed<1>& id, u_identifier_typed<1>& out);
    bool is_weapon(const u_identifier_typed<1>& id, u_identifier_typed<1>& out) const;
    // Builds the list once; later calls return at once.
    void update_clsid_tokens() const;
    const u_vector16<clsid_rec>& weapon_classes() const { return m_weapon_classes; }

    // ---- script triggers ----
    // A trigger adds itself when linked and removes itself when unlinked;
    // removal moves the last entry into the freed place.
    u_vector16<vs::itrigger_die_info*> die_info_triggers;
    u_vector16<vs::itrigger_time_in_game*> time_triggers;
    u_vector16<vs::itrigger_gamepad*> gamepad_triggers;
    u_vector16<vs::itrigger_die_assist*> die_assist_triggers;
    u_vector16<vs::itrigger_death*> death_listeners;
    // Tells every death listener of `dead`, over a copy of the list (a
    // listener may leave it while told).
    void report_death(uobject* dead, const hit_info& hit);
    // The time-trigger step of on_frame.
    void check_time_triggers();

    // ---- the kill history of a network game ----
    void add_die_info(const gtl::weak_ptr<uobject>& killer, const gtl::weak_ptr<uobject>& victim,
                      const hit_stats& stats);
    void cleanup_die_infos();
    // The longest time_limit of the die-info triggers (0 without any), then
    // the history beyond it dropped. Triggers call it after they register
    // or remove themselves.
    void update_time_limit();
    void clear_die_kill_infos();
    u32 die_info_time_limit() const { return m_die_info_time_limit; }
    const u_vector16<vs::itrigger_die_info::die_info>& die_infos() const { return m_die_infos; }
    const u_vector16<vs::itrigger_die_info::kill_info>& kill_infos() const { return m_kill_infos; }

    using sound_type_rec = ::sound_type_rec;
    using hit_type_rec = ::hit_type_rec;
    using inner_shape_type_rec = ::inner_shape_type_rec;
    using shape_type_rec = ::shape_type_rec;
    using behaviour_type_rec = ::behaviour_type_rec;
    using damage_handle_rec = ::damage_handle_rec;
    using net_prop_rec = ::net_prop_rec;
    using player_prop_rec = ::player_prop_rec;
    using achievement_icon_rec = ::achievement_icon_rec;
    using achievement_type_rec = ::achievement_type_rec;

    // ---- type tables, loaded by on_app_start ----
    // Each list ends with a nameless token.
    const u_token* sound_type_tokens() const { return m_sound_type_tokens.data(); }
    const u_token* hit_type_tokens() const { return m_hit_type_tokens.data(); }
    // The hit types with {"any", 255} before the terminator.
    const u_token* hit_type_tokens_ext() const { return m_hit_type_tokens_ext.data(); }
    const u_token* shape_type_tokens() const { return m_shape_type_tokens.data(); }
    const u_token* behaviour_type_tokens() const { return m_behaviour_type_tokens.data(); }
    // Sorted by name.
    const u_token* net_prop_tokens() const { return m_net_prop_tokens.data(); }
    const u_token* damage_handle_tokens() const { return m_damage_handle_tokens.data(); }
    const u_token* hud_particles_type_tokens() const { return m_hud_particles_type_tokens.data(); }
    // {"All", 255}, {"Controlled", 254}, then the hud particle types.
    const u_token* hud_particles_type_tokens_ext() const { return m_hud_particles_type_tokens_ext.data(); }
    const u_token* achievements_icons_tokens() const { return m_achievement_icon_tokens.data(); }
    // Sorted by name; null while the table holds no record.
    const u_token* achievement_tokens() const { return first_named(m_achievement_tokens); }
    const u_vector<player_prop_rec>& player_props() const { return m_player_props; }
    const u_vector<inner_shape_type_rec>& inner_shape_types() const { return m_inner_shape_types; }
    const u_token* interest_type_tokens() const { return m_interest_type_tokens.data(); }
    const u_token* ammo_type_tokens() const override { return m_ammo_type_tokens.data(); }
    const u_token* zone_type_tokens() const { return m_zone_type_tokens.data(); }
    const u_token* dlc_tokens() const { return m_dlc_tokens.data(); }
    // Sorted by name; null while the table holds no record.
    const u_token* location_tokens() const { return first_named(m_location_tokens); }
    const u_token* action_tokens() const { return first_named(m_action_tokens); }

    // Calls of on_frame_end since the last serial step.
    s32 frame_end_count() const { return m_frame_end_count.load(); }

    // ---- saving and loading games (cgame_save.cpp, cgame_load.cpp) ----
    // The road of a checkpoint: gamesave (main thread) asks, perform_save
    // builds the raw save on the secondary thread between two game frames, a
    // streaming item packs it, five seconds later it becomes the last
    // checkpoint and its files are queued (save_last_cp). Loads go in place
    // (gameload, one serial step a frame), at once on the loader's thread
    // (gameload_at_once, while a map or a quick load runs) or from the map
    // set-up (check_save). Every save name goes through save_names.h.
    //
    // The save prefix, in front of every header and player file: CRC-32 and
    // text of the level, CRC-32 and text of the build, u16 version.
    static constexpr u16 save_version_current = 30;
    static void save_init(vfs::istorage& out, const str_shared& level);
    // True when both texts match their CRC-32s (the version is only
    // returned); false for a short or damaged prefix.
    static bool load_init(vfs::ireader& in, str_shared& level, str_shared& build, u16& version);
    // The prefix reads, names `level` and its version is at most 30.
    static bool check_player(vfs::ireader& in, const str_shared& level);

    // Skipped (logged) while another save is between request and write.
    void perform_save() override;
    // Builds a raw save into `out`: 1, or 0 while deferred actions or
    // network events wait (logged; the caller tries again).
    int perform_save(save_data& out, int quick);
    // The two halves of the packing item: pack pending_save (any thread),
    // then take the result in (main thread).
    void serial_gamesave_compress0();
    void serial_gamesave_compress1();
    void serial_safe_save_zone_reached() override;
    void finish_saves() override;
    void save_last_cp(const str_shared& level, str_shared name) override;
    str_shared get_save_name(const char* name) override;
    str_shared get_level_save_name(const str_shared& level) override;
    void push_pending_wi(save_content_wi* item, int replace) override;
    save_content_wi* pop_pending_wi() override;
    // The last checkpoint holds a packed save; `size` its file size.
    bool save_data_ready(u32& size) override;
    void save_player(const str_shared& level) override;
    void save_only_player(const str_shared& level) override;
    // The carried player's storage; the last checkpoint's save makes room.
    void assign_player_storage(const gtl::intrusive_ptr<vfs::istorage>& storage);
    void save_data_storage(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        assign_player_storage(storage);
    }
    void cancel_save() override;

    void gameload(const char* name) override;
    int gameload_at_once(const char* name, int quick) override;
    int gameload_at_once(const save_data& data, int quick) override;
    void gameload_at_once_start();
    int gameload_at_once_finish();
    void continue_game() override;
    bool check_save(str_shared& level, const char*& name, int use_checkpoint) override;
    bool check_last_cp(str_shared& level, const char*& name);
    // Unpacks the record's header and accepts its prefix; `level` its level.
    bool touch_save(const save_data& data, str_shared& level);
    // A player file or a save file of that name: accepted, its level, and
    // whether it is a player file (then `reader` holds its data). `failed`:
    // set when the file was there but refused.
    bool touch_save(const char* name, gtl::intrusive_ptr<vfs::ireader>& reader, str_shared& level,
                    int& is_player_file, int log_flag, bool* failed);
    // The profile list's check of a file.
    bool touch_save(const str_shared& name, str_shared& map_name, s32& player_data, bool checkpoint) override;
    void load_player(vfs::istorage& data) override;
    // Whether a player stands in the level after the player data was read
    // (false: the data was refused and the level's player kept, or none is
    // left).
    bool load_player_checked(vfs::istorage& data);
    void set_save_header(const save_data& data);

    // ---- the save and load state ----
    // The save being built and packed; a packing item owns it while
    // m_packing is set.
    save_data pending_save;
    // The save being read back, part by part.
    save_data loaded_save;
    gtl::intrusive_ptr<vfs::ireader> header_reader;
    u_archive_ptr active_archive;
    str_shared save_level_name;
    str_shared save_build_version;
    u16 save_version = 0xFFFF;

protected:
    void serial_gamesave_complete(const str_shared& name) override;
    void serial_gameload(const str_shared& name, int quick) override;
    void save_load_active() override;
    void clear_save() override;

public:
    // ---- the loading screen and the video overlay (cgame_loading_screen.cpp, cgame_loading_draw.cpp, cgame_video_overlay.cpp) ----
    using maploader_data_ex = ::maploader_data_ex;
    using maploader_picture = ::maploader_picture;
    using loading_label_def = ::loading_label_def;
    using loading_label = ::loading_label;
    using typewriter_def = ::typewriter_def;
    using loader_data = ::loader_data;

    // The sequence, on the loader's thread: begin, the resource wait, end.
    void maploader_begin(const str_shared& map, int hints) override;
    int maploader_mp(const str_shared& name) override;
    bool maploader_has_resources() override;
    bool maploader_has_textures() const;
    void maploader_prepare_textures() override;
    void maploader_end(int& warm) override;
    bool maploader_hidden() const override { return loading.hidden != 0; }
    bool maploader_need_draw_for_menu_level() const override
    {
        return loading.long_menu_screen != 0 || loading.particles_started != 0;
    }
    void maploader_reset_voice_played() override { mapldr.voice_played = 0; }
    // The screen's sounds and effect when due; the drawing calls them.
    void maploader_play_music();
    void maploader_play_voice();
    void maploader_play_particles();
    // A hint's fade after `t` seconds, 0..1.
    float maploader_calc_hint_fade(float t, int fade_out) const;
    // The drawing, render thread.
    void maploader_draw_map(engine_camera& camera) override;
    void maploader_draw_text(engine_camera& camera) override;
    void maploader_draw_particles(engine_camera& camera) override;
    void maploader_draw_for_menu_level(engine_camera& camera) override;
    void maploader_draw_hint(float visibility);
    const maploader_data* mapldr_data() const override { return &mapldr; }
    // The map-loader table, sorted by name.
    const u_vector<igame::maploader_data>& mapldr_datas() const { return m_mapldr_datas; }
    // The overlay of full-screen videos.
    void on_draw_video_subtitles_begin(int on) override;
    void on_draw_video_subtitles() override;
    void on_draw_video_subtitles_end() override {}

    loader_data loaderdata;
    maploader_data_ex mapldr;
    maploader_state loading;
    ext_particles loader_particles;

    // ---- queries over the type tables (cgame_queries.cpp, cgame_weapon_tables.cpp, object_link.cpp) ----
    // Every query only reads. A position beyond its table gives the neutral
    // answer (0, 0xFFFFFFFF, the empty name, null) with a "!P" line; a
    // lookup by id or name that finds nothing gives it silently.
    using class_icon_rec = ::class_icon_rec;
    using weapon_info_rec = ::weapon_info_rec;
    using weapon_attach_rec = ::weapon_attach_rec;
    using trade_preset_rec = ::trade_preset_rec;

    const u_token* class_icons_tokens() const { return m_class_icon_tokens.data(); }
    const u_token* weapon_icons_tokens() const { return m_weapon_info_tokens.data(); }
    // Nothing fills this list.
    const u_token* trade_presets_tokens() const { return nullptr; }

    u32 sound_event_type(u32 position) const;
    u32 sound_feel2real(u32 position) const;
    const str_shared& sound_event_name(u32 position) const;
    u32 inner_shape_type_size() const { return m_inner_shape_types.size(); }
    float inner_shape_type_radius(u32 position) const override;
    const str_shared& inner_shape_type_name(u32 position) const;
    u32 shape_type_inner_type(u32 position) const override;
    bool damage_limits_at(u32 position, damage_limits& out) const override;
    // The first of the record's 25 values.
    const float* behaviour_type(u32 position) const;
    const damage_handle_rec* damage_handle_preset(u32 position) const;
    u32 achievement_trophy_id(u32 position) const;
    const u_vector<trade_preset_rec>& get_trade_presets() const { return m_trade_presets; }

    const str_shared& hit_type_name(u32 id) const;
    bool hit_type_blood(u32 id) const;
    const hud_particles_type_rec* hud_particles_type(u32 id) const;
    // The low byte of the id of the first type wiped by `particles`; 255.
    u8 is_wipe_particles(const str_shared& particles) const;

    // The compact weapon id of a class (0 for the empty and the invalid
    // class), 0xFFFFFFFF for a class outside the list; and back, the
    // invalid id for an index no entry has.
    u32 weapon_id(const u_identifier_typed<1>& class_id) const;
    u_identifier_typed<1> weapon_by_id(u32 index) const;

    // The network properties: the records' count minus one (0 for an empty
    // table), so that the persistent restore leaves the last one out.
    u32 net_prop_count() const { return m_net_props.empty() ? 0 : m_net_props.size() - 1; }
    str_shared net_prop_name(u32 position) const;
    bool net_prop_persistent(u32 position, int& def_value) const;
    bool net_prop_bitwise(u32 position, const str_shared** bit_names, const u_token** bit_tokens) const;
    // Whether `value` is allowed; corrects it when not (the range clamps it
    // with a "!NET PROP" line, the allowed values put the default).
    bool net_prop_value_check(u32 position, int& value, int unused) const;
    bool player_prop_bitwise(const char* name, const str_shared** bit_names, const u_token** bit_tokens) const;

    const user_property* find_property(const char* name) const;
    const char* key_name(int code) const { return token_name(key_bindings, code); }
    const char* action_name(int code) const { return token_name(game_actions, code); }
    // "active_item", "use_item" or "use_ammo": the string-table key of the
    // item the hint names, as a locale; false (the locale unchanged)
    // without a level, a controlled object or such an item.
    bool get_context_text(const char* key, locale& text) const override;
    void ammo_types_fill_chooser(const choose::pattern* pattern, u_vector<choose::item>& items) const;

    // ---- the weapon tables ----
    const ui_item* get_class_icon(u32 key) const;
    const str_shared& get_class_name(u32 key) const;
    u32 find_weapon_index(u32 key) const;
    u32 get_attach_prop(u32 key) const;
    u32 get_weapon_ui_type(u32 key) const;
    const ui_item* get_weapon_icon(u32 key, bool bw) const;
    const str_shared& get_weapon_desc(u32 key) const;
    const str_shared& get_weapon_longdesc(u32 key) const;
    // The mask of attachment `att_id` on weapon `wpn_id` from the first
    // record of that weapon; false (mask 0) when it has none.
    bool weapon_attach_mask(u32 wpn_id, u32 att_id, u32& mask) const;
    s32 get_item_cost(u32 key, u8 unused, int coefficients, bool ammo) override;
    const ui_item* item_icon(u32 ui_type, bool bw) const override { return get_weapon_icon(ui_type, bw); }
    s32 get_weapon_cost(u32 key, u8 unused, int coefficients) { return get_item_cost(key, unused, coefficients, false); }
    s32 get_ammo_cost(u32 key, u8 unused, int coefficients) { return get_item_cost(key, unused, coefficients, true); }
    // Appends the weapons that trade preset `preset` (0..31) offers.
    void get_weapon_trade_data(u_vector<weapon_trade_data>& list, u32 preset) const;

    // ---- object links ----
    bool prepare_physic_link(cphysics_shell*& shell, const str_shared& bone_a, u16& bone_index_a,
                             gtl::weak_ptr<uobject>& a, const str_shared& bone_b, u16& bone_index_b,
                             gtl::weak_ptr<uobject>& b, const char* format) override;

    // ---- the diary ----
    // The diary table of an edition: "Tuvo" the second, any other the first.
    const u_vector<diary_level_rec>& diary_levels(const str_shared& edition) const;
    // Fills the page's "list_box" with the open levels of the running
    // edition and their notes.
    void fill_diary_menu(umainmenu::ui_menu* page) const;
    // Set to 1 by the script action that opens the diary: the next filling
    // selects the newest note. The id of the note a script added last, -1.
    mutable s32 diary_show_request = 0;
    mutable s32 diary_added_note = -1;

private:
    // ---- loading (cgame_load.cpp) ----
    void serial_gameload_cb(const str_shared& name, save_data& record, int quick);
    void serial_gameload_new(const str_shared& name, int quick);
    void serial_gameload_new_cb(const str_shared& name, int quick);
    // A load of the named record: checked, turned into a level change for
    // another level, else the level restarted in place and the record read.
    void perform_load(save_data& record, const str_shared& name, int quick);
    // Reads a checked record into the level.
    void perform_load(const save_data& record, int quick);
    // The running level restarted empty, then the record read into it.
    void restart_and_load(const save_data& record, int quick);
    // A save of another level: the level changes instead (checked console
    // lines only).
    void change_level_for(const str_shared& level, const str_shared& name);
    // touch_save of a file, the caller holding the storage mutex.
    bool touch_save_file(const char* name, gtl::intrusive_ptr<vfs::ireader>& reader, str_shared& level,
                         int& is_player_file, bool* failed);
    void process_save_header();
    void save_load_dynamic();
    // Ends a load that cannot go on: the pause popped, the game runs on.
    void fail_load();
    // The whole record unpacks and its prefix is accepted: nothing of the
    // running level is touched before this holds.
    bool save_loadable(const save_data& record, str_shared& level);

    // ---- the save queue and packing (cgame_save.cpp) ----
    save_queue m_pending_writes;
    // Set from queuing the packing item until its commit; no new save is
    // built into pending_save meanwhile.
    std::atomic<bool> m_packing{false};
    // cancel_save came while the record was being packed: its commit drops it.
    std::atomic<bool> m_drop_packed{false};
    // The unpacked header of the loaded save, which header_reader reads.
    gtl::intrusive_ptr<vfs::istorage> m_loaded_header;
    gtl::intrusive_ptr<vfs::istorage> m_loaded_active;

    // The task-pool job queued by the fourth party of a frame.
    void frame_end_work();
    void queue_hud_frame();
    // The type tables, in their loading order: those before the weapon
    // class list, then those after it.
    void load_type_tables();
    void load_late_type_tables();
    // The achievement tokens as the platform state and the player look
    // names up (xbox_state::set_achievement_table), ending in a null name.
    void install_achievement_table();

    // The loading screen's parts (cgame_loading_screen.cpp, cgame_loading_draw.cpp).
    void load_maploader_datas();
    void read_loader_data();
    void start_loader_particles();
    float loader_fade_seconds() const;
    void draw_loader_quad(u32 color, float param);
    void draw_typewriter(float visibility, bool letter_added);
    void draw_status_label(bool waiting);
    void draw_loading_label(float pulse);
    void draw_press_any_key_label(float pulse);
    bool choose_hint();
    u_vector<igame::maploader_data> m_mapldr_datas;

    std::atomic<s32> m_frame_end_count{0};
    u_vector<sound_type_rec> m_sound_types;
    u_tokens m_sound_type_tokens;
    u_vector<hit_type_rec> m_hit_types;
    u_tokens m_hit_type_tokens;
    u_tokens m_hit_type_tokens_ext;
    u_vector<inner_shape_type_rec> m_inner_shape_types;
    u_vector<shape_type_rec> m_shape_types;
    u_tokens m_shape_type_tokens;
    u_vector<behaviour_type_rec> m_behaviour_types;
    u_tokens m_behaviour_type_tokens;
    u_vector<net_prop_rec> m_net_props;
    u_tokens m_net_prop_tokens;
    u_vector<player_prop_rec> m_player_props;
    u_vector<damage_handle_rec> m_damage_handles;
    u_tokens m_damage_handle_tokens;
    u_vector<hud_particles_type_rec> m_hud_particles_types;
    u_tokens m_hud_particles_type_tokens;
    u_tokens m_hud_particles_type_tokens_ext;
    u_vector<achievement_icon_rec> m_achievement_icons;
    u_tokens m_achievement_icon_tokens;
    u_vector<achievement_type_rec> m_achievement_types;
    u_tokens m_achievement_tokens;
    u_vector<achievement_token> m_achievement_table;
    u_vector<user_data_rec> m_interest_types;
    u_tokens m_interest_type_tokens;
    u_vector<user_data_rec> m_ammo_types;
    u_tokens m_ammo_type_tokens;
    u_vector<user_data_rec> m_zone_types;
    u_tokens m_zone_type_tokens;
    u_vector<user_data_rec> m_dlc_infos;
    u_tokens m_dlc_tokens;
    u_vector<user_data_rec> m_location_types;
    u_tokens m_location_tokens;
    u_vector<user_data_rec> m_action_types;
    u_tokens m_action_tokens;
    mutable u_vector16<clsid_rec> m_weapon_classes;
    // ---- the weapon tables and the diary (cgame_weapon_tables.cpp, cgame_queries.cpp) ----
    static const u_token* first_named(const u_tokens& tokens)
    {
        return tokens.empty() || !tokens[0].name ? nullptr : tokens.data();
    }
    const weapon_info_rec* find_weapon_info(u32 key) const;
    u_vector<class_icon_rec> m_class_icons;
    u_tokens m_class_icon_tokens;
    u_vector<weapon_info_rec> m_weapon_infos;
    u_tokens m_weapon_info_tokens;
    u_vector<weapon_attach_rec> m_weapon_attaches;
    u_vector<trade_preset_rec> m_trade_presets;
    u_vector<diary_level_rec> m_diary_first;
    u_vector<diary_level_rec> m_diary_second;
    u32 m_die_info_time_limit = 0;
    u_vector16<vs::itrigger_die_info::die_info> m_die_infos;
    u_vector16<vs::itrigger_die_info::kill_info> m_kill_infos;
};

// The build version; the same text as cgame::build_version.
const char* get_svn_version_persist();

// Whether leaving `level` ends the edition's campaign (no player is carried
// over): "Tuvo\l20_d6_defense" for "Tuvo", "Oska\l36_ostankino" for "Oska",
// either for any other edition.
bool is_final_level(const str_shared& edition, const str_shared& level);

// Whether `level` is the edition's intro level, which the chapter list
// offers before any other: "Oska\\l00_intro" for "Oska", "Tuvo\\l00_intro_1"
// for "Tuvo", either for any other edition; compared without case.
bool is_intro_level(const str_shared& edition, const str_shared& level);

// The free class-id tests: the id of a name in the NPC or the weapon list.
bool is_npc(const u_identifier_typed<1>& id);
bool is_weapon(const u_identifier_typed<1>& id);

// Whether `name` may be moved to as the next level: a folder under
// "content\maps\" that exists, its name free of blanks, quotes, ';' and
// control characters (it becomes part of console lines).
bool next_level_name_allowed(const char* name);
