#pragma once
// The running level: its name and parameters, the entity the player
// controls and the level's dialog mode.
//
// Only what the engine shell and the entity registry use is declared here
// yet; the level subsystem fills in the rest. The entity registry's level
// set-up makes the level through the class registry ("G_LEVEL "), points
// g_level at it and has it load; its tear-down unloads it, clears g_level
// and deletes it (entities_server::map_setup and disconnect). g_level is
// null while no level exists: callers check it.
//
// Threads: the level runs in the game half; it is set up and torn down on
// the secondary thread while the main thread waits for the loader; the
// engine's serial half and console commands read it between halves.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/level/level_overlays.h"
#include "game/level/level_sound_events.h"
#include "vEdiroz/objects/entities_core.h"
#include "vEdiroz/objects/object_factory.h"

class dialog_mode;
class itrigger_autosave_info;
class u_archive;
class uobject;
class uobject_zone;
namespace ucover {
class cover;
}
namespace vs {
class itrigger_zone;
}

// A multiplayer class: the damage factor of each hit type it lists.
struct mp_class {
    const float* hit_factors = nullptr;
    u32 hit_types = 0;
};

class igame_level : public iconstructable {
public:
    // The names of the level's spawn files in its folder.
    static constexpr const char* level_main_bin_name = "level.bin";
    static constexpr const char* level_add_bin_name = "level.add.bin";

    igame_level* dcast_igame_level() override { return this; }

    // The level's name; empty when it has none.
    virtual const str_shared& name() const = 0;
    // The level's player object, or null.
    virtual uobject* player() const { return nullptr; }
    // The entity the player controls (control_entity), or null.
    virtual uobject* controlled_entity() const = 0;
    // The entity the view follows (view_entity), or null.
    virtual uobject* viewed_entity() const { return nullptr; }
    // Routes the player's input to the object (null gives control back).
    // The level keeps it as a plain pointer: an object that leaves the
    // world clears it (uobject::unload_dynamic).
    virtual void control_entity(uobject* object) { (void)object; }
    // The object the view follows (null gives the view back); kept as a
    // plain pointer like the controlled one.
    virtual void view_entity(uobject* object) { (void)object; }
    // The level's dialog mode.
    virtual dialog_mode& dialog() = 0;

    // The level parameters' "next_level"; empty for the last level.
    virtual const str_shared& next_level() const { return str_shared::empty; }
    // Greater than 4 once the level runs.
    virtual s32 load_state() const { return 5; }
    // The level is loading the profile's data.
    virtual bool loading_profile_data() const { return false; }
    // ---- sound events (level_sound_events.h) ----
    // The level's sound step, once per game frame on the secondary thread:
    // delivers the notices of the last frame, hands the sound system's new
    // events to workers, runs the end callbacks and starts the listener
    // update.
    virtual void sound_wait();
    void sound_event_dispatch() { sound_events.dispatch(); }
    // The notices of one event; task-pool workers.
    void sound_event_register(const usound::event& event) { sound_events.register_event(event); }
    level_sound_events sound_events;
    // Plays a particle effect that the level owns, at `where` with an
    // initial velocity; `owner`, `name` and `flags` describe who asked.
    virtual void play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect,
                                const gtl::weak_ptr<uobject>& owner, const str_shared& name, u32 flags)
    {
        (void)where, (void)velocity, (void)effect, (void)owner, (void)name, (void)flags;
    }

    // The multiplayer class of the index; null for none.
    virtual const mp_class* mp_class_type(u32 index) const
    {
        (void)index;
        return nullptr;
    }

    // ---- set-up and tear-down, in the registry's order ----
    // The folder of the level's files, ending in a backslash
    // ("content\maps\<name>\"); empty for a level without files.
    virtual const str_shared& folder() const { return str_shared::empty; }
    // The level description and the level-wide data of the named level.
    virtual void load_static(const str_shared& name) { (void)name; }
    // The dynamic part and the spawned objects, from the level's main and
    // additional spawn files (either null when it could not be read).
    virtual void load_dynamic_bin(u_archive* main, u_archive* additional) { (void)main, (void)additional; }
    virtual void show_points_info() {}
    // The base against which later saves record what changed.
    virtual void create_patch_base() {}
    // The level's start (true) or end (false).
    virtual void on_start(bool starting) { (void)starting; }
    // Lets go of the level's data; the objects it releases are collected
    // afterwards.
    virtual void unload() {}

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
    void mt_update_use();

    u_vector<const uobject_zone*> typed_zones;
    u_vector<vs::itrigger_zone*> zone_triggers;
    // Where the next use-flag pass starts (an index into the registry).
    u32 use_cursor = 0;

    // ---- cheat render overlays (level_overlays.h) ----
    // Models drawn for a while at objects (lamp and laser rays, bullet event
    // models); drawn by the level's forward pass.
    level_overlays overlays;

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
                         const gtl::weak_ptr<ucover::cover>& cover, u_vector<entities_core::clone_item>& items,
                         u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& clones,
                         int clone_flag) const;

    // The level's frame (game half) and serial step (main thread).
    virtual void on_frame() {}
    virtual void on_serial() {}

    // ---- the game's calls ----
    // Signals the level's next-level triggers before the game moves on.
    virtual void process_on_next_level() {}
    // Signals the level's any-input triggers (the frame-end work saw input).
    virtual void process_any_input() {}
    // The map ends (before unload_dynamic and unload).
    virtual void on_map_end() {}

    // The autosave-info script triggers linked in the level, in link order.
    u_vector<itrigger_autosave_info*> autosave_info_triggers;
    // Frames the level has run since its start.
    u32 frames = 0;
    // The use-refresh threshold: objects whose use flags were refreshed
    // before it refresh them again in the coming use-flag passes. Any thread
    // sets it to the engine frame plus 5 when how objects may be used
    // changed (the player changed parent, ...); a pass reads it once.
    std::atomic<u32> use_check_frame{0};
    // Set by the game while it moves the player to the next level; read by
    // the player carry-over.
    bool level_change = false;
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
