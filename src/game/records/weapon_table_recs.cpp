/*
 * Loads and saves four kinds of table record through an archive, with one load and one save for
 * each kind. A save writes its fields under the names and in the order its load reads them, so a
 * field added to one must go into the other at the same place. A load reads its fields first and
 * calls keep_defaults_if_cut last, when the archive has met the whole record and can tell whether
 * its data ran out.
 */
#include "game/records/weapon_table_recs.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/strings/sz.h"
#include "vEdiroz/types/record_defaults.h"

namespace {

// A missing section leaves the item as it was, so a fresh record keeps the item's defaults.
void load_item(u_archive& in, const char* section, ui_item& item)
{
    if (const u_archive::ptr from = in.do_r_section(0, section))
        item.load(*from);
}

void save_item(u_archive& out, const char* section, const ui_item& item)
{
    item.save(*out.do_w_section(0, section, "section"));
}

struct preset_key {
    char text[16];
    // Names count from 1: index 0 gives "preset1" and index 31 "preset32", whose eight characters
    // and terminator fit the 16 bytes.
    explicit preset_key(u32 index) { sz_printf(text, sizeof(text), "preset%u", index + 1); }
};

} // namespace

void class_icon_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    load_item(in, "icon", icon);
    screen_name = in.r_str(0, "screen_name");
    keep_defaults_if_cut(*this, in);
}

void class_icon_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    save_item(out, "icon", icon);
    out.w_str(0, "screen_name", "stringz", screen_name);
}

void weapon_info_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    load_item(in, "icon", icon);
    load_item(in, "bw_icon", bw_icon);
    second_id = in.r_u32(0, "id");
    description = archive_fields::r_reference(in, 0, "description", "choose");
    long_description = archive_fields::r_reference(in, 0, "long_description", "choose");
    cost = in.r_u32(0, "cost");
    mp_cost = in.r_u32(0, "mp_cost");
    attach_group = in.r_u8(0, "attach_group");
    attach_prop = in.r_u32(0, "attach_prop");
    keep_defaults_if_cut(*this, in);
}

void weapon_info_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    save_item(out, "icon", icon);
    save_item(out, "bw_icon", bw_icon);
    out.w_u32(0, "id", "u32", second_id);
    out.w_str(0, "description", "choose", description);
    out.w_str(0, "long_description", "choose", long_description);
    out.w_u32(0, "cost", "u32", cost);
    out.w_u32(0, "mp_cost", "u32", mp_cost);
    out.w_u8(0, "attach_group", "u8", attach_group);
    out.w_u32(0, "attach_prop", "u32", attach_prop);
}

void weapon_attach_rec::load(u_archive& in)
{
    wpn_id = in.r_u32(0, "wpn_id");
    // Rows are appended below, so a record loaded a second time must first lose its old ones.
    attaches.release();
    if (auto rows = in.r_array(0, "attaches", "rec_%04d")) {
        // The elements end with the data, whatever the count says.
        for (auto* row = rows->next(); *row; row = rows->next()) {
            attach pair;
            pair.att_id = (*row)->r_u32(0, "att_id");
            pair.mask = (*row)->r_u32(0, "mask");
            // The failure test comes before the push, so a pair cut between att_id and mask is
            // never appended.
            if ((*row)->failed() || !grown(attaches.push_back(pair), "weapon attachments"))
                break;
        }
    }
    keep_defaults_if_cut(*this, in);
}

void weapon_attach_rec::save(u_archive& out) const
{
    out.w_u32(0, "wpn_id", "u32", wpn_id);
    auto rows = out.w_array(0, "attaches", "rec_%04d", attaches.size());
    for (const attach& pair : attaches) {
        u_archive& row = **rows->next();
        row.w_u32(0, "att_id", "u32", pair.att_id);
        row.w_u32(0, "mask", "u32", pair.mask);
    }
}

void trade_preset_rec::load(u_archive& in)
{
    weapon_group = in.r_u8(0, "weapon_group");
    weapon_id = in.r_u8(0, "weapon_id");
    // The key is a temporary that lives until the end of the statement, long enough for the read
    // to use its text.
    for (u32 i = 0; i < preset_count; ++i)
        presets[i] = in.r_u16(0, preset_key(i).text);
    keep_defaults_if_cut(*this, in);
}

void trade_preset_rec::save(u_archive& out) const
{
    out.w_u8(0, "weapon_group", "u8", weapon_group);
    out.w_u8(0, "weapon_id", "u8", weapon_id);
    for (u32 i = 0; i < preset_count; ++i)
        out.w_u16(0, preset_key(i).text, "u16", presets[i]);
}
