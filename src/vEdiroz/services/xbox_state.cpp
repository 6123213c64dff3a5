/*
 * Collects platform callbacks, profile listings and failed loads, and turns them into work during
 * one main-thread pass per frame. Other threads reach that pass through a message queue and a file
 * list, each under its own lock. In update() the gamepad mode comes first, then one message, the
 * state flags, the profile load or the achievements, and last one queued save; an early step can
 * end the frame for the later ones.
 */
#include "vEdiroz/services/xbox_state.h"

#include <string.h>

#include <enet/enet.h>

#include "core/archive/u_archive.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/u_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/stable.h"

namespace service = platform_service;

xbox_state* xbox_state::instance = nullptr;

namespace {

const achievement_token* g_achievement_table = nullptr;

// A null table gives null at once, and when two records share an id the first one wins.
const achievement_token* find_token(u16 id)
{
    for (const achievement_token* t = g_achievement_table; t && t->name; ++t)
        if (t->id == id)
            return t;
    return nullptr;
}

using spin_guard = threading::scoped_lock<threading::spin_lock>;
using profile_file = igame::profile_file;

bool menu_level_running()
{
    if (!g_level)
        return false;
    const str_shared menu = core.menu_level();
    return menu.size() && g_level->name() == menu;
}

}  // namespace

// The callbacks are bound to this object's address, so it must stay in place until the destructor
// has unregistered them.
steam_callbacks_receiver::steam_callbacks_receiver() : m_app_id(service::app_id())
{
    m_registrations[service::cb_user_stats_received] = service::register_callback(
        service::cb_user_stats_received,
        service::callback::bind<&steam_callbacks_receiver::steam_user_stats_received>(this));
    m_registrations[service::cb_user_stats_stored] = service::register_callback(
        service::cb_user_stats_stored,
        service::callback::bind<&steam_callbacks_receiver::steam_user_stats_stored>(this));
    m_registrations[service::cb_user_achievement_stored] = service::register_callback(
        service::cb_user_achievement_stored,
        service::callback::bind<&steam_callbacks_receiver::steam_achievement_stored>(this));
    m_registrations[service::cb_dlc_installed] = service::register_callback(
        service::cb_dlc_installed, service::callback::bind<&steam_callbacks_receiver::steam_dlc_installed>(this));
}

steam_callbacks_receiver::~steam_callbacks_receiver()
{
    for (u32 registration : m_registrations)
        service::unregister_callback(registration);
}

void steam_callbacks_receiver::steam_user_stats_received(const service::callback_event& event)
{
    // An answer for another game is ignored. The receiver is a function static that can outlive
    // the xbox_state, hence the null test on instance.
    if (event.game_id == m_app_id && xbox_state::instance)
        xbox_state::instance->push_message(xbox_state::xmsg_user_stats_received, 0);
}

void xbox_state::init()
{
    uassert(!instance);
    new xbox_state;
}

void xbox_state::destroy()
{
    xbox_state* state = instance;
    // Cleared before the delete, so code that runs during destruction finds null instead of a
    // dying object. With no instance the delete does nothing.
    instance = nullptr;
    delete state;
}

xbox_state::xbox_state() : io_lock("io_lock")
{
    uassert(!instance);
    instance = this;
    initialize_network_library();
}

// The network library allocates through the memory manager. It is set up
// once per process: a later profile state finds it ready.
void xbox_state::initialize_network_library()
{
    static bool s_initialized = false;
    if (s_initialized)
        return;
    ENetCallbacks callbacks{};
    callbacks.malloc = [](size_t size) { return memory().main_realloc(nullptr, size, 8, "enet_mem"); };
    callbacks.free = [](void* block) { memory().main_realloc(block, 0, 8, "enet_mem"); };
    // ENet's default reaction to a failed allocation is to abort the process; this empty hook
    // replaces it.
    callbacks.no_memory = [] {};
    // ENet returns 0 for success. After a failure the flag stays false, so the next constructed
    // state tries again.
    s_initialized = enet_initialize_with_callbacks(enet_version_code, &callbacks) == 0;
    if (!s_initialized)
        rlog("! the network library could not be initialised");
}

xbox_state::~xbox_state()
{
    if (instance == this)
        instance = nullptr;
}

const achievement_token* xbox_state::achievement_table() { return g_achievement_table; }

void xbox_state::set_achievement_table(const achievement_token* table)
{
    // Only the pointer is kept, and the pending names point at the records' texts, so those texts
    // must outlive any name not yet sent.
    g_achievement_table = table;
}

void xbox_state::peek_message()
{
    if (!service::up())
        return;
    // Registered only once the service is up, and before run_callbacks, so that the first run
    // already has a receiver.
    static steam_callbacks_receiver receiver;
    service::run_callbacks();
}

void xbox_state::update()
{
    update_gamepad_mode();
    if (!m_active)
        return;
    g_shell_network->update_server();
    const bool was_started = m_started;
    xbox_message message;
    // At most one message is handled per frame. A front message that is not yet due ends the whole
    // update, while an empty queue lets the later steps run.
    switch (pop_message(engine.timing().engine_time(), message)) {
    case message_pop::not_due:
        return;
    case message_pop::taken:
        handle_message(message);
        break;
    case message_pop::empty:
        break;
    }
    if (!m_started)
        console()->execute_deferred("engine_step 1");
    if (process_state())
        return;
    m_started = true;
    // Raised before the test below, so a postponed or failed load starts again in this same frame.
    if (m_profile_load_retry && menu_level_running())
        m_profile_load_requested = true;
    if (m_profile_load_requested)
        start_profile_load(was_started);
    else if (service::up())
        send_achievements();
    if (engine.state() == cengine::state_running && g_level && g_level->load_state() > 4 && g_game) {
        if (save_content_wi* item = g_game->pop_pending_wi())
            item->save(true);
    }
}

void xbox_state::start_profile_load(bool was_started)
{
    // Both flags are cleared first, so the outcome below alone decides about a retry. Example: the
    // first idle frame on a play level sets only the retry flag; once the menu level runs,
    // update() turns that into a request, was_started is true by then, and init_profile is called.
    m_profile_load_requested = false;
    m_profile_load_retry = false;
    // The profile's files are listed at the menu level. A start on another
    // level waits for the menu level instead of losing the first load.
    if (!was_started && !menu_level_running()) {
        m_profile_load_retry = true;
        return;
    }
    if (!init_profile_wi::init_profile())
        m_profile_load_retry = true;
}

void xbox_state::handle_message(const xbox_message& message)
{
    if (message.id == xmsg_profile_files_updated)
        hand_profile_files_to_game();
    else if (message.id == xmsg_user_stats_received)
        receive_achievements();
}

void xbox_state::hand_profile_files_to_game()
{
    if (!g_game)
        return;
    u_vector<profile_file> files;
    {
        spin_guard guard(m_profile_files_lock);
        files = m_profile_files;
    }
    g_game->on_profile_loaded(&files);
}

// True ends update() for this frame. Flags 4 and 12 are taken out wherever they stand in the queue
// and whatever m_hold says; the others go through process_front_flag in order.
bool xbox_state::process_state()
{
    const s32 state = engine.state();
    // Flag 4 is accepted while the engine is waiting too. It is exchanged for flag 12, which shows
    // its box only in the running state.
    if ((state == cengine::state_running || state == cengine::state_waiting) &&
        remove_state(xstate_return_to_menu_corrupt_save)) {
        g_shell_render->stop_video();
        console()->execute_deferred("change_map %s", menu_level_name().c_str());
        push_state(xstate_show_corrupt_save_message, false);
        if (state == cengine::state_waiting)
            engine.loader_finish();
        return true;
    }
    if (state != cengine::state_running)
        return true;
    // The open box has no final answer yet, so no flag is handled, but the rest of update() goes
    // on.
    if (g_shell_menu->is_message_showing())
        return false;
    if (remove_state(xstate_show_corrupt_save_message)) {
        show_message("$return_to_main_menu_corrupted_save_message", 1);
        return true;
    }
    if (process_front_flag())
        return true;
    if (!g_level || g_level->loading_profile_data())
        return false;
    if (report_save_problem())
        return true;
    // Reached only when no problem bit is left. With two bits set, two reports appear one after
    // the other, and only then is the single question about overwriting queued.
    if (m_ask_overwrite_corrupt) {
        m_ask_overwrite_corrupt = false;
        push_state(xstate_ask_overwrite_corrupt, false);
    }
    return false;
}

// The flag is removed before it is examined, so an unknown value is dropped as well. A question
// takes two turns: flag 20 shows the box and queues 21, which is read after the box has closed.
// The answer no simply uses up the flag.
bool xbox_state::process_front_flag()
{
    if (m_states.empty() || m_hold)
        return false;
    const u32 flag = m_states.front();
    m_states.erase(0u);
    switch (flag) {
    case xstate_ask_overwrite_corrupt:
        show_message("$overwrite_corrupt_message", 3);
        push_state(xstate_overwrite_corrupt_answer, false);
        return true;
    case xstate_overwrite_corrupt_answer:
        if (message_box_answer)
            delete_saves(*this, true);
        return true;
    case xstate_ask_overwrite_progress:
        show_message("$overwrite_progress_message", 3);
        push_state(xstate_overwrite_progress_answer, false);
        return true;
    case xstate_overwrite_progress_answer:
        if (message_box_answer) {
            delete_saves(*this, true);
            if (g_level && g_game && !menu_level_running())
                g_game->save_last_cp(g_level->name(), str_shared());
        }
        return true;
    default:
        return false;
    }
}

bool xbox_state::report_save_problem()
{
    if (!g_game)
        return false;
    // A reference into the game's own bits: clearing one here keeps the same report from returning
    // every frame.
    u8& problems = g_game->menu_flags;
    if (problems & igame::problem_user_config) {
        problems &= u8(~igame::problem_user_config);
        show_message("$cannot_load_user_preferences", 1);
    } else if (problems & igame::problem_auto_save) {
        problems &= u8(~igame::problem_auto_save);
        show_message("$corrupt_save", 1);
        g_game->notify_autosave_info(false);
    } else if (problems & igame::problem_level_saves) {
        problems &= u8(~igame::problem_level_saves);
        show_message("$some_levels_are_not_available", 1);
    } else {
        return false;
    }
    m_ask_overwrite_corrupt = true;
    return true;
}

void xbox_state::show_message(const char* text, u32 buttons)
{
    // The menu receives the address of message_box_answer, so this object has to outlive an open
    // box.
    g_shell_menu->show_message(locale{str_shared(text), 0}, buttons, &message_box_answer);
}

void xbox_state::update_gamepad_mode()
{
    if (!g_input)
        return;
    const bool mode = g_input->gamepad_mode();
    if (mode == m_gamepad_mode)
        return;
    const bool was = m_gamepad_mode;
    m_gamepad_mode = mode;
    if (!g_level || g_level->load_state() == 0)
        return;
    if (g_game)
        g_game->notify_gamepad_mode(mode ? 1 : 0);
    // Switching to the pad, or away from it while it is still connected, only changes the texts.
    // With the mode previously on and the pad gone, both tests fail and the code below runs.
    if (g_input->gamepad_connected() || !was) {
        engine.retranslate();
        return;
    }
    // The pad went away during play: the main menu lets the player go on
    // with the mouse.
    const bool menu_shown = g_shell_menu->active_menu_name() != nullptr;
    if (!menu_shown && !menu_level_running())
        console()->execute_deferred("mainmenu");
}

void xbox_state::push_state(e_xstate_flags flag, bool hold)
{
    // Keeping duplicates out lets remove_state stop at its first match. m_hold is written only
    // here, so a held queue is released by pushing a new flag with hold false.
    if (find_state_flag(flag))
        return;
    if (m_states.push_back(u32(flag)))
        m_hold = hold;
}

bool xbox_state::find_state_flag(e_xstate_flags flag) const
{
    for (u32 value : m_states)
        if (value == u32(flag))
            return true;
    return false;
}

bool xbox_state::remove_state(e_xstate_flags flag)
{
    for (u32 i = 0; i < m_states.size(); ++i)
        if (m_states[i] == u32(flag)) {
            m_states.erase(i);
            return true;
        }
    return false;
}

void xbox_state::push_message(u32 id, u32 due_ms)
{
    bool kept;
    {
        spin_guard guard(m_messages_lock);
        kept = m_messages.push_back(xbox_message{id, due_ms});
    }
    grown(kept, "platform messages");
}

// Test and removal share one lock, so the front cannot change in between. A message due at 5000
// stays queued at engine time 4990 and is taken at 5000.
xbox_state::message_pop xbox_state::pop_message(u32 engine_ms, xbox_message& out)
{
    spin_guard guard(m_messages_lock);
    if (m_messages.empty())
        return message_pop::empty;
    if (m_messages.front().due_ms > engine_ms)
        return message_pop::not_due;
    out = m_messages.front();
    m_messages.erase(0u);
    return message_pop::taken;
}

void xbox_state::set_achievement(u16 id)
{
    if (id == no_achievement)
        return;
    const achievement_token* token = find_token(id);
    if (!token)
        return;
    // The name is queued before the id counts as unlocked: if the queue cannot grow,
    // check_achievement keeps answering as before.
    if (!grown(m_pending_names[0].push_back(token->name), "pending achievements"))
        return;
    grown(m_achievements.insert(id, id).first != nullptr, "achievements");
}

bool xbox_state::check_achievement(u16 id, u32) const
{
    return id != no_achievement && m_achievements.find(id) != m_achievements.end();
}

void xbox_state::sync_achievements()
{
    if (service::up())
        service::request_current_stats();
}

bool xbox_state::receive_achievements()
{
    if (!service::up())
        return false;
    // Filled separately and moved into the member only after every query has succeeded. Without a
    // table the result is an empty set and true.
    u_set<u16, u16> unlocked;
    for (const achievement_token* t = g_achievement_table; t && t->name; ++t) {
        bool achieved = false;
        if (!service::get_achievement(t->name, achieved))
            return false;
        if (achieved && !grown(unlocked.insert(t->id, t->id).first != nullptr, "achievements"))
            return false;
    }
    m_achievements = static_cast<u_set<u16, u16>&&>(unlocked);
    return true;
}

void xbox_state::send_achievements()
{
    if (!service::up())
        return;
    // Moved out before the service is called, so a name added during the calls lands in the other
    // list and is not cleared with this batch.
    u_vector<const char*> sending = static_cast<u_vector<const char*>&&>(m_pending_names[0]);
    m_pending_names[0] = static_cast<u_vector<const char*>&&>(m_pending_names[1]);
    if (!sending.empty()) {
        for (const char* name : sending)
            service::set_achievement(name);
        service::store_stats();
    }
    sending.clear();
    m_pending_names[1] = static_cast<u_vector<const char*>&&>(sending);
}

bool xbox_state::set_property(u32 id, s32 value)
{
    m_properties.get(id) = value;
    return true;
}

bool xbox_state::get_property(u32 id, s32& value) const
{
    const auto* entry = m_properties.find(id);
    if (entry == m_properties.end())
        return false;
    value = entry->second;
    return true;
}

void xbox_state::remove_property(u32 id)
{
    m_properties.erase(id);
}

const char* xbox_state::language_code(const char* service_language)
{
    static const char* const table[][2] = {
        {"english", "us"}, {"dutch", "nl"},   {"french", "fr"}, {"german", "de"}, {"italian", "it"},
        {"russian", "ru"}, {"polish", "pl"},  {"czech", "cs"},  {"spanish", "es"}, {"japanese", "jp"},
    };
    // The match is exact and case-sensitive: "german" gives "de", "German" gives null.
    for (const auto& row : table)
        if (service_language && strcmp(row[0], service_language) == 0)
            return row[1];
    return nullptr;
}

void xbox_state::save_default_settings(const u_vector<profile_file>* files)
{
    const char* config = console()->config_name();
    const str_shared name = g_game ? g_game->user_app_data(nullptr, config) : str_shared(config);
    if (files) {
        for (const profile_file& file : *files) {
            // Only the first file with the configuration's name counts. If its check failed, the
            // search stops and the defaults are saved, as when it is not listed.
            if (!same_file_name(file.name, name))
                continue;
            if (file.check)
                return;
            break;
        }
    }
    apply_default_settings(engine.is_very_first_start());
    console()->execute("config_save");
}

void xbox_state::apply_default_settings(bool very_first_start)
{
    if (!service::up() || !very_first_start)
        return;
    const char* code = language_code(service::game_language());
    if (code && localization::g_language_switch)
        localization::g_language_switch(code, false);
}

bool xbox_state::active_user_online() const
{
    return service::up() && service::logged_on();
}

void xbox_state::update_profile_files(u_vector<profile_file>& files)
{
    {
        spin_guard guard(m_profile_files_lock);
        // The three moves exchange the lists, so the caller gets the previous one back. The
        // message is queued after this lock is released, so the two locks never nest here.
        u_vector<profile_file> old = static_cast<u_vector<profile_file>&&>(m_profile_files);
        m_profile_files = static_cast<u_vector<profile_file>&&>(files);
        files = static_cast<u_vector<profile_file>&&>(old);
    }
    push_message(xmsg_profile_files_updated, 0);
}

void xbox_state::load_active(u_archive& archive, u16)
{
    // Reads the same fields in the same order as save_active writes them, so change both together.
    rich_presence_location = archive.r_s32(0, "_rich_presence_location");
    rich_presence_action = archive.r_s32(0, "_rich_presence_action");
}

void xbox_state::save_active(u_archive& archive)
{
    archive.w_s32(0, "_rich_presence_location", "s32", rich_presence_location);
    archive.w_s32(0, "_rich_presence_action", "s32", rich_presence_action);
}
