/*
 * Loads skeletons, models, hit presets, sequence descriptions and facial-animation actors by name,
 * shares them through sorted registries, and builds the animated controls that use them. A create
 * function looks the name up, reads the content file on a miss and registers the result only if
 * its flags or keep argument ask for it. Registries hold counted pointers, so a count of 1 means
 * the registry is the last holder, and the purges erase such entries. Models hold their skeletons,
 * which is why models are purged first. Motions live in slots of their set instead, and a missing
 * one is loaded on demand under a lock.
 */
#include "animation/manager/skeleton_manager.h"

#include <atomic>
#include <cstdio>

#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Registry flags: look up first, register the result.
constexpr u32 registry_flag_shared = 1;
// With this flag the lookup is skipped but the result is still registered, so a new value replaces
// the old entry. Whoever holds the old pointer keeps the old value.
constexpr u32 registry_flag_reload = 4;

// Masks both bits and accepts only shared without reload: flags 1 gives true, while 4, 5 and 0
// give false and force a load.
bool registry_looks_up(u32 flags) { return (flags & (registry_flag_shared | registry_flag_reload)) == registry_flag_shared; }
// Either bit is enough: flags 1, 4 and 5 register the result. With 0 the caller gets a private
// copy that no later lookup finds.
bool registry_keeps(u32 flags) { return (flags & (registry_flag_shared | registry_flag_reload)) != 0; }

// The one instance behind both g_skeleton, the interface pointer, and skeletons(), which gives the
// implementation type.
skeleton_manager_impl the_manager;

// The position of `name` in a registry sorted by handle, and whether the
// element there carries it.
template <class Vector, class Key>
u32 registry_bound(const Vector& registry, const str_shared& name, Key&& key, bool& found)
{
    // Gives the first element not ordered before the name. On a miss this is also the index where
    // an insert keeps the registry sorted, and it equals size() when the name goes last.
    const u32 at = lower_bound_index(registry.data(), registry.size(),
                                     [&](const auto& element) { return key(element) < name; });
    // The bound test must come first, since at may be one past the last element.
    found = at != registry.size() && key(registry[at]) == name;
    return at;
}

const str_shared& registered_model_name(const gtl::intrusive_ptr<uskeleton::model_value>& model) { return model->name; }
const str_shared& handle_of(const str_shared& name) { return name; }

gtl::intrusive_ptr<vfs::ireader> open_content_file(const char* folder, const str_shared& name, const char* suffix,
                                            const char* extension)
{
    char path[512];
    // snprintf returns the length the whole path needs without its terminator. With 512 bytes a
    // path of 511 characters fits, while 512 or more would be cut and is refused rather than
    // opening some other name.
    if (snprintf(path, sizeof path, "%s%s%s%s", folder, name.c_str(), suffix, extension) >= int(sizeof path))
        return nullptr;
    return vfs::ropen(path);
}

// The names the control takes: the model's, unless the load names others.
struct control_names {
    str_shared hit_preset;
    str_shared voice;
};

// An empty name in params means not given, so a load can replace the model's hit preset or voice
// but cannot clear it. Each name is decided on its own.
control_names control_names_of(const uskeleton::model_value& model, const uskeleton::control_params* params)
{
    control_names names{model.hit_preset, model.voice};
    if (!params)
        return names;
    if (params->hit_preset.size() != 0)
        names.hit_preset = params->hit_preset;
    if (params->voice.size() != 0)
        names.voice = params->voice;
    return names;
}

} // namespace

// A name already present is left alone, so callers may add the same one repeatedly.
void add_handle(u_vector<str_shared>& set, const str_shared& name)
{
    bool found = false;
    const u32 at = registry_bound(set, name, handle_of, found);
    if (!found)
        (void)grown(set.insert(at, name), "skeleton name set");
}

bool has_handle(const u_vector<str_shared>& set, const str_shared& name)
{
    bool found = false;
    (void)registry_bound(set, name, handle_of, found);
    return found;
}

skeleton_manager* g_skeleton = &the_manager;

skeleton_manager_impl& skeletons() { return the_manager; }

void uskeleton_libinit() { g_skeleton = &the_manager; }

// resident() returns null both for an empty slot and for one still being streamed. The fallback
// tells them apart: it loads an empty slot from its file on the calling thread, and returns null
// for one in flight. Callers must therefore handle null and may wait on a file read.
uskeleton::motion* resident_motion(uskeleton::skeleton_value& skeleton, uskeleton::motion_id id)
{
    if (!skeleton.motions || id >= skeleton.motions->motions.size())
        return nullptr;
    uskeleton::motion* motion = skeleton.motions->resident(id);
    return motion ? motion : g_skeleton->load_unexpected_motion(skeleton.motions.get(), id, &skeleton, 0);
}

// ---- registries ------------------------------------------------------------------

void skeleton_manager_impl::register_skeleton(const str_shared& name, const ptr<uskeleton::skeleton_value>& skeleton)
{
    // The registry is searched again here instead of reusing an index from before the load. On a
    // match only the skeleton pointer is replaced, so the model names collected for the entry
    // stay.
    bool found = false;
    const u32 at = registry_bound(m_skeletons, name, [](const auto& e) -> const str_shared& { return e.first; }, found);
    if (found)
        m_skeletons[at].second.skeleton = skeleton;
    else
        (void)grown(m_skeletons.insert(at, {name, {skeleton, {}}}), "skeleton registry");
}

// The key is the model's own name, so it has to be set before this call.
void skeleton_manager_impl::register_model(const ptr<uskeleton::model_value>& model)
{
    bool found = false;
    const u32 at = registry_bound(m_models, model->name, registered_model_name, found);
    if (found)
        m_models[at] = model;
    else
        (void)grown(m_models.insert(at, model), "model registry");
}

// Entries are matched by skeleton pointer, not by name. A model whose skeleton is a private copy,
// or one since replaced by a reload, is noted nowhere.
void skeleton_manager_impl::note_model_of_skeleton(const uskeleton::model_value& model)
{
    for (auto& entry : m_skeletons)
        if (entry.second.skeleton == model.skeleton)
            add_handle(entry.second.model_names, model.name);
}

skeleton_manager_impl::ptr<uskeleton::skeleton_value>
skeleton_manager_impl::create_skeleton_def(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                           u32 flags)
{
    if (registry_looks_up(flags)) {
        bool found = false;
        const u32 at = registry_bound(m_skeletons, name, [](const auto& e) -> const str_shared& { return e.first; },
                                      found);
        // An entry whose skeleton is null counts as a miss; the load below then fills it through
        // register_skeleton.
        if (found && m_skeletons[at].second.skeleton)
            return m_skeletons[at].second.skeleton;
    }
    ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = name;
    // A reader passed by the caller takes the place of the content file, but the name still serves
    // as the registry key.
    gtl::intrusive_ptr<vfs::ireader> in = reader ? reader : open_content_file("content\\meshes\\", name, ".skeleton", ".bin");
    archive_ptr archive = in ? create_archive_stream(in) : nullptr;
    // Failure returns before registering, so a failed reload leaves the earlier skeleton in place.
    if (!archive || !skeleton->load(*archive))
        return nullptr;
    if (registry_keeps(flags))
        register_skeleton(name, skeleton);
    return skeleton;
}

skeleton_manager_impl::ptr<uskeleton::model_value>
skeleton_manager_impl::create_model_def(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                        u32 flags)
{
    if (registry_looks_up(flags)) {
        bool found = false;
        const u32 at = registry_bound(m_models, name, registered_model_name, found);
        if (found) {
            // Repeating this on each hit is harmless, because add_handle ignores a name that is
            // already in the set.
            note_model_of_skeleton(*m_models[at]);
            return m_models[at];
        }
    }
    ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = name;
    gtl::intrusive_ptr<vfs::ireader> in = reader ? reader : open_content_file("content\\meshes\\", name, ".model", "");
    // The flags go on to the model's own load as well as steering the registry here.
    if (!in || !model->load(*in, flags))
        return nullptr;
    if (registry_keeps(flags)) {
        register_model(model);
        note_model_of_skeleton(*model);
    }
    return model;
}

skeleton_manager_impl::ptr<uskeleton::hit_preset>
skeleton_manager_impl::create_hit_preset(const str_shared& name, const ptr<uskeleton::skeleton_value>& skeleton)
{
    if (name.size() == 0 || !skeleton)
        return nullptr;
    bool found = false;
    const u32 at = registry_bound(m_hit_presets, name, [](const auto& e) -> const str_shared& { return e.first; },
                                  found);
    if (found && m_hit_presets[at].second)
        return m_hit_presets[at].second;
    char entry[300];
    char file[256];
    snprintf(file, sizeof file, "hit_factors_presets_%s", name.c_str());
    snprintf(entry, sizeof entry, "%s%s%s", "content\\scripts\\", file, ".bin");
    gtl::intrusive_ptr<vfs::ireader> in = engine.load_config(entry);
    archive_ptr archive = in && in->size() != 0 ? create_archive_stream(in) : nullptr;
    ptr<uskeleton::hit_preset> preset(new uskeleton::hit_preset);
    // The archive may be null here, when the file is missing or empty. Success is judged by
    // has_bones() alone, and a preset without bones is not registered, so the next request tries
    // the file again.
    preset->load(archive.get(), *skeleton, name);
    if (!preset->has_bones()) {
        rlog("!G Can't load hit factors preset: '%s'", name.c_str());
        return nullptr;
    }
    // The index comes from the search before the load and is not looked up again, so loading a
    // preset must not add or remove entries of this registry.
    if (found)
        m_hit_presets[at].second = preset;
    else
        (void)grown(m_hit_presets.insert(at, {name, preset}), "hit preset registry");
    return preset;
}

// ---- instances -------------------------------------------------------------------

uskeleton::skeleton* skeleton_manager_impl::create_control(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                                 const uskeleton::control_params* params)
{
    // Without params the flags are 0: the model is read afresh and stays out of the registry.
    ptr<uskeleton::model_value> model = create_model_def(name, reader, params ? params->flags : 0);
    // A model refused here may already be registered by create_model_def; only the control is
    // denied. Clearing the pointer leads into the next block, so both messages are logged.
    if (model && model->skeleton->bones.size() > cskeleton::max_bones) {
        rlog("! model '%s': its skeleton has %u bones, an instance animates at most %u", name.c_str(),
             model->skeleton->bones.size(), cskeleton::max_bones);
        model = nullptr;
    }
    if (!model) {
        rlog("Can't create model: %s", name.c_str());
        return nullptr;
    }
    const control_names names = control_names_of(*model, params);
    cskeleton* control = new cskeleton;
    control->model = model;
    // A preset that fails to load leaves the pointer null, and the control is still built.
    if (names.hit_preset.size() != 0)
        control->hit_preset = create_hit_preset(names.hit_preset, model->skeleton);
    control->voice_name = names.voice;
    // Runs last, so the model, hit preset and voice name are already set when the control
    // constructs itself.
    control->construct();
    return control;
}

void skeleton_manager_impl::destroy_control(uskeleton::skeleton*& skeleton)
{
    if (!skeleton)
        return;
    // This extra reference keeps the model alive until the function returns, so the control's
    // destructor cannot be the one that frees it.
    ptr<uskeleton::model_value> model = skeleton->model;
    uskeleton::skeleton* doomed = skeleton;
    // The caller's pointer is cleared before the delete, so code reached from the destructor finds
    // null there and not a half-destroyed control.
    skeleton = nullptr;
    delete doomed;
}

// ---- purges ----------------------------------------------------------------------

void skeleton_manager_impl::drop_unused_models(bool report)
{
    // Walking from the end lets erase shift only elements already visited. The same loop shape is
    // used in the other purges.
    for (u32 i = m_models.size(); i-- > 0;) {
        const s32 count = m_models[i]->ref_count();
        if (count == 1)
            m_models.erase(i);
        else if (report)
            rlog("model leaked: %s : %d", m_models[i]->name.c_str(), count);
    }
}

void skeleton_manager_impl::drop_unused_skeletons(bool report)
{
    for (u32 i = m_skeletons.size(); i-- > 0;) {
        const ptr<uskeleton::skeleton_value>& skeleton = m_skeletons[i].second.skeleton;
        // An entry without a skeleton is treated as count 1 and erased, which on_map relies on
        // when it dereferences what remains.
        const s32 count = skeleton ? skeleton->ref_count() : 1;
        if (count == 1)
            m_skeletons.erase(i);
        else if (report)
            rlog("skeleton leaked: %s : %d", m_skeletons[i].first.c_str(), count);
    }
}

void skeleton_manager_impl::drop_unused_sequences()
{
    for (u32 i = m_sequences.size(); i-- > 0;) {
        const s32 count = m_sequences[i].second ? m_sequences[i].second->ref_count() : 1;
        if (count == 1)
            m_sequences.erase(i);
        else
            rlog("sequence leaked: %s : %d", m_sequences[i].first.c_str(), count);
    }
}

void skeleton_manager_impl::drop_unused_fx_actors()
{
    for (u32 i = m_fx_actors.size(); i-- > 0;) {
        const s32 count = m_fx_actors[i]->ref_count();
        if (count == 1)
            m_fx_actors.erase(i);
        else
            rlog("fx leaked: %s : %d", m_fx_actors[i]->name.c_str(), count);
    }
}

void skeleton_manager_impl::drop_unused_hit_presets()
{
    for (u32 i = m_hit_presets.size(); i-- > 0;) {
        const s32 count = m_hit_presets[i].second ? m_hit_presets[i].second->ref_count() : 1;
        if (count == 1)
            m_hit_presets.erase(i);
        else
            rlog("hit_preset leaked: %s : %d", m_hit_presets[i].first.c_str(), count);
    }
}

void skeleton_manager_impl::clean(bool all)
{
    if (all) {
        // Drops the registries' references whatever the counts are, with no leak report. Objects
        // still held elsewhere live on until their last holder lets go.
        m_models.release();
        m_skeletons.release();
        m_sequences.release();
        m_fx_actors.release();
        m_hit_presets.release();
        return;
    }
    // Models go before skeletons: a skeleton held only by the registry and one unused model has
    // count 2, and falls to 1 once that model is erased. In the other order it would be reported
    // as leaked and kept.
    drop_unused_models(true);
    drop_unused_skeletons(true);
    drop_unused_sequences();
    drop_unused_fx_actors();
    drop_unused_hit_presets();
}

void skeleton_manager_impl::clean_unused()
{
    drop_unused_models(false);
    drop_unused_skeletons(false);
}

void skeleton_manager_impl::on_map()
{
    // Purging first spares unused skeletons the facial-animation attempt and removes entries with
    // a null skeleton, so the loop can dereference each one.
    clean_unused();
    for (auto& entry : m_skeletons)
        entry.second.skeleton->try_create_fx();
}

void skeleton_manager_impl::on_disconnect()
{
    m_sequences.release();
    // exchange reads and clears the flag in one step, so one language change releases the actors
    // once. They must go because their files are chosen by language while the registry key is the
    // name alone; a kept actor would still be returned for the old language.
    if (engine.speech_language_changed.exchange(false))
        m_fx_actors.release();
}

// ---- sequences and facial-animation actors ------------------------------------------

gtl::intrusive_ptr<skeleton_sequence_value> skeleton_manager_impl::create_sequence_def(const str_shared& name,
                                                                                       const ptr<uskeleton::model_value>& model,
                                                                                       bool keep)
{
    bool found = false;
    const u32 at = registry_bound(m_sequences, name, [](const auto& e) -> const str_shared& { return e.first; }, found);
    // Without keep a new description is built on each call and never registered, even if one
    // exists under that name.
    if (keep && found && m_sequences[at].second)
        return m_sequences[at].second;
    ptr<skeleton_sequence_value> made(new skeleton_sequence_value);
    made->name = name;
    char entry[512];
    if (snprintf(entry, sizeof entry, "%s%s%s", "content\\scripts\\", name.c_str(), "_skeleton_sequence_value.bin") <
        int(sizeof entry)) {
        // A missing (empty) file still gives a description: of default
        // sequences. It is not read, so that no archive error is logged for
        // a model that simply has no sequences of its own.
        const gtl::intrusive_ptr<vfs::ireader> file = engine.load_config(entry);
        u_archive_ptr in = file && file->size() > 0 ? create_u_archive_stream(file) : u_archive_ptr();
        (void)made->load(in.get(), model);
    }
    if (keep && !found)
        (void)grown(m_sequences.insert(at, {name, made}), "sequence registry");
    return made;
}

gtl::intrusive_ptr<fx_value> skeleton_manager_impl::create_fx_def(const str_shared& name,
                                                                  const ptr<uskeleton::skeleton_value>& skeleton,
                                                                  bool keep)
{
    bool found = false;
    const u32 at = registry_bound(m_fx_actors, name, [](const ptr<fx_value>& e) -> const str_shared& { return e->name; },
                                  found);
    if (keep && found)
        return m_fx_actors[at];
    char path[512];
    const str_shared language = g_sound->language();
    // The opened file only proves that it exists; its reader is dropped at once and load() is
    // given the path. A missing file returns null without a log line and is not remembered, so a
    // later call looks again.
    if (snprintf(path, sizeof path, "content\\facefx.%s\\%s.facefx_ingame", language.c_str(),
                 skeleton->facefx.c_str()) >= int(sizeof path) ||
        !vfs::ropen(path))
        return nullptr;
    ptr<fx_value> made(new fx_value);
    // Set before the insert, because this registry is sorted and searched by the actor's own name.
    made->name = name;
    if (!made->load(path, *skeleton))
        return nullptr;
    rlog("FX: Actor successfully created: %s / %s", name.c_str(), path);
    if (keep && !found)
        (void)grown(m_fx_actors.insert(at, made), "fx actor registry");
    return made;
}

// The temporary counted pointer adds a reference and drops it on return. The skeleton must already
// be held by another counted pointer, or that drop would destroy it.
void skeleton_manager_impl::create_fx_def(const str_shared& actor, uskeleton::skeleton_value& skeleton)
{
    (void)create_fx_def(actor, ptr<uskeleton::skeleton_value>(&skeleton), true);
}

// ---- motions ---------------------------------------------------------------------

uskeleton::motion* skeleton_manager_impl::load_unexpected_motion(uskeleton::motions_value* motions,
                                                                 uskeleton::motion_id id,
                                                                 const uskeleton::skeleton_value* skeleton, int flags)
{
    (void)flags;
    if (!motions || id >= motions->motions.size())
        return nullptr;
    // The slot is read only after the lock is taken. If two threads want the same empty slot, the
    // second waits, then finds the first one's motion; reading earlier would let both load and one
    // result overwrite the other.
    std::lock_guard<std::mutex> hold(m_motion_load);
    uskeleton::motion* slot =
        std::atomic_ref<uskeleton::motion*>(motions->motions[id].first).load(std::memory_order_acquire);
    // A slot in flight is the streaming item's to fill: not loaded yet.
    if (slot == uskeleton::motions_value::in_flight())
        return nullptr;
    // load_single publishes its result in the slot itself. A failed load stores null there, so the
    // next request tries the file again.
    return slot ? slot : motions->load_single(id, skeleton);
}
