/*
 * Loads and saves an interest record after the object's own data, and takes the object out of the
 * scheduler in its update.
 */
#include "objects/kinds/uobject_interest.h"

#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/cengine.h"

void uobject_interest::update_state(u32 time)
{
    uobject::update_state(time);
    still_count(7);
    g_entity_scheduler.unregister_(object_ref(this));
}

void uobject_interest::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    info.load_dynamic(in);
    // The test needs the loaded record, so it follows info's load.
    if (info.visible())
        type_flags.fetch_or(query_flag::interest, std::memory_order_relaxed);
}

void uobject_interest::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    info.save_dynamic(out);
}
