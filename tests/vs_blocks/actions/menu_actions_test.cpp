// The menu blocks over a menu manager holding pages: the show-menu block's
// "finish" at every close of its page, overlays that never finish, the
// refused hints page, the listener cleared when the block goes first, and
// the death page's tips dealt from the block's prefix and range.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "block_round_trip.h"
#include "menu/controls/ui_group_control.h"
#include "menu/menu_manager.h"
#include "menu/ui_random_hint.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/vs_menu_actions.h"
#include "vs_blocks/call_targets.h"

namespace {

using trigger_test::loaded;

// A page with named controls.
class test_page final : public umainmenu::ui_menu {
public:
    test_page(const char* page_name, u8 kind)
    {
        name = str_shared(page_name);
        page_type = kind;
    }
    umainmenu::ui_control* get_control_by_name(const str_shared& control) override
    {
        for (auto& [control_name, made] : controls)
            if (control_name == control)
                return made.get();
        return nullptr;
    }
    std::vector<std::pair<str_shared, std::unique_ptr<umainmenu::ui_control>>> controls;
};

// A menu manager with a few pages, one of them active at a time.
class test_menus final : public umainmenu::menu_manager {
public:
    test_menus()
    {
        // Only "tips" has kind 3, and the refused-pages case depends on that: it opens while
        // g_quick_hints is 1 and is refused at 0. The other two pages have kind 0.
        pages.push_back(std::make_unique<test_page>("pause", 0));
        pages.push_back(std::make_unique<test_page>("tips", 3));
        pages.push_back(std::make_unique<test_page>("die_in_game", 0));
    }
    umainmenu::ui_menu* active_menu() override { return active; }
    umainmenu::ui_menu* find(const str_shared& menu) override
    {
        for (auto& page : pages)
            if (page->name == menu)
                return page.get();
        return nullptr;
    }
    void hide_active_menu() override
    {
        // The active pointer is copied and cleared before deactivated() runs, so code reached from
        // the close already sees no active page. With nothing active the call does nothing, which
        // lets the tests call it freely.
        umainmenu::ui_menu* closed = active;
        active = nullptr;
        if (closed)
            closed->deactivated();
    }
    // The pages here are never activated: closing one by name is closing
    // the active one.
    using umainmenu::menu_manager::hide;
    void hide(const str_shared& menu) override
    {
        // A page that is not the active one is left alone, and its listener is not told.
        if (active && active->name == menu)
            hide_active_menu();
    }
    // The result of find is dereferenced unchecked, so the name must be one of the three made in
    // the constructor.
    test_page& page(const char* name) { return static_cast<test_page&>(*find(str_shared(name))); }

    std::vector<std::unique_ptr<test_page>> pages;
    // Points into pages without owning; null means no page is open. The unique_ptr elements keep
    // the page addresses stable.
    umainmenu::ui_menu* active = nullptr;

protected:
    void open_page(umainmenu::ui_menu& page, const gtl::weak_ptr<uobject>&) override
    {
        // Another page that is open is closed first, so its listener hears of it before the new
        // page becomes active. Opening the page that is already active closes nothing and so
        // signals no "finish".
        if (active != &page)
            hide_active_menu();
        active = &page;
    }
};

class menu_actions : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        umainmenu::install(&menus);
        g_quick_hints = 1;
    }
    void TearDown() override
    {
        // The global manager pointer is taken back here because menus is a member of the fixture
        // and dies after TearDown. The hint switch is global too and is put back so that a row
        // which set it to 0 does not affect later tests.
        umainmenu::install(nullptr);
        g_quick_hints = 1;
        trigger_world::TearDown();
    }
    // With only true the block shows its page as an overlay, with false as the active page.
    vs::action_show_menu& show_menu(bool only, const char* name)
    {
        auto& made = add(graph(), loaded<vs::action_show_menu>(vfx::show_menu_block(only, name)));
        return made;
    }
    // Drains the signal queue after the call, so that a count read on the test's next line
    // includes what the step caused.
    void step(vs::base_action& block, bool on)
    {
        if (on)
            block.activate();
        else
            block.deactivate();
        queue().process();
    }
    test_menus menus;
};

TEST_F(menu_actions, show_menu_finishes_at_every_close_of_its_page_and_never_as_an_overlay)
{
    auto& pause = show_menu(false, "pause");
    // Both blocks name the same page, so the end of the test can also show that an overlay leaves
    // the page's listener empty.
    auto& overlay = show_menu(true, "pause");
    EXPECT_EQ(trigger_test::pin_names(pause),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish"}));
    trigger_test::counter& finished = listen(pause.finish);
    trigger_test::counter& overlay_finished = listen(overlay.finish);
    run(graph());
    test_page& page = menus.page("pause");

    // Two rounds, because the page forgets its listener once it is told: the block has to register
    // again on its second activation for the count to go from 1 to 2.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        step(pause, true);
        EXPECT_EQ(menus.active, &page);
        EXPECT_EQ(page.hide_listener(), &pause);
        menus.hide_active_menu();  // the user closes it
        queue().process();
        EXPECT_EQ(finished.count, round);
        EXPECT_EQ(page.hide_listener(), nullptr) << "told once, then forgotten";
    }
    menus.hide_active_menu();
    EXPECT_EQ(finished.count, 2) << "closing nothing tells nobody";

    // The third opening is closed by the block's own deactivation instead of by the user, which
    // takes the count from 2 to 3.
    step(pause, true);
    step(pause, false);
    EXPECT_EQ(menus.active, nullptr) << "deactivation hides the page";
    EXPECT_EQ(finished.count, 3) << "hiding it is a close like any other";

    step(overlay, true);
    step(overlay, true);
    EXPECT_TRUE(menus.is_overlay(&page));
    EXPECT_EQ(menus.active, nullptr) << "an overlay is not the active page";
    EXPECT_EQ(page.hide_listener(), nullptr);
    step(overlay, false);
    EXPECT_FALSE(menus.is_overlay(&page)) << "one hide_icon removes the page shown twice";
    EXPECT_EQ(overlay_finished.count, 0);
}

TEST_F(menu_actions, refused_pages_register_no_listener_and_signal_nothing)
{
    struct row {
        const char* what;
        const char* page;
        s32 quick_hints;
        bool shown;
        bool logged;
    };
    // "credits" matches no page, so it is refused with a log line. "tips" is refused silently at 0
    // and opens at 1, which is the one row where closing can signal "finish".
    const row rows[] = {
        {"a missing page", "credits", 1, false, true},
        {"a hints page while quick hints are off", "tips", 0, false, false},
        {"a hints page while they are on", "tips", 1, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Made anew in each round, so the missing-page line of the first row is not found again in
        // the later ones.
        support::log_capture log;
        g_quick_hints = r.quick_hints;
        auto& block = show_menu(false, r.page);
        trigger_test::counter& finished = listen(block.finish);
        run(graph());
        step(block, true);
        EXPECT_EQ(menus.active != nullptr, r.shown);
        EXPECT_EQ(log.has((std::string("!G menu '") + r.page + "' is missing").c_str()), r.logged);
        // In the refused rows nothing is open and this does nothing, so "finish" stays at 0; in
        // the shown row it is the one close that is counted.
        menus.hide_active_menu();
        queue().process();
        EXPECT_EQ(finished.count, r.shown ? 1 : 0);
    }
}

TEST_F(menu_actions, a_block_that_goes_first_leaves_no_listener_behind)
{
    test_page& page = menus.page("pause");
    {
        // The block stands outside any graph and on_activate is called directly, so the end of the
        // scope tests its destructor without the test calling unlink.
        vs::action_show_menu block;
        block.menu_name = str_shared("pause");
        block.on_activate();
        EXPECT_EQ(page.hide_listener(), &block);
    }
    EXPECT_EQ(page.hide_listener(), nullptr) << "the destructor clears it";

    auto& linked = show_menu(false, "pause");
    run(graph());
    step(linked, true);
    linked.unlink();
    EXPECT_EQ(page.hide_listener(), nullptr) << "unlink clears it";
    // A close after the block was unlinked must find no listener to tell.
    menus.hide_active_menu();
}

TEST_F(menu_actions, death_menu_deals_the_tips_of_its_prefix_and_opens_the_page)
{
    test_page& death = menus.page("die_in_game");
    auto* tips = new umainmenu::ui_random_hint;
    // The page takes ownership here; the raw pointer stays usable until controls.clear() below.
    death.controls.emplace_back(str_shared("random_hints_00"), tips);

    auto& block = add(graph(), loaded<vs::action_show_death_menu>(vfx::show_death_menu_block("demo_tip", 3)));
    trigger_test::counter& finished = listen(block.finish);
    run(graph());
    step(block, true);
    EXPECT_EQ(menus.active, &death);
    // The order is random, so a copy is sorted for the comparison. The original stays as dealt
    // because its first entry decides the tip shown: an order of 2, 3, 1 shows "demo_tip_2".
    std::vector<u8> dealt(tips->order().begin(), tips->order().end());
    std::sort(dealt.begin(), dealt.end());
    EXPECT_EQ(dealt, (std::vector<u8>{1, 2, 3})) << "each number once";
    const std::string shown = tips->tip().key.c_str();
    EXPECT_EQ(shown, "demo_tip_" + std::to_string(tips->order()[0]));
    step(block, false);
    EXPECT_EQ(finished.count, 0) << "the death menu signals nothing";

    // Without the tip control (or with another kind of control) the page
    // still opens.
    death.controls.clear();
    death.controls.emplace_back(str_shared("random_hints_00"), std::make_unique<umainmenu::ui_group_control>(&death));
    // Closed first, so that an active page at the end can come only from the second block.
    menus.hide_active_menu();
    vs::action_show_death_menu plain;
    plain.on_activate();
    EXPECT_EQ(menus.active, &death);
}

TEST(menu_tips, every_activation_shows_the_next_tip_and_the_order_starts_again)
{
    umainmenu::ui_random_hint tips;
    tips.activate();
    EXPECT_TRUE(tips.tip().key == str_shared()) << "nothing dealt, nothing shown";
    tips.init(str_shared("general_hint"), 4);
    std::vector<std::string> seen;
    // Eight activations over four tips make two rounds. An order of 3, 1, 4, 2 gives 3, 1, 4, 2,
    // 3, 1, 4, 2, so the halves must match: the order is repeated, not dealt again.
    for (int i = 0; i < 8; ++i) {
        tips.activate();
        seen.push_back(tips.tip().key.c_str());
    }
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              std::vector<std::string>(seen.begin() + 4, seen.end()));
    // Sorted only after the halves were compared, since sorting the first half destroys the order
    // that comparison needs.
    std::sort(seen.begin(), seen.begin() + 4);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"general_hint_1", "general_hint_2", "general_hint_3", "general_hint_4"}));
    // Dealing zero tips also has to drop the old ones, or the last "general_hint" key would still
    // be shown.
    tips.init(str_shared("none"), 0);
    tips.activate();
    EXPECT_TRUE(tips.tip().key == str_shared());
}

TEST(menu_blocks, level_data_reads_back_to_the_same_bytes_with_and_without_field_tags)
{
    action_test::reads_back<vs::action_show_menu>(vfx::show_menu_block(true, "pause"));
    action_test::reads_back<vs::action_show_death_menu>(vfx::show_death_menu_block("general_hint", 255));
}

} // namespace
