#pragma once
// The engine's platform state: the queue of pending decisions about the
// signed-in profile and its storage, a small queue of platform messages, the
// profile's file list, its numeric properties, the unlocked achievements and
// the rich-presence values kept in saves.
//
// One instance, reached through xbox_state::instance. The engine calls
// peek_message (runs the platform service's callbacks) and update from the
// main thread; the flag queue, properties and achievements are main-thread
// only. The message queue and the profile-file list each have a spin lock,
// because the profile enumeration finishes on a streaming thread. io_lock
// serialises writes of saves and the configuration to storage.
//
// update() turns the queued state flags and the game's save-problem bits
// into message boxes of the main menu, one box at a time: a report has one
// button, a question two, and the answer lands in message_box_answer. A
// failed load (flag 4) sends the running level back to the menu level and
// reports the damaged save there. Once the first idle frame has passed it
// starts the profile load at the menu level, and it hands the game's queued
// saves to the streaming server while a level runs.

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "platform/service/service.h"
#include "vEdiroz/game/igame.h"

class u_archive;

// A record of the game's achievement table: the name is the achievement's
// identifier at the platform service. Tables end with a record whose name is
// null.
struct achievement_token {
    const char* name;
    u16 id;
};

// Receives the platform service's statistics callbacks; made on the first
// xbox_state::peek_message that finds the service up, and kept until
// process exit.
class steam_callbacks_receiver {
public:
    steam_callbacks_receiver();
    ~steam_callbacks_receiver();
    steam_callbacks_receiver(const steam_callbacks_receiver&) = delete;
    steam_callbacks_receiver& operator=(const steam_callbacks_receiver&) = delete;

    // Queues xmsg_user_stats_received when the answer is for this game.
    void steam_user_stats_received(const platform_service::callback_event& event);
    void steam_user_stats_stored(const platform_service::callback_event&) {}
    void steam_achievement_stored(const platform_service::callback_event&) {}
    void steam_dlc_installed(const platform_service::callback_event&) {}

private:
    u32 m_app_id;
    u32 m_registrations[platform_service::callback_kind_count];
};

class xbox_state {
public:
    enum e_xstate_flags : u32 {
        xstate_return_to_menu_corrupt_save = 4,
        xstate_show_corrupt_save_message = 12,
        xstate_ask_overwrite_corrupt = 20,
        xstate_overwrite_corrupt_answer = 21,
        xstate_ask_overwrite_progress = 22,
        xstate_overwrite_progress_answer = 23,
    };

    enum e_message : u32 {
        xmsg_profile_files_updated = 6,
        xmsg_user_stats_received = 10,
    };

    struct xbox_message {
        u32 id;
        u32 due_ms;   // engine milliseconds; not handled before then
    };

    static constexpr u16 no_achievement = 0xFFFF;

    // What pop_message found at the front of the message queue.
    enum class message_pop { empty, not_due, taken };

    static xbox_state* instance;

    // Start-up makes the instance after the platform service; shut-down
    // clears instance, then deletes it.
    static void init();
    static void destroy();

    // Becomes instance (there is one at a time); the destructor clears it.
    xbox_state();
    ~xbox_state();
    xbox_state(const xbox_state&) = delete;
    xbox_state& operator=(const xbox_state&) = delete;

    // The game's achievement table (see achievement_token); null: none.
    static void set_achievement_table(const achievement_token* table);
    // The table set last; null for none.
    static const achievement_token* achievement_table();

    // Only while the platform service is up: the first such call registers
    // the statistics callbacks, every call runs the service's callbacks.
    // Main thread.
    void peek_message();
    // Once per frame, main thread (the serial half). Reads the gamepad mode,
    // and from activate() on handles one due message, the state flags, the
    // profile load, the achievements to send and the game's queued save.
    void update();
    // The first finished map load.
    void activate() { m_active = true; }
    // The state flags and save-problem bits; true while busy (the rest of
    // update waits for the next frame).
    bool process_state();
    // Follows the input manager's gamepad mode; with a running level tells
    // the game, and either retranslates the texts or, when the pad went
    // away, opens the main menu.
    void update_gamepad_mode();

    // State flags, main thread. An already queued flag changes nothing, not
    // even the hold flag; a new one is appended and the hold flag becomes
    // `hold`. While the hold flag is set, queued flags wait.
    void push_state(e_xstate_flags flag, bool hold);
    bool find_state_flag(e_xstate_flags flag) const;
    bool remove_state(e_xstate_flags flag);
    const u_vector<u32>& states() const { return m_states; }
    bool hold() const { return m_hold; }
    // A save could not be loaded: back to the menu level and report it.
    void on_save_failed() { push_state(xstate_return_to_menu_corrupt_save, false); }

    // Platform messages, any thread.
    void push_message(u32 id, u32 due_ms);
    // Takes the oldest message when its due time has come. A message due
    // later blocks the ones behind it.
    message_pop pop_message(u32 engine_ms, xbox_message& out);

    // Achievements (main thread).
    void set_achievement(u16 id);
    bool check_achievement(u16 id, u32 user = 0) const;
    void sync_achievements();
    // Rebuilds the unlocked set from the service; the set stays as it was
    // when a query fails. False then.
    bool receive_achievements();
    // Tells the service about the pending names and stores once.
    void send_achievements();
    const u_set<u16, u16>& achievements() const { return m_achievements; }
    // The configuration's "xbox_state_data" line restores the set.
    u_set<u16, u16>& achievements() { return m_achievements; }
    u32 pending_achievement_count() const { return m_pending_names[0].size(); }
    // Forgets the achievements not yet sent (a new profile loads).
    void clear_pending_achievements()
    {
        m_pending_names[0].clear();
        m_pending_names[1].clear();
    }

    // Properties (main thread).
    bool set_property(u32 id, s32 value);
    bool get_property(u32 id, s32& value) const;
    void remove_property(u32 id);
    u_map<u32, s32>& properties() { return m_properties; }
    u_map<u32, s32>& net_properties() { return m_net_properties; }

    // With no readable configuration in `files` (null: none listed), the
    // first-start settings, then "config_save" at once. A listed
    // configuration that passed its check keeps everything as it is.
    void save_default_settings(const u_vector<igame::profile_file>* files);
    // On the engine's very first start, switches the text language to the
    // service's game language (through localization::g_language_switch);
    // nothing when the service is down or the language is not known.
    static void apply_default_settings(bool very_first_start);
    // The text-language code of a service language word, or null.
    static const char* language_code(const char* service_language);

    // Profile files.
    threading::spin_lock& profile_files_lock() { return m_profile_files_lock; }
    u_vector<igame::profile_file>& profile_files() { return m_profile_files; }
    // Swaps the list in under its lock and queues xmsg_profile_files_updated.
    void update_profile_files(u_vector<igame::profile_file>& files);
    // Hands a copy of the list, taken under its lock, to the game's
    // on_profile_loaded. The game may save the configuration from there,
    // which records the file under the same lock: so the call runs outside.
    void hand_profile_files_to_game();

    // The rich-presence values in the game's active data.
    void load_active(u_archive& archive, u16 version);
    void save_active(u_archive& archive);

    // Fixed answers of this platform.
    bool valid_device() const { return true; }
    bool valid_user(u32 = 0) const { return true; }
    bool device_has_been_removed() const { return false; }
    bool busy() const { return false; }
    bool guest() const { return false; }
    bool need_return_to_mainmenu() const { return false; }
    // A game invitation that started the program is taken up (none offline).
    void process_game_boot_invitation() {}
    u32 any_online_user() const { return 255; }
    bool check_storage_space() const { return true; }
    bool active_user_online() const;
    bool is_inet_connected() const { return active_user_online(); }
    bool cloud_load() { return false; }
    bool cloud_save() { return false; }
    void init_post_version_chooser() {}

    bool gamepad_mode() const { return m_gamepad_mode; }
    // The presence context a level graph names (location and action ids,
    // 0xFFFF for none): the offline service shows it nowhere and keeps it
    // for the session only.
    void set_context(u16 location, u16 action)
    {
        m_context_location = location;
        m_context_action = action;
    }
    u16 context_location() const { return m_context_location; }
    u16 context_action() const { return m_context_action; }
    bool started() const { return m_started; }
    bool profile_load_requested() const { return m_profile_load_requested; }
    // "change_storage": load the profile again.
    void request_profile_load() { m_profile_load_requested = true; }
    bool profile_load_retry() const { return m_profile_load_retry; }

    threading::mutex io_lock;

    s32 rich_presence_location = 0;
    s32 rich_presence_action = 0;
    u8 new_game_difficulty = 255;
    bool new_game_survival = false;
    bool message_box_answer = false;

    // ENet's version 1.3.0, which the profile state's construction asks for.
    static constexpr u32 enet_version_code = 66304;

private:
    static void initialize_network_library();
    void handle_message(const xbox_message& message);
    // process_state's turn for the queued flags: the oldest flag, when it
    // asks for a box.
    bool process_front_flag();
    // The save-problem bits, one report per call.
    bool report_save_problem();
    void start_profile_load(bool was_started);
    // A message box of the main menu answering into message_box_answer;
    // `buttons` 1 for a report, 3 for a yes/no question.
    void show_message(const char* text, u32 buttons);

    bool m_gamepad_mode = false;
    u16 m_context_location = 0xFFFF;
    u16 m_context_action = 0xFFFF;
    bool m_hold = false;
    bool m_active = false;
    bool m_started = false;
    bool m_profile_load_requested = true;
    bool m_profile_load_retry = false;
    bool m_ask_overwrite_corrupt = false;
    u_map<u32, s32> m_properties;
    u_map<u32, s32> m_net_properties;
    u_set<u16, u16> m_achievements;
    u_vector<u32> m_states;
    threading::spin_lock m_profile_files_lock;
    u_vector<igame::profile_file> m_profile_files;
    threading::spin_lock m_messages_lock;
    u_vector<xbox_message> m_messages;
    u_vector<const char*> m_pending_names[2];
};
