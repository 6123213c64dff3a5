/*
 * Keeps the managers in one vector sorted by class id, which registration and creation both search
 * with the same binary search. An insertion may move the entries, so a place found earlier must
 * not be used after it.
 */
#include "vEdiroz/objects/object_factory.h"

#include <algorithm>

#include "core/log/log.h"

namespace {

// Finds the first entry whose id is not below class_id. With ids 10, 20 and 30, asking for 20
// gives its entry, 25 gives that of 30 and 31 gives end(), so callers must check both the end and
// the id.
obj_factory_entry* lower_bound(u32 class_id)
{
    u_vector<obj_factory_entry>& factory = obj_factory();
    return std::lower_bound(factory.begin(), factory.end(), class_id,
                            [](const obj_factory_entry& entry, u32 id) { return entry.class_id < id; });
}

} // namespace

u_vector<obj_factory_entry>& obj_factory()
{
    // Built on the first call, so registration works even from another file's static initialisers.
    static u_vector<obj_factory_entry> factory;
    return factory;
}

void obj_factory_register(u32 class_id, object_manager* manager)
{
    u_vector<obj_factory_entry>& factory = obj_factory();
    obj_factory_entry* place = lower_bound(class_id);
    if (place != factory.end() && place->class_id == class_id) {
        place->manager = manager;
        return;
    }
    // Inserting at the found place keeps the order the search relies on: 25 goes between 20 and
    // 30.
    if (!factory.insert(u32(place - factory.begin()), obj_factory_entry{class_id, manager}))
        rlog("! obj_factory: no room for class %08x", class_id);
}

void obj_factory_destroy()
{
    u_vector<obj_factory_entry>& factory = obj_factory();
    for (obj_factory_entry& entry : factory) {
        object_manager* doomed = entry.manager;
        // The entry is emptied before the delete, so the list no longer points at the manager
        // while its destructor runs.
        entry = obj_factory_entry{0, nullptr};
        delete doomed;
    }
    factory.release();
}

iconstructable* factory_create(const u32* class_id, const u32* static_id)
{
    obj_factory_entry* place = lower_bound(*class_id);
    if (place == obj_factory().end() || place->class_id != *class_id) {
        rlog("! factory_create: no object manager for class %08x", *class_id);
        return nullptr;
    }
    return place->manager->create(*static_id);
}

void factory_destroy(iconstructable* object)
{
    if (!object)
        return;
    object->_destruct();
    delete object;
}
