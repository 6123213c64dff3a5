#pragma once
// Name tables: the names that running code compares and hands on, interned
// once.
//
// Code all over the engine compares names by handle: menu controls, message
// keys, input buttons, fonts, and in the game animation actions, parameters,
// signals and sounds. Interning a name costs a CRC, a hash-chain walk and the
// string table's lock, so names used while the game runs are interned once,
// into a name table: a structure with one str_shared member per name, docked
// with string type 0 in the listed order the first time the table's accessor
// is called, and read afterwards without any lookup:
//
//     if (control->name() == menu_names()->list_box) ...
//
// A member is the same node as every other type-0 handle of its text (from a
// data file, a script or a console line), so that comparison is a pointer
// comparison. Callers that only compare take no reference; callers that keep
// a name copy the handle, which takes its own.
//
// Layout: an empty handle, one handle per listed name in list order, an empty
// handle, and nothing else (checked where each table is defined). Some
// readers walk a run of members as an array; at() gives the same by index.
// A member's identifier is its text without a leading '$', with 'n' before a
// leading digit and '_' after a C++ keyword ("$yes" -> yes, "0" -> n0,
// "default" -> default_).
//
// Threads: any thread may call an accessor. The first call builds the table
// while holding its unit's init spin lock; building takes the string table's
// mutex inside that lock, never the other way round. Later calls cost one
// acquire load: no lock, no reference count change. A table nothing asks for
// is never built; a built table never changes and lives until the process
// ends (its handles are released only by an ordinary exit).
//
// This header also carries the mechanism the game's tables share
// (game/name_tables.h). Tables are declared from a list macro,
// X(identifier, "text") per name, so the members, the texts and the count
// come from one list and cannot drift apart.

#include <atomic>
#include <cassert>
#include <cstring>

#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"

namespace name_tables {

// Docks every listed text into its member, in list order, with type 0.
template <class Holder>
void dock(Holder& holder)
{
    for (u32 i = 0; i < Holder::name_count; ++i) {
        const char* text = Holder::texts[i];
        holder.*Holder::members[i] = str_shared(text, u32(std::strlen(text)), 0);
    }
}

// The accessor's first-use path: the unlocked acquire load sees either null
// or a complete table, because the table is stored with release order after
// it was built, under the lock.
template <class Holder>
const Holder* first_use(std::atomic<const Holder*>& inst, threading::spin_lock& init_lock,
                        const Holder* (*build)())
{
    const Holder* table = inst.load(std::memory_order_acquire);
    if (table)
        return table;
    threading::scoped_lock<threading::spin_lock> guard(init_lock);
    table = inst.load(std::memory_order_relaxed);
    if (!table) {
        table = build();
        inst.store(table, std::memory_order_release);
    }
    return table;
}

} // namespace name_tables

#define VEDIROZ_NAME_MEMBER(id, text) str_shared id;
#define VEDIROZ_NAME_COUNT(id, text) +1
#define VEDIROZ_NAME_TEXT(id, text) text,
#define VEDIROZ_NAME_POINTER(id, text) &self::id,

// Declares the table class string_holder_<table> and its accessor <table>(),
// which never returns null.
#define VEDIROZ_NAME_TABLE(table, LIST)                                                   \
    class string_holder_##table {                                                         \
    public:                                                                               \
        using self = string_holder_##table;                                               \
        static constexpr u32 name_count = 0 LIST(VEDIROZ_NAME_COUNT);                     \
        static const char* const texts[name_count];                                       \
        static str_shared self::*const members[name_count];                               \
                                                                                          \
        string_holder_##table() { name_tables::dock(*this); }                             \
        string_holder_##table(const string_holder_##table&) = delete;                     \
        string_holder_##table& operator=(const string_holder_##table&) = delete;          \
                                                                                          \
        /* The listed name at `index` (0 is the first listed name). */                    \
        const str_shared& at(u32 index) const                                             \
        {                                                                                 \
            assert(index < name_count);                                                   \
            return this->*members[index];                                                 \
        }                                                                                 \
                                                                                          \
        str_shared leading; /* always empty */                                            \
        LIST(VEDIROZ_NAME_MEMBER)                                                         \
        str_shared trailing; /* always empty */                                           \
    };                                                                                    \
    const string_holder_##table* table()

// Defines a declared table in its unit: the texts, the member list, the
// building function internal_<table>() (a function-local static, so an
// ordinary exit releases the handles) and the accessor with its cached
// pointer. `init_lock` is the unit's spin lock, shared by its tables.
#define VEDIROZ_NAME_TABLE_DEFINE(table, LIST, init_lock)                                  \
    const char* const string_holder_##table::texts[] = {LIST(VEDIROZ_NAME_TEXT)};          \
    str_shared string_holder_##table::self::*const string_holder_##table::members[] = {    \
        LIST(VEDIROZ_NAME_POINTER)};                                                       \
    static_assert(sizeof(string_holder_##table) ==                                         \
                      (string_holder_##table::name_count + 2) * sizeof(str_shared),        \
                  "a name table holds its handles one after another and nothing else");   \
    static const string_holder_##table* internal_##table()                                 \
    {                                                                                      \
        static const string_holder_##table inst;                                           \
        return &inst;                                                                      \
    }                                                                                      \
    const string_holder_##table* table()                                                   \
    {                                                                                      \
        static std::atomic<const string_holder_##table*> inst{nullptr};                    \
        return name_tables::first_use(inst, init_lock, internal_##table);                  \
    }

// ---- the engine's tables -------------------------------------------------

// 121 names.
#define VEDIROZ_NAMES_ENGINE_STRINGS(X) \
    X(lmb, "$lmb") \
    X(rmb, "$rmb") \
    X(mmb, "$mmb") \
    X(mouse_3, "$mouse_3") \
    X(mouse_4, "$mouse_4") \
    X(mouse_5, "$mouse_5") \
    X(mouse_6, "$mouse_6") \
    X(mouse_7, "$mouse_7") \
    X(x_left_thumb, "x_left_thumb") \
    X(x_right_thumb, "x_right_thumb") \
    X(x_right_shoulder, "x_right_shoulder") \
    X(x_left_shoulder, "x_left_shoulder") \
    X(x_right_trigger, "x_right_trigger") \
    X(x_left_trigger, "x_left_trigger") \
    X(level, "$level") \
    X(autosave, "$autosave") \
    X(key_not_defined, "$key_not_defined") \
    X(key_already_defined, "$key_already_defined") \
    X(normal, "$normal") \
    X(any, "$any") \
    X(deathmatch, "$deathmatch") \
    X(team_deathmatch, "$team_deathmatch") \
    X(cooperative, "$cooperative") \
    X(siege, "$siege") \
    X(capture_point, "$capture_point") \
    X(survival, "$survival") \
    X(not_signed_in_caption, "$not_signed_in_caption") \
    X(not_signed_in_message, "$not_signed_in_message") \
    X(multiplayer_not_signed_in_message, "$multiplayer_not_signed_in_message") \
    X(yes, "$yes") \
    X(no, "$no") \
    X(ok, "$ok") \
    X(cancel, "$cancel") \
    X(some_levels_are_not_available, "$some_levels_are_not_available") \
    X(corrupt_save, "$corrupt_save") \
    X(corrupt_save_ps3, "$corrupt_save_ps3") \
    X(cannot_load_user_preferences, "$cannot_load_user_preferences") \
    X(corrupted_dlc_message, "$corrupted_dlc_message") \
    X(storage_device_has_been_removed_message, "$storage_device_has_been_removed_message") \
    X(insufficient_storage_space_message, "$insufficient_storage_space_message") \
    X(return_to_main_menu_message, "$return_to_main_menu_message") \
    X(return_to_main_menu_corrupted_save_message, "$return_to_main_menu_corrupted_save_message") \
    X(return_to_main_menu_load_not_available_message, "$return_to_main_menu_load_not_available_message") \
    X(no_storage_device_has_been_selected_message, "$no_storage_device_has_been_selected_message") \
    X(overwrite_progress_message, "$overwrite_progress_message") \
    X(game_progress_will_be_lost_message, "$game_progress_will_be_lost_message") \
    X(overwrite_progress_message_pc, "$overwrite_progress_message_pc") \
    X(overwrite_corrupt_message, "$overwrite_corrupt_message") \
    X(invitation_subj, "$invitation_subj") \
    X(invitation_body, "$invitation_body") \
    X(mp_invited, "$mp_invited") \
    X(mp_accepted, "$mp_accepted") \
    X(mp_declined, "$mp_declined") \
    X(mp_left_game, "$mp_left_game") \
    X(mp_player_host, "$mp_player_host") \
    X(overwrite_checkpoint_message, "$overwrite_checkpoint_message") \
    X(loading_profile_data, "$loading_profile_data") \
    X(are_you_sure_you_want_to_perform_this_action, "$are_you_sure_you_want_to_perform_this_action") \
    X(save_data_success, "$save_data_success") \
    X(save_data_fail, "$save_data_fail") \
    X(mp_live_connection_lost, "mp_live_connection_lost") \
    X(restart_game_to_apply, "restart_game_to_apply") \
    X(ps4_corrupted_data, "ps4_corrupted_data") \
    X(n0, "0") \
    X(n1, "1") \
    X(n2, "2") \
    X(n3, "3") \
    X(n4, "4") \
    X(noname, "noname") \
    X(left_hand, "left_hand") \
    X(g_input_hand, "g_input_hand") \
    X(change_storage, "change_storage") \
    X(gamepad_present, "gamepad_present") \
    X(diff_low, "diff_low") \
    X(diff_normal, "diff_normal") \
    X(diff_hard, "diff_hard") \
    X(diff_survival, "diff_survival") \
    X(diff_survival_hard, "diff_survival_hard") \
    X(ranger_mode_checker, "ranger_mode_checker") \
    X(normal_mode_checker, "normal_mode_checker") \
    X(dx9_api, "dx9_api") \
    X(dx11_api, "dx11_api") \
    X(live_connect_checker, "live_connect_checker") \
    X(live_not_connect_checker, "live_not_connect_checker") \
    X(autosave_exist, "autosave_exist") \
    X(net_game_maps, "net_game_maps") \
    X(ps3_save_data, "ps3_save_data") \
    X(ps3_save_data_desc, "ps3_save_data_desc") \
    X(ps3_hdd_save_data_desc, "ps3_hdd_save_data_desc") \
    X(ps3_save_data_long_desc, "ps3_save_data_long_desc") \
    X(ps3_network_parentcontrol, "ps3_network_parentcontrol") \
    X(ps3_disc_error, "ps3_disc_error") \
    X(ps3_creating_game_data, "ps3_creating_game_data") \
    X(ps3_bad_hdd_data, "ps3_bad_hdd_data") \
    X(ps3_going_to_install_game_data, "ps3_going_to_install_game_data") \
    X(ps3_going_to_reinstall_game_data, "ps3_going_to_reinstall_game_data") \
    X(ps3_bad_owner_save_data, "ps3_bad_owner_save_data") \
    X(ps3_reconnect_controller, "ps3_reconnect_controller") \
    X(ps3_installing_trophies, "ps3_installing_trophies") \
    X(sso_psn_connection_lost, "sso_psn_connection_lost") \
    X(xbox_dlc_download_complete, "xbox_dlc_download_complete") \
    X(xbox_device_low_on_free_space, "xbox_device_low_on_free_space") \
    X(xbone_reconnect_controller, "xbone_reconnect_controller") \
    X(leaderboard_not_signed_in, "leaderboard_not_signed_in") \
    X(leaderboard_not_connected_xbox, "leaderboard_not_connected_xbox") \
    X(all_items, "all_items") \
    X(weapons, "weapons") \
    X(levels, "levels") \
    X(gameplay, "gameplay") \
    X(multiplayer, "multiplayer") \
    X(ed_adv_0, "$ed_adv_0") \
    X(ed_adv_1, "$ed_adv_1") \
    X(ed_adv_2, "$ed_adv_2") \
    X(ed_adv_3, "$ed_adv_3") \
    X(ed_adv_4, "$ed_adv_4") \
    X(ed_adv_5, "$ed_adv_5") \
    X(ed_adv_6, "$ed_adv_6") \
    X(ed_adv_7, "$ed_adv_7") \
    X(jp, "jp") \
    X(X_STRINGID_TITLENAME, "X_STRINGID_TITLENAME") \
    X(special_symbols, "special_symbols")

// 10 names.
#define VEDIROZ_NAMES_FONT_NAMES(X) \
    X(regular, "regular") \
    X(symbols, "symbols") \
    X(symbols_ps, "symbols_ps") \
    X(symbols_durango, "symbols_durango") \
    X(menu, "menu") \
    X(map, "map") \
    X(console, "console") \
    X(small, "small") \
    X(editor_symbols, "editor_symbols") \
    X(typewriter, "typewriter")

// 54 names.
#define VEDIROZ_NAMES_MENU_NAMES(X) \
    X(message_menu, "message_menu") \
    X(die_in_game, "die_in_game") \
    X(gamma_menu, "gamma_menu") \
    X(video_confirmation_menu, "video_confirmation_menu") \
    X(ranger_mode_confirm, "ranger_mode_confirm") \
    X(confirmation_menu, "confirmation_menu") \
    X(ui_popup, "ui_popup") \
    X(ui_popup_big, "ui_popup_big") \
    X(ui_nickname, "ui_nickname") \
    X(leaderboard, "leaderboard") \
    X(leaderboard_signout, "leaderboard_signout") \
    X(btn_ok, "btn_ok") \
    X(btn_cancel, "btn_cancel") \
    X(btn_yes, "btn_yes") \
    X(btn_no, "btn_no") \
    X(btn_back, "btn_back") \
    X(btn_easy, "btn_easy") \
    X(btn_normal, "btn_normal") \
    X(btn_hard, "btn_hard") \
    X(btn_ranger, "btn_ranger") \
    X(btn_ranger_hard, "btn_ranger_hard") \
    X(btn_select_episode, "btn_select_episode") \
    X(btn_page_up, "btn_page_up") \
    X(btn_page_down, "btn_page_down") \
    X(btn_new_missions, "btn_new_missions") \
    X(btn_main_story, "btn_main_story") \
    X(btn_change_storage, "btn_change_storage") \
    X(btn_signin, "btn_signin") \
    X(hint_error, "hint_error") \
    X(hint_tos, "hint_tos") \
    X(hint_desc, "hint_desc") \
    X(hint_downloading, "hint_downloading") \
    X(label_email_value, "label_email_value") \
    X(list_box, "list_box") \
    X(list_box_dlc, "list_box_dlc") \
    X(btn_play, "btn_play") \
    X(btn_play_dlc, "btn_play_dlc") \
    X(btn_load_last_checkpoint, "btn_load_last_checkpoint") \
    X(btn_diary, "btn_diary") \
    X(btn_leaderboard, "btn_leaderboard") \
    X(btn_my_stats, "btn_my_stats") \
    X(btn_top_players, "btn_top_players") \
    X(hint_gamer_card, "hint_gamer_card") \
    X(icons_kesh, "icons_kesh") \
    X(icons_dorv, "icons_dorv") \
    X(icons_spinner, "icons_spinner") \
    X(timers_00, "timers_00") \
    X(group, "group") \
    X(checks_ranger_mode, "checks_ranger_mode") \
    X(message, "message") \
    X(nickname, "nickname") \
    X(loc_up_left, "loc_up_left") \
    X(loc_bottom_right, "loc_bottom_right") \
    X(ranger_mode, "ranger_mode")

// Keys of localized texts ("$..."), condition-checker names and the values
// they compare with, read by the menus, the subtitles and the profile state.
VEDIROZ_NAME_TABLE(engine_strings, VEDIROZ_NAMES_ENGINE_STRINGS);
// Font names, read by the subtitles, the world-text action and the menus.
VEDIROZ_NAME_TABLE(font_names, VEDIROZ_NAMES_FONT_NAMES);
// Menus and the controls inside them, looked up by name in loaded menus.
VEDIROZ_NAME_TABLE(menu_names, VEDIROZ_NAMES_MENU_NAMES);
