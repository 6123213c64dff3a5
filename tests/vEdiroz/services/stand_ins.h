/*
 * Replaces the engine's interfaces with small classes that log a call or answer it from public
 * fields. A test sets the fields, points the engine's globals at the objects and drives the code
 * under test; rlog then carries the calls into the log capture, where g_logged refers to the
 * captured lines and reached() picks out the marked ones. Clearing g_logged therefore starts a new
 * observation. The objects own none of the raw pointers they hold, so a test has to keep the
 * targets alive.
 */
#pragma once
// The game, level, main menu and input manager as the profile state, the
// save content and the engine commands reach them. Each call the tests look
// for is logged as "= ...", so a run's log lines show what was reached and
// in which order.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/fs/storage.h"
#include "core/log/log.h"
#include "game/hud/dialog_mode.h"
#include "menu/menu_manager.h"
#include "support/log_capture.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace stand_ins {

using lines = std::vector<std::string>;

// The lines of the test's support::log_capture.
inline lines& g_logged = support::log_capture::lines();

// The "= " lines logged since the last clear.
inline lines reached()
{
    lines out;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // does not scan the rest.
    for (const std::string& line : g_logged)
        if (line.rfind("= ", 0) == 0)
            out.push_back(line);
    return out;
}

// Compares whole lines and looks at unmarked ones too, such as the "^change_map ..." line of a
// console command, which reached() leaves out.
inline bool logged(const std::string& line)
{
    for (const std::string& each : g_logged)
        if (each == line)
            return true;
    return false;
}

class icon final : public ui_item {
public:
    void render(const ui_rect&) const override {}
};

// A game with saves: writes fixed bodies and answers the enumeration from
// a table; "broken_save" cannot be read.
class game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}

    void maploader_end(int& warm) override
    {
        warm = 0;
        rlog("= game maploader_end");
    }
    // The brackets make an empty save name visible: level l01_docks without a name logs "l01_docks
    // []".
    void save_last_cp(const str_shared& level, str_shared save_name) override
    {
        rlog("= game save_last_cp %s [%s]", level.c_str(), save_name.c_str());
    }
    // Hands the item over and forgets it, so a second call gives null and the caller becomes its
    // owner.
    save_content_wi* pop_pending_wi() override
    {
        save_content_wi* item = pending;
        pending = nullptr;
        return item;
    }
    void notify_gamepad_mode(int mode) override { rlog("= game notify_gamepad_mode %d", mode); }
    void notify_autosave_info(bool from_state) override { rlog("= game notify_autosave_info %d", from_state); }
    void gamesave(const char* name) override { rlog("= game gamesave %s", name); }
    void continue_game() override { rlog("= game continue_game"); }
    // The level is filled in even when the answer is false, and the name is left as the caller
    // passed it.
    bool check_save(str_shared& level, const char*& name, int resolve) override
    {
        rlog("= game check_save %s %d", name, resolve);
        level = save_level;
        return save_good;
    }
    void cancel_save() override { rlog("= game cancel_save"); }
    const str_shared& autosave_level_name() const override { return autosave_level; }
    void clear_autosave_level_name() override
    {
        autosave_level = str_shared();
        rlog("= game clear_autosave_level_name");
    }
    int maploader_mp(const str_shared& map) override
    {
        rlog("= game maploader_mp %s", map.c_str());
        return 0;
    }

    bool save_data_ready(u32& size) override
    {
        size = 4;
        return ready;
    }
    void load_levels_source(const str_shared& level) override { rlog("= game load_levels_source %s", level.c_str()); }
    bool save_long_save(vfs::istorage& out) override
    {
        out.w_printf("long");
        return true;
    }
    bool save_player_bin(vfs::istorage*, vfs::istorage& out) override
    {
        out.w_printf("player");
        return true;
    }
    // Appends to the caller's list. touch_save then refuses the last of the three names, so a
    // complete listing ends with two files.
    void enum_player_saves(u_vector<str_shared>& names) override
    {
        for (const char* name : {"user.cfg", "good_save", "broken_save"})
            EXPECT_TRUE(names.push_back(str_shared(name)));
    }
    str_shared get_save_name(const char* name) override { return str_shared(name); }
    // A refused save returns before either output is written, so the caller's values stay as they
    // were.
    bool touch_save(const str_shared& name, str_shared& map_name, s32& player_data, bool) override
    {
        if (std::strcmp(name.c_str(), "broken_save") == 0)
            return false;
        map_name = str_shared("map_of_save");
        player_data = 1;
        return true;
    }
    void delete_save(const str_shared& name) override { rlog("= game delete_save %s", name.c_str()); }
    bool start_profile_load() override
    {
        rlog("= game start_profile_load");
        return true;
    }
    bool profile_load_next() override { return true; }
    // Logs -1 for a null list, which keeps it apart from an empty one, logged as 0. With
    // save_defaults set it calls back into the state that is just notifying it, so that state must
    // cope with being re-entered from here.
    void on_profile_loaded(const u_vector<profile_file>* files) override
    {
        rlog("= game on_profile_loaded %d", files ? int(files->size()) : -1);
        if (save_defaults && xbox_state::instance)
            xbox_state::instance->save_default_settings(files);
    }
    const ui_item* storage_icon_item() const override { return &icon_item; }
    const ui_item* storage_background_item() const override { return &background_item; }

    bool ready = true;
    bool save_good = false;
    bool save_defaults = false;
    str_shared save_level;
    str_shared autosave_level;
    // Nothing here deletes the item: one that pop_pending_wi has not handed out must be deleted by
    // the test.
    save_content_wi* pending = nullptr;
    icon icon_item;
    icon background_item;
};

class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

class level final : public igame_level {
public:
    explicit level(const char* level_name) : level_name(level_name) {}

    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return dialog_part; }
    const str_shared& next_level() const override { return level_name; }
    s32 load_state() const override { return state; }
    bool loading_profile_data() const override { return loading_profile; }

    str_shared level_name;
    // The load state in which the tests expect saves to be written and gamepad changes to be
    // reported; with 4 a queued save stays where it is.
    s32 state = 5;
    bool loading_profile = false;
    quiet_dialog dialog_part;
};

class menus final : public umainmenu::menu_manager {
public:
    umainmenu::ui_menu* active_menu() override { return page; }
    void hide_active_menu() override { rlog("= menu hide_active_menu"); }
    // Only logs: page does not change, and the caller gets no menu to work with.
    umainmenu::ui_menu* show(const str_shared& menu, const gtl::weak_ptr<uobject>&) override
    {
        rlog("= menu show %s", menu.c_str());
        return nullptr;
    }
    void init() override { rlog("= menu init"); }
    void notification(const str_shared& name) override { rlog("= menu notification %s", name.c_str()); }
    // Logs the text's key and the button value, as in "= menu message $corrupt_save 1". The
    // callback is ignored; an answer travels only through answer_to, which must stay valid until
    // close() has written to it.
    void show_message(const locale& text, const umainmenu::message_callback&, const str_shared&, u32 buttons,
                      bool, bool* answer_to) override
    {
        rlog("= menu message %s %u", text.key.c_str(), buttons);
        answer = answer_to;
        showing = true;
    }
    // The user closes the box with `choice`.
    void close(bool choice)
    {
        // Boxes shown without an answer pointer just close. The choice is stored before showing is
        // cleared, so whoever sees the box gone can already read it.
        if (answer)
            *answer = choice;
        showing = false;
    }
    bool is_message_showing() const override { return showing; }

    umainmenu::ui_menu* page = nullptr;
    bool showing = false;
    bool* answer = nullptr;
};

// An input manager whose gamepad state the test sets.
class input final : public cinput_manager_core {
public:
    // Connection and mode are set separately, so a test can change them independently. Nothing is
    // announced here; the state notices at its next update_gamepad_mode.
    void pad(bool connected, bool mode)
    {
        set_gamepad_connected(connected);
        set_gamepad_mode(mode);
    }
    // The base class stores the value first, so the option is already in force when the line
    // appears in the log.
    void set_option_vibration(bool value) override
    {
        cinput_manager_core::set_option_vibration(value);
        rlog("= input option_vibration %d", value);
    }
};

} // namespace stand_ins
