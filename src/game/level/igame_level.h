#pragma once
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

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"
#include "core/types.h"
#include "game/level/level_params.h"
#include "game/level/level_particles.h"
#include "game/level/level_signal_bus.h"
#include "game/level/level_sound_events.h"
#include "vEdiroz/input/receiver.h"
#include "vEdiroz/objects/object_factory.h"

class dialog_mode;
class gather_context;
class ilevel_trigger;
class itrigger_autosave_info;
class u_archive;
class uobject;
class uobject_zone;
struct engine_camera;
namespace vfs {
class ireader;
class istorage;
}
namespace vs {
class block;
class itrigger_zone;
}

// A multiplayer class: the damage factor of each hit type it lists.
struct mp_class {
    const float* hit_factors = nullptr;
    u32 hit_types = 0;
};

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

    // Zeroes every member and names no level (folder "content\\maps\\").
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
    virtual void player_save(vfs::istorage& out, int flags) { (void)out, (void)flags; }
    virtual void player_load(vfs::ireader& in, int flags) { (void)in, (void)flags; }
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
    virtual void load_add_dynamic(u_archive& in, u32 chunk) { (void)in, (void)chunk; }
    virtual void load_add_active(u_archive& in, u16 version, u32 chunk) { (void)in, (void)version, (void)chunk; }
    virtual void save_level(u_archive& out) const { (void)out; }
    virtual void save_level_active(u_archive& out) const { (void)out; }
    virtual void save_spawns_bin(u_archive& out, u32 chunk) const { (void)out, (void)chunk; }
    virtual void save_add_dynamic(u_archive& out, u32 chunk) { (void)out, (void)chunk; }
    virtual void save_add_active(u_archive& out, u32 chunk) { (void)out, (void)chunk; }
    // The renderer's hooks while it gathers a frame (main thread).
    virtual void on_render_forward(gather_context& context) { (void)context; }
    virtual void on_render_hud_forward(gather_context& context) { (void)context; }
    virtual void on_render_hud(gather_context& context, const engine_camera& camera) { (void)context, (void)camera; }
    virtual void on_render_hud_wms(const engine_camera& camera) { (void)camera; }
    virtual void on_render_wms(const engine_camera& camera) { (void)camera; }
    // The level's serial step (main thread).
    virtual void on_serial() {}
    virtual void show_points_info() {}
    // ---- input (the concrete level) ----
    virtual void process_special_keys(int action, int key, int shift_state, int resent)
    {
        (void)action, (void)key, (void)shift_state, (void)resent;
    }
    // ---- multiplayer classes and level weapons (the concrete level) ----
    // The multiplayer class of the index; null for none.
    virtual const mp_class* mp_class_type(u32 index) const
    {
        (void)index;
        return nullptr;
    }
    // Names the level (null or empty: none) and sets its folder.
    virtual void name(const char* level);
    // The level starts (true when a saved game was applied) or ends: both
    // frame counters back to 0.
    virtual void on_start(bool reset);
    virtual bool patched() const { return false; }

    // ---- the input receiver: the concrete level handles input ----
    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}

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
    virtual const str_shared& next_level() const { return params.next_level; }
    // Running frames since the level started: greater than 4 once it runs.
    virtual s32 load_state() const { return s32(frames); }
    // The game half waits for the sounds the level started.
    virtual void sound_wait() {}
    // Plays a particle effect that the level owns, at `where` with an
    // initial velocity; `owner`, `name` and `flags` describe who asked.
    virtual void play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect,
                                const gtl::weak_ptr<uobject>& owner, const str_shared& name, u32 flags)
    {
        (void)where, (void)velocity, (void)effect, (void)owner, (void)name, (void)flags;
    }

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

    // ---- zones (igame_level_zones.cpp), game thread ----
    // The level keeps the typed zones (type not 0) and the level-wide zone
    // triggers as plain pointers: a zone unregisters when it leaves the
    // world, a trigger before it goes.
    //
    // Appends a typed zone, first removing earlier entries of it (true when
    // there were some); an untyped zone is ignored.
    bool register_zone(uobject_zone* zone);
    // Removes every entry of the zone; true when there was one.
    bool unregister_zone(uobject_zone* zone);
    void register_trigger(vs::itrigger_zone* trigger);
    void unregister_trigger(vs::itrigger_zone* trigger);
    // Every level-wide trigger of the type hears the object enter (leave),
    // in registration order; a trigger may unregister meanwhile.
    void process_triggers_enter(const gtl::weak_ptr<uobject>& object, u8 type);
    void process_triggers_leave(const gtl::weak_ptr<uobject>& object, u8 type);
    // Whether the object is inside any registered zone of the type.
    bool process_zone_check(const gtl::weak_ptr<uobject>& object, u8 type) const;
    // Gives a zone a new type; false when the object is no zone.
    bool change_zone_type(const gtl::weak_ptr<uobject>& zone, u8 type);
    // The zone's contact count of the object; 0 when either is missing.
    int check_obj_in_zone(const gtl::weak_ptr<uobject>& zone, const gtl::weak_ptr<uobject>& object) const;
    // The use-flag pass over the entity table (task pool), queued by
    // on_frame once the level has started.
    void mt_update_use();

    // ---- the signal bus (level_signal_bus.h), any thread ----
    using signal_data = level_signal_bus::signal_data;
    void subscribe(const str_shared& name, const level_signal_bus::handler& call, vs::core* owner)
    {
        signals.subscribe(name, call, owner);
    }
    bool unsubscribe(const str_shared& name, const level_signal_bus::handler& call)
    {
        return signals.unsubscribe(name, call);
    }
    void signal(const str_shared& name, vs::core* sender, int scope) { signals.signal(name, sender, scope); }
    void signal(u32 id, vs::core* sender, int scope) { signals.signal(id, sender, scope); }

    // ---- members, in the level's order ----
    // The level's weapon items' static-data ids, each at most once.
    u_vector<u_identifier_typed<1>> weapon_item_ids;
    // Not owned: the player object stores itself when it loads and no
    // player is stored yet, and clears it when it unloads.
    uobject* player_object = nullptr;
    // Not owned: see control_entity and view_entity.
    uobject* controlled = nullptr;
    uobject* viewed = nullptr;
    level_sound_events sound_events;
    level_params params;
    // "content\\maps\\<name>\\", or "content\\maps\\" while no level is named.
    str_shared level_folder;
    str_shared level_name;
    // Set by the game while it moves the player to the next level; read by
    // the player carry-over.
    bool level_change = false;
    u8 profile_loading = 0;
    // The use-flag refresh: the next entity table index and the threshold.
    u32 use_refresh_cursor = 0;
    u32 use_refresh_threshold = 0;
    u_vector<vs::itrigger_zone*> zone_triggers;
    u_vector<uobject_zone*> typed_zones;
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
    u_vector<ilevel_trigger*> navigation_triggers;
    u_vector<ilevel_trigger*> navi_use_triggers;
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
    level_particles particles;
    level_signal_bus signals;
    // The engine frame from which the player's use checks run again (set
    // when the player object changes parent).
    u32 use_check_frame = 0;

private:
    // Signals each trigger of the list; the count is read again after each
    // call, so a trigger that removes itself shortens the walk.
    static void signal_all(const u_vector<ilevel_trigger*>& triggers);
};

extern igame_level* g_level;
