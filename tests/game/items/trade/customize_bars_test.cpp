// The customisation bars' layouts (the groups, the captions and mixed
// flags, the default rules with their flags, a count past the data, a
// record read back as written), the group fields of a weapon code, and
// the prices and affordability without a player's balance set.

#include <gtest/gtest.h>

#include <string>

#include "core/archive/u_archive.h"
#include "game/items/trade/trade_customize_bars.h"
#include "game/items/trade/trade_doubles.h"
#include "game/weapons/weapon.h"
#include "game_data/trade_screen_writer.h"
#include "support/log_capture.h"

namespace customize_bars_cases {

// Builds a layout with the given number of groups. Captions are numbered from 0 and ids from 1, so
// the second group has id 2 and caption "trade_group_1".
vfx::customization_bar_record groups_record(u32 count)
{
    vfx::customization_bar_record r;
    r.bar = vfx::demo_trade_bar();
    // The first five groups get ids 1 to 5 and later ones all get 9, so with 300 groups the last
    // id is 9.
    for (u32 i = 0; i < count; ++i)
        r.groups.push_back({u8(i < 5 ? i + 1 : 9), {}, "trade_group_" + std::to_string(i)});
    r.change_wpn_slot_pos = {120, 600};
    return r;
}

// Starts from the demo layout and replaces the parts the tests check. The two descriptions differ
// in their mixed flag, so a reader that ignored it would be noticed.
vfx::customize_bar_record customize_record()
{
    vfx::customize_bar_record r = vfx::demo_trade_deal_bars().customize;
    r.descriptions = {{1, "trade_group_sight", false}, {5, "trade_group_misc", true}};
    // Id 60 lies past the attachment table.
    r.default_rules = {{5, 3, 4}, {5, 3, 60}};
    r.change_wpn_slot_pos = {200, 650};
    return r;
}

// Reads three groups and checks their ids, captions and position, along with the bar's state after
// loading.
TEST(customize_bars, the_customisation_layout_reads_its_groups_and_keeps_the_triggers_selection)
{
    trade_bar_customizes bar;
    ASSERT_TRUE(trade_doubles::load_written(bar, [](u_archive& out) {
        vfx::write_customization_bar(out, groups_record(3));
    }));
    // A wrong count ends the test before the lines below index the groups.
    ASSERT_EQ(bar.groups.size(), 3u);
    EXPECT_EQ(bar.groups[2].id, 3);
    EXPECT_EQ(bar.groups[1].slot_caption.key, str_shared("trade_group_1"));
    EXPECT_EQ(bar.groups[1].slot_caption.kind, locale::key_kind);
    EXPECT_EQ(bar.change_wpn_slot_pos.y, 600.0f);
    EXPECT_EQ(bar.item_slot, 255u);
    EXPECT_EQ(bar.add_info, 0);
    EXPECT_EQ(bar.no_select_on_activate, 1);
    EXPECT_EQ(bar.no_select_on_change, 1);
}

// 300 groups, the later ones of a group id no table has: every record is
// read (the bar lists only what a weapon accepts when it opens).
TEST(customize_bars, three_hundred_groups_are_read_whole)
{
    trade_bar_customizes bar;
    ASSERT_TRUE(trade_doubles::load_written(bar, [](u_archive& out) {
        vfx::write_customization_bar(out, groups_record(300));
    }));
    // 300 doesn't fit in eight bits, so a count cut down to a byte would give 44 here.
    ASSERT_EQ(bar.groups.size(), 300u);
    EXPECT_EQ(bar.groups[299].id, 9);
}

// Also covers how a default rule changes on reading: the record gives an attachment id, while the
// bar keeps the flag looked up for it.
TEST(customize_bars, the_customize_layout_reads_dialogs_captions_and_default_rules)
{
    trade_bar_customize bar;
    ASSERT_TRUE(trade_doubles::load_written(bar, [](u_archive& out) {
        vfx::write_customize_bar(out, customize_record());
    }));
    EXPECT_EQ(bar.buy_dialog.format_string, str_shared("trade_attach_buy_question"));
    EXPECT_EQ(bar.replace_dialog.format_string, str_shared("trade_attach_replace_question"));
    EXPECT_EQ(bar.change_dialog.format_string, str_shared("trade_attach_uninstall_question"));
    ASSERT_EQ(bar.descriptions.size(), 2u);
    EXPECT_EQ(bar.descriptions[1].id, 5);
    EXPECT_EQ(bar.descriptions[1].mixed, 1);
    EXPECT_EQ(bar.descriptions[0].mixed, 0);
    EXPECT_EQ(bar.descriptions[0].caption.key, str_shared("trade_group_sight"));
    EXPECT_EQ(bar.change_wpn_slot_pos.x, 200.0f);
    ASSERT_EQ(bar.default_rules.size(), 2u);
    EXPECT_EQ(bar.default_rules[0].att_group, 5);
    EXPECT_EQ(bar.default_rules[0].att_check, 3u);
    // The record's id 4 must have become the same flag that the weapon class gives for 4.
    EXPECT_EQ(bar.default_rules[0].att_flag, u32(weapon::get_attach_flag(4)));
    // Without this, a lookup that returned 0 for every id would pass both the line above and the
    // check for id 60.
    EXPECT_NE(bar.default_rules[0].att_flag, 0u);
    EXPECT_EQ(bar.default_rules[1].att_flag, 0u) << "an id past the table has no flag";
    // Minus one means nothing is installed, which is how a freshly read bar starts.
    EXPECT_EQ(bar.installed_slot, -1);
}

// What the bars save reads back the same, both bars.
TEST(customize_bars, a_saved_layout_reads_back_the_same)
{
    // Two passes: the first pair of bars reads the writer's records, the second reads what the
    // first pair saved. Comparing the pairs shows whether save and load agree on the format.
    trade_bar_customizes groups;
    trade_bar_customize customize;
    ASSERT_TRUE(trade_doubles::load_written(groups, [](u_archive& out) {
        vfx::write_customization_bar(out, groups_record(2));
    }));
    ASSERT_TRUE(trade_doubles::load_written(customize, [](u_archive& out) {
        vfx::write_customize_bar(out, customize_record());
    }));
    trade_bar_customizes groups_again;
    trade_bar_customize customize_again;
    ASSERT_TRUE(trade_doubles::load_written(groups_again, [&](u_archive& out) { groups.save(out); }));
    ASSERT_TRUE(trade_doubles::load_written(customize_again, [&](u_archive& out) { customize.save(out); }));
    ASSERT_EQ(groups_again.groups.size(), 2u);
    EXPECT_EQ(groups_again.groups[1].slot_caption.key, groups.groups[1].slot_caption.key);
    EXPECT_EQ(groups_again.change_wpn_slot_pos.x, groups.change_wpn_slot_pos.x);
    EXPECT_EQ(customize_again.replace_dialog.format_string, customize.replace_dialog.format_string);
    ASSERT_EQ(customize_again.default_rules.size(), 2u);
    // The rule was read from an id but is held as a flag, so saving must keep enough to arrive at
    // the same flag again.
    EXPECT_EQ(customize_again.default_rules[0].att_flag, customize.default_rules[0].att_flag);
    EXPECT_EQ(customize_again.descriptions[1].mixed, 1);
}

// The fields fill bits 3 to 25 without overlap: group 5 has bits 3 to 12, group 4 bit 13, and
// groups 3, 2 and 1 four bits each from 14, 18 and 22.
TEST(customize_bars, each_group_has_its_field_of_the_weapon_code)
{
    // A code is cut to the width of its field and then shifted. For group 2, 0x1F keeps 0xF and
    // moves up 18 bits; for group 5, 0x401 keeps 1 and moves up 3. Groups 0, 6 and 255 have no
    // field, so they place nothing.
    const struct {
        u8 group;
        u32 code, placed, field;
    } rows[] = {
        {1, 0x5, 0x5u << 22, 0xFu << 22}, {2, 0x1F, 0xFu << 18, 0xFu << 18}, {3, 0x3, 0x3u << 14, 0xFu << 14},
        {4, 0x3, 1u << 13, 1u << 13},     {5, 0x401, 1u << 3, 0x3FFu << 3},  {0, 0x7, 0, 0},
        {6, 0x7, 0, 0},                   {255, 0x7, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.group));
        EXPECT_EQ(trade_bar_customize::create_attach_code(row.code, row.group), row.placed);
        trade_bar_customize bar;
        bar.group = row.group;
        // Starting from all ones shows exactly which bits each call clears.
        u32 cleaned = 0xFFFFFFFFu, single = 0xFFFFFFFFu;
        // Clears the group's own field in place and leaves the other bits. A group without a field
        // changes nothing.
        bar.clean_attach(cleaned);
        EXPECT_EQ(cleaned, ~row.field);
        // The opposite of clean_attach: it keeps the group's field alone, and both returns the
        // result and writes it back to its argument. A group without a field gives 0.
        EXPECT_EQ(bar.get_single_attach(single), row.field);
        EXPECT_EQ(single, row.field);
    }
}

// Money and refund are summed in 64 bits: a large refund never wraps the
// sum below the price.
TEST(customize_bars, prices_at_the_plain_factor_and_affordability_in_64_bits)
{
    trade_wpn_slot slot;
    slot.cost = 250;
    EXPECT_EQ(trade_bar_customize::cost_of(slot), 250u) << "no player: the factor is 1";
    EXPECT_EQ(trade_bar_customize::refund_of(slot), 250u);
    // Money plus refund equal to the price is enough; one less is not. In the fourth row
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which covers the price, while a 32-bit sum would wrap to
    // 0x10 and refuse it.
    const struct {
        u32 price, money, refund;
        bool affordable;
    } rows[] = {
        {100, 100, 0, true},          {100, 60, 40, true},           {100, 60, 39, false},
        {0xFFFFFFFFu, 0xFFFFFFF0u, 0x20, true}, {0x20, 0xFFFFFFF0u, 0x20, true}, {1, 0, 0, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(trade_bar_customize::affordable(row.price, row.money, row.refund), row.affordable)
            << row.price << " of " << row.money << " + " << row.refund;
    // One slot costing 250 is tried with three values of installed_slot: the initial one, 0, and
    // 3, which lies past the single slot.
    trade_bar_customize bar;
    EXPECT_EQ(bar.refund_on_hand(), 0u) << "nothing installed";
    ASSERT_TRUE(bar.slots.push_back(slot));
    bar.installed_slot = 0;
    EXPECT_EQ(bar.refund_on_hand(), 250u);
    bar.installed_slot = 3;
    EXPECT_EQ(bar.refund_on_hand(), 0u) << "an index past the slots refunds nothing";
}

} // namespace customize_bars_cases
