// The skeleton manager's motion prefetch: requests gathered while a level
// loads (by id, by name, by collection, the internal ones of scripts,
// twisters and substitutions), then one pass that makes every registered
// skeleton's motion set hold exactly what was asked (skeleton_manager.h).
// Everything here runs on the loading thread; the streamed motions are
// committed by whichever thread commits the streaming server.

#include <algorithm>

#include "animation/graph/as_context.h"
#include "animation/graph/states/as_state.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "core/fs/streaming.h"

namespace {

// Collections naming collections are followed this deep: one that contains
// itself stops here.
constexpr u32 max_collection_depth = 8;

// Order is that of the interned handles, not alphabetical. The registries and the name maps use
// the same order, which is what lets the searches and the merge below work.
bool handle_less(const str_shared& a, const str_shared& b) { return a < b; }

// Sorts by handle and drops repeats.
void sort_unique(u_vector32<str_shared>& names)
{
    // Sorting comes first because std::unique drops only neighbouring repeats: C, A, C becomes A,
    // C, C and then A, C.
    std::sort(names.begin(), names.end(), handle_less);
    const str_shared* end = std::unique(names.begin(), names.end());
    // std::unique only moves the kept names to the front; the leftover tail has to be cut off
    // here.
    names.truncate(u32(end - names.begin()));
}

bool contains(const u_vector32<str_shared>& sorted, const str_shared& name)
{
    // A binary search, so the list must already be ascending by handle, as sort_unique leaves it.
    return std::binary_search(sorted.begin(), sorted.end(), name, handle_less);
}

// Appends `name` when the skeleton's set holds it, or the members of its
// collection; answers how often the list lost its ascending order.
u32 insert_anim(u_vector32<str_shared>& list, const str_shared& name, const uskeleton::skeleton_value& skeleton,
                u32 depth)
{
    // A motion takes precedence over a collection of the same name. The set is dereferenced
    // unchecked: mpf_prefetch_list passes only skeletons that have one.
    if (skeleton.motions->find(name) != uskeleton::no_id) {
        // An equal neighbour counts as a break too, so a repeat also makes the caller sort and
        // drop duplicates. Appending A, C, B gives one break, at B.
        const bool breaks = list.size() != 0 && !(list.back() < name);
        (void)grown(list.push_back(name), "prefetch names");
        return breaks ? 1 : 0;
    }
    const uskeleton::collection* c = skeleton.collections.find(name);
    // Collections are opened at depths 0 to 7. At depth 8 a name still counts when it is a motion,
    // but a collection there adds nothing.
    if (c == skeleton.collections.end() || depth >= max_collection_depth)
        return 0;
    (void)list.reserve(list.size() + c->mots.size());
    u32 breaks = 0;
    for (const uskeleton::weighted_motion& member : c->mots)
        breaks += insert_anim(list, member.m, skeleton, depth + 1);
    return breaks;
}

// Requests the ids of the names (ascending by handle) that the skeleton's
// set holds: one merge of two sorted lists.
void do_resolve_prefetch(const u_vector32<str_shared>& names, const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton)
{
    const auto& map = skeleton->motions->names;
    const str_shared* n = names.begin();
    // Both lists must ascend by handle, or matches are passed over silently. With names B, D and a
    // set of A, B, C, A is skipped, B is requested, C is skipped, and the loop ends with D
    // unmatched.
    for (const auto* entry = map.begin(); entry != map.end() && n != names.end();) {
        if (*n < entry->first) {
            ++n;
        } else if (entry->first < *n) {
            ++entry;
        } else {
            // Comes back to the manager's overload by id, which appends to m_prefetch_ids, so a
            // name ends up as one request per skeleton that holds it.
            g_skeleton->mpf_request(skeleton, entry->second);
            ++n;
            ++entry;
        }
    }
}

void resolve_prefetch(const u_vector32<str_shared>& names, const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton)
{
    // Without collections there is nothing to expand, and the names arrive already sorted from
    // mpf_prefetch_list.
    if (skeleton->collections.size() == 0) {
        do_resolve_prefetch(names, skeleton);
        return;
    }
    u_vector32<str_shared> expanded;
    u32 breaks = 0;
    for (const str_shared& name : names)
        breaks += insert_anim(expanded, name, *skeleton, 0);
    // Motions taken straight from the sorted names stay in order; only members of collections can
    // disturb it, so the sort is often spared.
    if (breaks)
        sort_unique(expanded);
    do_resolve_prefetch(expanded, skeleton);
}

} // namespace

// ---- requests ----------------------------------------------------------------------

void skeleton_manager_impl::mpf_request(const ptr<uskeleton::model_value>& model, uskeleton::motion_id motion)
{
    if (model)
        mpf_request(model->skeleton, motion);
}

void skeleton_manager_impl::mpf_request(const ptr<uskeleton::skeleton_value>& skeleton, uskeleton::motion_id motion)
{
    // The request holds a counted reference, so the skeleton lives at least until the pass has
    // taken it. Repeats are allowed here and dropped in mpf_prefetch_begin.
    if (motion != uskeleton::no_id && skeleton)
        (void)grown(m_prefetch_ids.push_back({skeleton, motion}), "prefetch requests");
}

void skeleton_manager_impl::mpf_request(const str_shared& skeleton_name, const str_shared& motion_name)
{
    if (skeleton_name.size() == 0 || skeleton_name.c_str()[0] == '$') {
        mpf_request(motion_name);
        return;
    }
    // With flags 1 a skeleton that is not registered yet is loaded and registered by this request.
    // If that fails, the motion name is asked of every skeleton instead.
    const ptr<uskeleton::skeleton_value> skeleton = create_skeleton_def(skeleton_name, {}, 1);
    if (skeleton)
        mpf_request(skeleton, motion_name);
    else
        mpf_request(motion_name);
}

void skeleton_manager_impl::mpf_request(const str_shared& motion_name)
{
    // The name is only stored. It is resolved in mpf_prefetch_list, so skeletons registered after
    // this call are covered as well.
    if (motion_name.size() != 0)
        (void)grown(m_prefetch_names.push_back(motion_name), "prefetch requests");
}

void skeleton_manager_impl::mpf_request(const ptr<uskeleton::skeleton_value>& skeleton, const str_shared& name)
{
    // Unlike the overload that takes only a motion name, this one resolves to ids at once, so the
    // name never reaches the substitution step of mpf_prefetch_list.
    if (skeleton)
        mpf_request_named(skeleton, name, 0);
}

void skeleton_manager_impl::mpf_request_named(const ptr<uskeleton::skeleton_value>& skeleton, const str_shared& name,
                                              u32 depth)
{
    if (skeleton->motions) {
        const uskeleton::motion_id id = skeleton->motions->find(name);
        if (id != uskeleton::no_id) {
            mpf_request(skeleton, id);
            return;
        }
    }
    // Reached when the name is no motion of the set. Each member may be a motion or a further
    // collection, hence the recursion with its depth limit.
    const uskeleton::collection* c = skeleton->collections.find(name);
    if (c == skeleton->collections.end() || depth >= max_collection_depth)
        return;
    for (const uskeleton::weighted_motion& member : c->mots)
        mpf_request_named(skeleton, member.m, depth + 1);
}

void skeleton_manager_impl::mpf_begin()
{
    m_prefetch_names.release();
    m_prefetch_ids.release();
}

void skeleton_manager_impl::mpf_clear()
{
    mpf_begin();
}

void skeleton_manager_impl::mpf_clear_as_models()
{
    // The scripts themselves stay loaded; with an empty set mpf_request_as passes them over until
    // a skeleton asks for them again.
    for (script_entry& entry : m_scripts)
        entry.as_models.release();
}

void skeleton_manager_impl::mpf_clear_as_model(const str_shared& skeleton_name)
{
    for (script_entry& entry : m_scripts)
        if (entry.name == skeleton_name) {
            entry.as_models.release();
            return;
        }
}

// ---- internal requests -------------------------------------------------------------

skeleton_manager_impl::skeleton_item* skeleton_manager_impl::find_skeleton_item(const str_shared& name)
{
    const u32 at = lower_bound_index(m_skeletons.data(), m_skeletons.size(),
                                     [&](const pair<str_shared, skeleton_item>& e) { return e.first < name; });
    // The lower bound may land on a different name, hence the equality test. The pointer leads
    // into m_skeletons, so it must not be kept across a change of that registry.
    return at != m_skeletons.size() && m_skeletons[at].first == name ? &m_skeletons[at].second : nullptr;
}

skeleton_manager_impl::ptr<uskeleton::model_value> skeleton_manager_impl::registered_model(const str_shared& name) const
{
    const u32 at = lower_bound_index(m_models.data(), m_models.size(),
                                     [&](const ptr<uskeleton::model_value>& m) { return m->name < name; });
    return at != m_models.size() && m_models[at]->name == name ? m_models[at] : nullptr;
}

void skeleton_manager_impl::mpf_request_subst(skeleton_item& entry)
{
    // The index moves on only when nothing was erased: if B of A, B, C is no longer registered, C
    // slides into its place and is looked at next.
    for (u32 i = 0; i < entry.model_names.size();) {
        const ptr<uskeleton::model_value> model = registered_model(entry.model_names[i]);
        if (!model) {
            entry.model_names.erase(i);
            continue;
        }
        for (const auto& subst : model->substitutions) {
            // Both sides of a substitution are requested, whether or not anyone asked for the
            // first. An answer of no_id is ignored by mpf_request.
            mpf_request(entry.skeleton, entry.skeleton->find_motion(subst.first));
            mpf_request(entry.skeleton, entry.skeleton->find_motion(subst.second));
        }
        ++i;
    }
}

// Names in a script's set that are no registered skeleton (an instance on a
// private definition) are skipped.
void skeleton_manager_impl::mpf_request_as()
{
    for (script_entry& script : m_scripts) {
        if (script.as_models.size() == 0)
            continue;
        skeleton_item* first = find_skeleton_item(script.as_models[0]);
        if (!first || first->model_names.size() == 0)
            continue;
        ptr<uskeleton::model_value> model;
        // Takes the first model that is still registered; names of dropped models are passed over,
        // and the model stays null when none is left.
        for (const str_shared& name : first->model_names)
            if ((model = registered_model(name)))
                break;
        if (script.root)
            script.root->prefetch_anims(as::ls_context{first->skeleton, model});
        // The script's animations are asked for once, with one skeleton as context, but the
        // substitutions are gathered for each registered skeleton that uses the script.
        for (u32 i = 0; i < script.as_models.size(); ++i)
            if (skeleton_item* item = find_skeleton_item(script.as_models[i]))
                mpf_request_subst(*item);
    }
}

void skeleton_manager_impl::mpf_request_int()
{
    mpf_request_as();
    // Gathered as a set, so a twister shared by many bones or skeletons is requested once. Being
    // requested by name, it is then looked for on every registered skeleton.
    u_vector<str_shared> twisters;
    for (auto& entry : m_skeletons) {
        const ptr<uskeleton::skeleton_value>& skeleton = entry.second.skeleton;
        if (!skeleton || skeleton->driven_bones.size() == 0)
            continue;
        for (const procedural::driven_bone& driven : skeleton->driven_bones)
            add_handle(twisters, driven.twister);
        mpf_request_subst(entry.second);
    }
    for (const str_shared& name : twisters)
        mpf_request(name);
}

// ---- the pass ------------------------------------------------------------------------

void skeleton_manager_impl::mpf_prefetch_list()
{
    if (m_prefetch_names.size() == 0)
        return;
    // The contains test below needs the names sorted.
    sort_unique(m_prefetch_names);
    u_vector32<pair<str_shared, str_shared>> substs;
    for (const ptr<uskeleton::model_value>& model : m_models)
        for (const auto& subst : model->substitutions)
            (void)grown(substs.push_back(subst), "prefetch substitutions");
    std::sort(substs.begin(), substs.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    // One level only: a target that is itself substituted brings in nothing.
    u_vector32<str_shared> targets;
    // Targets go to a list of their own because appending to m_prefetch_names here would spoil the
    // order contains relies on. With A requested and substitutions A to B and B to C, only B is
    // added.
    for (const auto& subst : substs)
        if (subst.second.size() != 0 && contains(m_prefetch_names, subst.first))
            (void)grown(targets.push_back(subst.second), "prefetch substitutions");
    for (const str_shared& name : targets)
        (void)grown(m_prefetch_names.push_back(name), "prefetch requests");
    sort_unique(m_prefetch_names);
    // From here on the requests live on as ids only: the names are moved out and the member list
    // is left empty for the next round.
    const u_vector32<str_shared> names = std::move(m_prefetch_names);
    m_prefetch_names.release();
    for (auto& entry : m_skeletons)
        if (entry.second.skeleton && entry.second.skeleton->motions)
            resolve_prefetch(names, entry.second.skeleton);
}

void skeleton_manager_impl::mpf_prefetch_begin(bool unload)
{
    // With unload the pass runs even without requests, since motions nobody asked for still have
    // to be freed.
    if (m_prefetch_names.size() == 0 && m_prefetch_ids.size() == 0 && !unload)
        return;
    // Must come before the sort, as it turns the names into further entries of m_prefetch_ids.
    mpf_prefetch_list();
    // Brings the requests of one skeleton together, which the grouping loop below depends on. The
    // order among skeletons is by address and has no meaning.
    std::sort(m_prefetch_ids.begin(), m_prefetch_ids.end(), [](const prefetch_id& a, const prefetch_id& b) {
        return a.skeleton.get() < b.skeleton.get() || (a.skeleton.get() == b.skeleton.get() && a.motion < b.motion);
    });
    const prefetch_id* end = std::unique(m_prefetch_ids.begin(), m_prefetch_ids.end(),
                                         [](const prefetch_id& a, const prefetch_id& b) {
                                             return a.skeleton.get() == b.skeleton.get() && a.motion == b.motion;
                                         });
    m_prefetch_ids.truncate(u32(end - m_prefetch_ids.begin()));

    u_vector<u16> scratch;
    (void)scratch.reserve(128);
    // Raw pointers suffice, as they are only compared with the registered skeletons and never
    // followed.
    u_vector32<const uskeleton::skeleton_value*> passed;
    while (m_prefetch_ids.size() != 0) {
        // A counted copy, because pop_back below destroys the entry it came from and may drop the
        // last other reference. Requests (S1, 2), (S1, 5), (S2, 1) give S2 the list 1, then S1 the
        // list 5, 2.
        const ptr<uskeleton::skeleton_value> skeleton = m_prefetch_ids.back().skeleton;
        scratch.clear();
        while (m_prefetch_ids.size() != 0 && m_prefetch_ids.back().skeleton.get() == skeleton.get()) {
            (void)grown(scratch.push_back(m_prefetch_ids.back().motion), "prefetch ids");
            m_prefetch_ids.pop_back();
        }
        if (skeleton->motions)
            skeleton->motions->prefetch(scratch, *skeleton, unload);
        (void)grown(passed.push_back(skeleton.get()), "prefetch skeletons");
    }
    m_prefetch_ids.release();
    // The registered skeletons without a request get this list empty; ids left from the last group
    // would be streamed for the wrong skeleton.
    scratch.clear();
    for (auto& entry : m_skeletons) {
        const ptr<uskeleton::skeleton_value>& skeleton = entry.second.skeleton;
        if (skeleton && skeleton->motions &&
            std::find(passed.begin(), passed.end(), skeleton.get()) == passed.end())
            skeleton->motions->prefetch(scratch, *skeleton, unload);
    }
}

// Returns at once when there is no running streaming server or this thread is not the one that
// commits.
void skeleton_manager_impl::mpf_prefetch_sync()
{
    // Batches of 100 while finished items wait; when none does, a pause
    // until the next one is finished (1 ms at most), so the IO threads work
    // on.
    while (g_streamer && g_streamer->running() && g_streamer->commits_here() && !g_streamer->empty())
        if (g_streamer->commit(100) == 0)
            g_streamer->wait_finished(1000);
}

void skeleton_manager_impl::mpf_prefetch(bool unload)
{
    // False does not switch the streaming off: requested motions are still loaded, and only the
    // freeing of the others is left out.
    mpf_prefetch_begin(unload);
    mpf_prefetch_sync();
}

void skeleton_manager_impl::clear_motions_data(uskeleton::motions_value* motions)
{
    if (!motions)
        return;
    // A streaming item still holds the address of a slot: it lands first.
    for (const auto& slot : motions->motions)
        if (slot.first == uskeleton::motions_value::in_flight()) {
            // One call is enough for all slots, as it drains the whole streaming server and not
            // just this set.
            mpf_prefetch_sync();
            break;
        }
    // The in-flight value is a marker and not a motion, so it must never reach destroy.
    for (auto& slot : motions->motions)
        if (slot.first != uskeleton::motions_value::in_flight())
            uskeleton::motion::destroy(slot.first);
    // Only after the motions are destroyed, since the slots hold the pointers to them. The names
    // go too, because their ids would refer to slots that no longer exist.
    motions->motions.release();
    motions->names.release();
    motions->folders.release();
}
