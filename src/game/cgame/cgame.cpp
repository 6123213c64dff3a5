/*
 * Runs the game's side of the engine: tables and services at application start and end, the
 * world's step in each frame, the change of level and the kill history. on_frame keeps entity
 * updates, squads, perception and explosions in a fixed order. Calls to on_frame_end are counted,
 * and the fourth since on_serial queues frame_end_work on the task pool, where input, cameras and
 * HUD are handled. The kill history is fed by add_die_info and trimmed by a time limit that
 * update_time_limit takes from the registered triggers.
 */
#include "game/cgame/cgame.h"

#include "physics/world/physics_world.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ai/brain/ai_tactical_manager.h"
#include "ai/ground/ground_graph.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/perception_world.h"
#include "ai/squads/brain_group_storage.h"
#include "core/containers/shell_sort.h"
#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "game/cgame/block_library.h"
#include "game/cgame/hit_stats.h"
#include "game/cgame/menu_input.h"
#include "game/game_actions.h"
#include "game/player/player_cameras.h"
#include "game/records/type_tokens.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/explosion_manager.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/ai_weapon_views.h"
#include "game/ugame_libinit.h"
#include "game/world/materials/game_material_manager.h"
#include "network/net_core.h"
#include "objects/base/ai_engine.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

constexpr const char* npc_class_names[] = {
    "NPC_FX",     "LIBRARIAN", "ZIRUVER",  "ZIRUVER_FEMALE", "AMEBA",         "RAT",
    "KID",        "DARKCHILD", "WOMAN",    "SIMPLE",         "DARK",          "ANOMALY",
    "HARPY",      "LURKER",    "WATCHMAN", "BIG_MOTHER",     "PLAYER",        "ARAHIND",
    "AQUA_MALE_BIG", "AQUA_MALE_SMALL", "AQUA_FEMALE", "GRIZLY", "WOMAN_STRIP",
};

constexpr const char* weapon_class_names[] = {
    "WEAPON_MAG",           "WEAPON_AK_74",          "WEAPON_ASHOT",        "WEAPON_VSV",
    "WEAPON_VENTIL",        "WEAPON_PADONAG",        "WEAPON_PREVED",       "WEAPON_SAIGA",
    "WEAPON_2012",          "WEAPON_GATLING",        "WEAPON_UBLUDOK",      "WEAPON_UBOYNICHEG",
    "WEAPON_BIGUN",         "WEAPON_DUPLET",         "WEAPON_DUPLET_2B",    "WEAPON_DUPLET_3B",
    "WEAPON_DUPLET_4B",     "WEAPON_REVOLVER",       "WEAPON_ABZAC",        "WEAPON_HELLBREATH",
    "WEAPON_HELLBREATH_SHOCK", "WEAPON_TIHAR",       "WEAPON_HELSING",      "WEAPON_LAUNCHER",
    "WEAPON_SHOTGUN",       "WEAPON_MEDVED",         "WEAPON_MACHETA",      "WEAPON_FAKE",
    "WEAPON_DYNAMITE",      "WEAPON_STICKY_DYNAMITE", "WEAPON_FLAME_DYNAMITE", "WEAPON_C4_DYNAMITE",
    "WEAPON_LAUNCHER_TIME", "WEAPON_CLAYMORE",       "WEAPON_KNIVES",       "WEAPON_DAGGER",
    "WEAPON_DSHK",          "WEAPON_FLAME",          "WEAPON_NOOB_LAUNCHER", "WEAPON_NOOB_SHOTGUN",
    "WEAPON_AK74",          "WEAPON_VYHLOP",         "WEAPON_AKSU",         "WEAPON_RPK",
    "WEAPON_FLAMETHROWER",  "WEAPON_AK74_TEST",
};
// Adding a name to the weapon table or taking one out has to change this count too.
static_assert(std::size(weapon_class_names) == 46);

// Base and test classes: never a weapon or an NPC of the game's own tests.
constexpr const char* refused_class_names[] = {
    "MONSTER", "DUMMY_NPC",        "SIMPLE_MONSTER",  "SIMPLE_NPC", "NPC",           "HUMAN",
    "WEAPON_AK74", "WEAPON_AK74_TEST", "NOSACH", "WEAPON_LAUNCHER", "WEAPON_SHOTGUN",
};

// Weapons the factory does not register that still get a compact id.
constexpr const char* extra_weapon_classes[] = {
    "WEAPON_HELLBREATH_SHOCK", "WEAPON_DSHK", "WEAPON_FLAME", "WEAPON_NOOB_LAUNCHER", "WEAPON_NOOB_SHOTGUN",
};

template <size_t N>
bool names_hold(const char* const (&names)[N], u32 class_id)
{
    for (const char* name : names)
        if (class_id_of(name) == class_id)
            return true;
    return false;
}

// The refused list wins over the weapon table: WEAPON_LAUNCHER is in both, so the free is_weapon
// accepts it and cgame::is_weapon does not. The ids 0 and 0xFFFFFFFF are refused as well.
bool refused_class(u32 class_id)
{
    return class_id == 0 || class_id == 0xFFFFFFFF || names_hold(refused_class_names, class_id);
}

bool engine_paused()
{
    return engine.timing().paused();
}

} // namespace

// ---- free functions ---------------------------------------------------------------

const char* get_svn_version_persist()
{
    return cgame::version;
}

// A known edition counts its own last level only: with "Tuvo", the Oska level is not final. With
// another edition either level is.
bool is_final_level(const str_shared& edition, const str_shared& level)
{
    const bool tuvo_final = level == str_shared("Tuvo\\l20_d6_defense");
    const bool oska_final = level == str_shared("Oska\\l36_ostankino");
    if (edition == str_shared("Tuvo"))
        return tuvo_final;
    if (edition == str_shared("Oska"))
        return oska_final;
    return tuvo_final || oska_final;
}

bool is_npc(const u_identifier_typed<1>& id)
{
    return names_hold(npc_class_names, id.value());
}

bool is_weapon(const u_identifier_typed<1>& id)
{
    return names_hold(weapon_class_names, id.value());
}

// on_next_level puts the name unquoted into console commands, so spaces, quotes, semicolons and
// control characters are refused: they could split the command or begin another. The name also has
// to exist under content\maps\.
bool next_level_name_allowed(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* at = name; *at; ++at) {
        // As a signed char, a byte from 0x80 up would be negative and fall below 0x20; the cast
        // lets such letters pass.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '\'' || c == ';')
            return false;
    }
    char path[1024];
    // sizeof counts the literal's terminator, 14 bytes for the 13 characters of the folder, so a
    // name of up to 1010 characters fits into the 1024.
    if (std::strlen(name) + sizeof("content\\maps\\") > sizeof(path))
        return false;
    sz_printf(path, sizeof(path), "content\\maps\\%s", name);
    return vfs::exists(path);
}

// ---- life ---------------------------------------------------------------------------

cgame::cgame()
{
    publish_game(this);
}

cgame::~cgame()
{
    if (g_game == this)
        publish_game(nullptr);
}

iconstructable* cgame::_construct()
{
    core.set_version(version);
    rlog("%s SVN version %s\n", "uGame :: Trelvane", version);
    vs_register();
    if (g_input)
        g_input->set_action_names(game_actions);
    return this;
}

// ---- application hooks ------------------------------------------------------------

void cgame::on_app_start()
{
    game_material::global_manager().load();
    game_material::install(&game_material::global_manager());
    g_ai_weapons = &ai_weapon_views();
    g_ai_fuses = &ai_fuse_views();
    engine.materials().initialize();
    engine.loader_log("GameMTL init");
    igame::on_app_start();
    engine.loader_log("GameBase init");
    physics_world_create();
    engine.loader_log("PhysX: initialization");
    object_factory_on_app_start();
    load_type_tables();
    // This walks obj_factory() and fills its list a single time, so it has to follow the factory's
    // start; a class entered later would not be picked up.
    update_clsid_tokens();
    load_late_type_tables();
    load_maploader_datas();
}

void cgame::load_type_tables()
{
    types_load<sound_type_rec>()(m_sound_types, &m_sound_type_tokens, "sound_type", 0);
    types_load<hit_type_rec>()(m_hit_types, &m_hit_type_tokens, "ehit_type", 0);
    // Works on the hit tokens loaded in the line above, so it has to stay behind that load; the
    // HUD particle tokens below keep the same order.
    extend_hit_type_tokens(m_hit_type_tokens, m_hit_type_tokens_ext);
    types_load<user_data_rec>()(m_interest_types, &m_interest_type_tokens, "interest_type", 0);
    types_load_notok<inner_shape_type_rec>()(m_inner_shape_types, "inner_shape_type", 0);
    types_load<shape_type_rec>()(m_shape_types, &m_shape_type_tokens, "shape_type", 0);
    types_load<behaviour_type_rec>()(m_behaviour_types, &m_behaviour_type_tokens, "behaviour_type", 0);
    types_load<net_prop_rec>()(m_net_props, &m_net_prop_tokens, "net_props", 1);
    types_load_notok<player_prop_rec>()(m_player_props, "player_props", 0);
    types_load<damage_handle_rec>()(m_damage_handles, &m_damage_handle_tokens, "damage_handle_presets", 0);
    types_load<user_data_rec>()(m_ammo_types, &m_ammo_type_tokens, "ammo_type", 0);
    types_load<user_data_rec>()(m_zone_types, &m_zone_type_tokens, "zone_type", 0);
    types_load<hud_particles_type_rec>()(m_hud_particles_types, &m_hud_particles_type_tokens, "hud_particles_type", 0);
    extend_hud_particles_tokens(m_hud_particles_type_tokens, m_hud_particles_type_tokens_ext);
    types_load<achievement_icon_rec>()(m_achievement_icons, &m_achievement_icon_tokens, "achievements_icons", 0);
    types_load<class_icon_rec>()(m_class_icons, &m_class_icon_tokens, "class_icons", 0);
    types_load<weapon_info_rec>()(m_weapon_infos, &m_weapon_info_tokens, "weapon_icons", 0);
    types_load_notok<weapon_attach_rec>()(m_weapon_attaches, "weapon_attaches", 0);
    types_load_notok<trade_preset_rec>()(m_trade_presets, "trade_presets", 0);
    types_load<user_data_rec>()(m_dlc_infos, &m_dlc_tokens, "dlc_tokens", 0);
}

void cgame::load_late_type_tables()
{
    types_load<achievement_type_rec>()(m_achievement_types, &m_achievement_tokens, "achievement_types", 1);
    install_achievement_table();
    types_load<user_data_rec>()(m_location_types, &m_location_tokens, "location_types", 1);
    types_load<user_data_rec>()(m_action_types, &m_action_tokens, "action_types", 1);
    types_load_notok<diary_level_rec>()(m_diary_first, "levels", 0, "diary_Oska");
    types_load_notok<diary_level_rec>()(m_diary_second, "levels", 0, "diary_Tuvo");
}

// The service is handed a bare pointer to the array's storage, so it is detached before the array
// is cleared and refilled, as growth may move the storage. An entry with a null name closes the
// list. If an entry cannot be added, the service stays without a table instead of getting a list
// with no end mark.
void cgame::install_achievement_table()
{
    xbox_state::set_achievement_table(nullptr);
    m_achievement_table.clear();
    for (const u_token* t = achievement_tokens(); t && t->name; ++t)
        if (!grown(m_achievement_table.push_back({t->name, u16(t->value)}), "achievement table"))
            return;
    if (grown(m_achievement_table.push_back({nullptr, 0}), "achievement table"))
        xbox_state::set_achievement_table(m_achievement_table.data());
}

void cgame::on_app_end()
{
    xbox_state::set_achievement_table(nullptr);
    m_sound_types.release();
    m_sound_type_tokens.release();
    m_hit_types.release();
    m_hit_type_tokens.release();
    m_hit_type_tokens_ext.release();
    igame::on_app_end();
    g_ai_weapons = nullptr;
    g_ai_fuses = nullptr;
    // The manager is uninstalled before it unloads, so its materials are not reached through the
    // installed pointer while they go.
    game_material::install(nullptr);
    game_material::global_manager().unload();
}

void cgame::on_map_end()
{
    igame::on_map_end();
    if (g_level)
        g_level->on_map_end();
    clear_map_data();
}

void cgame::on_app_activate()
{
    igame::on_app_activate();
    if (g_input && !engine_paused())
        g_input->activate_vibration();
}

void cgame::on_app_deactivate()
{
    igame::on_app_deactivate();
    if (g_input) {
        g_input->deactivate_vibration();
        g_input->release_all();
    }
}

void cgame::clear_map_data()
{
    clear_die_kill_infos();
    explosion_manager::instance().clear();
}

// ---- the frame ------------------------------------------------------------------------

namespace {

// The level's navigation graph, null without one.
ground::graph* navigation_graph()
{
    return g_uai_server ? g_uai_server->get_ground_holder() : nullptr;
}

} // namespace

void cgame::on_frame()
{
    igame::on_frame();
    if (!g_level)
        return;
    // No navigation change reaches the kit while the entities query it.
    if (ground::graph* graph = navigation_graph())
        graph->on_frame_begin();
    g_entity_scheduler.update();
    // The squads' steps read their members' places and share what they
    // perceive: they start once the members' updates are done, and end
    // before the perception jobs take the brains' views.
    if (g_entities)
        g_entities->wait_for_ser();
    group_storage().update();
    if (g_entities)
        g_entities->wait_for_ser();
    // No object updates now: the brains' perception jobs take their views,
    // and one cover search of the tactical manager's queue reads the NPCs
    // and their enemies; the next frame's scheduler update waits for both.
    perception_world::instance().flush();
    queue_cover_find();
    explosions_frame();
    update_gasmask_effect();
    if (engine.state() == cengine::state_running)
        check_time_triggers();
    // One of the two reports on_frame makes towards the four that on_frame_end counts; an added or
    // dropped call would shift the moment at which the frame-end work is queued.
    on_frame_end("sound-update");
    vs_destroy_process();
    if (g_entities)
        g_entities->perform_deff_actions_physics(0);
    on_frame_end("cgame::on_frame");
    bullets_frame();
    // The frame's navigation changes, applied on the task pool.
    if (ground::graph* graph = navigation_graph())
        graph->on_frame_end();
}

void cgame::queue_cover_find()
{
    if (!g_entities)
        return;
    // Counted before it is queued: a worker could otherwise finish the job before the count rises,
    // and a waiter could miss a job that is already on its way.
    g_entities->ser_jobs.fetch_add(1, std::memory_order_acq_rel);
    engine.pool().add(fastdelegate::MakeDelegate<&ai_tactical_manager::process_cover_find>(&ai_tactical_manager::instance()));
}

void cgame::e_perform_defs(int with_callbacks)
{
    igame::e_perform_defs(with_callbacks);
    if (ground::graph* graph = navigation_graph())
        graph->apply_changes(0);
}

// Reads g_level without a test, so a caller has to make sure there is a level; on_frame does it by
// its early return.
void cgame::bullets_frame()
{
    // The events of last frame's bullet jobs, then this frame's jobs.
    if (bullet_server* bullets = g_level->bullets) {
        bullets->commit_events();
        bullets->update_workload();
    }
}

void cgame::explosions_frame()
{
    // What the last frame's blasts handed to the game thread, then this
    // frame's blast work on the pool (none while game time stands still).
    explosion_manager& manager = explosion_manager::instance();
    manager.commit_game_work();
    if (engine.timing().delta_ms() > 0)
        manager.queue_process();
}

void cgame::check_time_triggers()
{
    const u32 step = engine.timing().delta_ms();
    for (vs::itrigger_time_in_game* trigger : time_triggers)
        trigger->on_game_time(step);
}

// fetch_add returns the count before the call, so only the fourth call since on_serial's reset
// passes: the first three see 0, 1 and 2, a fifth sees 4. As the counter is atomic, two threads
// calling at once cannot both be the fourth.
void cgame::on_frame_end(const char*)
{
    if (m_frame_end_count.fetch_add(1) != 3)
        return;
    threading::taskpool& pool = engine.pool();
    // The calling thread works off the pool's jobs until execute_nrm reports none, so jobs queued
    // earlier are taken before the frame-end work is added.
    while (pool.execute_nrm()) {
    }
    pool.add(fastdelegate::MakeDelegate<&cgame::frame_end_work>(this));
}

void cgame::on_serial()
{
    igame::on_serial();
    // Opens the count for the next frame; without the reset later calls would find more than 3,
    // and the frame-end work would no longer be queued.
    m_frame_end_count.store(0);
    if (g_level && g_level->bullets)
        g_level->bullets->on_serial();
}

void cgame::frame_end_work()
{
    // A loading frame's end runs while the secondary thread builds the
    // level (g_level, its player and objects): nothing here may read them
    // until the load has handed over.
    const s32 state = engine.state();
    if (state == cengine::state_loading || state == cengine::state_quick_loading)
        return;
    // Input is polled only while the engine is running; the cameras and the HUD below go on in
    // every state but the two loading ones.
    if (engine.state() == cengine::state_running && g_input) {
        g_input->swap_left_right_thumbs(p_input_hand == 1 ? 1 : 0);
        g_input->swap_trigger_shoulder(p_swap_l1r1_l2r2 == 1 ? 1 : 0);
        bool had_input = false;
        if (g_input->update(&had_input) && had_input && g_level)
            g_level->process_any_input();
        // A menu mode picks under the cursor once the input has moved it.
        menu_input* menu = g_level ? g_level->menu_mode_input() : nullptr;
        if (menu && menu->captured)
            menu->mouse_update();
        if (g_entities)
            g_entities->update_output();
    }
    // The player's cameras hand their view over first (update_external).
    update_cameras();
    if (cameras)
        cameras->update();
    queue_hud_frame();
}

// The HUD's frame step runs on the task pool after the camera manager's
// update, while the main thread waits for the frame.
void cgame::queue_hud_frame()
{
    if (hud)
        engine.pool().add(fastdelegate::MakeDelegate<&igame_hud::on_frame>(hud));
}

// ---- the level ------------------------------------------------------------------------

void cgame::menu_mode(bool on)
{
    if (!g_level)
        return;
    if (hud)
        hud->ui_mode(on ? 1 : 0);
    if (menu_input* input = g_level->menu_mode_input()) {
        if (on)
            input->capture_state();
        else
            input->release_state();
    }
    console()->hide();
}

void cgame::on_next_level(const char* level)
{
    if (!g_level)
        return;
    uobject* controlled = g_level->controlled_entity();
    if (!controlled || !controlled->is_alive())
        return;
    g_level->process_on_next_level();
    // A null or empty argument means the level's own next level. The name is checked before the
    // HUD reset, the save and the map change, so a bad one leaves nothing half done after
    // process_on_next_level.
    const char* next = level && *level ? level : g_level->next_level().c_str();
    if (!next_level_name_allowed(next)) {
        rlog("!G next level: \"%s\" is not a level folder under content\\maps\\; the level does not change",
             next ? next : "");
        return;
    }
    if (hud)
        hud->reset_dialog_mode();
    // The flag is up only while the console commands below are executed, so code called from them
    // can see that a level change is under way.
    g_level->level_change = true;
    // The player is saved for the next map before the map changes; leaving an edition's final
    // level saves nothing.
    if (!is_final_level(core.edition(), g_level->name()))
        console()->execute("save_player %s", next);
    console()->execute("change_map %s", next);
    g_level->level_change = false;
}

void cgame::notify_gamepad_mode(int mode)
{
    for (vs::itrigger_gamepad* trigger : gamepad_triggers)
        trigger->on_gamepad_mode(mode);
}

void cgame::get_gold(unsigned amount)
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    if (cplayer* player = controlled ? controlled->dcast_cplayer() : nullptr)
        player->money_change(amount, 1);
}

bool cgame::is_ranger_mode_active() const
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    const cplayer* player = controlled ? controlled->dcast_cplayer() : nullptr;
    return player && player->ranger_difficulty();
}

// ---- the weapon class list ------------------------------------------------------------

bool cgame::is_npc(const u_identifier_typed<1>& id, u_identifier_typed<1>& out)
{
    if (refused_class(id.value()) || !::is_npc(id))
        return false;
    out = id;
    return true;
}

bool cgame::is_weapon(const u_identifier_typed<1>& id, u_identifier_typed<1>& out) const
{
    if (refused_class(id.value()) || !::is_weapon(id))
        return false;
    out = id;
    return true;
}

// Fills the list once; later calls find it filled and leave it. Each record pairs a running
// number, the compact id, with a class id: the empty name takes 0, the first class accepted from
// the factory 1, and the extra classes get the last numbers. The numbers therefore depend on the
// factory's order and on that of extra_weapon_classes.
void cgame::update_clsid_tokens() const
{
    if (!m_weapon_classes.empty())
        return;
    m_weapon_classes.reserve(64);
    const auto append = [this](u32 class_id) {
        (void)grown(m_weapon_classes.push_back({m_weapon_classes.size(), class_id}), "weapon class list");
    };
    append(class_id_of(""));
    for (const object_factory::entry& entry : obj_factory()) {
        u_identifier_typed<1> accepted;
        if (is_weapon(u_identifier_typed<1>(entry.class_id), accepted))
            append(entry.class_id);
    }
    for (const char* name : extra_weapon_classes)
        append(class_id_of(name));
    // Sorting moves the records but keeps the numbers in them, so from here on a record's place in
    // the array is not its compact id.
    _shell_sort(m_weapon_classes.data(), m_weapon_classes.size(),
                [](const clsid_rec& a, const clsid_rec& b) { return a.class_id < b.class_id; });
}

// ---- deaths ----------------------------------------------------------------------------

void cgame::report_death(uobject* dead, const hit_info& hit)
{
    // The loop walks a copy, so a listener that adds or removes entries of death_listeners during
    // its call does not disturb it; such changes count from the next death.
    const u_vector16<vs::itrigger_death*> told = death_listeners;
    for (vs::itrigger_death* listener : told)
        listener->trigger(dead, hit, 0, 0);
}

// ---- the kill history ----------------------------------------------------------------

void cgame::add_die_info(const gtl::weak_ptr<uobject>& killer, const gtl::weak_ptr<uobject>& victim,
                         const hit_stats& stats)
{
    cleanup_die_infos();
    if (!unet)
        return;
    const u32 killer_slot = unet->find_player_idx(killer);
    const u32 victim_slot = unet->find_player_idx(victim);
    // player_id holds the slot in a u8: without this test slot 256 would be taken for slot 0.
    if (killer_slot > 0xFF || victim_slot > 0xFF)
        return;
    const vs::itrigger_die_info::player_id killer_id{u8(killer_slot), unet->player_identity(killer_slot)};
    const vs::itrigger_die_info::player_id victim_id{u8(victim_slot), unet->player_identity(victim_slot)};
    // A player who killed himself is neither listed nor counted, and the triggers are not called.
    if (killer_id == victim_id)
        return;
    // With a limit of 0 the death is not listed, but the pair is still counted and the triggers
    // are still called.
    if (m_die_info_time_limit != 0) {
        vs::itrigger_die_info::die_info info;
        info.time_ms = engine.timing().engine_time();
        info.killer = killer_id;
        info.victim = victim_id;
        info.killer_name = unet->player_name(killer_slot);
        info.victim_name = unet->player_name(victim_slot);
        if (!grown(m_die_infos.push_back(std::move(info)), "die info list"))
            return;
    }
    // The pair has a direction: A killing B and B killing A are counted in separate entries.
    vs::itrigger_die_info::kill_info* kills = nullptr;
    for (vs::itrigger_die_info::kill_info& entry : m_kill_infos)
        if (entry.killer == killer_id && entry.victim == victim_id) {
            kills = &entry;
            break;
        }
    if (!kills) {
        if (!grown(m_kill_infos.push_back({killer_id, victim_id, 0, 0}), "kill info list"))
            return;
        // The pointer is taken after the push, as growing the list may move its entries.
        kills = &m_kill_infos.back();
    }
    ++kills->count;
    ++kills->second_count;
    for (vs::itrigger_die_info* trigger : die_info_triggers)
        trigger->trigger(killer, victim, stats, m_die_infos, m_kill_infos);
}

// Packs the entries still in time to the front in their old order, then cuts the tail: if the
// first of three has expired, the second moves to 0, the third to 1, and the last place is erased.
void cgame::cleanup_die_infos()
{
    const u32 now = engine.timing().engine_time();
    u32 kept = 0;
    for (u32 i = 0; i < m_die_infos.size(); ++i) {
        // An entry listed at 1000 ms with a limit of 5000 stays through 6000 and goes at 6001. The
        // sum is 64-bit, since in u32 it could wrap and drop a fresh entry.
        if (u64(m_die_infos[i].time_ms) + m_die_info_time_limit < now)
            continue;
        if (kept != i)
            m_die_infos[kept] = std::move(m_die_infos[i]);
        ++kept;
    }
    while (m_die_infos.size() > kept)
        m_die_infos.erase(m_die_infos.size() - 1);
}

// The longest limit among the triggers rules the shared list: 3000 and 10000 give 10000, so the
// first trigger may also be handed deaths older than its own limit. Without triggers the limit is
// 0, and no further deaths are listed.
void cgame::update_time_limit()
{
    u32 limit = 0;
    for (const vs::itrigger_die_info* trigger : die_info_triggers)
        limit = std::max(limit, trigger->time_limit());
    m_die_info_time_limit = limit;
    cleanup_die_infos();
}

// The limit goes back to 0 as well, so later deaths are listed only once update_time_limit has run
// again, while the kill counts start anew with the next kill.
void cgame::clear_die_kill_infos()
{
    m_die_info_time_limit = 0;
    m_die_infos.clear(true);
    m_kill_infos.clear(true);
}
