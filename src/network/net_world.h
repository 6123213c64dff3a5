#pragma once
// net_world: what the network core needs of the game above it.
//
// The network layer sits below the object model, the level and the game's
// tables, yet a session must name objects by their entity id, find the
// level's player, read the property table and show the menu page of a lost
// host. It asks this one interface, which the game implements and installs
// at start-up (net_world::install); without one the core answers as if no
// object, level or table existed.
//
// Threads: installed on the main thread before the first session; the core
// calls it on the main thread, but for the relevance set's registration
// (the thread that spawns, attaches or unloads the object, which it owns)
// and the output worker's snapshots (selection, net_type, net_export):
// what those call reads the object alone.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "network/net_clone_item.h"

namespace vfs {
class istorage;
class ireader;
} // namespace vfs
class uobject;
class loot_source;
struct hit_info;
namespace ucover {
class cover;
}
namespace vs {
class block;
class iaction_clone;
class inet_ctf;
class inet_hq;
class inet_input;
class inet_menu_event;
} // namespace vs

// The interfaces that events call of a script block found by its
// reference; each null when the block does not offer it.
struct net_block_targets {
    vs::inet_ctf* ctf = nullptr;
    vs::inet_hq* hq = nullptr;
    vs::inet_input* input = nullptr;
    vs::inet_menu_event* menu_event = nullptr;
    vs::iaction_clone* clone = nullptr;
};

class net_world {
public:
    static constexpr u16 no_entity = 0xFFFF;

    // The object's 16-bit entity id; no_entity for an empty reference.
    virtual u16 entity_id(const gtl::weak_ptr<uobject>& object) const = 0;
    // The live object of the id in the entity registry, or empty.
    virtual gtl::weak_ptr<uobject> find_entity(u16 id) const = 0;
    // The object's own name; empty for an empty reference.
    virtual str_shared object_name(const gtl::weak_ptr<uobject>& object) const = 0;
    // Whether the reference holds a live object.
    virtual bool alive(const gtl::weak_ptr<uobject>& object) const = 0;
    // The level's player object; empty without a level or a player.
    virtual gtl::weak_ptr<uobject> level_player() const = 0;
    // The object is the level's player, or both are empty.
    virtual bool is_level_player(const gtl::weak_ptr<uobject>& object) const = 0;
    // The game's property table: its size, whether an id is persistent
    // (and its default), and the value check that corrects a value in
    // place (bitwise values pass, listed values or the default, ranges
    // clamped with a log line; an unknown id is left as it is).
    virtual u32 prop_count() const = 0;
    virtual bool prop_persistent(u32 id, s32& default_value) const = 0;
    virtual void prop_value_check(u32 id, s32& value) const = 0;
    // The map of the loaded level; empty without one.
    virtual str_shared level_map() const = 0;
    // The loaded level runs (past its start frames).
    virtual bool level_running() const = 0;
    // The host was lost: the menus show the disconnect page.
    virtual void host_lost() = 0;
    // The host told this client to load the map.
    virtual void load_map(const char* map) = 0;
    // The session's difficulty changed on the host (or in single play):
    // the level applies it (its difficulty triggers fire).
    virtual void apply_difficulty() {}

    // ---- the object side of game events (net_core's checks and applies);
    // the defaults answer as if no object could take part ----
    // A player's body (dcast_cplayer), and whether the object lives.
    virtual bool is_player(const gtl::weak_ptr<uobject>& object) const { return (void)object, false; }
    virtual bool is_living(const gtl::weak_ptr<uobject>& object) const { return (void)object, false; }
    virtual bool position(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const
    {
        return (void)object, (void)out, false;
    }
    // Hits on the bones (127 none) go over the network: the target's
    // should_send_hits, else an NPC body on its parent chain.
    virtual bool hits_travel(const gtl::weak_ptr<uobject>& target, u32 bone, u32 second_bone) const
    {
        return (void)target, (void)bone, (void)second_bone, false;
    }
    // The level's friendliness test of a target and its initiator.
    virtual bool friends(const gtl::weak_ptr<uobject>& target, const gtl::weak_ptr<uobject>& initiator) const
    {
        return (void)target, (void)initiator, false;
    }
    // The weapon class id's 6-bit index in the game's weapon table, and back.
    virtual u32 weapon_index(u32 weapon_class) const { return (void)weapon_class, 0; }
    virtual u32 weapon_class(u32 index) const { return (void)index, 0xFFFFFFFF; }
    virtual void hit(const gtl::weak_ptr<uobject>& target, hit_info& hit) { (void)target, (void)hit; }
    virtual bool can_be_taken(const gtl::weak_ptr<uobject>& used, const gtl::weak_ptr<uobject>& player) const
    {
        return (void)used, (void)player, false;
    }
    // The use of `mode` (net_core::euse_mode) and its 4-bit value.
    virtual void apply_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, u32 mode,
                           u8 value)
    {
        (void)user, (void)used, (void)mode, (void)value;
    }
    virtual bool can_be_thrown(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>& thrower,
                               u8 flags) const
    {
        return (void)thrown, (void)thrower, (void)flags, false;
    }
    // The thrown object's net_throw; `time` 0xFFFFFFFF for none.
    virtual void net_throw(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>& thrower,
                           const _vec3<float>& position, const _vec3<float>& velocity, u32 time, u8 flags,
                           float speed)
    {
        (void)thrown, (void)thrower, (void)position, (void)velocity, (void)time, (void)flags, (void)speed;
    }
    virtual loot_source* loot_source_of(const gtl::weak_ptr<uobject>& object) const { return (void)object, nullptr; }
    // The ids of the object and its descendants, the object first, then
    // each child followed by its own; at most `capacity`. The count.
    virtual u32 family_ids(const gtl::weak_ptr<uobject>& object, u16* out, u32 capacity) const
    {
        if (capacity == 0 || !alive(object))
            return 0;
        out[0] = entity_id(object);
        return 1;
    }
    // A network destruction of the object (the entity registry's).
    virtual void destroy_net(const gtl::weak_ptr<uobject>& object) { (void)object; }
    // The level's chat display; false without a level.
    virtual bool show_chat(const str_shared& sender, const char* text) { return (void)sender, (void)text, false; }
    // A signal event reaching the level's signal bus: level-wide (entity
    // no_entity) or from the script graph that the entity and graph index
    // refer to, with the bus's scope; the level drops one whose graph is
    // gone. Nothing without a level.
    virtual void signal(u32 id, u16 entity, u16 graph_index, int scope)
    {
        (void)id, (void)entity, (void)graph_index, (void)scope;
    }
    // The entity registry's deferred actions, flushed before the events
    // that must see objects made or removed earlier in the frame.
    virtual void perform_deferred() {}
    // The entity registry's garbage collection (the ids of objects queued
    // for destruction are free again), run before a clone claims its ids.
    virtual void collect_garbage() {}
    // ---- the relevance set ----
    // The object is not dynamic and has an active state.
    virtual bool relevance_candidate(const gtl::weak_ptr<uobject>& object) const
    {
        return (void)object, false;
    }
    // The object's send priority (uobject::net_priority).
    virtual float net_priority(const gtl::weak_ptr<uobject>& object) const { return (void)object, -1.0f; }
    // Where the object looks (uobject::eye_direction); false for none.
    virtual bool eye_direction(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const
    {
        return (void)object, (void)out, false;
    }
    // The level has loaded (its load state 5 or later).
    virtual bool level_loaded() const { return false; }
    // A script block's reference: its graph owner's entity id, the graph's
    // index among the owner's graphs and the block's index in it
    // (vs::block::serialize); false when its graph has no owner.
    virtual bool block_reference(const vs::block* block, u16& entity, u16& graph, u16& index) const
    {
        return (void)block, (void)entity, (void)graph, (void)index, false;
    }
    // The block a reference names (vs::block::deserialize, quietly);
    // nothing when the entity, the graph or the block is gone.
    virtual net_block_targets find_block(u16 entity, u16 graph, u16 index) const
    {
        return (void)entity, (void)graph, (void)index, net_block_targets{};
    }

    // ---- clone events ----
    // A cover's index in the cover manager (no_entity for none), and the
    // cover of an index.
    virtual u16 cover_index(const gtl::weak_ptr<ucover::cover>& cover) const { return (void)cover, no_entity; }
    virtual gtl::weak_ptr<ucover::cover> find_cover(u16 index) const
    {
        return (void)index, gtl::weak_ptr<ucover::cover>();
    }
    // Makes a clone event's copies under the ids its items carry, through
    // the level's serial clone (igame_level::do_serial_clone): the root at
    // `place`, else at the cover; the sources copied and their copies in
    // `sources` and `clones`. False without a level: nothing is made, and
    // the caller gives the ids back.
    virtual bool serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& place,
                              const gtl::weak_ptr<ucover::cover>& cover, u_vector<net_clone_item>& items,
                              u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& clones,
                              bool clone_flag)
    {
        return (void)source, (void)place, (void)cover, (void)items, (void)sources, (void)clones, (void)clone_flag,
               false;
    }

    // ---- ui clones ----
    // How many objects the level's weapon data (sub-class, data id) makes:
    // its count, times its list's records for a complex one; 0 without it.
    virtual u32 ui_clone_count(u32 sub_class, u32 data_id) const { return (void)sub_class, (void)data_id, 0; }
    // An id from the host's entity id generator (no_entity when none is
    // left), and one given back.
    virtual u16 reserve_entity_id() { return no_entity; }
    virtual void release_entity_id(u16 id) { (void)id; }
    // Makes the weapon data's objects under the ids as children of the
    // entity; false when the data is missing or empty.
    virtual bool ui_clone(u32 sub_class, u32 data_id, const u16* ids, u32 count, u16 parent)
    {
        return (void)sub_class, (void)data_id, (void)ids, (void)count, (void)parent, false;
    }

    // ---- entity snapshots ----
    // An entity registry exists: snapshots are built and read.
    virtual bool has_entities() const { return false; }
    // The object's kind of network state (uobject::net_type).
    virtual u32 net_type(const gtl::weak_ptr<uobject>& object) const { return (void)object, 0; }
    // Appends the object's state, positions relative to `origin`
    // (uobject::net_export).
    virtual void net_export(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::istorage>& out,
                            const _vec3<float>& origin) const
    {
        (void)object, (void)out, (void)origin;
    }
    // Reads what net_export wrote from a reader bounded to the record and
    // applies it; `age`: the packet's age in ms (uobject::net_import).
    virtual void net_import(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::ireader>& in,
                            const _vec3<float>& origin, u32 age)
    {
        (void)object, (void)in, (void)origin, (void)age;
    }
    // The object the local player controls (the level's control entity);
    // snapshots never import it.
    virtual gtl::weak_ptr<uobject> control_entity() const { return level_player(); }
    // Makes the local player's live body the level's control entity and
    // the view's where it is not already (main thread, the serial step).
    virtual void play_local_body(const gtl::weak_ptr<uobject>& body) { (void)body; }
    // Where this machine views the world from (the engine's view
    // position); false when there is no view.
    virtual bool view_position(_vec3<float>& out) const { return (void)out, false; }

    // ---- the joiner's quick save ----
    // Appends the running game's compressed quick save as a save file
    // (igame::perform_save, save_data::compress_save, igame::save_save_bin);
    // false when the game cannot be saved now.
    virtual bool quick_save(vfs::istorage& out) { return (void)out, false; }
    // Reads such a save and quick-loads it through the engine's loader;
    // false when the save is not taken.
    virtual bool quick_load(const u8* data, u32 size) { return (void)data, (void)size, false; }

    static net_world* installed() { return s_installed; }
    // Null uninstalls; the caller keeps the object alive while installed.
    static void install(net_world* world) { s_installed = world; }

protected:
    ~net_world() = default;

private:
    inline static net_world* s_installed = nullptr;
};
