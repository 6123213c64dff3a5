// The physics-model registry: lookups, loading at once or streaming,
// commits and clearing.

#include "physics/collection/physics_models.h"

#include <sched.h>

#include <cstring>
#include <utility>

#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/ph_streams.h"
#include "physics/collection/physics_model_prep.h"
#include "physics/forms/cform_nxskeleton.h"
#include "physics/world/nx_world.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Removes the first entry that is the same pointer and leaves the list alone when there is none.
// The object itself is not deleted, so it still belongs to the caller.
template <class T>
void remove_entry(u_vector16<T*>& list, T* entry)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == entry) {
            list.erase(i);
            return;
        }
}

} // namespace

// ---- physics_model ----

physics_model::physics_model(const str_shared& model_name) : importer(new NxuPhysicsImport), name(model_name) {}

physics_model::~physics_model()
{
    reset_importer();
}

// Every actor that used the meshes left its scene before the registry is
// cleared (the scene cleanup clears it last), so they go at once.
void physics_model::reset_importer()
{
    // A second call finds no importer and returns, so the destructor may run after a missing
    // file's model was already reset.
    if (!importer)
        return;
    // The meshes hang on the collection that the importer holds, so they are released before the
    // importer is deleted.
    for (NxuConvexMeshDesc* mesh : importer->getCollection()->convex_meshes)
        if (mesh->mesh)
            std::exchange(mesh->mesh, nullptr)->release();
    delete std::exchange(importer, nullptr);
}

const NxuPhysicsCollection* physics_model::collection() const
{
    return importer ? importer->getCollection() : nullptr;
}

str_shared physics_model_file_name(const str_shared& name)
{
    // An empty name gives an empty file name, which _create tests for and treats like a missing
    // file.
    if (!name.size())
        return {};
    char path[ph_path_size];
    return str_shared(ph_model_fname(name.c_str(), path, generate_pbi_ext(1)));
}

// ---- the registry ----

physics_models_storage::~physics_models_storage()
{
    clear();
}

const physics_model* physics_models_storage::create(const str_shared& name, const nx_mdl_receiver& receiver)
{
    // This lock-free path relies on models staying alive until clear(). A miss costs nothing but
    // the locked search, which also finds models that are no longer the last one.
    const physics_model* recent = last();
    if (recent && recent->name == name)
        return recent;
    return _create(name, receiver);
}

physics_model* physics_models_storage::_find(const str_shared& name) const
{
    for (physics_model* model : m_models)
        if (model->name == name)
            return model;
    return nullptr;
}

bool physics_models_storage::map_loading()
{
    const s32 state = engine.state();
    return state == cengine::state_loading || state == cengine::state_quick_loading;
}

const physics_model* physics_models_storage::_create(const str_shared& name, const nx_mdl_receiver& receiver)
{
    // Held through the load as well, so two threads asking for the same new name cannot both read
    // it: the second finds the registered model.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (physics_model* found = _find(name))
        return found;
    // A name already on its way gets no second work item; the new receiver joins the ones waiting.
    // This comes before the map-loading test, so such a name answers null in that state too.
    for (u_vector16<nx_streaming_item*>* list : {&m_pending, &m_downloaded})
        for (nx_streaming_item* item : *list)
            if (item->name == name) {
                if (!item->receivers.push_back(receiver))
                    rlog("! physics model [%s]: too many waiting for it", name.c_str());
                return nullptr;
            }
    if (map_loading())
        return load(name);
    const str_shared file = physics_model_file_name(name);
    // When the file cannot be queued, stream() returns false and the model is loaded here, so the
    // caller gets it directly and its receiver is not needed.
    if (file.size() && vfs::exists(file.c_str()))
        return stream(name, receiver) ? nullptr : load(name);
    physics_model* missing = new physics_model(name);
    // The constructor makes an importer, and dropping it is what lets collection() return null. A
    // file that merely failed to parse keeps its importer and so has a collection.
    missing->reset_importer();
    if (!m_missing.push_back(missing)) {
        // Kept nowhere: it cannot be owned, so nothing gets it.
        delete missing;
        return nullptr;
    }
    return missing;
}

// The caller holds the lock.
physics_model* physics_models_storage::load(const str_shared& name)
{
    // The item's downloaded flag stays false, so _prefetch_model passes no memory block to the
    // parser.
    nx_streaming_item item;
    item.name = name;
    return _prefetch_model(item);
}

// The caller holds the lock. Without a running streaming server nothing
// would ever read the file: false, and the caller reads it now.
bool physics_models_storage::stream(const str_shared& name, const nx_mdl_receiver& receiver)
{
    if (!g_streamer || !g_streamer->running())
        return false;
    nx_streaming_item* item = new nx_streaming_item;
    item->name = name;
    // On either failure the item is on no list and can be deleted here. Once it is in m_pending,
    // the work item brings it back through add_downloaded.
    if (!item->receivers.push_back(receiver) || !m_pending.push_back(item)) {
        delete item;
        return false;
    }
    g_streamer->add(new pbi_streamer(physics_model_file_name(name), *this, item));
    return true;
}

// The caller holds the lock.
physics_model* physics_models_storage::_prefetch_model(const nx_streaming_item& item)
{
    physics_model* model = new physics_model(item.name);
    conv_from_maya(0);
    const str_shared file = physics_model_file_name(item.name);
    const ph_file_data block{item.data.data(), item.data.size()};
    // A downloaded item passes its block even when it is empty, so a failed read ends as a failed
    // parse. The model is registered either way, which keeps later requests from reading the file
    // again.
    if (parse_ph_data(file.c_str(), *model->importer, 2, item.downloaded ? &block : nullptr))
        prepare_collection(*model->importer->getCollection(), file.c_str());
    if (!m_models.push_back(model)) {
        rlog("! physics model [%s]: the registry is full", item.name.c_str());
        // A model that finds no room is still owned, through the other list, and is usable by this
        // caller. It is not found by name and does not become the last model.
        if (!m_missing.push_back(model)) {
            delete model;
            return nullptr;
        }
        return model;
    }
    // Pairs with the acquire in last(): a thread that sees this pointer also sees the model filled
    // in above.
    m_last.store(model, std::memory_order_release);
    return model;
}

void physics_models_storage::add_downloaded(nx_streaming_item* item)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // Both list changes happen under one lock, so clear() cannot find the two lists empty while an
    // item is passing between them.
    remove_entry(m_pending, item);
    if (!m_downloaded.push_back(item)) {
        // No room to wait in: its receivers are told nothing, and its
        // name is asked for again by the next request.
        rlog("! physics model [%s]: dropped, too many arrived at once", item->name.c_str());
        delete item;
    }
}

// The items are loaded and registered under the lock, so a request that
// comes meanwhile finds the model; their receivers are told after it is
// released, so a rebuild may ask the registry for any model.
void physics_models_storage::commit_downloaded()
{
    u_vector16<nx_streaming_item*> arrived;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        if (m_downloaded.empty())
            return;
        // Takes the whole batch and leaves the member list empty. Items arriving during the loop
        // below wait for the next commit.
        std::swap(arrived, m_downloaded);
        for (nx_streaming_item* item : arrived)
            _prefetch_model(*item);
    }
    for (nx_streaming_item* item : arrived) {
        // The shell is tried first and the form only without one. A requester that has gone by now
        // is skipped.
        for (const nx_mdl_receiver& receiver : item->receivers)
            if (cphysics_shell* shell = receiver.shell.get())
                cphysics_shell::reload_model(shell);
            else if (icform* form = receiver.form.get())
                if (cform_nxskeleton* skeleton = form->is_cform_nxskeleton())
                    skeleton->reload_model();
        delete item;
    }
}

void physics_models_storage::clear()
{
    // Receivers told by the commit may request further models, so both lists are tested again
    // after each round. The lock is released before committing, because commit_downloaded takes it
    // itself.
    for (;;) {
        {
            threading::scoped_lock<threading::spin_lock> hold(m_lock);
            if (m_pending.empty() && m_downloaded.empty())
                break;
        }
        commit_downloaded();
        if (!engine.pool().help())
            sched_yield();
    }
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (u_vector16<physics_model*>* list : {&m_models, &m_missing}) {
        for (physics_model* model : *list)
            delete model;
        list->clear(true);
    }
    m_last.store(nullptr, std::memory_order_release);
}

u32 physics_models_storage::model_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_models.size();
}

u32 physics_models_storage::pending_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_pending.size();
}

u32 physics_models_storage::downloaded_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_downloaded.size();
}

// ---- streaming ----

pbi_streamer::pbi_streamer(const str_shared& file_name, physics_models_storage& registry, nx_streaming_item* item)
    : streaming::wi(file_name), m_registry(registry), m_item(item)
{
}

pbi_streamer::~pbi_streamer()
{
    hand_over();
}

void pbi_streamer::_decompress()
{
    if (!m_reader)
        return;
    // A nonzero m_unpacked_size marks packed data. With 0 and a reader of 1000 bytes, the 1000
    // bytes are copied as they are.
    const u32 size = m_unpacked_size ? m_unpacked_size : u32(m_reader->size());
    if (!m_item->data.resize(size)) {
        rlog("! physics model [%s]: %u bytes are too many", m_item->name.c_str(), size);
    } else if (m_unpacked_size) {
        // A failed unpacking may leave part of the data written, so it is emptied and counts as a
        // failed read.
        if (!_decompress_buf(m_item->data.data(), size))
            m_item->data.clear(true);
    } else if (size) {
        std::memcpy(m_item->data.data(), m_reader->data(), size);
    }
    m_reader = nullptr;
}

void pbi_streamer::process()
{
    hand_over();
}

// Once only; a failed or skipped read hands over no bytes.
void pbi_streamer::hand_over()
{
    // Clearing the member first makes the destructor's call do nothing after process() has run.
    nx_streaming_item* item = std::exchange(m_item, nullptr);
    if (!item)
        return;
    // Set before the hand-over, because afterwards the item belongs to the registry and another
    // thread may commit and delete it.
    item->downloaded = true;
    m_registry.add_downloaded(item);
}

// ---- helper ----

physics_model_helper::physics_model_helper(const str_shared& name, const nx_mdl_receiver& receiver)
{
    // Without a physics world the model stays null, which looks the same to the caller as a model
    // still streaming.
    if (physics_models_storage* registry = physics_models())
        model = registry->create(name, receiver);
}

physics_models_storage* physics_models()
{
    cnxph_world* world = physics_world();
    return world ? &world->ph_models() : nullptr;
}
