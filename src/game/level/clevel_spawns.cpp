// The level's spawn files: "level.bin" (the "startup" record, then the
// spawn list) and "level.add.bin" (a further spawn list), read in the level
// set-up of a level without a saved game. Every object carries, beside its
// id, a base id: its identity in the level's spawn data, which saves name.

#include <atomic>

#include "core/archive/u_archive.h"
#include "core/archive/u_archive_storage.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/level/clevel.h"
#include "game/player/player_cameras.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The loading progress value the level set-up also sets at its milestones.
void raise_load_progress(u32 amount)
{
    core.load_progress.fetch_add(amount, std::memory_order_relaxed);
}

// Serialisation mode 2 while spawn lists are walked, restored on every way
// out.
class spawn_list_mode {
public:
    spawn_list_mode() { engine.serialization = 2; }
    ~spawn_list_mode() { engine.serialization = 0; }
    spawn_list_mode(const spawn_list_mode&) = delete;
    spawn_list_mode& operator=(const spawn_list_mode&) = delete;
};

// A storage holding a copy of the bytes.
gtl::intrusive_ptr<vfs::istorage> storage_of(const u_vector32<u8>& bytes)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    storage->w(bytes.data(), bytes.size());
    return storage;
}

// The object gives the preview its models; null leaves none.
void take_models(clevel::spawn_preview& record, uobject* object)
{
    record.model = object ? object->model : nullptr;
    record.hud_model = object ? object->hud_model() : nullptr;
}

// The temporary object (with what hangs on it) goes before the next record
// is read.
void destroy_preview(const entities_core::object_ref& object)
{
    if (object.get())
        g_entities->e_destroy_net(object);
    g_entities->e_garbage_collect();
}

} // namespace

void clevel::load_spawn(spawn_preview& record, const u_vector32<u8>& bytes)
{
    if (bytes.empty())
        return;
    record.simple_spawn = storage_of(bytes);
    if (!g_entities)
        return;
    u_archive_storage_ptr in = create_u_archive_storage(record.simple_spawn, 0, 0x10, nullptr);
    const entities_core::object_ref object =
        in ? g_entities->e_spawn(entities_core::list_version, *in, 0, 0, entities_core::no_id) : nullptr;
    if (!object.get())
        rlog("!G level weapon: its spawn record makes no object; the weapon has no preview");
    take_models(record, object.get());
    destroy_preview(object);
}

void clevel::load_spawn_cmplx(spawn_preview& record, const u_vector32<u8>& bytes)
{
    if (bytes.empty())
        return;
    record.complex_spawn = storage_of(bytes);
    if (!g_entities)
        return;
    u_vector<entities_core::object_ref> made;
    if (u_archive_storage_ptr in = create_u_archive_storage(record.complex_spawn, 0, 0x10, nullptr)) {
        u16 version = entities_core::list_version;
        entities_core::e_load_params(*in, version);
        if (auto records = in->r_array(0, "entities", "rec_%04d"))
            g_entities->e_load_recursive(version, made, *records, 1);
    }
    g_entities->e_perform_deff_actions();
    const entities_core::object_ref first = made.empty() ? entities_core::object_ref() : made[0];
    if (!first.get())
        rlog("!G level weapon: its spawn list makes no object; the weapon has no preview");
    take_models(record, first.get());
    destroy_preview(first);
}

void clevel::load_dynamic_bin(u_archive* main, u_archive* additional)
{
    if (main)
        load_level(*main);
    raise_load_progress(7);
    if (main)
        load_spawns_bin(*main);
    if (additional)
        load_spawns_bin(*additional);
}

void clevel::save_dynamic_bin(u_archive& main, u_archive& additional)
{
    save_level(main);
    save_spawns_bin(main, 0xFFFFFFFF);
    save_spawns_bin(additional, 0);
}

void clevel::load_spawns_bin(u_archive& in)
{
    u_vector<entities_core::object_ref> loaded;
    {
        spawn_list_mode mode;
        u16 version = entities_core::list_version;
        entities_core::e_load_params(in, version);
        auto records = in.r_array(0, "entities", "rec_%04d");
        if (records && records->count() != 0 && g_entities)
            g_entities->e_load_recursive(version, loaded, *records, 0);
    }
    raise_load_progress(14);
    for (const entities_core::object_ref& ref : loaded)
        if (uobject* object = ref.get())
            object->base_id = object->id;
    on_load();
    update_arms_hud_models();
    engine.loader_log("load dynamic bin");
}

void clevel::save_spawns_bin(u_archive& out, u32 chunk) const
{
    spawn_list_mode mode;
    if (chunk == 0xFFFFFFFF && g_entities) {
        g_entities->e_save(out);
        return;
    }
    entities_core::e_save_params(out);
    out.w_array(0, "entities", "rec_%04d", 0);
}

void clevel::load_add_dynamic(u_archive& in, u32 chunk)
{
    (void)chunk;
    u16 version = entities_core::list_version;
    entities_core::e_load_params(in, version);
    while (g_entities && in.unread() > 0 && !in.failed()) {
        const s32 unread = in.unread();
        g_entities->e_spawn(version, in, 0, 0, entities_core::no_id);
        // A record that could not be read at all ends the list.
        if (in.unread() >= unread)
            break;
    }
    on_load();
    update_arms_hud_models();
    engine.loader_log("load save bin add");
}
