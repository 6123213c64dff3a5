#pragma once
// The object factory: one manager per kind of object, keyed by the kind's
// class id (the u_identifier of its class name), that makes objects of the
// kind from a static-data id.
//
//   obj_factory_register(u_identifier("G_PERSIS", 1).value(), &game_manager);
//   iconstructable* game = factory_create(&class_id, &all_ones);
//
// The engine keeps factory_create and factory_destroy as its object-creation
// hooks. Registration happens at start-up on the main thread; lookups may
// come from any thread once start-up is done.

#include "core/containers/u_vector.h"
#include "core/types.h"

// The base of every object the factory makes.
// Its life has two phases on each side: the creator constructs it and then
// calls _construct (which answers the object to use), and the destroyer
// calls _destruct before deleting it.
class iconstructable {
public:
    virtual iconstructable* _construct() { return this; }
    virtual void _destruct() {}
    virtual ~iconstructable() = default;
};

class object_manager {
public:
    virtual ~object_manager() = default;
    // A new object for the static-data id, or null.
    virtual iconstructable* create(u32 static_id) = 0;
};

struct obj_factory_entry {
    u32 class_id;
    object_manager* manager;
};

// Sorted by class id.
u_vector<obj_factory_entry>& obj_factory();
// Adds the manager of a class id; a second manager for one id replaces the
// first (which is not deleted).
void obj_factory_register(u32 class_id, object_manager* manager);
// Shut-down: deletes every manager and frees the list.
void obj_factory_destroy();

// The object the manager of *class_id makes for *static_id; null, with a log
// line, when no manager has that class id.
iconstructable* factory_create(const u32* class_id, const u32* static_id);
// _destruct, then delete; nothing for null.
void factory_destroy(iconstructable* object);
