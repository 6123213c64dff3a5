/*
 * Checks the common trade screen through a subclass that records its labels instead of drawing
 * them, and then the text and key answers of the confirmation dialog. Screen tests write a record
 * to archive bytes and feed it to the screen's own load, so a changed field has to agree between
 * writer and loader. Labels follow a fixed sequence: draw_forward, a draw_label call for each id,
 * then commit_labels, which passes the sorted row to draw_queued_label. The dialog tests either
 * call build_text directly or activate a dialog with a handler that notes its answers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_confirm_dialog.h"
#include "demo/trade/plain_offer.h"
#include "game_data/trade_screen_writer.h"
#include "support/ascii_stable.h"
#include "support/log_capture.h"
#include "uRender/fonts/text_markup.h"
#include "vEdiroz/engine/engine_camera.h"

namespace {

// A screen that records the labels of its row as they are drawn.
class screen_double : public trade_base {
public:
    struct drawn {
        umainmenu::ui_local_label* label;
        // Copied at the moment of drawing, because commit_labels puts the labels back afterwards
        // and a later read through the pointer would give the old place.
        _vec2<float> at;
    };
    void open(vs::itrigger_trade* trigger)
    {
        activate(trigger, nullptr);
        set_active(true);
    }
    void close() { deactivate(false), set_active(false); }
    std::vector<drawn> row;

protected:
    // The address tells the tests which label was drawn, so the order of the row can be compared
    // with the labels themselves.
    void draw_queued_label(umainmenu::ui_local_label& label) override { row.push_back({&label, label.position()}); }
};

void load_record(trade_base& screen, const vfx::trade_base_record& record)
{
    // Declared before the reader and so destroyed after it: the memory behind the reader's pointer
    // stays valid for the whole load.
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_trade_base(out, record); });
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on, with
    // a screen that was not loaded.
    ASSERT_TRUE(archive);
    screen.load(*archive);
    EXPECT_FALSE(archive->failed());
}

std::wstring plain_caption(const support::ascii_stable& table, const locale& text)
{
    return table.plain(text.value());
}

TEST(trade_base, label_rows)
{
    vfx::trade_base_record record;
    // The step between neighbours in a row of several labels; the expected x values below are
    // built from it.
    record.labels_indent = 10;
    screen_double screen;
    load_record(screen, record);
    vfx::plain_offer trigger;
    screen.open(&trigger);

    // None queued: nothing drawn.
    screen.draw_forward();
    screen.commit_labels();
    EXPECT_TRUE(screen.row.empty());

    // One: at its own place.
    screen.label(trade_base::label_exit).position(40, 700);
    screen.draw_forward();
    screen.draw_label(trade_base::label_exit);
    screen.commit_labels();
    ASSERT_EQ(screen.row.size(), 1u);
    EXPECT_EQ(screen.row[0].at.x, 40);
    EXPECT_EQ(screen.row[0].at.y, 700);

    // x = 300, 100, 200: drawn 100, 200, 300 at the leftmost's height, one
    // indent apart (the labels measure nothing here), then put back.
    screen.row.clear();
    // Queued in the order a, b, c, which is not their order by x, so the row comes out right only
    // if commit_labels sorts it.
    umainmenu::ui_local_label& a = screen.label(trade_base::label_exit);
    umainmenu::ui_local_label& b = screen.label(trade_base::label_sell);
    umainmenu::ui_local_label& c = screen.label(trade_base::label_info_show);
    a.position(300, 10);
    b.position(100, 20);
    c.position(200, 30);
    screen.draw_forward();
    screen.draw_label(trade_base::label_exit);
    screen.draw_label(trade_base::label_sell);
    screen.draw_label(trade_base::label_info_show);
    screen.commit_labels();
    ASSERT_EQ(screen.row.size(), 3u);
    EXPECT_EQ(screen.row[0].label, &b);
    EXPECT_EQ(screen.row[1].label, &c);
    EXPECT_EQ(screen.row[2].label, &a);
    for (u32 i = 0; i < 3; ++i) {
        // Gives 100, 110 and 120. The height is 20 throughout, because b stands leftmost.
        EXPECT_FLOAT_EQ(screen.row[i].at.x, 100 + 10.0f * float(i));
        EXPECT_EQ(screen.row[i].at.y, 20);
    }
    // While drawn, a stood at 120 and c at 110, so these values hold only if the places were
    // restored.
    EXPECT_EQ(a.position().x, 300);
    EXPECT_EQ(b.position().y, 20);
    EXPECT_EQ(c.position().x, 200);

    // select_hidden: the select label is not queued, the others are.
    screen.draw_forward();
    screen.select_hidden = 1;
    screen.draw_label(trade_base::label_select);
    screen.draw_label(trade_base::label_buy);
    // Id 9 adds nothing to the queue either: of the three calls, label_buy alone counts.
    screen.draw_label(9);
    EXPECT_EQ(screen.queued_labels(), 1u);

    // Charity mode: ids 2 and 5 queue the "_c" labels.
    screen.close();
    trigger.charity = true;
    screen.open(&trigger);
    screen.draw_forward();
    screen.draw_label(trade_base::label_change);
    screen.draw_label(trade_base::label_buy);
    ASSERT_EQ(screen.queued_labels(), 2u);
    EXPECT_NE(screen.queued_label(0), &screen.label(trade_base::label_select));
    EXPECT_TRUE(screen.charity_mode());
    // The flag was left at 1 by the step above, so a zero here comes from closing and opening
    // again.
    EXPECT_EQ(screen.select_hidden, 0) << "activation shows the select label again";
}

// The gaps come from the series 1, 4, 13, 40, where the next is three times the last plus one, and
// are returned largest first. A count of 14 starts at 13, but a count of 40 also starts at 13,
// since a gap of 40 would pair nothing among 40 items. A count of 1 still yields the gap 1.
TEST(trade_base, shell_sort_gaps)
{
    const struct {
        u32 count;
        std::vector<u32> gaps;
    } rows[] = {{1, {1}}, {2, {1}}, {5, {4, 1}}, {9, {4, 1}}, {14, {13, 4, 1}}, {40, {13, 4, 1}}};
    for (const auto& row : rows) {
        u32 gaps[16];
        const u32 n = trade_base::label_gaps(row.count, gaps, 16);
        // Compares the first n entries alone; the rest of the array is never initialised.
        EXPECT_EQ(std::vector<u32>(gaps, gaps + n), row.gaps) << row.count;
    }
}

TEST(trade_base, cost_in_the_labels)
{
    support::ascii_stable table;
    table.add("buy_key", L"buy for <cost>");
    table.add("plain_key", L"sell");
    // 200 characters stand before the placeholder, so the cut falls long before it and the cost
    // cannot show.
    std::wstring long_text(200, L'x');
    table.add("long_key", long_text + L"<cost>");
    screen_double screen;
    load_record(screen, {});
    const struct {
        const char* key;
        // Passed unsigned but shown signed: u32(-250) is 4294967046 and reads as -250 in the
        // label.
        u32 cost;
        u8 id;
        std::wstring shown;
    } rows[] = {
        {"buy_key", 0, trade_base::label_buy, L"buy for 0"},
        {"buy_key", u32(-250), trade_base::label_buy, L"buy for -250"},
        {"plain_key", 5, trade_base::label_sell, L"sell"},
        // Cut to 31 characters and the terminator.
        {"long_key", 7, trade_base::label_sell, std::wstring(31, L'x')},
    };
    for (const auto& row : rows) {
        // Rows share labels, so a later row also checks that the new text replaces the one before
        // it.
        screen.update_label_text(row.id, str_shared(row.key), row.cost);
        EXPECT_EQ(plain_caption(table, screen.label(row.id).caption()), row.shown) << row.key;
    }
    // Other ids change nothing.
    const locale before = screen.label(trade_base::label_exit).caption();
    screen.update_label_text(trade_base::label_exit, str_shared("buy_key"), 1);
    EXPECT_EQ(screen.label(trade_base::label_exit).caption().key, before.key);
}

// The progress is the time since start divided by the duration: (1400 - 1000) / 800 is 0.5. At
// 1800 the quotient would be 1; the result is held just below that and start, taken by reference,
// becomes -1. From then on the function returns -1, which means that no blink runs.
TEST(trade_base, money_blink_ends_at_its_last_frame)
{
    s32 start = 1000;
    EXPECT_FLOAT_EQ(trade_base::blink_progress(start, 800, 1400), 0.5f);
    EXPECT_EQ(start, 1000);
    EXPECT_FLOAT_EQ(trade_base::blink_progress(start, 800, 1800), 0.99999f);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(trade_base::blink_progress(start, 800, 1900), -1.0f);
    // Without an animation the blink is the configured colour unchanged.
    vfx::trade_base_record record;
    record.disabled_color = 0x80FF2010;
    screen_double screen;
    load_record(screen, record);
    EXPECT_EQ(screen.blink_color(0.5f), 0x80FF2010u);
    EXPECT_EQ(screen.blink_params().start, -1);
    EXPECT_EQ(screen.blink_params().color, 0x80FF2010u);
}

TEST(trade_base, custom_prices_leave_in_order)
{
    screen_double screen;
    for (u32 i = 0; i < 5; ++i) {
        trade_base::wms_price price;
        // locale::number keeps the value in flags, so the checks below can tell by it which
        // entries are left.
        price.text = locale::number(s32(i));
        price.custom = i == 1 || i == 2;
        screen.add_custom_price(price);
    }
    // One call takes out both custom entries, 1 and 2; the others close up without changing their
    // order.
    screen.remove_custom_price();
    ASSERT_EQ(screen.price_count(), 3u);
    EXPECT_EQ(screen.price(0).text.flags, 0u);
    EXPECT_EQ(screen.price(1).text.flags, 3u);
    EXPECT_EQ(screen.price(2).text.flags, 4u);
}

// The game thread changes the list while the world-model pass copies it.
TEST(trade_base, prices_copied_while_changed)
{
    screen_double screen;
    std::atomic<bool> done{false};
    // The second thread only reads, as fast as it can, and asserts nothing itself. It refers to
    // the screen and the flag by reference, so it must be joined before either goes out of scope.
    std::thread drawer([&] {
        const engine_camera camera;
        while (!done.load())
            (void)screen.price_count(), screen.draw_prices(camera);
    });
    for (u32 i = 0; i < 2000; ++i) {
        trade_base::wms_price price;
        price.custom = i % 2;
        screen.add_custom_price(price);
        // True for the last index too, 1999, so no custom price is left after the loop. Odd
        // indices are custom, which leaves the 1000 even ones.
        if (i % 50 == 49)
            screen.remove_custom_price();
    }
    // Has to come before join, or the drawer would never leave its loop.
    done = true;
    drawer.join();
    EXPECT_EQ(screen.price_count(), 1000u);
}

TEST(trade_base, captions_and_corners)
{
    vfx::trade_base_record record;
    for (u32 i = 0; i < 7; ++i)
        record.captions[i] = "caption_" + std::to_string(i);
    screen_double screen;
    load_record(screen, record);
    EXPECT_EQ(std::string(screen.caption(6).key.c_str()), "caption_6");
    // An index past the end gives the last caption instead of reading outside the seven.
    EXPECT_EQ(std::string(screen.caption(200).key.c_str()), "caption_6");
    EXPECT_EQ(std::string(screen.caption(0).key.c_str()), "caption_0");
    // Kind 0 draws nothing, 4 only the dlc mark, 5 the enabled marker and it.
    EXPECT_EQ(screen.corner_item(0), nullptr);
    EXPECT_EQ(screen.corner_item(4), nullptr);
    EXPECT_NE(screen.corner_item(5), nullptr);
    // Kind 5 is 1 with 4 added, and the 4 does not change which item is returned.
    EXPECT_EQ(screen.corner_item(5), screen.corner_item(1));
    EXPECT_NE(screen.corner_item(16), screen.corner_item(8));
    EXPECT_EQ(screen.corner_item(3), nullptr);
}

TEST(trade_base, a_closed_screen_calls_nothing)
{
    support::log_capture log;
    screen_double screen;
    load_record(screen, {});
    trade_base::wms_price price;
    screen.add_custom_price(price);
    const engine_camera camera;
    // draw_wms on a closed screen draws nothing.
    screen.draw_wms(camera);
    // Closing a screen that was never opened is allowed, and the price list survives it.
    screen.deactivate(false);
    EXPECT_FALSE(screen.active());
    EXPECT_EQ(screen.price_count(), 1u);
}

TEST(trade_base, colours_keep_their_low_bits)
{
    // Has to exist before the load, which is when the message is logged.
    support::log_capture log;
    vfx::trade_base_record record;
    record.raw_disabled = true;
    // Cut to their low 8 bits these are FF, 10, FF and 80, and the fourth lands in the top byte:
    // 0x80FF10FF. Three components are out of range, yet the message is logged once.
    record.raw_disabled_color = {0x1FF, 0x10, -1, 0x180};
    screen_double screen;
    load_record(screen, record);
    EXPECT_EQ(screen.blink_params().color, 0x80FF10FFu);
    EXPECT_EQ(log.count("only its low 8 bits"), 1);
}

// ---- the confirmation dialog ------------------------------------------------------------------

class answers : public trade_dialog_handler {
public:
    void handle_dialog(u8 answer) override { given.push_back(answer); }
    std::vector<u8> given;
};

std::wstring built(const wchar_t* format, const wchar_t* tail, u32 value, u32 second)
{
    wchar_t out[trade_confirm_dialog::text_size];
    // The three names fill different placeholders: the first goes to current_w, the second to
    // trader_w, new_addon and addon, the third to old_addon.
    trade_confirm_dialog::build_text(out, format, tail, value, second, L"pistol", L"rifle", L"scope");
    return out;
}

TEST(trade_confirm_dialog, texts)
{
    const wchar_t* format = L"<current_w> for <trader_w>: <ammo> <diff_ammo> <ammo_price>";
    EXPECT_EQ(built(format, nullptr, 0, 0), L"pistol for rifle: 0 0 0");
    // The ammo and ammo_price placeholders show the amount without its sign, while diff_ammo is
    // value less second with the sign kept: -250 - 0.
    EXPECT_EQ(built(format, L" (trade in)", u32(-250), 0), L"pistol for rifle: 250 -250 250 (trade in)");
    // Here diff_ammo is 250 - 100 = 150, and the tail follows the last replaced text directly.
    EXPECT_EQ(built(L"<total_ammo> <diff_ammo> <old_addon> <new_addon> <addon>", L"+", 250, 100),
              L"250 150 scope rifle rifle+");
    EXPECT_EQ(built(L"no placeholders", nullptr, 5, 0), L"no placeholders");
    // The smallest 32-bit number: its amount from 64 bits.
    EXPECT_EQ(built(L"<ammo>", nullptr, 0x80000000u, 0), L"2147483648");
    // A format of 2,000 characters and long names are cut to the buffer.
    const std::wstring huge(2000, L'y');
    const std::wstring cut = built((huge + L"<ammo>").c_str(), L"tail", 1, 0);
    // One place is kept for the terminator, so neither the number nor the tail fits any more.
    EXPECT_EQ(cut.size(), trade_confirm_dialog::text_size - 1);
}

TEST(trade_confirm_dialog, activation_cuts_names)
{
    support::ascii_stable table;
    table.add("fmt", L"<current_w>|<old_addon>");
    table.add("in", L"!");
    table.echo(std::string(200, 'n'));
    trade_confirm_dialog dialog;
    dialog.format_string = str_shared("fmt");
    dialog.trade_in = str_shared("in");
    answers handler;
    const locale name{.key = str_shared(std::string(200, 'n').c_str()), .flags = 0, .kind = locale::key_kind};
    dialog.activate(u32(-5), name, name, 0, name, &handler);
    const std::wstring shown = table.plain(dialog.caption1.shown().key);
    // The names are cut separately, before they enter the text: 127 characters for the weapon and
    // 63 for the old addon, out of 200 given.
    EXPECT_EQ(shown, std::wstring(127, L'n') + L"|" + std::wstring(63, L'n') + L"!");
    // Closed while the handler lives: it is declared after the dialog and so is destroyed first.
    dialog.deactivate();
}

TEST(trade_confirm_dialog, keys_by_flags)
{
    constexpr int escape = 1, enter = 28, click = 240, other = 57;
    const struct {
        // With 0 both answers are possible; with 1 the keys tried all answer 2, with 2 they all
        // answer 1.
        u8 flags;
        int key;
        // Zero stands for no answer: the handler must then hear nothing at all.
        u8 answer;
    } rows[] = {
        {0, escape, 2}, {0, enter, 1}, {0, click, 0}, {0, other, 0}, {1, escape, 2}, {1, enter, 2},
        {1, click, 2},  {2, escape, 1}, {2, enter, 1}, {2, click, 1}, {0, 268, 2},   {0, 267, 1},
    };
    for (const auto& row : rows) {
        trade_confirm_dialog dialog;
        dialog.flags = row.flags;
        answers handler;
        dialog.activate(0, {}, {}, 0, {}, &handler);
        dialog.r_on_key_press(0, row.key, 0, 0);
        // A repeat is answered like a press.
        dialog.r_on_key_press(0, row.key, 0, 1);
        const std::vector<u8> expected = row.answer ? std::vector<u8>{row.answer, row.answer} : std::vector<u8>{};
        EXPECT_EQ(handler.given, expected) << int(row.flags) << " " << row.key;
        dialog.deactivate();
    }
    // With both buttons, a click answers by the focus.
    trade_confirm_dialog dialog;
    answers handler;
    dialog.activate(0, {}, {}, 0, {}, &handler);
    // Without focus the same click gave no answer in the table above. The focus is moved by hand,
    // one button at a time, so that just one of them can claim the click.
    dialog.cancel_button.focused(true);
    dialog.r_on_key_press(0, click, 0, 0);
    dialog.cancel_button.focused(false);
    dialog.confirm_button.focused(true);
    dialog.r_on_key_press(0, click, 0, 0);
    EXPECT_EQ(handler.given, (std::vector<u8>{2, 1}));
}

} // namespace
