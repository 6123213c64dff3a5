/*
 * Draws the storage icon and then at most one engine message per pass, through a single manager
 * that lives from create_system_ui to destroy_system_ui.
 */
#include "uRender/front/system_ui.h"

#include "uRender/front/menu_drawing.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace urender {

system_ui_manager* system_ui_manager::instance = nullptr;

system_ui_manager::system_ui_manager(server& render) : m_font(render.create_font(str_shared("console"))) {}

void system_ui_manager::render()
{
    // Drawn ahead of the tests below, so an open console or menu doesn't hide it.
    engine.storage_icon_draw();
    if ((console() && console()->visible()) || g_menu_drawing->visible() || engine.state() != cengine::state_running)
        return;
    const cengine::message_state& message = engine.message();
    const str_shared text = message.text.value();
    // The end time itself is already too late: with until 12.0, nothing shows at 12.0.
    if (text.size() == 0 || message.until <= engine.timing().engine_time())
        return;
    // Every message font is one of ours (the only kind of message_font).
    font* shown = message.font ? static_cast<font*>(message.font.get()) : m_font.get();
    if (!shown)
        return;
    // The font decides everything: a message without one ignores its own x, y, scale and color.
    const bool own = message.font != nullptr;
    shown->set_color(own ? message.color : default_color);
    shown->set_sizei(own ? message.scale : default_size, false);
    shown->set_h_alignment(h_center);
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    shown->outi(own ? message.x : 0, own ? message.y : 0, "%s", text.c_str());
    shown->render(font::rm_normal, 0);
}

// ---- the renderer's slots ----------------------------------------------------------

void server::create_system_ui()
{
    if (!system_ui_manager::instance)
        system_ui_manager::instance = new system_ui_manager(*this);
}

void server::destroy_system_ui()
{
    delete system_ui_manager::instance;
    // Without the reset, create_system_ui would find a dangling pointer and make no new manager.
    system_ui_manager::instance = nullptr;
}

} // namespace urender
