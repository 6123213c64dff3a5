/*
 * Keeps a table of managers sorted by class id and creates objects through it. Registration and
 * lookup share one binary search, so the table must stay sorted and free of duplicate ids.
 * Creation goes from the class id to its manager, which makes the object; destruction needs no
 * manager.
 */
#include "objects/spawning/object_factory.h"

object_factory& obj_factory()
{
    static object_factory factory;
    return factory;
}

// Halving without a data-dependent branch (the step becomes a conditional
// move): the answer stays within [base, base + length] throughout.
u32 object_factory::lower_bound(u32 class_id) const
{
    u32 length = m_entries.size();
    if (length == 0)
        return 0;
    const entry* base = m_entries.begin();
    while (length > 1) {
        const u32 half = length / 2;
        // With ids 10, 20, 30 and 25 sought, base moves to 20, then stays, as 30 is not below 25;
        // the return line adds 1 and answers 2.
        base = base[half].class_id < class_id ? base + half : base;
        length -= half;
    }
    return u32(base - m_entries.begin()) + (base->class_id < class_id ? 1 : 0);
}

bool object_factory::register_constructor(object_manager_i* manager)
{
    const u32 class_id = manager->class_id;
    const u32 place = lower_bound(class_id);
    if (place < m_entries.size() && m_entries[place].class_id == class_id)
        return false;
    return m_entries.insert(place, entry{class_id, manager});
}

object_manager_i* object_factory::find(u32 class_id) const
{
    const u32 place = lower_bound(class_id);
    if (place == m_entries.size() || m_entries[place].class_id != class_id)
        return nullptr;
    return m_entries[place].manager;
}

void object_factory::destroy_managers()
{
    for (entry& e : m_entries) {
        object_manager_i* doomed = e.manager;
        // Cleared before the delete, so a lookup made from the manager's destructor gets null, not
        // a dying manager.
        e.manager = nullptr;
        delete doomed;
    }
    m_entries.release();
}

void obj_factory_destroy()
{
    obj_factory().destroy_managers();
}

iconstructable* factory_create(const u32* class_id, const u32* static_id)
{
    object_manager_i* manager = obj_factory().find(*class_id);
    return manager ? manager->object_instance(*static_id) : nullptr;
}

void factory_destroy(iconstructable* object)
{
    if (!object)
        return;
    object->_destruct();
    delete object;
}

void object_factory_on_app_start() {}
