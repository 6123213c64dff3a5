/*
 * Creates, loads, saves and destroys script graphs that a holder owns through a raw pointer,
 * singly or in a named list. Loading creates the graph first and then fills it, either from state
 * stored in the archive or from a shared script found by name. Saving picks the matching form, so
 * the branches of a load and save pair have to change together. The destroying helpers take the
 * pointer by reference and null it, and the list and reference functions are built on them.
 */
#include "objects/base/object_scripts.h"

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/kinds/uobject_vs.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

constexpr const char* record_names = "rec_%04d";

// K + suffix; keys are short, a longer one is cut.
struct suffixed_key {
    // The buffer holds 127 characters and the terminator; "vs_ref" with "_dyn_state" gives
    // "vs_ref_dyn_state". A temporary lives until the end of the full expression, so its text can
    // be passed straight into a call.
    suffixed_key(const char* key, const char* suffix) { std::snprintf(text, sizeof text, "%s%s", key, suffix); }
    char text[128];
};

void destroy_later(vs::core* graph)
{
    // Without a game there is no callback list to wait on, so even a deferred request deletes at
    // once.
    if (!g_game) {
        delete graph;
        return;
    }
    g_game->link_callbacks.add(serializable_callback::bind<&vs::core::try_destroy>(graph, 0));
}

// Null at any step (no owner, not a uobject_vs, not a reference) means the graph's own data is
// stored instead of a script name.
uobject_vs_ref* script_reference(uobject* owner)
{
    uobject_vs* holder = owner ? owner->dcast_uobject_vs() : nullptr;
    return holder ? holder->dcast_uobject_vs_ref() : nullptr;
}

// Loading and saving both walk the lockers through this filter, so they agree on which blocks have
// a flag. A locker without an exposed name has no key to store it under.
template <class Visit>
void for_each_named_locker(const vs::core& graph, Visit visit)
{
    for (vs::block* item : graph.blocks()) {
        vs::ilocker* locker = item->dcast_ilocker();
        if (locker && locker->explosed_name().size() != 0)
            visit(*locker);
    }
}

} // namespace

// ---- graphs ------------------------------------------------------------------

void create_vs(vs::core*& graph, uobject* owner)
{
    // An existing graph is kept, so a load that follows goes into it.
    if (graph)
        return;
    graph = new vs::core(owner);
}

void clear_vs_vs(vs::core*& graph)
{
    delete graph;
    graph = nullptr;
}

void unload_vs_vs(vs::core*& graph, int deferred)
{
    if (!graph)
        return;
    // The unload happens now in both cases; only the deletion can wait.
    graph->unload();
    if (deferred)
        destroy_later(graph);
    else
        delete graph;
    graph = nullptr;
}

void load_vs_vs(vs::core*& graph, u_archive& in, const char* key, uobject* owner, u16 version)
{
    auto records = in.r_array(0, key, record_names);
    if (!records || records->count() == 0)
        return;
    // Made before the record is examined, so a graph that was saved empty comes back as an empty
    // graph, not as null.
    create_vs(graph, owner);
    // A record with no bytes (an empty graph) lies past the data: no load.
    auto* first = records->next();
    if (!*first)
        return;
    if (uobject_vs_ref* reference = script_reference(owner))
        reference->load_script(**first, version, graph);
    else
        graph->load(**first, 0, false, false);
}

void save_vs_vs(const vs::core* graph, u_archive& out, const char* key, uobject* owner)
{
    // The array is written even for a null graph, with zero records, which the loader takes as
    // nothing to do.
    auto records = out.w_array(0, key, record_names, graph ? 1 : 0);
    if (!graph || !records)
        return;
    if (const uobject_vs_ref* reference = script_reference(owner))
        reference->save_script(**records->next(), *graph);
    else
        const_cast<vs::core*>(graph)->save(**records->next(), 0);
}

// ---- lists ---------------------------------------------------------------------

void load_vss(u_archive& in, vs_callback_list& list, uobject* owner, const char* key)
{
    auto records = in.r_array(0, key, record_names);
    if (!records)
        return;
    // A failed reserve is only logged; the loop still loads entries until a push fails.
    if (!list.reserve(list.size() + records->count()))
        rlog("! %s: too many script graphs in [%s]", owner ? owner->name().c_str() : "", key);
    for (auto* record = records->next(); *record; record = records->next()) {
        if (!list.push_back(named_vs{})) {
            rlog("! %s: too many script graphs in [%s], the rest is skipped", owner ? owner->name().c_str() : "", key);
            return;
        }
        // The entry is filled in place, so the graph made below is owned by the list from the
        // start.
        named_vs& entry = list.back();
        u_archive& fields = **record;
        entry.name = fields.r_str(0, "vs_name");
        fields.r_bool(0, "vs_debug");
        const bool active = fields.r_bool(0, "vs_active");
        load_vs_ref(fields, "vs_ref", entry.graph, entry.ref, owner, active ? 1 : 0);
    }
}

void save_vss(u_archive& out, const vs_callback_list& list, const char* key, const char* label)
{
    auto records = out.w_array(0, key, record_names, list.size());
    if (!records)
        return;
    for (const named_vs& entry : list) {
        u_archive& fields = **records->next();
        fields.w_str(0, "vs_name", "stringz", entry.name);
        fields.w_bool(0, "vs_debug", "bool", false);
        fields.w_bool(0, "vs_active", "bool", true);
        save_vs_ref(fields, "vs_ref", label, entry.graph, entry.ref);
    }
}

void clear_vss(vs_callback_list& list, int deferred)
{
    // Each entry leaves the list before its graph is told or unloaded, so code run by those calls
    // no longer finds it there. The list is tested afresh on every pass, so an entry added
    // meanwhile is cleared too.
    while (!list.empty()) {
        vs::core* graph = list[0].graph;
        list.erase(0u);
        if (!graph)
            continue;
        if (deferred && !graph->on_stop().empty())
            graph->on_stop()(1);
        unload_vs_vs(graph, deferred);
    }
}

// ---- references ------------------------------------------------------------------

void load_vs_ref(u_archive& in, const char* key, vs::core*& graph, str_shared& ref, uobject* owner, int active)
{
    ref = in.r_str(0, key);
    if (ref.size() != 0)
        create_vs(graph, owner);
    if (in.r_bool(0, suffixed_key(key, "_dyn_state_exist").text)) {
        if (!graph)
            return;
        if (auto state = in.do_r_section(0, suffixed_key(key, "_dyn_state").text))
            graph->load(*state, 0, false, false);
    } else {
        // An inactive reference with a name keeps the empty graph made above; its script is not
        // loaded.
        if (ref.size() == 0 || active != 1)
            return;
        // The name made the graph above, so it is not null here. On failure the graph goes but ref
        // keeps the name.
        if (!graph->load_ref(ref.c_str())) {
            clear_vs_vs(graph);
            return;
        }
    }
    // Lock flags come last because the locker blocks exist only once the graph is loaded.
    if (active)
        for_each_named_locker(*graph, [&](vs::ilocker& locker) { locker.locked(in.r_bool(0, locker.explosed_name().c_str())); });
}

void save_vs_ref(u_archive& out, const char* key, const char*, vs::core* graph, str_shared ref)
{
    // Without a graph the name is written empty, so a later load creates none.
    if (!graph)
        ref = str_shared();
    out.w_str(0, key, "vs_ref, str_shared", ref);
    // While cloning, the flag is written as false, so the copy is loaded from the script's name
    // instead of from running state.
    const bool state = graph && engine.cloning == 0;
    out.w_bool(0, suffixed_key(key, "_dyn_state_exist").text, "bool", state);
    if (state)
        graph->save(out, 0);
    if (graph)
        for_each_named_locker(*graph, [&](vs::ilocker& locker) {
            out.w_bool(0, locker.explosed_name().c_str(), "bool", locker.locked());
        });
}

// ---- the object's own graph --------------------------------------------------------

vs::core* uobject::vs_vs(int create)
{
    // With create at 0 this only looks, and the result may be null.
    if (!vs_graph && create)
        create_vs(vs_graph, this);
    return vs_graph;
}

void uobject::clear_vs_vs()
{
    if (!vs_graph)
        return;
    // The next call needs its leading :: because this method's name hides the free function.
    vs_graph->unload();
    ::clear_vs_vs(vs_graph);
}

// The listed entry borrows the graph, which the object still owns, and it is added even when the
// graph is null. Handing such a list to clear_vss would delete the graph and leave vs_graph
// dangling.
void uobject::enum_vs(vs_callback_list& list) const
{
    static const str_shared own_name("_vs");
    if (!list.push_back(named_vs{own_name, str_shared(), vs_graph}))
        rlog("! %s: too many script graphs to list", name().c_str());
}
