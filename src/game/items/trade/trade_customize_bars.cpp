/*
 * Reads and writes the layout records of the two attachment bars, and does the bit and price
 * arithmetic of the second one. Loading runs the base bar first and then fills the arrays through
 * read_records; write_records stores them under the same names and record pattern, so the two
 * sides must change together. The attachment functions treat a weapon code as a row of bit fields,
 * one for each group, and share group_mask for their limits. Prices are a slot's cost times a
 * balance factor, cut to a whole number.
 */
#include "game/items/trade/trade_customize_bars.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "game/weapons/weapon.h"

using trade_local::load_section;
using trade_local::save_section;

namespace {

// Readers of the two bars' arrays: a count the data cannot hold reserves
// nothing, and what the records give is kept.
template <class Record, class Read>
void read_records(u_archive& archive, const char* name, u_vector16<Record>& out, Read read)
{
    // Cleared before anything can fail, so a missing or refused array leaves the list empty and
    // not with the records of an earlier load.
    out.clear();
    auto records = archive.r_array(0, name, "rec_%04d");
    if (!records)
        return;
    // Checked before the reserve, so a damaged count cannot ask for more memory than 65535 records
    // take.
    if (!records->count_fits(1) || records->count() > 0xFFFF) {
        rlog("! trade bar: %u records in \"%s\" do not fit its data: none are kept", records->count(), name);
        return;
    }
    if (!grown(out.reserve(records->count()), name))
        return;
    // The loop ends at the first empty record and not at the announced count. The reserve above
    // made the room, which is why the result of push_back is dropped.
    for (auto* record = records->next(); *record; record = records->next()) {
        Record value;
        read(**record, value);
        (void)out.push_back(value);
    }
}

template <class Record, class Write>
void write_records(u_archive& archive, const char* name, const u_vector16<Record>& in, Write write)
{
    // The array is opened with its final count, so the loop must take exactly one record for each
    // element.
    auto records = archive.w_array(0, name, "rec_%04d", in.size());
    for (const Record& value : in)
        write(**records->next(), value);
}

} // namespace

// ---- the customisation bar ---------------------------------------------------------------------

void trade_bar_customizes::load(u_archive& archive)
{
    trade_wpn_bar::load(archive);
    read_records(archive, "customization_slots", groups, [](u_archive& in, customize_item& group) {
        group.id = in.r_u8(0, "id");
        load_section(in, "icon", group.icon);
        group.slot_caption = trade_local::key_text(read_tagged_string(in, "slot_caption", "choose"));
    });
    change_wpn_slot_pos = archive.r_vec2f(0, "change_wpn_slot_pos");
    // Set after the base load so that these values stand whatever it read; save does not write
    // them here.
    no_select_on_change = no_select_on_activate = 1;
    // Forgets the weapon slot of an earlier customisation.
    item_slot = 255;
    add_info = 0;
}

void trade_bar_customizes::save(u_archive& archive) const
{
    trade_wpn_bar::save(archive);
    write_records(archive, "customization_slots", groups, [](u_archive& out, const customize_item& group) {
        out.w_u8(0, "id", "u8", group.id);
        save_section(out, "icon", group.icon);
        write_tagged_string(out, "slot_caption", "choose", group.slot_caption.key);
    });
    archive.w_vec2f(0, "change_wpn_slot_pos", "vec2f", change_wpn_slot_pos);
}

// ---- the customize bar -------------------------------------------------------------------------

void trade_bar_customize::load(u_archive& archive)
{
    trade_wpn_bar::load(archive);
    load_section(archive, "buy_dialog", buy_dialog);
    load_section(archive, "replace_dialog", replace_dialog);
    load_section(archive, "change_dialog", change_dialog);
    read_records(archive, "desc_array", descriptions, [](u_archive& in, description& d) {
        d.id = in.r_u8(0, "id");
        d.caption = trade_local::key_text(read_tagged_string(in, "caption", "choose"));
        d.mixed = in.r_bool(0, "mixed") ? 1 : 0;
    });
    change_wpn_slot_pos = archive.r_vec2f(0, "change_wpn_slot_pos");
    read_records(archive, "change_def_att", default_rules, [](u_archive& in, default_rule& rule) {
        rule.att_group = in.r_u8(0, "att_group");
        rule.att_check = in.r_u32(0, "att_check");
        rule.att_set = in.r_u32(0, "att_set");
        // An id past the attachment table has no flag.
        rule.att_flag = u32(weapon::get_attach_flag(rule.att_set));
    });
    no_select_on_change = no_select_on_activate = 1;
}

void trade_bar_customize::save(u_archive& archive) const
{
    trade_wpn_bar::save(archive);
    save_section(archive, "buy_dialog", buy_dialog);
    save_section(archive, "replace_dialog", replace_dialog);
    save_section(archive, "change_dialog", change_dialog);
    write_records(archive, "desc_array", descriptions, [](u_archive& out, const description& d) {
        out.w_u8(0, "id", "u8", d.id);
        write_tagged_string(out, "caption", "choose", d.caption.key);
        out.w_bool(0, "mixed", "bool", d.mixed != 0);
    });
    archive.w_vec2f(0, "change_wpn_slot_pos", "vec2f", change_wpn_slot_pos);
    // att_flag is left out, since load works it out again from att_set.
    write_records(archive, "change_def_att", default_rules, [](u_archive& out, const default_rule& rule) {
        out.w_u8(0, "att_group", "u8", rule.att_group);
        out.w_u32(0, "att_check", "u32", rule.att_check);
        out.w_u32(0, "att_set", "u32", rule.att_set);
    });
}

u32 trade_bar_customize::group_mask(u8 of_group)
{
    // The fields lie side by side without overlap: bits 22-25, 18-21, 14-17, 13 and 3-12 for
    // groups 1 to 5. Bits 0-2 and 26-31 belong to no group, so clearing a group never changes
    // them.
    switch (of_group) {
    case 1:
        return 0xFu << 22;
    case 2:
        return 0xFu << 18;
    case 3:
        return 0xFu << 14;
    case 4:
        return 1u << 13;
    case 5:
        return 0x3FFu << 3;
    default:
        return 0;
    }
}

u32 trade_bar_customize::create_attach_code(u32 code, u8 of_group)
{
    // Entry 0 is a filler so that the group number is the index, and the range test runs before
    // the lookup. The shifts must match group_mask, which cuts off what overflows a field: code
    // 0x13 in group 1 keeps only 3 and gives 0xC00000.
    constexpr u8 shifts[] = {0, 22, 18, 14, 13, 3};
    return of_group >= 1 && of_group <= 5 ? (code << shifts[of_group]) & group_mask(of_group) : 0;
}

void trade_bar_customize::clean_attach(u32& code) const
{
    // For group 4, 0x6000 becomes 0x4000: bit 13 goes and the neighbouring field stays. With group
    // 0 the mask is 0 and the code is unchanged.
    code &= ~group_mask(group);
}

u32 trade_bar_customize::get_single_attach(u32& code) const
{
    // The caller's variable is cut down too, so pass a copy when the other groups are still
    // needed.
    code &= group_mask(group);
    return code;
}

u32 trade_bar_customize::cost_of(const trade_wpn_slot& slot)
{
    using trade_local::balance_set;
    // At a factor of 1.5 a slot priced 105 costs 157, as the half is dropped.
    return trade_local::truncated(trade_local::balance_factor(&balance_set::weapon_cost) * float(slot.cost));
}

u32 trade_bar_customize::refund_of(const trade_wpn_slot& slot)
{
    using trade_local::balance_set;
    // A different factor from cost_of, so buying and selling back the same slot need not balance.
    return trade_local::truncated(trade_local::balance_factor(&balance_set::weapon_price) * float(slot.cost));
}

u32 trade_bar_customize::refund_on_hand()
{
    // The sign is tested before the cast, since -1 means nothing installed and would become a huge
    // index. An index past the slots also gives 0.
    return installed_slot >= 0 && u32(installed_slot) < slots.size() ? refund_of(slots[u32(installed_slot)]) : 0;
}
