#pragma once
// system_ui_manager: what the engine itself shows over every screen, drawn
// by the renderer's system-UI pass: the storage ("saving") icon and the
// engine's on-screen message. One instance, made by the renderer's
// create_system_ui and reached through `instance`; it holds the "console"
// font for messages that name no font of their own.
//
// Threads: main thread (the frame's user-interface passes).

#include "core/memory/intrusive_ptr.h"
#include "uRender/front/font.h"

namespace urender {

class server;

class system_ui_manager {
public:
    // The instance while the renderer has one, else null.
    static system_ui_manager* instance;

    // Message defaults without a font of the message's own.
    static constexpr u32 default_color = 0xFFFF0000;
    static constexpr float default_size = 0.02f;

    explicit system_ui_manager(server& render);

    // The storage icon; then, while the game runs with neither the console
    // nor a menu shown, the engine's message until its end time, centred
    // at its place (normalised, -1..1) in its font, or in the console font
    // at the centre in red.
    void render();
    font* message_font() const { return m_font.get(); }

private:
    gtl::intrusive_ptr<font> m_font;
};

} // namespace urender
