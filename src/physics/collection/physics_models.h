#pragma once
// The physics-model registry: the physics collections of the model files
// ("content\meshes\<model>.pbi33x"), each read and prepared once per level.
//
// What it is for: a physics shell is built from its model's collection
// (cphysics_shell::build_from_file), a skeleton form from its bind-pose
// shapes (cform_nxskeleton.h); both need it before they can be built.
// The registry answers a request at once with a loaded model, loads a
// model at once while the engine loads a map (engine states 1 and 4), and
// otherwise streams the file in the background and answers null; the
// requester's receiver (a weak reference to its shell) is then told, at
// the frame step that commits the model, to rebuild itself.
//
// Who calls it: shell construction on any game thread (create,
// physics_model_helper); the streaming threads (pbi_streamer hands the
// bytes over with add_downloaded); the physics world's frame step and
// single steps (commit_downloaded) and its scene cleanup (clear).
//
// What it promises:
// - each name is read once until clear(); later requests cost a pointer
//   comparison (the last model) or one locked search;
// - a missing file gives a model without a collection, which the registry
//   keeps until clear() (so it is owned) but does not register: the next
//   request for the name tests the file again;
// - a file that cannot be read or parsed gives a registered model with an
//   empty collection;
// - receivers are told outside the registry's lock, so a receiver may ask
//   the registry for any model, the committed one or another;
// - models live until clear(); pointers to them stay valid until then.
//
// Lock: one spin lock over the lists, never held while a receiver runs.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/fs/streaming.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"

class NxuPhysicsImport;
class NxuPhysicsCollection;
class cphysics_shell;
class icform;

class physics_model {
public:
    explicit physics_model(const str_shared& model_name);
    ~physics_model();
    physics_model(const physics_model&) = delete;
    physics_model& operator=(const physics_model&) = delete;

    // Releases the collection's convex meshes and drops the collection.
    void reset_importer();
    // The loaded collection; null once reset (a missing file).
    const NxuPhysicsCollection* collection() const;

    NxuPhysicsImport* importer = nullptr;
    str_shared name;
};

// Who waits for a streamed model: a shell or a skeleton form, rebuilt when
// it arrives.
struct nx_mdl_receiver {
    gtl::weak_ptr<cphysics_shell> shell;
    gtl::weak_ptr<icform> form;
};

// One model whose file is being streamed: its bytes once read, and whom to
// tell.
struct nx_streaming_item {
    str_shared name;
    u_vector16<nx_mdl_receiver> receivers;
    // The file's bytes; only meaningful once `downloaded` is set (a failed
    // read leaves them empty).
    u_vector32<u8> data;
    bool downloaded = false;
};

class physics_models_storage {
public:
    physics_models_storage() = default;
    ~physics_models_storage();
    physics_models_storage(const physics_models_storage&) = delete;
    physics_models_storage& operator=(const physics_models_storage&) = delete;

    // The model of the name: the last one without the lock when it is that
    // one, else _create.
    const physics_model* create(const str_shared& name, const nx_mdl_receiver& receiver);
    // The loaded model, or a model without a collection for a missing
    // file; null while the model streams (the receiver is told later).
    const physics_model* _create(const str_shared& name, const nx_mdl_receiver& receiver);
    // The model most recently loaded; read without the lock.
    const physics_model* last() const { return m_last.load(std::memory_order_acquire); }

    // A streaming thread: the item's bytes have arrived.
    void add_downloaded(nx_streaming_item* item);
    // Frame step: loads every arrived model, then tells its receivers.
    void commit_downloaded();
    // Waits (committing) until nothing streams, then deletes every model.
    void clear();

    // Counts, under the lock: registered models, files being read, files
    // read and waiting for the commit.
    u32 model_count();
    u32 pending_count();
    u32 downloaded_count();

private:
    physics_model* _find(const str_shared& name) const;
    physics_model* _prefetch_model(const nx_streaming_item& item);
    bool stream(const str_shared& name, const nx_mdl_receiver& receiver);
    physics_model* load(const str_shared& name);
    static bool map_loading();

    threading::spin_lock m_lock;
    u_vector16<physics_model*> m_models;
    // Models of missing files, kept for clear().
    u_vector16<physics_model*> m_missing;
    std::atomic<const physics_model*> m_last{nullptr};
    u_vector16<nx_streaming_item*> m_pending;
    u_vector16<nx_streaming_item*> m_downloaded;
};

// The work item that reads one model file on the streaming threads and
// hands its bytes to the registry (also when the read fails, or when the
// server drops the item unread, so that nothing waits for it for ever).
class pbi_streamer final : public streaming::wi {
public:
    pbi_streamer(const str_shared& file_name, physics_models_storage& registry, nx_streaming_item* item);
    ~pbi_streamer() override;
    void _decompress() override;
    void process() override;

private:
    void hand_over();

    physics_models_storage& m_registry;
    nx_streaming_item* m_item;
};

// The world registry's model of a name, resolved on construction.
class physics_model_helper {
public:
    physics_model_helper(const str_shared& name, const nx_mdl_receiver& receiver);
    const physics_model* model = nullptr;
};

// The world's registry; null without a physics world.
physics_models_storage* physics_models();

// "content\meshes\<name without extension>.pbi33x"; empty for an empty
// name.
str_shared physics_model_file_name(const str_shared& name);
