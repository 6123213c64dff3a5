// The interface passes without a device (the recorder writes to a device
// that writes its calls down): the main menu's clear and its middle third
// on a triple-wide screen, with the interface's width reduction around it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_manager.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/front/crender.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/window/window.h"

namespace {

// A menu that clears the screen and notes the width reduction and the
// window width it was drawn with.
class clearing_menu final : public umainmenu::menu_manager {
public:
    clearing_menu() { page.flags = 0x80; }
    umainmenu::ui_menu* active_menu() override { return &page; }
    void render() override
    {
        reduced.push_back(ui_item::ef3_reduce_width());
        widths.push_back(engine.window().width());
    }

    umainmenu::ui_menu page;
    std::vector<bool> reduced;
    std::vector<u32> widths;
};

class ui_passes : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int native = 0;
        engine.window().initialize(1920, 1080, true, &native, &native);
        m_saved = g_mainmenu;
        umainmenu::install(&menu);
    }
    void TearDown() override
    {
        umainmenu::install(m_saved);
        ui_item::ef3_reduce_width(true);
        engine.window().on_resized(1920, 1080);
    }

    // The recorded calls that begin with `prefix`.
    std::vector<std::string> calls(const char* prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : on.device.calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    clearing_menu menu;
    test_backend::recorder_on_double on;

private:
    umainmenu::menu_manager* m_saved = nullptr;
};

TEST_F(ui_passes, a_menu_on_a_triple_wide_screen_is_drawn_into_the_middle_third)
{
    engine.window().on_resized(3000, 1000);
    rimpl.rpass_mainmenu();
    backend_mt.kickoff(false);
    EXPECT_EQ(calls("clear_rtv").size(), 1u) << "the page asks for a clear";
    const std::vector<std::string> viewports = calls("set_viewport");
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].rfind("set_viewport 1000 0 1000 1000", 0), 0u);
    EXPECT_EQ(viewports[1].rfind("set_viewport 0 0 3000 1000", 0), 0u);
    EXPECT_EQ(menu.reduced, std::vector<bool>{false});
    EXPECT_EQ(menu.widths, std::vector<u32>{1000}) << "the menu lays itself out in a third";
    EXPECT_EQ(engine.window().width(), 3000u) << "the whole width again after the pass";
    EXPECT_TRUE(ui_item::ef3_reduce_width()) << "on again after the pass on a triple-wide screen";
}

TEST_F(ui_passes, a_menu_on_a_plain_screen_takes_the_whole_window)
{
    menu.page.flags = 0;
    rimpl.rpass_mainmenu();
    backend_mt.kickoff(false);
    EXPECT_TRUE(calls("clear_rtv").empty());
    EXPECT_TRUE(calls("set_viewport").empty());
    EXPECT_EQ(menu.reduced, std::vector<bool>{true});
    EXPECT_EQ(menu.widths, std::vector<u32>{1920});
    EXPECT_FALSE(ui_item::ef3_reduce_width()) << "the reduction is on exactly on triple-wide screens";

    engine.window().on_resized(640, 0);
    menu.reduced.clear();
    rimpl.rpass_mainmenu();
    EXPECT_TRUE(menu.reduced.empty()) << "a window of no height draws no menu";
}

} // namespace
