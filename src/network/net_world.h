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
// calls it on the main thread only.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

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

    static net_world* installed() { return s_installed; }
    // Null uninstalls; the caller keeps the object alive while installed.
    static void install(net_world* world) { s_installed = world; }

protected:
    ~net_world() = default;

private:
    inline static net_world* s_installed = nullptr;
};
