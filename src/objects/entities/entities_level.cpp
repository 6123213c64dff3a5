// A level's set-up and tear-down by the server registry. Both run on the
// secondary thread while the main thread waits for the loader, never beside
// the game frame or the serial passes; the console's "connect" and
// "disconnect" tear down on the thread that runs console lines.

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "core/fs/package_registry.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "network/cnet_input.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/vs/vs_core.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// Levels that take no player from the previous level; on a campaign's
// first level the player's objects move into the player id range.
struct special_level {
    const char* edition;
    const char* name;
    bool campaign_start;
};

constexpr special_level special_levels[] = {
    {"Oska", "Oska\\l00_intro", false},
    {"Tuvo", "Tuvo\\l00_intro_1", true},
    {"Oska", "Oska\\l01_hunter", true},
};

// The level's row: with the edition "Oska" or "Tuvo" only that edition's
// names count, with any other edition (or none) both editions' names. Level
// names compare without case, as everywhere: "-map" reaches the program
// lower-cased.
const special_level* special_level_of(const str_shared& level)
{
    const char* edition = core.edition().c_str();
    const bool one_edition = std::strcmp(edition, "Oska") == 0 || std::strcmp(edition, "Tuvo") == 0;
    for (const special_level& row : special_levels) {
        if (one_edition && std::strcmp(edition, row.edition) != 0)
            continue;
        if (strcasecmp(level.c_str(), row.name) == 0)
            return &row;
    }
    return nullptr;
}

void set_load_progress(u32 percent)
{
    core.load_progress.store(percent, std::memory_order_relaxed);
}

// Without a game the registry's own actions still run.
void perform_defs(entities_core& registry, int with_callbacks)
{
    if (g_game)
        g_game->e_perform_defs(with_callbacks);
    else
        registry.e_perform_deff_actions();
}

// The profile's player data for the level, copied into a storage of its
// own; null when the profile holds none or cannot be read.
gtl::intrusive_ptr<vfs::istorage> read_player_data(const str_shared& level)
{
    xbox_state* state = xbox_state::instance;
    if (!state)
        return nullptr;
    const str_shared name = g_game->get_level_save_name(level);
    gtl::intrusive_ptr<vfs::ireader> reader;
    bool found = false;
    {
        threading::scoped_lock<threading::mutex> io(state->io_lock);
        content_open(name.c_str(), 0, nullptr);
        found = g_game->load_player_bin(reader, name);
        content_close();
    }
    if (!found || !reader || reader->size() <= 0)
        return nullptr;
    gtl::intrusive_ptr<vfs::istorage> copy(new vfs::istorage);
    copy->w(reader->data(), u32(reader->size()));
    return copy;
}

} // namespace

// ---- tear-down ------------------------------------------------------------------

void entities_server::disconnect()
{
    // The frame's jobs still running (an NPC's cover search on a worker)
    // touch the objects and covers about to go.
    wait_for_ser();
    if (unet)
        unet->clear_events();
    if (g_level)
        g_level->on_start(false);
    e_destroy();
    if (g_game)
        g_game->on_map_end();
    engine.timing().queue().clear();
    if (g_level) {
        console()->hide();
        g_level->unload();
        console()->show();
    }
    // What the unload created or released.
    e_destroy();
    vs::core::clear_refs();
    entities_core::disconnect();
    g_render->level_unload();
    if (igame_level* level = g_level) {
        g_level = nullptr;
        factory_destroy(level);
    }
}

void entities_server::update_output()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    if (cnet_input* input = player ? player->dcast_cnet_input() : nullptr)
        input->netinput_export(-s32(engine.timing().engine_time()));
}

// ---- set-up ---------------------------------------------------------------------

bool entities_server::map_setup(const char* map, const char* save_name)
{
    str_shared level = map ? str_shared(map) : str_shared();
    const char* save = save_name;
    if (g_game)
        g_game->check_save(level, save, 1);
    set_load_progress(17);
    disconnect();
    engine.hide_message(str_shared(""));
    engine.loader_log("connect");
    level_name(level);
    console()->hide();
    if (!create_level(level))
        return false;
    g_skeleton->mpf_begin();
    g_skeleton->mpf_clear_as_models();
    if (!g_level->load_static(level)) {
        rlog("! map_setup: the level '%s' cannot be loaded", level.c_str());
        disconnect();
        return false;
    }
    set_load_progress(34);

    const bool from_save = save && save[0] != 0;
    if (!load_level_files()) {
        disconnect();
        return false;
    }
    if (!load_objects(level, from_save ? save : nullptr))
        return false;
    set_load_progress(67);
    settle_player(level, from_save);
    load_motions_and_skeletons();
    if (g_game)
        g_game->on_serial();
    g_level->create_patch_base();
    engine.loader_log("callbacks & patchbase");
    set_load_progress(83);
    return true;
}

bool entities_server::create_level(const str_shared& level)
{
    const u32 level_class = class_id_of("G_LEVEL "), no_static = 0xFFFFFFFF;
    iconstructable* made = engine.factory_create ? engine.factory_create(&level_class, &no_static) : nullptr;
    igame_level* made_level = made ? made->dcast_igame_level() : nullptr;
    if (!made_level) {
        factory_destroy(made);
        rlog("! map_setup: the level class \"G_LEVEL \" makes no level, '%s' is not set up", level.c_str());
        return false;
    }
    g_level = made_level;
    return true;
}

// A save at once over the objects of the level's spawn files; false (the
// profile state told) when the save cannot be loaded.
bool entities_server::load_objects(const str_shared& level, const char* save)
{
    if (!save)
        return true;
    // A save names the objects it leaves out only by their patch base entry,
    // which the level's own spawn files fill: the base is taken from them,
    // then their objects make way for the save's.
    g_level->create_patch_base();
    e_destroy();
    if (g_game && g_game->gameload_at_once(save, 0))
        return true;
    rlog("! map_setup: the save '%s' of '%s' cannot be loaded", save, level.c_str());
    if (xbox_state::instance)
        xbox_state::instance->on_save_failed();
    return false;
}

bool entities_server::load_level_files()
{
    if (!g_game)
        return true;
    char main_path[512], add_path[512];
    const char* folder = g_level->folder().c_str();
    const int main_length = std::snprintf(main_path, sizeof main_path, "%s%s", folder, igame_level::level_main_bin_name);
    const int add_length = std::snprintf(add_path, sizeof add_path, "%s%s", folder, igame_level::level_add_bin_name);
    if (main_length < 0 || add_length < 0 || size_t(add_length) >= sizeof add_path ||
        size_t(main_length) >= sizeof main_path) {
        rlog("! map_setup: the level folder '%s' is too long, no objects are spawned", folder);
        return true;
    }
    const u_archive_ptr main = g_game->load_level_bin(main_path);
    if (!main && vfs::exists(main_path)) {
        rlog("! map_setup: the spawn file '%s' is empty or damaged, the level is not loaded", main_path);
        return false;
    }
    const u_archive_ptr additional = g_game->load_level_bin(add_path);
    g_level->load_dynamic_bin(main.get(), additional.get());
    return true;
}

// The deferred actions, the player carried over from the previous level
// (never after a save, in a network game, at the menu or on the special
// levels; the game's pending data is dropped in any case), the deferred
// actions with the game's callbacks, and on a campaign's first level the
// player's move into the player range.
void entities_server::settle_player(const str_shared& level, bool from_save)
{
    perform_defs(*this, 0);
    const special_level* special = special_level_of(level);
    if (!from_save && engine.network_mode == 0 && !(level == core.menu_level()) && !special && g_game)
        carry_player_over(level);
    if (g_game) {
        threading::scoped_lock<threading::spin_lock> hold(g_game->pending_lock);
        g_game->pending_player = nullptr;
    }
    perform_defs(*this, 1);
    g_level->show_points_info();
    if (special && special->campaign_start)
        move_player_into_player_range();
}

// The player data the game holds for the level, else what the profile keeps
// for it, becomes the save data's storage and is loaded into the level.
void entities_server::carry_player_over(const str_shared& level)
{
    gtl::intrusive_ptr<vfs::istorage> data;
    {
        threading::scoped_lock<threading::spin_lock> hold(g_game->pending_lock);
        data = g_game->pending_player;
    }
    if (!data) {
        data = read_player_data(level);
        if (!data)
            return;
        {
            threading::scoped_lock<threading::spin_lock> hold(g_game->pending_lock);
            g_game->pending_player = data;
        }
        g_game->save_data_storage(data);
    }
    g_game->load_player(*data);
}

// The level's player and its whole tree, then every link that named their
// old ids.
void entities_server::move_player_into_player_range()
{
    uobject* player = g_level->player();
    if (!player || !player->dcast_cplayer())
        return;
    u_vector<object_ref> changed;
    id_map map;
    correct_players_ids(object_ref(player), changed, map, 1);
    for (const object_ref& moved : changed)
        if (uobject* object = moved.get())
            object->correct_links(&map);
}

void entities_server::load_motions_and_skeletons()
{
    g_skeleton->mpf_request_int();
    g_skeleton->clean_unused();
    g_skeleton->mpf_prefetch_begin(true);
    g_render->level_postload();
    g_skeleton->mpf_prefetch_sync();
    engine.loader_log("motions");
    g_skeleton->on_map();
    engine.loader_log("skeleton+fx");
}
