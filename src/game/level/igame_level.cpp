/*
 * Runs the level's life cycle: it names the level, loads the description and decals, counts frames
 * up to the start-up hooks, and takes everything down again. on_frame decides when a hook is due
 * and queues it on the game's frame_callbacks; the do_ methods do the work when that list calls
 * them. loaded_from_save chooses between the level-start and game-loaded triggers. load_static and
 * unload form a pair, as do adding a hook and removing it in the destructor. The remaining methods
 * mostly pass calls on to helper objects that the level creates in its constructor.
 */
#include "vEdiroz/level/igame_level.h"

#include <cstdio>
#include <memory>
#include <type_traits>

#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "game/level/ilevel_trigger.h"
#include "game/level/level_mental_manager.h"
#include "game/level/level_overlays.h"
#include "game/level/level_params.h"
#include "game/level/level_particles.h"
#include "game/level/level_signal_bus.h"
#include "game/level/level_sound_events.h"
#include "game/records/level_table_recs.h"
#include "menu/menu_manager.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"

namespace {

// Methods of the running level: a hook still pending in a saved game's
// frame callbacks comes back with it.
const bool s_level_targets_registered = [] {
    // Runs as the initialiser of the constant, during static initialisation, so the methods get
    // registered without an explicit call. Each name is tied to one method here; a new hook that
    // must survive a save needs its own entry.
    callback_registry& registry = serializable_calltarget_registry_instance();
    constexpr serializable_callback_type level = serializable_callback::kind_level;
    registry.append("igame_level:do_process_on_loadgame",
                    serializable_callback::function_of<&igame_level::do_process_on_loadgame>(), level);
    registry.append("igame_level:do_process_on_startgame",
                    serializable_callback::function_of<&igame_level::do_process_on_startgame>(), level);
    registry.append("igame_level:do_process_on_level_begin",
                    serializable_callback::function_of<&igame_level::do_process_on_level_begin>(), level);
    registry.append("igame_level:apply_weapon_items",
                    serializable_callback::function_of<&igame_level::apply_weapon_items>(), level);
    return true;
}();

// Nothing reads it; it exists for the console's listing.
uconsole::c_int s_debug_sound("debug_sound", 0, 0, 1, 0);

// Saved as a world object's callback is; the level is named as the entity
// level_entity.
template <auto Method>
serializable_callback level_hook(igame_level* level)
{
    // Queuing and removing a hook both build it through this helper, so remove is handed the same
    // binding that add received.
    return serializable_callback::bind<Method>(level, serializable_callback::mark_object);
}

// The level's description file: "level" of the level folder.
gtl::intrusive_ptr<vfs::ireader> open_level_file(const str_shared& folder, const char* file)
{
    // The folder already ends in a backslash, so the file name is appended directly:
    // "content\maps\" and "level" give "content\maps\level".
    char path[512];
    const int length = std::snprintf(path, sizeof path, "%s%s", folder.c_str(), file);
    // snprintf returns the length it needed, not the length it wrote, so 512 or more means the
    // path was cut. A cut path could name another file, hence null instead of an attempt to open
    // it.
    if (length < 0 || size_t(length) >= sizeof path)
        return nullptr;
    return vfs::ropen(path);
}

} // namespace

// The helpers made here are what the methods below dereference without a null check. The folder
// starts at the same value that name() gives an unnamed level.
igame_level::igame_level()
    : sound_events(std::make_unique<level_sound_events>()),
      params(std::make_unique<level_params>()),
      level_folder(maps_folder),
      particles(std::make_unique<level_particles>()),
      signals(std::make_unique<level_signal_bus>()),
      overlays(std::make_unique<level_overlays>()),
      mental(std::make_unique<level_mental_manager>())
{
}

igame_level::~igame_level()
{
    // Without a game there is no callback list left to clean.
    if (!g_game)
        return;
    // The queued hooks hold a plain pointer to this level; one left in the list would later call
    // into a destroyed object.
    g_game->frame_callbacks.remove(level_hook<&igame_level::do_process_on_loadgame>(this));
    g_game->frame_callbacks.remove(level_hook<&igame_level::do_process_on_startgame>(this));
    g_game->frame_callbacks.remove(level_hook<&igame_level::do_process_on_level_begin>(this));
}

void igame_level::name(const char* level)
{
    // Null and "" both end up as the empty name, so unload can pass "" to forget the level.
    level_name = level && level[0] ? str_shared(level) : str_shared();
    if (level_name.size() == 0) {
        level_folder = str_shared(maps_folder);
        return;
    }
    char folder[512];
    const int length = std::snprintf(folder, sizeof folder, "%s%s\\", maps_folder, level_name.c_str());
    // The prefix takes 13 characters and the closing backslash one, so names of up to 497
    // characters fit together with the terminator. A longer one falls back to the unnamed state,
    // keeping name and folder consistent with each other.
    if (length < 0 || size_t(length) >= sizeof folder) {
        rlog("! level: the name '%s' is too long for a level folder", level_name.c_str());
        level_name = str_shared();
        level_folder = str_shared(maps_folder);
        return;
    }
    level_folder = str_shared(folder);
}

bool igame_level::load_static(const str_shared& level)
{
    name(level.c_str());
    rlog("loading %s%s", level_folder.c_str(), level_desc_name);
    gtl::intrusive_ptr<vfs::ireader> description = open_level_file(level_folder, level_desc_name);
    // Nothing has touched sound, renderer or input yet, so failing here leaves only the name and
    // folder set.
    if (!description) {
        rlog("! level: the description '%s%s' cannot be read; the level '%s' is not loaded", level_folder.c_str(),
             level_desc_name, level_name.c_str());
        return false;
    }
    g_sound->level_load();
    // Read before the description is handed to the renderer, because this function gives up its
    // reference right after that.
    occlusion_stamp = occlusion_stamp_of(*description);
    if (g_render)
        g_sound->set_sector_id_cb(usound::sector_lookup::bind<&urender::server::get_sector_at_position>(g_render));
    engine.loader_log("level-desc");
    if (g_render)
        g_render->level_load(description);
    description = nullptr;
    engine.loader_log("render-misc");
    // Decals are optional: a missing file or an absent renderer skips them and the load still
    // succeeds.
    if (gtl::intrusive_ptr<vfs::ireader> decals = open_level_file(level_folder, "level.decals"); decals && g_render)
        g_render->load_decals(decals);
    engine.loader_log("decals");
    // Input stays captured until unload releases it.
    if (g_input)
        g_input->capture(this, 0);
    engine.loader_log("l-env");
    engine.loader_log("v-env");
    engine.loader_log("l-occ");
    return true;
}

u32 igame_level::occlusion_stamp_of(vfs::ireader& description)
{
    // The size test comes first, so r_u32 runs only when the chunk holds at least the four bytes
    // it reads.
    return description.chunk_find(occlusion_chunk) >= sizeof(u32) ? description.r_u32() : no_occlusion_stamp;
}

void igame_level::unload()
{
    g_entity_scheduler.commit_sync();
    g_sound->level_unload();
    if (g_input)
        g_input->release(this);
    name("");
}

// Needs the sound manager and the main menu to exist still; game, cameras and renderer may already
// be gone.
void igame_level::unload_dynamic()
{
    loaded_from_save = 0;
    g_sound->unload_dynamic();
    mainmenu()->deactivate_all();
    if (g_game && g_game->cameras)
        g_game->cameras->stop_tracks();
    if (g_game)
        g_game->disable_save(false);
    engine.timing().reset_slowmo(1);
    weapon_item_ids.clear(true);
    // The renderer drops the level's static wall marks: a quick load brings
    // the marks of the game it loads, not those of the one it leaves.
    if (g_render)
        g_render->unload_dynamic();
}

void igame_level::loading_profile_data(bool loading)
{
    // The flag changes before the notification, so an on_profile_changed override that asks
    // loading_profile_data() is told the loading is over.
    profile_loading = loading ? 1 : 0;
    if (!loading)
        on_profile_changed();
}

// With the counters at 0, the next counted frame is number 1, which is begin_frame.
void igame_level::on_start(bool reset)
{
    frames = 0;
    frames_since_load = 0;
    if (reset)
        mental->reset();
}

void igame_level::on_frame()
{
    const s32 state = engine.state();
    // Frames count only in these two engine states; in any other state both counters stand still.
    if (state == cengine::state_running || state == cengine::state_quick_loading) {
        ++frames;
        ++frames_since_load;
    }
    if (frames == start_frame)
        process_on_startgame();
    if (frames == begin_frame)
        process_on_level_begin();
    // The second counter exists because on_load resets it alone. After a fresh start both reach 5
    // together and both hooks are queued; after a load at frame 1000, frames is 1005 when this one
    // reaches 5, so only the load hook is queued.
    if (frames_since_load == start_frame)
        process_on_loadgame();
    // Unlike the one-time hooks above, this repeats on each frame from the fifth on, as long as
    // the entity table has entries. ser_share runs before the job enters the pool.
    if (frames >= start_frame && g_entities && g_entities->size() != 0) {
        g_entities->ser_share();
        engine.pool().add(fastdelegate::MakeDelegate<&igame_level::mt_update_use_job>(this));
    }
}

void igame_level::control_entity(uobject* object)
{
    // While deinit_control runs, controlled still names the old object; by the time init_control
    // runs it already names the new one.
    if (controlled)
        controlled->deinit_control();
    controlled = object;
    if (object)
        object->init_control();
}

// Goes through the virtual viewed_entity() rather than the field, so a level that overrides it is
// respected here too.
urender::irender_owner* igame_level::viewed_render_owner() const { return viewed_entity(); }

void igame_level::view_entity(uobject* object)
{
    // Particles and camera tracks are touched only when a view is being left; the first view after
    // none skips this block.
    if (viewed) {
        viewed->deinit_view();
        if (g_game && g_game->hud)
            g_game->hud->stop_all_hud_particles(0xff, false);
        if (g_game && g_game->cameras)
            g_game->cameras->stop_tracks();
        // The level's own track, if it names one, starts after the old tracks are stopped; in the
        // reverse order the stop could end it as well.
        if (params->track.size() != 0 && g_game && g_game->cameras)
            g_game->cameras->play_track(params->track, true, 0, gtl::weak_ptr<uobject>(), 0, -1);
    }
    viewed = object;
    if (object)
        object->init_view();
}

// ---- hooks ----------------------------------------------------------------------

void igame_level::signal_all(const u_vector<ilevel_trigger*>& triggers)
{
    for (u32 i = 0; i < triggers.size(); ++i)
        triggers[i]->signal();
}

void igame_level::do_process_on_startgame()
{
    // The game hears of the start before the triggers do, so scripts they set off run after the
    // game's own start work.
    if (g_game)
        g_game->on_level_start();
    if (!loaded_from_save)
        signal_all(level_start_triggers);
    memory().log_usage(true);
}

void igame_level::do_process_on_loadgame()
{
    // Both start-up hooks are queued on a fresh start, so this test makes the load hook do nothing
    // when no save was applied. It also holds the triggers back while a saved game is still being
    // applied.
    if (!loaded_from_save || (g_game && g_game->serial_state == igame::serial_load_active))
        return;
    signal_all(game_loaded_triggers);
}

void igame_level::do_process_on_level_begin()
{
    if (g_game)
        g_game->on_level_begin();
}

// Only queues the hook; without a game nothing is queued and the start work does not run. The two
// methods below follow the same pattern.
void igame_level::process_on_startgame()
{
    if (g_game)
        g_game->frame_callbacks.add(level_hook<&igame_level::do_process_on_startgame>(this));
}

void igame_level::process_on_loadgame()
{
    if (g_game)
        g_game->frame_callbacks.add(level_hook<&igame_level::do_process_on_loadgame>(this));
}

void igame_level::process_on_level_begin()
{
    if (g_game)
        g_game->frame_callbacks.add(level_hook<&igame_level::do_process_on_level_begin>(this));
}

// Signals at once, inside the caller's call, without going through frame_callbacks; the trigger
// methods below do likewise.
void igame_level::process_on_next_level()
{
    signal_all(level_next_triggers);
}

void igame_level::process_play_video()
{
    signal_all(play_video_triggers);
}

void igame_level::process_stop_video()
{
    signal_all(stop_video_triggers);
}

void igame_level::process_any_input()
{
    signal_all(any_input_triggers);
}

void igame_level::process_game_difficulty()
{
    signal_all(difficulty_triggers);
}

float igame_level::mp_class_immunity(u32 index, u32 hit_type) const
{
    const mp_class_type_rec* cls = mp_class_type(index);
    // An unknown class or a hit type beyond the table gives the neutral factor 1.0, and the range
    // test keeps the index inside the array.
    return cls && hit_type < mp_class_type_rec::hit_type_count ? cls->immunities[hit_type] : 1.0f;
}

// ---- the services' front doors ----

static_assert(std::is_same_v<igame_level::signal_handler, level_signal_bus::handler>);

const str_shared& igame_level::next_level() const
{
    return params->next_level;
}

void igame_level::sound_event_dispatch()
{
    sound_events->dispatch();
}

void igame_level::sound_event_register(const usound::event& event)
{
    sound_events->register_event(event);
}

void igame_level::play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect,
                                 const gtl::weak_ptr<uobject>& parent, const str_shared& locator, u32 color)
{
    particles->play_particles(where, velocity, effect, parent, locator, color);
}

void igame_level::free_particles(const _matrix& m, const gtl::intrusive_ptr<urender::model>& model)
{
    particles->free_particles(m, model);
}

gtl::weak_ptr<uobject> igame_level::play_particles_ex(const _matrix& m, const _vec3<float>& velocity,
                                                      const str_shared& effect, bool flag, u32 life_time, u32 color)
{
    // Called on the class, not on the level's particles object, so that member takes no part; the
    // caller gets a weak pointer to the result.
    return level_particles::play_particles_ex(m, velocity, effect, flag, life_time, color);
}

void igame_level::init_item(const gtl::weak_ptr<uobject>& item)
{
    params->add_item(item);
}

bool igame_level::item_available(u_identifier_typed<1> id)
{
    return params->item_available(id.value());
}

void igame_level::subscribe(const str_shared& name, const signal_handler& call, vs::core* owner)
{
    // Here name is the signal's name and hides the level's own name() inside the method.
    signals->subscribe(name, call, owner);
}

bool igame_level::unsubscribe(const str_shared& name, const signal_handler& call)
{
    return signals->unsubscribe(name, call);
}

void igame_level::signal(const str_shared& name, vs::core* sender, int scope)
{
    signals->signal(name, sender, scope);
}

void igame_level::signal(u32 id, vs::core* sender, int scope)
{
    signals->signal(id, sender, scope);
}

void igame_level::signal_received(u32 id, u16 entity, const str_shared& name, u16 graph_index, int scope)
{
    signals->signal_received(id, entity, name, graph_index, scope);
}
