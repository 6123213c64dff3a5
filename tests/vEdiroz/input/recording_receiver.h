#pragma once
// A receiver that writes down every event it gets, one short text each, so
// a test compares whole sequences and a failure shows what arrived:
//   "press a1 k17 s0 r0"    action, key, modifier state, re-sent
//   "release a1 k17 s9 r0"
//   "hold a1 k17 s0"
//   "move 3 -2 w10 s0"      dx, dy, wheel, modifier state
//   "pad 0 0 0 0 0 0"       sticks and triggers, two decimals
//   "capture", "lose"

#include <cstdio>
#include <string>
#include <vector>

#include "core/strings/u_string.h"
#include "vEdiroz/input/receiver.h"

class recording_receiver final : public uinput::receiver {
public:
    void r_on_key_press(int action, int key, int shift_state, int resent) override
    {
        add("press a%d k%d s%d r%d", action, key, shift_state, resent);
    }
    void r_on_key_release(int action, int key, int shift_state, int resent) override
    {
        add("release a%d k%d s%d r%d", action, key, shift_state, resent);
    }
    void r_on_key_hold(int action, int key, int shift_state) override
    {
        add("hold a%d k%d s%d", action, key, shift_state);
    }
    void r_on_mouse_move(float dx, float dy, int wheel, int shift_state) override
    {
        add("move %g %g w%d s%d", dx, dy, wheel, shift_state);
    }
    void r_on_pad(float mx, float my, float lx, float ly, float lt, float rt) override
    {
        add("pad %.2f %.2f %.2f %.2f %.2f %.2f", mx, my, lx, ly, lt, rt);
    }
    void r_on_capture() override { events.push_back("capture"); }
    void r_on_release() override { events.push_back("lose"); }

    // The events so far, forgetting them.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    // The events whose text starts with `prefix`, forgetting all.
    std::vector<std::string> take(const char* prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& event : take())
            if (event.rfind(prefix, 0) == 0)
                kept.push_back(event);
        return kept;
    }

    std::vector<std::string> events;

private:
    template <class... A>
    void add(const char* format, A... arguments)
    {
        char text[128];
        std::snprintf(text, sizeof(text), format, arguments...);
        // "-0.00" and "0.00" mean the same to a test.
        std::string line(text);
        for (size_t at; (at = line.find("-0.00")) != std::string::npos && (at + 5 == line.size() || line[at + 5] == ' ');)
            line.erase(at, 1);
        events.push_back(line);
    }
};

// A small action table in the game's form: the first row is nameless.
inline const u_token test_actions[] = {
    {"", 91},        {"forward", 1},  {"back", 2},      {"jump", 11},   {"crouch", 12},
    {"wpn_fire", 29}, {"wpn_aim", 30}, {"time", 33},     {"use", 35},    {"console", 39},
    {"wpn_knife", 52}, {"quit", 38},  {"x_only", 70},   {nullptr, 0},
};
