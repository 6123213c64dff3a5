#pragma once
// This folder, game/level/, holds the level object: clevel (below), the base
// behaviour of every level (igame_level.cpp, its zones), its input,
// parameters, spawns, carried player and tables, and the level services the
// shell declares (vEdiroz/level/): mental state, overlays, parameters, sound
// events, serial clones and the patch base. Its saves are in game/saves/.
//
// The game's level object, made by the class registry under "G_LEVEL " in
// the entity registry's level set-up (see igame_level.h). To the base it
// adds the level's static load steps, its spawn files ("level.bin" and
// "level.add.bin"), the per-level tables with their queries
// (clevel_tables.cpp) and the frame and render hooks the engine calls.
//
// Threads: load_static and the spawn files run in the level set-up on the
// secondary thread while the engine loads; on_frame in the game half;
// on_serial and the render hooks on the main thread.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/cgame/menu_input.h"
#include "game/hud/prompts/hud_dialog_mode.h"
#include "game/level/level_input_triggers.h"
#include "game/records/level_tables.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/world/level_environment.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/level/igame_level.h"

class clevel : public igame_level {
public:
    // What a level weapon record keeps of its stored spawns
    // (level_table_recs.h).
    using spawn_preview = ::spawn_preview;

    // The level's bullet server is the one its jobs find (bullets).
    // Its sound zones are the running level's (level_environment::g_sound_zones).
    clevel()
    {
        bullets = &m_bullets;
        level_environment::g_sound_zones = &sound_zones;
    }
    ~clevel() override
    {
        clear_navigation();
        if (level_environment::g_sound_zones == &sound_zones)
            level_environment::g_sound_zones = nullptr;
    }

    // The level's ambient-sound zones.
    level_environment::sound sound_zones;

    // The level's navigation graph, made when no holder exists yet (the
    // level is its first user); at the level's end the graph is cleared,
    // then the kit stops.
    void load_navigation();
    void clear_navigation();

    // ---- this level's slots ----
    void unload() override;
    // Also drops the level's covers.
    void unload_dynamic() override;
    // The load step "bullets": the server's bullets go, its parameters are
    // read again.
    void load_bullets();
    // The level description (the base), then the level's tables. False when
    // the description cannot be read: the level is not built.
    bool load_static(const str_shared& level) override;
    // Without a saved game: the "startup" record of `main`, then the spawn
    // lists of both files (either null when missing).
    void load_dynamic_bin(u_archive* main, u_archive* additional) override;
    u32 trace_only() const override { return trace_only_flag; }
    // The mirror of load_dynamic_bin: every lasting object into `main`, an
    // empty list into `additional`.
    void save_dynamic_bin(u_archive& main, u_archive& additional) override;
    // Spawns every record of a spawn list; each loaded object's base id
    // becomes its id.
    void load_spawns_bin(u_archive& in) override;
    // Additional records: the parameters, then records back to back until
    // the data ends (the chunk is not used).
    void load_add_dynamic(u_archive& in, u32 chunk) override;
    // Every lasting object into the main list (chunk 0xFFFFFFFF, the chunk
    // all objects answer); an empty list for any other chunk.
    void save_spawns_bin(u_archive& out, u32 chunk) const override;
    void on_start(bool reset) override;
    // The HUD's serial step with the bullets' render set, and its passes
    // (clevel.cpp), main thread.
    void on_serial() override;
    // The bullets' tracers, then the base's overlays.
    void on_render_forward(gather_context& context) override;
    // The HUD's forward texts (the news ticker): drawn over the lit scene,
    // seen from the engine camera as the serial step left it.
    void on_render_hud_forward(gather_context& context) override;
    void on_render_hud(gather_context& context, const engine_camera& camera) override;
    // The HUD's world-space screens (trade, ammunition exchange) in the
    // wall-mark pass.
    void on_render_hud_wms(const engine_camera& camera) override;

    dialog_mode& dialog() override { return m_dialog; }
    // Pops the user pause when it was set, then clears the flag.
    void on_map_end() override;

    // ---- the level's parameters and its share of saved games
    // (clevel_params.cpp) ----
    // The "startup" record; save_level writes it in the section "startup"
    // where load_level looks for it.
    void load_level(u_archive& in) override;
    void save_level(u_archive& out) const override;
    void load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings) override;
    void save_level_active(u_archive& out) const override;

    // ---- the player carried to the next level (clevel_carry.cpp), secondary thread ----
    using object_ref = gtl::weak_ptr<uobject>;
    // Nothing is written ("!") without a living player.
    void player_save(vfs::istorage& out, int active) override;
    // The chunk is checked (id, sizes, version, the array "entities") before
    // the level's player is destroyed: a damaged one keeps it ("#!", 0). A
    // chunk that leaves no player in the level answers 0 ("!").
    int player_load(vfs::ireader& in, int active) override;
    // The chunk `chunk_id` of the objects of `list`, in list order.
    static void save_player_data(vfs::istorage& out, int active, const u_vector<object_ref>& list, u32 chunk_id);
    // Each "active_state" element into the object at the same place of the
    // list, while only player ids resolve.
    static void load_player_active(u_archive& in, const u_vector<object_ref>& list);

    // ---- the level's tables (clevel_tables.cpp) ----
    // Null, with a "!P" line, for an index out of range.
    const mp_class_type_rec* mp_class_type(u32 index) const override { return tables.mp_class_type(index); }
    const level_tables* type_tables() const override { return &tables; }
    const suit_type_rec* suit_type(u32 index) const override { return tables.suit_type(index); }
    // The suit and multiplayer class tables, read by load_static after the HUD
    // is reset and before the weapon tables.
    void load_type_tables();
    // The level weapon tables (modes other than 0 and 3) and the
    // user-interface weapon table, while trace_only is set.
    void load_weapon_tables();
    // Empties the suit and class tables (unload).
    void unload_type_tables();

    // Suit types, classes, level weapons and interface weapons with their
    // queries.
    level_tables tables;

    // ---- level weapon previews (clevel_spawns.cpp), inside load_static ----
    // One spawn record ("spawn_info"): the bytes become the record's simple
    // spawn storage; a temporary object made from them gives its model and
    // HUD model and is destroyed again. Empty bytes change nothing.
    static void load_spawn(spawn_preview& record, const u_vector32<u8>& bytes);
    // A whole spawn list ("spawn_info_ex"): the bytes become the complex
    // spawn storage; the first object of the list gives the models, and
    // every object made is destroyed again. Records that make no object
    // leave the storage and no models ("!G").
    static void load_spawn_cmplx(spawn_preview& record, const u_vector32<u8>& bytes);

    // ---- saved games: the objects' chunks and the patch base (clevel_save.cpp) ----
    // A save writes every object of the entity table into per-job chunks
    // "sub_chunk_dynamic" and "sub_chunk_active", one job per 128 table
    // entries, whole or as a skip record naming its patch base entry
    // (level_patcher.h). Saving runs on the thread that builds the save with
    // the table not changing, its jobs on the task pool; loading on the
    // thread that loads the game.
    struct entities_save_stats {
        s32 impossible = 0;
        s32 failed = 0;
        s32 success = 0;
        s32 zero = 0;
        s32 bytes = 0;
    };
    // Table entries per save job.
    static constexpr u32 save_job_entries = 128;
    // A skip record's length word: bit 31, and bit 30 when the object's id
    // follows (an object with an explicit id).
    static constexpr u32 skip_record = 0x80000000u;
    static constexpr u32 skip_record_with_id = 0xC0000000u;

    // Empties the patch base.
    void clear_patch_base() override;
    // Copies the spawn record and active data of every object a save leaves
    // out into the patch base; every non-dynamic object's base id becomes
    // its id. The end of the map set-up.
    void create_patch_base() override;
    u32 patched() const override;
    // No active state, or restored from the patch base ("sflags" bit 1)
    // without an explicit id.
    static bool skip_save(uobject& object);
    // The object is the player or has it attached below, at any depth.
    static bool player_in_hierrarhy(uobject& object);
    // A weapon item attached to nothing.
    static bool is_backing_store_item(uobject& object);
    // Saves every object into `out`, one task_result per job in job order,
    // and logs the counters. The first argument is not read.
    void save_spawns_active_bin(const u32* unused, u_vector<task_result>& out) const override;
    // One save job: the table entries from `start`, at most 128.
    void mt_save_entities_dyn_act(u32 start, const u_vector32<entities_core::object_ref>& table) const;
    // Appends a full record {base id, length, bytes}, counted as "failed".
    static void mt_save_delta(entities_save_stats& stats, vfs::istorage& out, u16 base_id, const void* bytes,
                              u32 length);
    // Rebuilds the objects from a save's dynamic part; the first argument is
    // not read. A record or chunk that does not fit its data stops the
    // walk ("!G"); what was rebuilt stays.
    void load_spawns_bin_dynamic(const u32* unused, vfs::ireader& in) override;
    // Hands a save's active part to the objects; a record naming no object
    // is passed over.
    void load_spawns_bin_active(vfs::ireader& in, u16 version) override;

    mutable entities_save_stats save_stats_dynamic;
    mutable entities_save_stats save_stats_active;

    // ---- input while the level runs (clevel_input.cpp; main thread) ----
    // The level is the input manager's receiver from load_static to unload.
    // The few keys that always act are handled here; every other key event
    // becomes a record in the controlled object's input queue
    // (cnet_input), while the level runs (frame 5 on) and the input gate
    // lets it through: no camera track has disabled input, or the event is
    // one the input manager made up (modifier bit 8), or a track allows use
    // and the action is "use" or "rui".
    void r_on_key_press(int action, int key, int modifiers, int resent) override;
    void r_on_key_release(int action, int key, int modifiers, int resent) override;
    void r_on_key_hold(int action, int key, int modifiers) override;
    void r_on_mouse_move(float dx, float dy, int a, int b) override;
    void r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt) override;
    // False for the actions "pause", "quit", "console" and "menu_enter" and
    // for the key Escape.
    bool r_filter_keys(int action, int key) const override;
    // The pad's start button outside the menu level: the main menu.
    bool process_special_keys(int action, int key, int modifiers, int resent) override;
    bool on_key_connect_point(int action, u32 kind, int key, const gtl::weak_ptr<uobject>& object,
                              int repeat) override;
    void on_pad_connect_point(float& x, float& y, const gtl::weak_ptr<uobject>& object) override;
    void on_changemenumap() override;
    // A movement action's pad direction while held, else the state of the
    // key bound to the action (0 without one).
    u32 get_async_action_state(int action) const override;
    // The menu-event triggers that check the event, chosen before the first
    // is called.
    void on_menu_event(umainmenu::emenu_events event, const gtl::weak_ptr<uobject>& object) override;
    bool on_navi_key_connect_point(int action, u32 kind, int key);
    void on_navi_pad_connect_point(float& x, float& y);
    void on_menu_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                               bool flag) override;
    void navi_object_select(const gtl::weak_ptr<uobject>& object, u32 index) override;
    // A use message (mode 10 with the flag, 9 without) through the network
    // core, when the object is alive.
    void on_navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                               bool flag) override;
    // The network core's delivery of that message.
    void do_navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                               bool flag) override;
    // One input-disabling span ends; the last makes the input manager send
    // the keys still held again.
    void disable_input() override { ++input_disable; }
    void enable_input() override;
    void force_use(bool on) override;
    menu_input* menu_mode_input() override { return &menu; }

    // The pad directions of on_pad_connect_point.
    enum pad_direction : u32 { pad_lstrafe, pad_rstrafe, pad_forward, pad_back, pad_direction_count };

    // Not owned: the triggers add and remove themselves.
    u_vector<vs::trigger_input*> input_triggers;
    u_vector<vs::trigger_menu_event*> menu_event_triggers;
    // 1 while the direction is held on the pad.
    u8 pad_states[pad_direction_count] = {};
    // Raised by camera tracks that take the player's control or allow use.
    u32 input_disable = 0;
    u32 input_allow = 0;
    menu_input menu;

    // Set while the weapon tables build their preview objects.
    u32 trace_only_flag = 0;
    // Set when the level pushed the user pause; on_map_end pops it.
    u8 user_pause = 0;

private:
    // Guards the result list slots and the counters while jobs finish.
    mutable threading::spin_lock m_save_lock;
    mutable std::atomic<u32> m_save_pending{0};
    // The list of the save being built; null between saves.
    mutable u_vector<task_result>* m_save_results = nullptr;

    hud_dialog_mode m_dialog;
    // Flies the level's bullets; made and destroyed with the level.
    bullet_server m_bullets;
    // The engine camera as the main thread's serial step left it (the map's
    // set-up on the loading thread leaves it alone): the frame's draw reads
    // it while the game half moves the engine's own.
    engine_camera m_render_camera;
};
