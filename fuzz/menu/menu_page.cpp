// Arbitrary bytes as the menus file (the archive's options byte says
// whether fields are tagged and records lie in place), its pages then
// opened over a level one after the other, given a few frames and the keys
// a person presses on them (Escape, the arrows, Tab, Return, the pad's
// start), and closed: every page that opened closes again, and the pause
// stack is as it was.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/hud/dialog_mode.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

// The level the pages open over.
class menu_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }

private:
    quiet_dialog m_dialog;
};

constexpr int keys[] = {208, 200, 15, 205, 28, 1, 261, 1};
constexpr u32 pages_tried = 8;

} // namespace

FUZZ_TARGET(menu_page)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    menu_level level;
    g_level = &level;
    umainmenu::menu_manager menus;
    umainmenu::install(&menus);
    const u32 pauses = engine.pause_stack().size();
    menus.load_menus(*input.archive);
    for (u32 i = 0; i < menus.menus().size() && i < pages_tried; ++i) {
        umainmenu::ui_menu* page = menus.show(menus.menus()[i]->name, {});
        if (!page)
            continue;
        for (int key : keys) {
            menus.on_frame();
            if (menus.active_menu())
                menus.active_menu()->r_on_key_press(0, key, 0, 0);
        }
        menus.hide();
        check(menus.active_menu() == nullptr);
        check(engine.pause_stack().size() == pauses);
    }
    menus.release_render_resources();
    umainmenu::install(nullptr);
    g_level = nullptr;
    check(engine.pause_stack().size() == pauses);
    return 0;
}
