#pragma once
// Stand-ins around the level's input: a controlled object with an input
// queue, script triggers of every input kind that note each call in one
// trace, a renderer that may play a video, an input manager that counts
// re-sends, a network core that records uses, and the fixture that installs
// them with console commands recording the level's deferred lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "game/level/clevel.h"
#include "game/level/level_input_triggers.h"
#include "network/cnet_input.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"

namespace input_test {

using strings = std::vector<std::string>;

// A static inside an inline function is one list for every source file that includes this header.
// It outlives the single test, which is why the fixture clears it in SetUp.
inline strings& trace()
{
    static strings lines;
    return lines;
}

// Swapping leaves the source list empty, so a second call with nothing recorded in between returns
// no lines.
inline strings take(strings& lines)
{
    strings taken;
    taken.swap(lines);
    return taken;
}

// Lines are cut at 199 characters. The arguments go to snprintf as they are, so their types must
// fit the format; a std::string cannot be passed and is joined on outside the call.
template <class... Args>
std::string text(const char* format, Args... args)
{
    char line[200];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// The controlled object: a world object with an input queue.
class driven_object final : public uobject, public cnet_input {
public:
    explicit driven_object(std::string label = "player") : label(std::move(label)) {}

    cnet_input* dcast_cnet_input() override { return this; }
    bool is_alive() const override { return alive; }
    bool rcv_mouse_move(float dx, float dy, int a, int b) override
    {
        mouse.push_back(text("%g %g %d %d", double(dx), double(dy), a, b));
        return true;
    }
    // Only the number of calls is kept; the stick values are dropped.
    bool rcv_pad(float, float, float, float, float, float) override
    {
        ++pads;
        return true;
    }
    // Forgets what reached the object so far.
    void clear()
    {
        netinput_export(0);
        netinput_dispatch(engine.timing().engine_time());
        mouse.clear();
        pads = 0;
    }

    std::string label;
    bool alive = true;
    strings mouse;
    size_t pads = 0;
};

// An empty or expired pointer reads "-", and an object without an input queue reads "other".
inline std::string name_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return "-";
    cnet_input* input = found->dcast_cnet_input();
    // The cast is right only as long as driven_object is the one class with an input queue used in
    // these tests. Another such class would be read as the wrong type here.
    return input ? static_cast<driven_object*>(input)->label : "other";
}

// "action key modifiers time kind", the action in hexadecimal.
inline strings record_text(const u_vector<cnet_input::input_record>& records)
{
    strings lines;
    for (const cnet_input::input_record& r : records)
        lines.push_back(text("%x %u %u %u %u", r.action, r.key, r.modifiers, r.time, r.kind));
    return lines;
}

// Removes the first match and returns at once, since the positions after it have shifted. An item
// that is not in the list changes nothing.
template <class T>
void erase_from(u_vector<T*>& list, T* item)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == item) {
            list.erase(i);
            return;
        }
}

class input_trigger final : public vs::trigger_input {
public:
    input_trigger(std::string name, bool answer) : name(std::move(name)), answer(answer) {}
    bool trigger(int action, u32 kind, const gtl::weak_ptr<uobject>& object, int repeat) override
    {
        // A trigger named "a" called with action 5, kind 1, the player and repeat 0 writes "a 5 1
        // player 0".
        trace().push_back(name + text(" %d %u ", action, kind) + name_of(object) + text(" %d", repeat));
        // The trigger can take itself off the list while the level is still walking it. The
        // pointer is then cleared, so it leaves only once.
        if (leave_from) {
            // The type is spelled out because the list holds base pointers while `this` is the
            // derived class, and deduction would find two different types.
            erase_from<vs::trigger_input>(*leave_from, this);
            leave_from = nullptr;
        }
        return answer;
    }
    std::string name;
    bool answer;
    u_vector<vs::trigger_input*>* leave_from = nullptr;
};

class menu_trigger final : public vs::trigger_menu_event {
public:
    menu_trigger(std::string name, int event) : name(std::move(name)), event(event) {}
    bool check_event(umainmenu::emenu_events e) const override { return int(e) == event; }
    void trigger(umainmenu::emenu_events e, const gtl::weak_ptr<uobject>& object) override
    {
        trace().push_back(name + text(" %d ", int(e)) + name_of(object));
        // The trigger removed may be this one or another, later or earlier in the list. `remove`
        // stays set, and a second call then finds nothing to erase.
        if (remove && list)
            erase_from<vs::trigger_menu_event>(*list, remove);
    }
    std::string name;
    int event;
    vs::trigger_menu_event* remove = nullptr;
    u_vector<vs::trigger_menu_event*>* list = nullptr;
};

class navigation_trigger final : public vs::trigger_navigation {
public:
    explicit navigation_trigger(bool answer) : answer(answer) {}
    bool key_connect_point(int action, int key) override
    {
        trace().push_back(text("navi key %d %d", action, key));
        return answer;
    }
    // The coordinates come by reference and could be changed; they are only noted and left as they
    // were.
    void pad_connect_point(float& x, float& y) override
    {
        trace().push_back(text("navi pad %g %g", double(x), double(y)));
    }
    void navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                            bool flag) override
    {
        trace().push_back("navi interest " + name_of(object) + " " + name_of(item) + text(" %d", flag));
    }
    void on_navi_item_select(const gtl::weak_ptr<uobject>& object, u32 index) override
    {
        trace().push_back("navi select " + name_of(object) + text(" %u", index));
    }
    bool answer;
};

class navi_use_trigger final : public vs::trigger_navi_use {
public:
    void navi_use(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item, bool flag) override
    {
        trace().push_back("use " + name_of(object) + " " + name_of(item) + text(" %d", flag));
    }
};

class video_renderer final : public urender::server {
public:
    bool is_video_playing() override { return playing; }
    bool playing = false;
};

class counting_input final : public cinput_manager_core {
public:
    // Counts the request and sends nothing, so no key reaches the player through a re-send.
    void resend_key_press() override { ++resends; }
    bool gamepad_mode() const override { return pad_mode; }
    // The key's device state, sent to the top receiver as the devices would.
    void hold(u32 key, bool down) { process_kbd(key, down ? 1 : 0, 0); }
    int resends = 0;
    bool pad_mode = false;
};

class recording_network final : public net_core {
public:
    // The use goes into `uses` and not into the shared trace, and the last argument is not
    // recorded.
    void send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, euse_mode mode,
                  u8) override
    {
        uses.push_back(name_of(user) + " " + name_of(used) + text(" %u", u32(mode)));
    }
    strings uses;
};

class quiet_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

// Takes a console command's place while it lives and records its lines.
class recording_command final : public uconsole::command {
public:
    recording_command(const char* name, strings& lines)
        : command(name, flag_enabled | flag_empty_arguments), m_lines(lines)
    {
    }
    // The space is written even when there are no arguments, so a bare "quit" is recorded as "quit
    // " with a space at the end.
    void execute(const char* arguments) override { m_lines.push_back(std::string(name()) + " " + arguments); }

private:
    strings& m_lines;
};

// A running level (frame 5, not the menu level) that controls `player`,
// with every stand-in installed.
class level_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.choose_edition();
        m_render = g_render;
        m_input = g_input;
        m_network = unet;
        g_render = &renderer;
        g_input = &input;
        unet = &network;
        g_game = &game;
        g_level = &level;
        level.name("Oska\\l02_market");
        level.frames = 5;
        level.control_entity(&player);
        for (const char* name : {"skip_video", "mainmenu", "quit", "retranslate"})
            m_commands.push_back(std::make_unique<recording_command>(name, m_lines));
        // Cleared last, so anything written while the level was being set up, or left by an
        // earlier test, does not show.
        trace().clear();
    }
    void TearDown() override
    {
        // Lines still queued are run while the recording commands are in place; otherwise they
        // would wait for a later commit, when other commands may answer to those names.
        console()->execute_commit();
        // The player is declared after the level and so destroyed before it; the level lets go of
        // it while both exist.
        level.control_entity(nullptr);
        g_level = nullptr;
        g_render = m_render;
        g_input = m_input;
        unet = m_network;
    }

    // The console lines the level queued since the last call.
    strings commands()
    {
        // The level's lines are deferred, so they reach the recording commands only at this
        // commit.
        console()->execute_commit();
        return take(m_lines);
    }
    static strings log() { return take(trace()); }

    level_test::manual_clock clock;
    // Declared before the level and so destroyed after it: g_game still points to a living game
    // when the level goes.
    quiet_game game;
    video_renderer renderer;
    counting_input input;
    recording_network network;
    clevel level;
    driven_object player;

private:
    // Every recording command holds a reference to this list, so it must stay declared before them
    // to be destroyed after them.
    strings m_lines;
    std::vector<std::unique_ptr<recording_command>> m_commands;
    urender::server* m_render = nullptr;
    cinput_manager_core* m_input = nullptr;
    net_core* m_network = nullptr;
};

} // namespace input_test
