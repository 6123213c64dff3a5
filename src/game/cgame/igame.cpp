/*
 * Runs the game side of the engine: it loads the game data, makes the HUD, environment and flares,
 * reacts to maps starting and ending, and drives the per-frame and serial work. Saving and loading
 * go through a small state machine kept in serial_state and serial_delay, which on_serial moves
 * forward and on_map_end forces back to idle. A load that has become active is finished in one
 * step and unpaused in a later one. The callback lists are processed at fixed points of the frame,
 * and two of them are also written to saved games.
 */
#include "vEdiroz/game/igame.h"

#include <SDL2/SDL.h>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "game/cgame/itrigger_autosave_info.h"
#include "game/world/environment/environment.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/object_factory.h"
#include "objects/vs/vs_core.h"
#include "physics/world/physics_world.h"
#include "sound/sound_manager.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/leaderboard.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// The frames a load's active part waits after the level started, and
// between the steps of the serial machine.
constexpr u32 level_frames_before_active = 4;
// Counted in calls of serial_step: a delay of 3 uses up three calls and the fourth one acts.
constexpr s32 serial_step_delay = 3;
constexpr u32 warmup_frames_after_load = 6;

// Runs during static initialisation. The && stops at the first failure, so the second name is not
// registered when the first append fails.
const bool s_call_targets_registered =
    serializable_calltarget_registry_instance().append(
        "igame:serial_safe_save_zone_reached",
        serializable_callback::function_of<&igame::serial_safe_save_zone_reached>(),
        serializable_callback::kind_plain) &&
    serializable_calltarget_registry_instance().append(
        "igame:refresh_lb_menu_cb", serializable_callback::function_of<&igame::refresh_lb_menu_cb>(),
        serializable_callback::kind_plain);

bool single_player()
{
    return engine.network_mode == 0;
}

bool menu_level_running()
{
    return g_level && g_level->name() == core.menu_level();
}

// The configuration file belongs to the engine: a game made without one
// (a tool, a test) keeps the defaults.
void read_game_data(igame::game_data& data)
{
    if (!engine.created())
        return;
    char name[] = "content\\scripts\\gamedata.bin";
    // When no archive can be made from the file, data keeps its defaults and nothing is logged
    // here.
    if (u_archive_ptr archive = create_u_archive_stream(engine.load_config(name)))
        data.load(*archive);
}

// The section `name` of `archive`, read by `load`; a missing section is
// logged and leaves the defaults.
template <class Load>
void read_section(u_archive& archive, const char* name, Load load)
{
    u_archive_ptr section = archive.do_r_section(0, name);
    if (!section) {
        rlog("! game data: no section \"%s\"", name);
        return;
    }
    load(*section);
}

} // namespace

// ---- game data ---------------------------------------------------------------

igame::game_data::game_data()
    : ui_disk_reading(new ui_item), ui_disk_writing(new ui_item), ui_disable_save(new ui_item),
      ui_disk_bg_icon(new ui_item)
{
    // The global points into this object, so the destructor has to take it back.
    g_control_presets = &controls;
}

igame::game_data::~game_data()
{
    delete ui_disk_reading;
    delete ui_disk_writing;
    delete ui_disable_save;
    delete ui_disk_bg_icon;
    // Tested first because a game_data made later may have put its own controls there, and those
    // must stay reachable.
    if (g_control_presets == &controls)
        g_control_presets = nullptr;
}

void igame::game_data::load(u_archive& archive)
{
    read_section(archive, "presets.controls_defaults", [this](u_archive& in) { controls.load(in); });
    const std::pair<const char*, ui_item*> items[] = {
        {"ui.ui_disk_reading", ui_disk_reading},
        {"ui.ui_disk_writing", ui_disk_writing},
        {"ui.ui_disk_bg_icon", ui_disk_bg_icon},
        {"ui.ui_disable_save", ui_disable_save},
    };
    for (const auto& [name, item] : items) {
        // A lambda cannot capture a structured binding before C++20, hence the plain copy of the
        // pointer.
        ui_item* target = item;
        read_section(archive, name, [target](u_archive& in) { target->load(in); });
        // Set after the read, so that loaded flags cannot leave it cleared, and also for an item
        // whose section is missing.
        target->flags |= ui_item::flag_real_time;
    }
}

void igame::game_data::save(u_archive& archive) const
{
    // The section names have to match those in load; a name changed on one side would be logged
    // there as missing and its item would stay at the defaults.
    controls.save(*archive.do_w_section(0, "presets.controls_defaults", "section"));
    ui_disk_reading->save(*archive.do_w_section(0, "ui.ui_disk_reading", "section"));
    ui_disk_writing->save(*archive.do_w_section(0, "ui.ui_disk_writing", "section"));
    ui_disk_bg_icon->save(*archive.do_w_section(0, "ui.ui_disk_bg_icon", "section"));
    ui_disable_save->save(*archive.do_w_section(0, "ui.ui_disable_save", "section"));
}

// ---- life ---------------------------------------------------------------------

igame::igame()
{
    (void)s_call_targets_registered;
    environment = new cenvironment;
    g_environment = environment;
    console()->show();
    cameras = new ::camera_manager;
    leaderboard = cleaderboard::create_instance();
    read_game_data(gamedata);
}

igame::~igame()
{
    delete cameras;
    delete leaderboard;
    // The environment lets go of its flare before the flares' descriptions
    // go (a game that started but never ended).
    if (g_environment == environment)
        g_environment = nullptr;
    delete environment;
    // Does nothing after on_app_end, which has already released the flares and cleared the
    // pointer.
    release_flares();
    console()->hide();
    for (callback_manager* list : {&frame_callbacks, &link_callbacks, &serial_callbacks, &level_begin_callbacks})
        list->clear();
}

// ---- application hooks ----------------------------------------------------------

void igame::on_app_start()
{
    const u32 class_id = u_identifier_typed<1>("HUD_MNGR").value();
    const u32 static_id = 0xFFFFFFFF;
    // The factory is a pointer that may not be set. Without it, or when the object made is not a
    // HUD, hud stays null, which is why the other methods test it before use.
    iconstructable* made = engine.factory_create ? engine.factory_create(&class_id, &static_id) : nullptr;
    hud = made ? made->dcast_igame_hud() : nullptr;
    // An object of the wrong class goes back to the factory here, since no pointer to it is kept.
    if (made && !hud && engine.factory_destroy)
        engine.factory_destroy(made);
    mainmenu()->init();
    engine.loader_log("hud+menu");
    if (core.edition() == str_shared("Oska_Tuvo"))
        mainmenu()->simulate_run(str_shared("choose_game_menu_new"));
    flares = g_render->create_flares_manager();
    // The renderer may give no manager; flares then stays null and release_flares has nothing to
    // do.
    if (flares)
        flares->load();
    environment->load();
    engine.loader_log("env+flares");
}

void igame::on_app_end()
{
    if (hud) {
        hud->_destruct();
        delete hud;
        hud = nullptr;
    }
    // The environment is unloaded first because its flare uses the descriptions that
    // release_flares frees.
    environment->unload();
    release_flares();
}

void igame::release_flares()
{
    // The test and the reset to null at the end allow a second call, which the destructor makes
    // after a normal shutdown.
    if (!flares)
        return;
    flares->unload();
    delete flares;
    flares = nullptr;
}

void igame::on_app_activate()
{
    g_sound->mute(false);
}

void igame::on_app_deactivate()
{
    // A benchmark goes on undisturbed without focus: no menu opens and the sound stays on.
    if (g_benchmark)
        return;
    // The menu opens just for a single-player level that is running, is not the menu level itself
    // and has no menu up. In a network game losing the focus does no more than mute the sound.
    if (single_player() && g_level && !menu_level_running() && engine.state() == cengine::state_running &&
        !mainmenu()->active_menu())
        console()->execute_deferred("mainmenu");
    g_sound->mute(true);
}

void igame::log_abandoned_save(const char* reason) const
{
    // The range test relies on the save states being consecutive enumerators from requested to
    // ready. A state added between them is reported as an abandoned save too.
    if (serial_state >= serial_save_requested && serial_state <= serial_save_ready)
        rlog("! checkpoint [%s] is not saved: %s", save_name.c_str(), reason);
}

void igame::on_map_end()
{
    // Has to come before serial_state is reset below, as it reads the state to tell whether a save
    // was pending.
    log_abandoned_save("the map ended before it was written");
    // A finished load is still waiting for its unpause. Once the state is idle serial_step would
    // not do it any more, so the pause would outlast the map.
    if (serial_state == serial_load_finished)
        serial_game_unpause();
    timer_queue& timers = engine.timing().queue();
    // Both timed callbacks leave the queue, so neither fires for this map after its state has been
    // reset.
    timers.remove(serializable_callback::bind<&igame::serial_safe_save_zone_reached>(this, 0));
    timers.remove(serializable_callback::bind<&igame::refresh_lb_menu_cb>(this, 0));
    serial_state = serial_idle;
    // A script's ban on saving ends with its map and does not carry over to the next one.
    save_disabled = 0;
    cameras->stop_tracks();
    if (hud)
        hud->full_reset();
    leaderboard->clear_popup();
    mainmenu()->deactivate_all();
    subtitle_manager::clear();
    engine.timing().reset_slowmo(1);
    if (unet)
        unet->disconnect(1);
    g_sound->on_map_end();
}

// ---- level hooks ----------------------------------------------------------------

void igame::on_level_start()
{
    console()->execute(engine.network_mode != 0 ? "gamepad_preset_mp" : "gamepad_preset");
    g_sound->on_level_start();
    // The level object is made on the secondary thread; a load that failed
    // ends without one.
    while (!g_level) {
        const u32 state = engine.state();
        if (state != cengine::state_loading && state != cengine::state_quick_loading) {
            rlog("! on_level_start: the level did not load; no level starts");
            return;
        }
        threading::yield(0);
    }
    if (!menu_level_running()) {
        // In SDL's relative mode the cursor is hidden and the mouse reports movement without being
        // stopped at the window's edge.
        SDL_SetRelativeMouseMode(SDL_TRUE);
        menu_flags &= u8(~menu_not_shown);
    } else if (!(menu_flags & menu_not_shown)) {
        // Reached on a return to the menu level. While menu_not_shown is still set the triggers
        // are not told here, and a missing xbox_state counts as no guest.
        notify_autosave_info(xbox_state::instance && xbox_state::instance->guest());
    }
}

void igame::on_level_begin()
{
    level_begin_callbacks.process();
    leaderboard->signin(false);
}

void igame::notify_autosave_info(bool guest)
{
    // Read before it is cleared, as the dashboard start is reported once. The flag is used up even
    // when there is no level to tell.
    const bool from_dashboard = (menu_flags & menu_not_shown) != 0;
    menu_flags &= u8(~menu_not_shown);
    if (!g_level)
        return;
    // One offer is picked for all triggers, in falling order: continue, chapters, new game. A
    // guest gets the new game even when a checkpoint exists, since both other cases require a
    // player who is not a guest.
    void (itrigger_autosave_info::*offer)() = &itrigger_autosave_info::on_newgame;
    if (!guest && last_checkpoint_level.size() != 0)
        offer = &itrigger_autosave_info::on_continue;
    else if (!guest && !opened_levels.empty())
        offer = &itrigger_autosave_info::on_chapters;
    for (itrigger_autosave_info* trigger : g_level->autosave_info_triggers) {
        // The dashboard call comes before the offer, so a trigger knows how the game was started
        // when the offer arrives.
        if (from_dashboard)
            trigger->on_start_from_dashboard();
        (trigger->*offer)();
    }
}

bool igame::disable_save(bool disabled)
{
    // The old value is returned so that a caller can put it back afterwards; nested bans then do
    // not lift one another.
    const bool previous = save_disabled != 0;
    save_disabled = disabled ? 1 : 0;
    return previous;
}

// ---- frames ---------------------------------------------------------------------

void igame::on_frame()
{
    environment->on_frame();
    g_render->update_sync();
    frame_callbacks.process();
    link_callbacks.process();
}

void igame::on_frame_level()
{
    if (g_level)
        g_level->on_frame();
}

void igame::on_serial()
{
    serial_step();
    environment->on_serial();
    if (g_entities)
        g_entities->perform_deff_actions_serial();
    serial_callbacks.process();
    // Comes after the callbacks, so that attach actions queued by them need not wait for the next
    // call.
    if (g_entities)
        g_entities->perform_deff_actions_attach();
    if (g_level)
        g_level->on_serial();
}

void igame::serial_step()
{
    if (serial_state == serial_idle)
        return;
    // While the level has counted 4 frames or fewer, each call refills the delay to 3 and then
    // lowers it to 2. From frame 5 on, two more calls use up the rest and the third one runs
    // finish_load.
    if (serial_state == serial_load_active && g_level && g_level->frames <= level_frames_before_active)
        serial_delay = serial_step_delay;
    if (serial_delay > 0) {
        --serial_delay;
        return;
    }
    switch (serial_state) {
    case serial_save_ready:
        serial_gamesave_complete(save_name);
        break;
    case serial_load_requested:
        serial_gameload(load_name, 0);
        break;
    case serial_load_active:
        finish_load();
        break;
    case serial_load_finished:
        serial_game_unpause();
        break;
    // Other states are left as they are and looked at again on the next call.
    default:
        break;
    }
}

void igame::finish_load()
{
    save_load_active();
    clear_save();
    engine.hide_message(str_shared());
    engine.warmup_rendering(warmup_frames_after_load);
    // The deferred work of the load is carried out here, while the unpause is still several calls
    // away.
    e_perform_defs(1);
    // The next three calls of serial_step just count down; the fourth finds serial_load_finished
    // and pops the pause named here.
    serial_delay = serial_step_delay;
    pause_reason = "gameload";
    serial_state = serial_load_finished;
}

void igame::serial_game_unpause()
{
    serial_state = serial_idle;
    // No reason means no pause to pop. It is cleared afterwards, so a second call, from on_map_end
    // for instance, does not pop the same pause twice.
    if (pause_reason)
        engine.pop_pause(str_shared(pause_reason));
    pause_reason = nullptr;
}

void igame::serial_gamesave_complete(const str_shared&)
{
    serial_state = serial_idle;
}

void igame::serial_gameload(const str_shared&, int)
{
    serial_state = serial_idle;
}

void igame::e_perform_defs(int with_callbacks)
{
    perform_deferred_actions();
    // With 0 a single pass over the deferred actions is made and the callbacks wait for on_frame.
    if (!with_callbacks)
        return;
    // The callbacks may queue further actions.
    frame_callbacks.process();
    link_callbacks.process();
    perform_deferred_actions();
}

void igame::perform_deferred_actions()
{
    // The physics queues are flushed before the entities act. g_physics_world is used untested and
    // has to exist on each call, while g_entities may be null.
    g_physics_world->flush_queues();
    if (g_entities)
        g_entities->e_perform_deff_actions();
}

// ---- saved games ------------------------------------------------------------------

void igame::load_active(u_archive& archive, u16 version)
{
    // Reads in the order in which save_active writes, so a change to one needs the same change in
    // the other. The link and level-begin callbacks are not stored.
    frame_callbacks.load_active(archive, version);
    serial_callbacks.load_active(archive, version);
    // In a network game the saved part ends after the two callback lists.
    if (!single_player())
        return;
    cameras->load_active(archive, version);
    if (hud)
        hud->load_active(archive, version);
    if (xbox_state::instance)
        xbox_state::instance->load_active(archive, version);
}

void igame::save_active(u_archive& archive) const
{
    frame_callbacks.save_active(archive);
    serial_callbacks.save_active(archive);
    if (!single_player())
        return;
    cameras->save_active(archive);
    if (hud)
        hud->save_active(archive);
    if (xbox_state::instance)
        xbox_state::instance->save_active(archive);
}

// ---- the main menu ------------------------------------------------------------------

void igame::refresh_lb_menu_cb()
{
    if (!g_level)
        return;
    umainmenu::ui_menu* page = mainmenu()->find(str_shared("default"));
    umainmenu::ui_control* button = page ? page->get_control_by_name(str_shared("btn_leaderboard")) : nullptr;
    if (!button)
        return;
    const bool ready = leaderboard->ready();
    // The focus moves on before the button is disabled, so it does not rest on a control that
    // cannot be used.
    if (!ready && page->focused_control() == button)
        page->prev_control(true);
    button->enabled(ready);
}

// ---- press_xpad_a_key ------------------------------------------------------------------

void press_xpad_a_key::r_on_key_press(int, int key, int, int)
{
    if (subtitle_manager::adapt_key(key) != int(uinput::key_pad_a))
        return;
    // The receiver gives up the input before the menu is hidden, so later keys no longer come
    // here.
    if (g_input)
        g_input->release(this);
    mainmenu()->hide();
}

str_shared igame::r_vs_ref_impl(u64, const str_shared& name, vs::core* graph)
{
    if (name.size() == 0 || !graph)
        return name;
    // An empty result tells the caller that the graph could not load the reference. Without a
    // graph the name passes through unchecked.
    return graph->load_ref(name.c_str()) ? name : str_shared();
}
