#pragma once
// This folder, vEdiroz/level/, holds the level as the engine shell, the
// services and the object model see it: the interface igame_level (below)
// and the small records its calls carry (serial_clone_item.h). The game's
// level object (game/level/clevel.h) implements it; the services every
// level owns (parameters, particles, overlays, the signal bus, sound
// events, the mental state) are the game's level code (game/level/), which
// makes them when the level is constructed (igame_level.cpp): this header
// names them only.
//
// The running level: the one object that stands for the loaded level,
// reached through g_level. The base holds what every level has: its folder
// and name, the static load of the level description, the controlled and
// viewed objects, the level frame with its start-up hooks, the listener
// lists of level-wide script triggers, the level parameters, particles,
// sound events, zones and use flags, and the signal bus. The concrete level
// (clevel) adds the level's tables, spawn files, saves, input and services.
//
// The entity registry's level set-up makes the level through the class
// registry ("G_LEVEL "), points g_level at it and has it load; its
// tear-down unloads it, clears g_level and deletes it
// (entities_server::map_setup and disconnect). g_level is null while no
// level exists: callers check it.
//
// Threads: the level runs in the game half; it is set up and torn down on
// the secondary thread while the main thread waits for the loader; the
// engine's serial half and console commands read it between halves. The
// level never holds one of its locks while it takes another.
//
// Virtual operations are declared in the order of the level's slots; those
// the concrete level implements have do-nothing bodies here, so that a
// stand-in level overrides only what it is asked about.

#include <atomic>
#include <memory>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "vEdiroz/game/iconstructable.h"
#include "vEdiroz/game/save_data.h"
#include "vEdiroz/input/receiver.h"
#include "vEdiroz/level/serial_clone_item.h"

class bullet_server;
class dialog_mode;
class gather_context;
class ilevel_trigger;
class itrigger_autosave_info;
class level_mental_manager;
class level_overlays;
class level_particles;
class level_signal_bus;
class level_sound_events;
struct level_params;
class menu_input;
class u_archive;
class uobject;
class uobject_zone;
struct engine_camera;
namespace ucover {
class cover;
}
namespace umainmenu {
enum emenu_events : int;
}
namespace urender {
class irender_owner;
class model;
}
namespace usound {
struct event;
}
namespace vfs {
class ireader;
class istorage;
}
namespace vs {
class block;
class core;
class itrigger_zone;
class trigger_navigation;
class trigger_navi_use;
}

struct mp_class_type_rec;
struct suit_type_rec;
class level_tables;

class igame_level : public iconstructable, public uinput::receiver {
public:
    // The names of the level's spawn files in its folder.
    static constexpr const char* level_main_bin_name = "level.bin";
    static constexpr const char* level_add_bin_name = "level.add.bin";
    // The level description in the level folder.
    static constexpr const char* level_desc_name = "level";
    // The folder of every level's files.
    static constexpr const char* maps_folder = "content\\maps\\";
    // A level of this name loads its tables and ends with an empty name.
    static constexpr const char* empty_level_name = "empty";
    // The chunk of the level description that holds the occlusion stamp.
    static constexpr u32 occlusion_chunk = 11;
    // The stamp of a level description without it: no occlusion data fits.
    static constexpr u32 no_occlusion_stamp = 0xFFFFFFFF;
    // The running frame on which the level begins and starts.
    static constexpr u32 begin_frame = 1;
    static constexpr u32 start_frame = 5;

    // The level weapon subclasses (primary, secondary, devices, perks).
    using wpn_subclass = u32;
    // A property of a multiplayer class.
    using prop_type = u32;

    // Zeroes every member, makes the level's services and names no level
    // (folder "content\\maps\\").
    igame_level();
    // Cancels the level's queued jobs and deferred hooks before the
    // members go.
    ~igame_level() override;
    igame_level(const igame_level&) = delete;
    igame_level& operator=(const igame_level&) = delete;

    igame_level* dcast_igame_level() override { return this; }

    // ---- the level's slots, in order ----
    // Lets go of the level's static data (covers, sound, input capture) and
    // its name; the objects it releases are collected afterwards.
    virtual void unload();
    // The map's dynamic part ends: menus, sound, renderer, camera tracks,
    // slow motion, the level's weapon items.
    virtual void unload_dynamic();
    virtual void clear_patch_base() {}
    // The base against which later saves record what changed.
    virtual void create_patch_base() {}
    // The level description of the named level and its level-wide data.
    // False (logged with "!") when the description cannot be read: the
    // level cannot be built. The concrete level calls it first.
    virtual bool load_static(const str_shared& name);
    // The dynamic part and the spawned objects, from the level's main and
    // additional spawn files (either null when it could not be read).
    virtual void load_dynamic_bin(u_archive* main, u_archive* additional) { (void)main, (void)additional; }
    // Non-zero while the level's tables build their preview objects.
    virtual u32 trace_only() const { return 0; }
    virtual void save_dynamic_bin(u_archive& main, u_archive& additional) { (void)main, (void)additional; }
    // The player carried to the next level (the concrete level): writes
    // the player data chunk (with the objects' active data when `active`),
    // or reads one at the reader's position in place of the level's player;
    // 1 when a player stands in the level afterwards.
    virtual void player_save(vfs::istorage& out, int active) { (void)out, (void)active; }
    virtual int player_load(vfs::ireader& in, int active)
    {
        (void)in, (void)active;
        return 0;
    }
    virtual void on_profile_changed() {}
    // Sets the profile loading flag; clearing it tells on_profile_changed.
    virtual void loading_profile_data(bool loading);
    // The level is loading the profile's data.
    virtual bool loading_profile_data() const { return profile_loading != 0; }
    // The level's frame (game half).
    virtual void on_frame();
    // The "startup" record of the level's main spawn file (parameters).
    virtual void load_level(u_archive& in) { (void)in; }
    // The level's part of a saved game's active data; the input state and
    // bindings go to the caller's variables.
    virtual void load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings)
    {
        (void)in, (void)version, (void)input_state, (void)bindings;
    }
    virtual void load_spawns_bin(u_archive& in) { (void)in; }
    virtual void load_spawns_bin_dynamic(const u32* base_ids, vfs::ireader& in) { (void)base_ids, (void)in; }
    virtual void load_spawns_bin_active(vfs::ireader& in, u16 version) { (void)in, (void)version; }
    // The level's parallel object save, one result per job (the concrete
    // level; clevel.h). The first argument is not read.
    virtual void save_spawns_active_bin(const u32* unused, u_vector<task_result>& out) const { (void)unused, (void)out; }
    virtual void load_add_dynamic(u_archive& in, u32 chunk) { (void)in, (void)chunk; }
    virtual void load_add_active(u_archive& in, u16 version, u32 chunk) { (void)in, (void)version, (void)chunk; }
    virtual void save_level(u_archive& out) const { (void)out; }
    virtual void save_level_active(u_archive& out) const { (void)out; }
    virtual void save_spawns_bin(u_archive& out, u32 chunk) const { (void)out, (void)chunk; }
    virtual void save_add_dynamic(u_archive& out, u32 chunk) { (void)out, (void)chunk; }
    virtual void save_add_active(u_archive& out, u32 chunk) { (void)out, (void)chunk; }
    // The renderer's hooks while it gathers a frame (main thread).
    // The level's forward pass; the base draws the overlays (its last step).
    virtual void on_render_forward(gather_context& context);
    virtual void on_render_hud_forward(gather_context& context) { (void)context; }
    virtual void on_render_hud(gather_context& context, const engine_camera& camera) { (void)context, (void)camera; }
    virtual void on_render_hud_wms(const engine_camera& camera) { (void)camera; }
    virtual void on_render_wms(const engine_camera& camera) { (void)camera; }
    // The level's serial step (main thread).
    virtual void on_serial() {}
    virtual void show_points_info() {}
    // ---- input (the concrete level) ----
    // True when the key was one that always acts and has been handled.
    virtual bool process_special_keys(int action, int key, int shift_state, int resent)
    {
        (void)action, (void)key, (void)shift_state, (void)resent;
        return false;
    }
    // ---- multiplayer classes and level weapons (the concrete level) ----
    // The multiplayer class of the index; null for none.
    virtual const mp_class_type_rec* mp_class_type(u32 index) const
    {
        (void)index;
        return nullptr;
    }
    // The suit type of the index (the level's suit table); null for none.
    virtual const suit_type_rec* suit_type(u32 index) const
    {
        (void)index;
        return nullptr;
    }
    // The level's type tables (suits, classes); null for none.
    virtual const level_tables* type_tables() const { return nullptr; }
    // The damage factor of the hit type for players of the multiplayer
    // class `index`; 1 when there is no such class or hit type.
    float mp_class_immunity(u32 index, u32 hit_type) const;
    // Names the level (null or empty: none) and sets its folder.
    virtual void name(const char* level);
    // The level starts (true when a saved game was applied) or ends: both
    // frame counters back to 0.
    virtual void on_start(bool reset);
    // The number of patch base entries (the concrete level keeps them).
    virtual u32 patched() const { return 0; }

    // ---- the input receiver: the concrete level handles input ----
    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}

    // ---- level input: what the player, the menus and the script triggers
    // call (the concrete level, clevel_input.cpp; main thread) ----
    // An action pressed (kind 1) or released (kind 2) for the input
    // triggers; true when one handled it.
    virtual bool on_key_connect_point(int action, u32 kind, int key, const gtl::weak_ptr<uobject>& object,
                                      int repeat)
    {
        (void)action, (void)kind, (void)key, (void)object, (void)repeat;
        return false;
    }
    // The pad's stick as the four movement actions.
    virtual void on_pad_connect_point(float& x, float& y, const gtl::weak_ptr<uobject>& object)
    {
        (void)x, (void)y, (void)object;
    }
    // The player asks for the main menu.
    virtual void on_changemenumap() {}
    virtual u32 get_async_action_state(int action) const
    {
        (void)action;
        return 0;
    }
    virtual void on_menu_event(umainmenu::emenu_events event, const gtl::weak_ptr<uobject>& object)
    {
        (void)event, (void)object;
    }
    virtual void on_menu_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                       bool flag)
    {
        (void)object, (void)item, (void)flag;
    }
    virtual void navi_object_select(const gtl::weak_ptr<uobject>& object, u32 index) { (void)object, (void)index; }
    virtual void on_navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                       bool flag)
    {
        (void)object, (void)item, (void)flag;
    }
    virtual void do_navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                       bool flag)
    {
        (void)object, (void)item, (void)flag;
    }
    // A camera track holds the player's input (a counter: input stays held
    // until each disable_input is matched by an enable_input).
    virtual void disable_input() {}
    // Gives back what an input-disabling camera track took.
    virtual void enable_input() {}
    // A camera track lets the use action through while input is held (a
    // counter; never below 0).
    virtual void force_use(bool on) { (void)on; }
    // The level's menu-mode input; null for a level without one.
    virtual menu_input* menu_mode_input() { return nullptr; }

    // ---- what stand-in levels answer differently ----
    // The level's name; empty when it has none.
    virtual const str_shared& name() const { return level_name; }
    // The folder of the level's files, ending in a backslash.
    virtual const str_shared& folder() const { return level_folder; }
    // The level's player object, or null.
    virtual uobject* player() const { return player_object; }
    // The entity the player controls, or null.
    virtual uobject* controlled_entity() const { return controlled; }
    // The entity the view follows, or null.
    virtual uobject* viewed_entity() const { return viewed; }
    // The same entity as the renderer sees it (urender::irender_owner), for
    // a layer that does not know the world object; null without one.
    virtual urender::irender_owner* viewed_render_owner() const;
    // Routes the player's input to the object (null gives control back):
    // the old object's deinit_control (also when it is the same), then the
    // new one's init_control. Kept as a plain pointer: an object that
    // leaves the world clears it (uobject::unload_dynamic).
    virtual void control_entity(uobject* object);
    // The object the view follows (null gives the view back); kept as a
    // plain pointer like the controlled one.
    virtual void view_entity(uobject* object);
    // The level's dialog mode.
    virtual dialog_mode& dialog() = 0;
    // The level parameters' "next_level"; empty for the last level.
    virtual const str_shared& next_level() const;
    // Running frames since the level started: greater than 4 once it runs.
    virtual s32 load_state() const { return s32(frames); }
    // ---- sound events (game/level/level_sound_events.h) ----
    // The level's sound step, once per game frame on the secondary thread:
    // delivers the notices of the last frame, hands the sound system's new
    // events to workers, runs the end callbacks and starts the listener
    // update.
    virtual void sound_wait();
    void sound_event_dispatch();
    // The notices of one event; task-pool workers.
    void sound_event_register(const usound::event& event);
    // Plays a particle effect that the level owns (game/level/level_particles.h): at
    // `where` with the vector `velocity`, attached to `parent` at `locator`
    // when both are given, tinted by `color`. Any thread.
    virtual void play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect,
                                const gtl::weak_ptr<uobject>& parent, const str_shared& locator, u32 color);
    // Plays a ready particle model at `m` (a burning fuse). Any thread.
    void free_particles(const _matrix& m, const gtl::intrusive_ptr<urender::model>& model);
    // A new particles object playing `effect` at `m` with `velocity`, which
    // the caller may attach and destroy; empty for an empty name or an
    // effect that cannot play (the object is then destroyed again). The
    // game thread.
    gtl::weak_ptr<uobject> play_particles_ex(const _matrix& m, const _vec3<float>& velocity, const str_shared& effect,
                                             bool flag, u32 life_time, u32 color);

    // ---- the level's items (game/level/level_params.h) ----
    void init_item(const gtl::weak_ptr<uobject>& item);
    // Any level item's living object has static data of that id.
    bool item_available(u_identifier_typed<1> id);
    // Appends the id unless it is there already.
    void add_weapon_item(u_identifier_typed<1> id);
    void on_do_items() { weapon_item_ids.release(); }

    // The occlusion stamp of a level description (chunk 11's first u32), or
    // no_occlusion_stamp when the chunk is missing or too short.
    static u32 occlusion_stamp_of(vfs::ireader& description);

    // ---- hooks ----
    // Frames since load back to 0 (the spawn loaders).
    void on_load() { frames_since_load = 0; }
    // The game's level start, then (unless the level came from a saved
    // game) the level-start triggers.
    void do_process_on_startgame();
    // The game-loaded triggers, when the level came from a saved game that
    // is applied by now.
    void do_process_on_loadgame();
    // The game's level begin.
    void do_process_on_level_begin();
    // Queue the three above on the game's frame_callbacks.
    void process_on_startgame();
    void process_on_loadgame();
    void process_on_level_begin();
    // Signals the level's next-level triggers before the game moves on.
    virtual void process_on_next_level();
    void process_play_video();
    void process_stop_video();
    // Signals the level's any-input triggers (the frame-end work saw input).
    virtual void process_any_input();
    void process_game_difficulty();
    void apply_weapon_items() {}
    void on_apply_items() {}
    void do_reset_fresh_trophies() {}
    // The map ends (before unload_dynamic and unload).
    virtual void on_map_end() {}

    // ---- zones and use flags (igame_level_zones.cpp) ----
    // The level keeps the typed zones (type not 0) and the level-wide zone
    // triggers as plain pointers, each at most once, in registration order:
    // a zone unregisters when it leaves the world, a trigger before it goes.
    // Registration, notices and checks run on the caller's thread (the game
    // thread, or the loading thread) and take no lock.
    //
    // Appends a typed zone (a trigger of a non-zero zone type), first
    // removing earlier entries of it: true when there were some. A null
    // pointer or type 0 is refused (false, nothing registered).
    bool register_zone(const uobject_zone* zone);
    bool register_trigger(vs::itrigger_zone* trigger);
    // Remove every entry; true when there was one.
    bool unregister_zone(const uobject_zone* zone);
    bool unregister_trigger(vs::itrigger_zone* trigger);
    // Every level-wide trigger of the type hears the object enter (leave),
    // in registration order; a trigger may unregister meanwhile.
    void process_triggers_enter(const gtl::weak_ptr<uobject>& object, u8 type) const;
    void process_triggers_leave(const gtl::weak_ptr<uobject>& object, u8 type) const;
    // Whether the object is inside any registered zone of the type.
    bool process_zone_check(const gtl::weak_ptr<uobject>& object, u8 type) const;
    // Gives a living zone a new type; false when the object is dead or no
    // zone.
    bool change_zone_type(const gtl::weak_ptr<uobject>& zone, u8 type);
    // Whether the living object is inside the living zone.
    bool check_obj_in_zone(const gtl::weak_ptr<uobject>& zone, const gtl::weak_ptr<uobject>& object) const;

    // The use-flag pass, on one task-pool worker per frame: lets about 100
    // objects of the entity registry (children counted) refresh their use
    // flags, going on where the last pass stopped and wrapping at the end.
    // Objects reached from it must not take the registry's table lock.
    // on_frame queues it as mt_update_use_job, holding a share of the
    // registry's serial-job claim from queueing to its end: it reads every
    // visited object's is_alive, which the death job (a worker, holding the
    // claim alone) changes by writing health.
    void mt_update_use();

    // ---- serial clones (level_serial_clones.cpp) ----
    // Copies of an object with everything attached, made in two steps.
    // add_serial_clone (the game code's thread) reserves the copies' ids
    // (count runs of the source's tree, holder as parent) and queues them
    // with the network core; nothing on a client. The first copy goes to the
    // holder when place_at_holder is set and the holder lives, else to the
    // source.
    void add_serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& holder, u32 count,
                          int clone_flag, int place_at_holder);
    // The network core's serial step carries a request out: copies the items'
    // sources under their reserved ids (sources and clones filled in step),
    // hands each copy its source's base id and puts the first copy at the
    // placing object, else at the cover. A request whose place and cover are
    // both gone, or whose list is malformed (runs, markers, ids not
    // reserved: "!"), makes no copy and gives its reserved ids back.
    void do_serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& place,
                         const gtl::weak_ptr<ucover::cover>& cover, u_vector<serial_clone_item>& items,
                         u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& clones,
                         int clone_flag) const;

    // ---- the signal bus (game/level/level_signal_bus.h), any thread ----
    // The bus's handler (level_signal_bus::handler).
    using signal_handler = fastdelegate::FastDelegate0<void>;
    void subscribe(const str_shared& name, const signal_handler& call, vs::core* owner);
    bool unsubscribe(const str_shared& name, const signal_handler& call);
    void signal(const str_shared& name, vs::core* sender, int scope);
    void signal(u32 id, vs::core* sender, int scope);
    // A signal from the network: the sender named by its graph reference
    // (level_signal_bus::signal_received).
    void signal_received(u32 id, u16 entity, const str_shared& name, u16 graph_index, int scope);

    // ---- members, in the level's order ----
    // The services are made by the constructor and live as long as the
    // level: never null.
    // The level's weapon items' static-data ids, each at most once.
    u_vector<u_identifier_typed<1>> weapon_item_ids;
    // Not owned: the player object stores itself when it loads and no
    // player is stored yet, and clears it when it unloads.
    uobject* player_object = nullptr;
    // The level's humans; the first cheers (its danger activity 40) when
    // the level's player kills another player near it. Game thread.
    u_vector16<gtl::weak_ptr<uobject>> humans;
    // The cartridges of each counted ammunition type (0 to 5) lying in the
    // level: boxes add theirs when their level data loads and take them
    // away when something other than a player picks them up.
    s32 ammo_counters[6] = {};
    // The gas-mask filters read from the level data (each adds one).
    u32 filters_loaded = 0;
    // Not owned: see control_entity and view_entity.
    uobject* controlled = nullptr;
    uobject* viewed = nullptr;
    std::unique_ptr<level_sound_events> sound_events;
    std::unique_ptr<level_params> params;
    // "content\\maps\\<name>\\", or "content\\maps\\" while no level is named.
    str_shared level_folder;
    str_shared level_name;
    // Set by the game while it moves the player to the next level; read by
    // the player carry-over.
    bool level_change = false;
    u8 profile_loading = 0;
    // The use-flag refresh: where the next pass starts (an index into the
    // entity registry) and the threshold, an engine time in milliseconds:
    // objects whose use flags were stamped before it refresh them again in
    // the coming passes. Any thread requests a refresh when how objects may
    // be used changed (an object's parent changed, an item was taken, a
    // bomb's use ended, the single-play player was placed on the loader
    // thread, ...); a pass reads the threshold once.
    u32 use_refresh_cursor = 0;
    std::atomic<u32> use_refresh_threshold{0};
    // Every object stamped before five frames from now refreshes once.
    // The stamps are engine times, so the request is one too (a frame
    // number would lie below every stamp and refresh nothing).
    void request_use_refresh(u32 engine_ms, u32 frame_ms)
    {
        use_refresh_threshold.store(engine_ms + 5 * frame_ms, std::memory_order_relaxed);
    }
    u_vector<vs::itrigger_zone*> zone_triggers;
    u_vector<const uobject_zone*> typed_zones;
    // The listener lists of level-wide script triggers, in the level's
    // order. Each trigger adds itself when created or linked and removes
    // itself when unlinked or destroyed; the level only calls them.
    u_vector<ilevel_trigger*> level_start_triggers;
    u_vector<ilevel_trigger*> game_loaded_triggers;
    u_vector<ilevel_trigger*> level_next_triggers;
    u_vector<ilevel_trigger*> play_video_triggers;
    u_vector<ilevel_trigger*> stop_video_triggers;
    // Blocks offering the network debug input; no block kind adds itself.
    u_vector<vs::block*> net_debug_inputs;
    // The autosave-info script triggers, in link order.
    u_vector<itrigger_autosave_info*> autosave_info_triggers;
    u_vector<ilevel_trigger*> any_input_triggers;
    u_vector<ilevel_trigger*> difficulty_triggers;
    // Navigation triggers (game/level/level_input_triggers.h), walked by the
    // concrete level's input.
    u_vector<vs::trigger_navigation*> navigation_triggers;
    u_vector<vs::trigger_navi_use*> navi_use_triggers;
    // Running frames since on_start (the shell's count) and since the last
    // on_start or on_load.
    u32 frames = 0;
    u32 frames_since_load = 0;
    // Set by the game when a saved game has been applied, cleared by
    // unload_dynamic: frame 5 fires the game-loaded triggers instead of
    // the level-start ones.
    u8 loaded_from_save = 0;
    // The level description's occlusion stamp (chunk 11), or
    // no_occlusion_stamp.
    u32 occlusion_stamp = no_occlusion_stamp;
    std::unique_ptr<level_particles> particles;
    std::unique_ptr<level_signal_bus> signals;
    // ---- services (after the level's members) ----
    // Models drawn for a while at objects (game/level/level_overlays.h).
    std::unique_ptr<level_overlays> overlays;
    // The level-wide mental state of the NPCs (game/level/level_mental_manager.h);
    // reset by on_start(true).
    std::unique_ptr<level_mental_manager> mental;
    // The level's bullet server (game/throwables/bullets/bullet_server.h): owned by
    // the concrete level, which sets this while it lives; null for levels
    // that fly no bullets. Its jobs find it here.
    bullet_server* bullets = nullptr;

private:
    // Signals each trigger of the list; the count is read again after each
    // call, so a trigger that removes itself shortens the walk.
    static void signal_all(const u_vector<ilevel_trigger*>& triggers);
    // The queued use-flag pass: the pass, then its share given back.
    void mt_update_use_job();
};

extern igame_level* g_level;

// The use-flag pass's step: a living object and then its children, depth
// first, refresh their use flags against the threshold; each counts in
// `visited`. Empty references and dead objects are stepped over.
void try_update_use_flags(const gtl::weak_ptr<uobject>& object, u32 threshold, u32& visited);
// Whether the object or one of its holders up the parent chain is an NPC
// friendly to `other` (a dead link ends the chain). In a network game only
// when `force` is set.
bool friend_npc_test(const gtl::weak_ptr<uobject>& object, uobject* other, int force);
