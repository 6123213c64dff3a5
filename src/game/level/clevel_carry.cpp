// The player carried to the next level: the player data chunk with the
// player, what hangs below it and its inventory, and the exchange of the
// level's player for the carried one.

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "game/items/inventory.h"
#include "game/level/clevel.h"
#include "game/player/script/player_script.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

using object_ref = clevel::object_ref;

constexpr const char* player_data_chunk_name = "chunk_player_data";
constexpr u16 carried_version = entities_core::list_version;
// No chunk of the level's saves claims these objects.
constexpr u32 every_chunk = 0xFFFFFFFF;

// The deferred work of the game (or of the registry alone in a session
// without a game).
void flush_deferred_work(int with_callbacks)
{
    if (g_game)
        g_game->e_perform_defs(with_callbacks);
    else if (g_entities)
        g_entities->e_perform_deff_actions();
}

// Carried data is save data: old records name their classes by string.
struct save_data_reading {
    save_data_reading() { engine.serialization = 2; }
    ~save_data_reading() { engine.serialization = 0; }
};

cplayer* as_player(uobject* object)
{
    return object ? object->dcast_cplayer() : nullptr;
}

// The player, then below it the objects of player ids, those of ordinary
// ids and the inventory's items; only those of no particular save chunk.
void collect_carried(cplayer& player, u_vector<object_ref>& list)
{
    u_vector<object_ref> found;
    if (!grown(found.push_back(object_ref(&player)), "carried objects"))
        return;
    entities_core::e_collect_recursive_player(player, found, 1);
    entities_core::e_collect_recursive_player(player, found, 0);
    if (inventory* items = player.player_inventory())
        items->attach_list(found);
    for (const object_ref& ref : found) {
        const uobject* object = ref.get();
        if (object && object->save_chunk() == every_chunk && !grown(list.push_back(ref), "carried objects"))
            return;
    }
}

// What is wrong with the chunk's archive before anything is loaded from
// it: the version, the array "entities" and its first record's head; null
// when nothing is.
const char* carried_archive_fault(const gtl::intrusive_ptr<vfs::ireader>& chunk)
{
    const u_archive_ptr in = create_u_archive_stream(chunk);
    if (!in)
        return "its archive cannot be made";
    u16 version = 0;
    if (!entities_core::e_load_params(*in, version))
        return "its entity-list version is missing";
    if (version > carried_version)
        return "its entity-list version is newer than this game's";
    const auto records = in->r_array(0, "entities", "rec_%04d");
    if (!records || in->failed() || records->count() == 0)
        return "it holds no objects";
    const auto* first = records->next();
    if (!*first)
        return "its first object is missing";
    entities_core::spawn_record head;
    entities_core::e_load_initial_data(version, head, **first);
    if ((*first)->failed())
        return "its first object is damaged";
    return nullptr;
}

} // namespace

void clevel::player_save(vfs::istorage& out, int active)
{
    cplayer* player = as_player(controlled_entity());
    if (!player || !g_entities) {
        rlog("! failed to save player - there's no player on level");
        return;
    }
    if (!player->is_alive()) {
        rlog("! failed to save player - he's dead");
        return;
    }
    flush_deferred_work(1);
    if (level_change) {
        if (nl_player_resets(0) == 2)
            flush_deferred_work(1);
        nl_player_resets(1);
    }
    u_vector<object_ref> list;
    collect_carried(*player, list);
    save_player_data(out, active, list, str_shared(player_data_chunk_name).crc());
}

void clevel::save_player_data(vfs::istorage& out, int active, const u_vector<object_ref>& list, u32 chunk_id)
{
    if (!g_entities)
        return;
    // The archive writes into a storage of its own, held by it, and the
    // bytes are copied into the chunk.
    const gtl::intrusive_ptr<vfs::istorage> data(new vfs::istorage);
    {
        const u_archive_ptr archive = create_u_archive_stream(data, archive_def::inline_sections);
        if (!archive) {
            rlog("! failed to save player - no archive can be made");
            return;
        }
        entities_core::e_save_params(*archive);
        if (auto records = archive->w_array(0, "entities", "rec_%04d", list.size()))
            for (const object_ref& ref : list)
                g_entities->e_save(*ref.get(), **records->next());
        if (active) {
            archive->w_u16(0, "version", "u16", carried_version);
            if (auto states = archive->w_array(0, "active_state", "rec_%04d", list.size()))
                for (const object_ref& ref : list) {
                    uobject* object = ref.get();
                    if (inventory_item* item = object->dcast_inventory_item())
                        item->nl_reset();
                    object->save_active(**states->next());
                }
        }
    }
    out.open_chunk(chunk_id);
    out.w(data->begin(), u32(data->size()));
    out.close_chunk();
}

int clevel::player_load(vfs::ireader& in, int active)
{
    const save_data_reading mode;
    const gtl::intrusive_ptr<vfs::ireader> chunk =
        in.chunk_try_open_at_current_position(str_shared(player_data_chunk_name).crc());
    const char* fault = chunk ? carried_archive_fault(chunk) : "no player data chunk is there";
    if (!fault && !g_entities)
        fault = "no entity registry exists";
    if (fault) {
        rlog("#! player_load: the carried player is not loaded, %s; the level keeps its player", fault);
        return 0;
    }
    // A level whose controlled object is no player keeps that object; the
    // carried player then keeps its own place.
    cplayer* old = as_player(controlled_entity());
    const _matrix where = old ? old->xform : m4f_identity;
    const bool placed = old != nullptr;
    if (old) {
        g_entities->e_destroy(object_ref(old), 0);
        flush_deferred_work(0);
        g_entities->e_garbage_collect();
    }
    const u_archive_ptr archive = create_u_archive_stream(chunk);
    u16 version = carried_version;
    entities_core::e_load_params(*archive, version);
    u_vector<object_ref> list;
    if (auto records = archive->r_array(0, "entities", "rec_%04d"))
        g_entities->e_load_recursive_player(version, *records, list, {});
    if (controlled_entity())
        flush_deferred_work(1);
    if (active)
        load_player_active(*archive, list);

    cplayer* player = as_player(controlled_entity());
    if (!player) {
        rlog("! player_load: the carried data made no player; the level has none");
        return 0;
    }
    if (inventory* items = player->player_inventory())
        items->set_attach_list(list);
    if (placed)
        player->force_transform(where, 0);
    player->on_player_load();
    return 1;
}

void clevel::load_player_active(u_archive& in, const u_vector<object_ref>& list)
{
    if (!g_entities)
        return;
    g_entities->player_loading.store(1);
    const u16 version = in.r_u16(0, "version");
    if (in.failed() || version > carried_version) {
        rlog("! player_load: the carried objects' state has version %u, it is not loaded", version);
    } else if (auto states = in.r_array(0, "active_state", "rec_%04d")) {
        for (const object_ref& ref : list) {
            auto* state = states->next();
            uobject* object = ref.get();
            if (!*state)
                break;
            // The states lie back to back, each as long as its object
            // reads: past the place of a record that was not loaded none
            // can be found.
            if (!object) {
                rlog("! player_load: an object of the carried data was not loaded, the active state of the "
                     "objects after it is not read");
                break;
            }
            object->load_active(**state, version);
        }
    }
    g_entities->player_loading.store(0);
}
