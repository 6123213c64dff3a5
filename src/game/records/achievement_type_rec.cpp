/*
 * Reads and writes the achievement, achievement icon and hud particle records, and finds an icon
 * by record id. Each load lets user_data_rec take the head, then reads its own fields in the order
 * save writes them, and ends with the check for cut data. A field added to one side therefore
 * needs the same place on the other.
 */
#include "game/records/achievement_type_rec.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/types/record_defaults.h"

namespace {

constexpr const char* particles_kind = "particles, str_shared";

} // namespace

void achievement_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    trophy_id = in.r_u32(0, "trophy_id");
    keep_defaults_if_cut(*this, in);
}

void achievement_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_u32(0, "trophy_id", "u32", trophy_id);
}

void achievement_icon_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    if (const u_archive::ptr section = in.do_r_section(0, "icon"))
        icon.load(*section);
    keep_defaults_if_cut(*this, in);
}

void achievement_icon_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    icon.save(*out.do_w_section(0, "icon", "section"));
}

const ui_item* find_achievement_icon(const u_vector<achievement_icon_rec>& table, u32 id)
{
    // A linear scan, so the earliest record wins when ids repeat. The pointer leads into the
    // table's own storage and holds only while that table is neither changed nor destroyed.
    for (const achievement_icon_rec& record : table)
        if (record.id == id)
            return &record.icon;
    return nullptr;
}

void hud_particles_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    controlled = in.r_bool(0, "controlled");
    wipe_particles = archive_fields::r_reference(in, 0, "wipe_particles", particles_kind);
    vfs_trace_particle_system(wipe_particles, 0);
    keep_defaults_if_cut(*this, in);
}

void hud_particles_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_bool(0, "controlled", "bool", controlled);
    out.w_str(0, "wipe_particles", particles_kind, wipe_particles);
}
