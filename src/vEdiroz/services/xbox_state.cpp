#include "vEdiroz/services/xbox_state.h"

#include <string.h>

#include "core/log/debug.h"
#include "vEdiroz/services/stable.h"

namespace service = platform_service;

xbox_state* xbox_state::instance = nullptr;

namespace {

const achievement_token* g_achievement_table = nullptr;

const achievement_token* find_token(u16 id)
{
    for (const achievement_token* t = g_achievement_table; t && t->name; ++t)
        if (t->id == id)
            return t;
    return nullptr;
}

using spin_guard = threading::scoped_lock<threading::spin_lock>;

}  // namespace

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
    if (event.game_id == m_app_id && xbox_state::instance)
        xbox_state::instance->push_message(xbox_state::xmsg_user_stats_received, 0);
}

xbox_state::xbox_state() : io_lock("io_lock")
{
    uassert(!instance);
    instance = this;
}

xbox_state::~xbox_state()
{
    if (instance == this)
        instance = nullptr;
}

void xbox_state::set_achievement_table(const achievement_token* table)
{
    g_achievement_table = table;
}

void xbox_state::peek_message()
{
    static steam_callbacks_receiver receiver;
    service::run_callbacks();
}

void xbox_state::update(u32 engine_ms)
{
    if (!m_active)
        return;
    xbox_message message;
    if (pop_message(engine_ms, message))
        handle_message(message);
    if (!m_profile_load_requested && service::up())
        send_achievements();
}

void xbox_state::handle_message(const xbox_message& message)
{
    if (message.id == xmsg_user_stats_received)
        receive_achievements();
    // xmsg_profile_files_updated waits for the game's on_profile_loaded; the
    // list stays in place until then. Other ids are dropped.
}

void xbox_state::push_state(e_xstate_flags flag, bool hold)
{
    if (has_state(flag))
        return;
    if (m_states.push_back(u32(flag)))
        m_hold = hold;
}

bool xbox_state::has_state(e_xstate_flags flag) const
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
    spin_guard guard(m_messages_lock);
    m_messages.push_back(xbox_message{id, due_ms});
}

bool xbox_state::pop_message(u32 engine_ms, xbox_message& out)
{
    spin_guard guard(m_messages_lock);
    if (m_messages.empty() || m_messages.front().due_ms > engine_ms)
        return false;
    out = m_messages.front();
    m_messages.erase(0u);
    return true;
}

void xbox_state::set_achievement(u16 id)
{
    if (id == no_achievement)
        return;
    const achievement_token* token = find_token(id);
    if (!token)
        return;
    m_pending_names[0].push_back(token->name);
    m_achievements.insert(id, id);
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
    u_set<u16, u16> unlocked;
    for (const achievement_token* t = g_achievement_table; t && t->name; ++t) {
        bool achieved = false;
        if (!service::get_achievement(t->name, achieved))
            return false;
        if (achieved)
            unlocked.insert(t->id, t->id);
    }
    m_achievements = static_cast<u_set<u16, u16>&&>(unlocked);
    return true;
}

void xbox_state::send_achievements()
{
    if (!service::up())
        return;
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
    for (const auto& row : table)
        if (service_language && strcmp(row[0], service_language) == 0)
            return row[1];
    return nullptr;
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
        u_vector<profile_file> old = static_cast<u_vector<profile_file>&&>(m_profile_files);
        m_profile_files = static_cast<u_vector<profile_file>&&>(files);
        files = static_cast<u_vector<profile_file>&&>(old);
    }
    push_message(xmsg_profile_files_updated, 0);
}
