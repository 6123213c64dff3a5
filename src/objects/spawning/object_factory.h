#pragma once
// This folder, objects/spawning/, holds the making of world objects: the
// class registry (below) with its class ids (clsid.h), manager families
// (object_managers.h) and kind lists (engine_kinds.h, placeholder_kind.h),
// and the registry's spawning and cloning (entities_spawn.cpp,
// entities_clone.cpp).
//
// The class registry: one object manager per class id, through which every
// world object, the level, the game, the HUD manager and every camera track
// is created from a pair of ids: the class id (clsid.h), which picks the
// manager, and a static-data id, which picks the shared static parameters
// the new object is given.
//
//   const u32 class_id = CLSID_ENTITY, static_id = 7;
//   iconstructable* object = engine.factory_create(&class_id, &static_id);
//
// The plug-in rule. The registry is filled once, by one list:
// object_factory_construct() in src/game/object_factory_construct.cpp,
// called by ugame_libinit on the main thread during engine creation. Each
// row of the list registers a manager family (object_managers.h) over a kind
// alias, with the class id and the family's template arguments; the list is
// never edited later. Each alias lives in the binding header of the
// subsystem that owns the kind (objects/spawning/engine_kinds.h, and a
// <folder>_kinds.h in each other owner's folder) and starts as a
// placeholder (placeholder_kind.h) on the nearest base already built. A
// subsystem lands its kind by changing only its alias line to the real
// class.
//
// After start-up the table is only read, from the main and the secondary
// thread, without a lock; obj_factory() itself is safe from any thread.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "vEdiroz/game/iconstructable.h"

class chud_item;

// The key of a static-data request and the identity of a record.
struct create_info {
    u32 class_id = 0xFFFFFFFF;
    u32 static_id = 0xFFFFFFFF;
};

// The base of every static-parameter record. Records are shared by all
// objects of one (class id, static-data id) and owned by the kind's manager.
class static_params_base {
public:
    virtual ~static_params_base() = default;
    create_info info;
};

// A kind's manager: makes its objects and owns its static parameters.
// Managers take no lock: a manager's cache is used by the one thread that
// creates objects of its kind (the entity registry's spawning), and cleared
// when the level is left, while nothing is created.
class object_manager_i {
public:
    explicit object_manager_i(u32 class_id) : class_id(class_id) {}
    object_manager_i(const object_manager_i&) = delete;
    object_manager_i& operator=(const object_manager_i&) = delete;
    virtual ~object_manager_i() = default;

    // A new object of the kind, constructed, past _construct and with its
    // static parameters attached; null when it cannot be made.
    virtual iconstructable* object_instance(u32 static_id) = 0;
    // The record of the key, loaded on first request.
    virtual static_params_base* static_data(const create_info& key) = 0;
    // The first-person hud item shared by a record's objects; null for kinds
    // without one.
    virtual chud_item* check_hud_item(static_params_base* record)
    {
        (void)record;
        return nullptr;
    }
    // Attaches the record and tells the object; returns the object.
    virtual iconstructable* set_static_data(iconstructable* object, static_params_base* record) = 0;
    // Destroys every cached record (when a level is left).
    virtual void clear_cache() = 0;

    const u32 class_id;
};

class object_factory {
public:
    struct entry {
        u32 class_id;
        object_manager_i* manager;
    };

    object_factory() = default;
    object_factory(const object_factory&) = delete;
    object_factory& operator=(const object_factory&) = delete;
    // At process exit: the managers that shut-down did not delete (a process
    // that never shut its engine down) go with the table.
    ~object_factory() { destroy_managers(); }

    // Adds the manager under its class id. A second manager for an id is
    // not stored (the first registration wins), nor is one the table has no
    // room for; the caller keeps such a manager.
    bool register_constructor(object_manager_i* manager);
    // The manager of the class id, or null.
    object_manager_i* find(u32 class_id) const;
    // Shut-down: deletes every manager, then frees the table.
    void destroy_managers();

    // In ascending unsigned class-id order.
    u32 count() const { return m_entries.size(); }
    const entry& operator[](u32 index) const { return m_entries[index]; }
    const entry* begin() const { return m_entries.begin(); }
    const entry* end() const { return m_entries.end(); }

private:
    u32 lower_bound(u32 class_id) const;

    u_vector<entry> m_entries;
};

object_factory& obj_factory();
// Shut-down, after the entity registry and the game object are gone.
void obj_factory_destroy();

// The engine's create hook: the new object of *class_id for *static_id, or
// null when no manager has the class id.
iconstructable* factory_create(const u32* class_id, const u32* static_id);
// The engine's destroy hook: _destruct, then the deleting destructor;
// nothing for null.
void factory_destroy(iconstructable* object);

// Registers every manager (the game library's list); once, at engine
// creation.
void object_factory_construct();
// The game's start hook for the factory; nothing to do yet.
void object_factory_on_app_start();
