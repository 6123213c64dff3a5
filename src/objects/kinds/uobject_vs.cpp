/*
 * Keeps script-only objects off the scheduler except when they have something to do. update_state
 * retires a free-standing object after one run, and vs_relink registers it again, which leads back
 * to update_state. An object attached to a living parent skips the retiring and stays scheduled.
 */
#include "objects/kinds/uobject_vs.h"

#include "core/archive/archive_fields.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

void uobject_vs::update_state(u32 time)
{
    uobject::update_state(time);
    if (alive_parent_attached())
        return;
    spatial_unregister(0);
    still_count(7);
    g_entity_scheduler.unregister_(object_ref(this));
}

void uobject_vs::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    // Version 6 reads the script here; version 7 reads nothing more at this point. A reference
    // object has just a name in this place, so reading it as a graph would misread the archive.
    if (version <= last_inline_graph_version) {
        vs::core* graph = vs_vs(1);
        if (uobject_vs_ref* reference = dcast_uobject_vs_ref())
            reference->load_script(in, version, graph);
        else
            graph->load(in, 0, false, false);
    }
    // Done after the base load, so that nothing it restores can leave the object visible or
    // collidable.
    object_flags &= ~object_flag::visible;
    collidable(false);
}

void uobject_vs::vs_relink()
{
    uobject::vs_relink();
    if (alive_parent_attached() || sched_registered.load(std::memory_order_relaxed))
        return;
    g_entity_scheduler.register_(object_ref(this));
}

void uobject_vs_ref::load_script(u_archive& in, u16, vs::core* graph)
{
    const str_shared name = archive_fields::r_reference(in, 0, "reference", "vs_ref, str_shared");
    // Without a game there is nothing to load the shared script, and the name is kept as read.
    reference = g_game ? g_game->r_vs_ref_impl(0, name, graph) : name;
}

void uobject_vs_ref::save_script(u_archive& out, const vs::core&) const
{
    out.w_str(0, "reference", "vs_ref, str_shared", reference);
}
