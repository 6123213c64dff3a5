/*
 * Turns a weapon's parameter record into archive fields and back. Loading runs the three base
 * parts and the screen part first, then the weapon's own fields; saving walks the same sequence.
 * Runs of adjacent fields of one type are described by tables of key and member pointer, which
 * both directions share, while single fields are spelled out in each. Motion names are resolved
 * against the view model held by the base part, so the bases have to be loaded before any motion
 * set. Loading also precaches the long-idle tracks and the trade camera track.
 */
#include "game/weapons/weapon_params.h"

#include <cstdio>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

using motions_t = weapon_static_params::motions_t;

// Only the name comes from the archive; load_motions fills the set from that name and the view
// model.
void r_motions(u_archive& in, const char* key, motions_t& set, const gtl::intrusive_ptr<urender::model>& view)
{
    chud_item_container::load_motions(set, in.r_str(0, key), view);
}

// Writes the name alone. What load_motions derived from it is not stored, since the next load
// works it out again from the model.
void w_motions(u_archive& out, const char* key, const motions_t& set)
{
    out.w_str(0, key, "stringz", set.name);
}

// The motion sets read together, in file order, each with its field.
struct motions_field {
    // The member pointer lets one loop serve load and save, so a row added here is read and
    // written at the same place in the sequence.
    const char* key;
    motions_t weapon_static_params::*set;
};
// Kept apart from state_motions because the timing fields, anim_idle and seq_idle lie between the
// two groups in the file.
constexpr motions_field aim_motions[] = {
    {"anim_aim_in", &weapon_static_params::anim_aim_in},
    {"anim_aim_out", &weapon_static_params::anim_aim_out},
};
// Row order is the archive order, which differs from the declaration order in the struct; sorting
// the rows would change the saved layout.
constexpr motions_field state_motions[] = {
    {"anim_idle_aim", &weapon_static_params::anim_idle_aim},
    {"anim_draw", &weapon_static_params::anim_draw},
    {"anim_holster", &weapon_static_params::anim_holster},
    {"anim_holster_lh", &weapon_static_params::anim_holster_lh},
    {"anim_flame_in", &weapon_static_params::anim_flame_in},
    {"anim_flame_idle", &weapon_static_params::anim_flame_idle},
    {"anim_flame_out", &weapon_static_params::anim_flame_out},
    {"anim_gasmask_clear", &weapon_static_params::anim_gasmask_clear},
    {"anim_lh2_fp", &weapon_static_params::anim_lh2_fp},
    {"anim_fast", &weapon_static_params::anim_fast},
    {"anim_special", &weapon_static_params::anim_special},
    {"anim_idle_friend", &weapon_static_params::anim_idle_friend},
    {"anim_idle_friend_run", &weapon_static_params::anim_idle_friend_run},
    {"anim_fast_drop", &weapon_static_params::anim_fast_drop},
};

struct u32_field {
    const char* key;
    u32 weapon_static_params::*value;
};
// The two sound-type values share this table with the intervals because they are u32 fields lying
// next to them in the file.
constexpr u32_field timing_fields[] = {
    {"snd_ignore_ai_type", &weapon_static_params::snd_ignore_ai_type},
    {"snd_fly_by_camera_type", &weapon_static_params::snd_fly_by_camera_type},
    {"deferred_action_interval", &weapon_static_params::deferred_action_interval},
    {"weapon_replace_interval", &weapon_static_params::weapon_replace_interval},
};

struct name_field {
    const char* key;
    str_shared weapon_static_params::*name;
};
// These are plain names, read and written as strings without being resolved against the model
// here.
constexpr name_field tag_names[] = {
    {"prepare_hud", &weapon_static_params::prepare_hud},
    {"prepare_hud_drop", &weapon_static_params::prepare_hud_drop},
    {"action_hud_drop", &weapon_static_params::action_hud_drop},
    {"action_hud_deactivate", &weapon_static_params::action_hud_deactivate},
    {"special_on", &weapon_static_params::special_on},
    {"special_off", &weapon_static_params::special_off},
};

// The set's name goes in front of a number under the weapons folder, so a set named "x_" asks for
// tracks beginning with weapons\x_. It needs the name and count that r_motions has filled in.
void precache_long_idle(const motions_t& set)
{
    chud_item_container::precache_track_prefix(set.name, set.count, "weapons\\%s%d");
}

} // namespace

void weapon_static_params::load_scope_params(u_archive& in, scope_params& out)
{
    // The read order matches save_scope_params; change the two together.
    out.holder_range_modifier = in.r_fp32(0, "holder_range_modifier");
    out.holder_fov_modifier = in.r_fp32(0, "holder_fov_modifier");
    out.scope_zoom_factor = in.r_fp32(0, "scope_zoom_factor");
    out.scope_texture = archive_fields::r_reference(in, 0, "scope_texture", "texture, str_shared");
}

void weapon_static_params::save_scope_params(u_archive& out, const scope_params& in)
{
    out.w_fp32(0, "holder_range_modifier", "fp32", in.holder_range_modifier);
    out.w_fp32(0, "holder_fov_modifier", "fp32", in.holder_fov_modifier);
    out.w_fp32(0, "scope_zoom_factor", "fp32", in.scope_zoom_factor);
    // The type text matches the one given to r_reference on loading, so the field keeps the same
    // type in both directions.
    out.w_str(0, "scope_texture", "texture, str_shared", in.scope_texture);
}

void weapon_static_params::load(u_archive& in, u16 version)
{
    inventory_item_object::static_params::load(in, version);
    cshooting_object::static_params::load(in, version);
    chud_item_container::static_params::load(in, version);
    ui.load(in);
    // Bound after the base parts are loaded, and used for each motion set below.
    const gtl::intrusive_ptr<urender::model>& view = hud_model;

    // The loop only sets bits, so the mask starts from zero; otherwise a second load would keep
    // slots that the new data turns off. With ad_scope (bit 0) and ad_kalimator (bit 12) true and
    // the rest false, the result is 1 + 4096 = 4097.
    attach_flags = 0;
    for (const weapon_data::attach_flag_key& flag : weapon_data::attach_flag_keys)
        if (in.r_bool(0, flag.key))
            attach_flags |= u64(1) << flag.bit;
    (void)sounds.resize(weapon_data::sound_count);
    // The index ties attach_points to attach_point_keys: entry 0 is ad_scope_bone, entry 11 is
    // ad_kalimator_bone.
    for (u32 i = 0; i < weapon_data::attach_point_count; ++i)
        attach_points[i] = in.r_str(0, weapon_data::attach_point_keys[i]);
    // When the section can't be opened, the sight keeps the values it already had, which are zeros
    // and no texture in a new record.
    if (auto section = in.do_r_section(0, "ad_scope_params"))
        load_scope_params(*section, scope);
    for (const motions_field& field : aim_motions)
        r_motions(in, field.key, this->*field.set, view);
    for (const u32_field& field : timing_fields)
        this->*field.value = in.r_u32(0, field.key);
    r_motions(in, "anim_idle", anim_idle, view);
    seq_idle = in.r_str(0, "seq_idle");
    for (const motions_field& field : state_motions)
        r_motions(in, field.key, this->*field.set, view);
    delay_friend_on = in.r_u32(0, "delay_friend_on");
    delay_friend_off = in.r_u32(0, "delay_friend_off");
    item_priority = in.r_u16(0, "item_priority");
    r_motions(in, "anim_idle_long_prefix", anim_idle_long_prefix, view);
    // Must follow the read just above, which supplies the set's name and count.
    precache_long_idle(anim_idle_long_prefix);
    time_before_long_idle = in.r_fp32(0, "time_before_long_idle");
    for (const name_field& field : tag_names)
        this->*field.name = in.r_str(0, field.key);
    can_lh_fire = in.r_bool(0, "can_lh_fire");
    cost = in.r_u32(0, "cost");
    shell_snd_delay = in.r_u32(0, "shell_snd_delay");
    trade_offset = in.r_pose_43T(0, "trade_offset");
    trade_camera_track = archive_fields::r_reference(in, 0, "trade_camera_track", "camera_track, str_shared");
    // An empty name means there is no trade camera track, so nothing is precached.
    if (trade_camera_track.size())
        camera_manager::precache_track(trade_camera_track, false);
}

void weapon_static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    cshooting_object::static_params::save(out);
    chud_item_container::static_params::save(out);
    ui.save(out);
    // Each bit is written as its own bool. A mask of 4097 gives true for bit 0 and bit 12 and
    // false for the other keys; a bit without a key, such as 5, is not saved.
    for (const weapon_data::attach_flag_key& flag : weapon_data::attach_flag_keys)
        out.w_bool(0, flag.key, "bool", (attach_flags >> flag.bit) & 1);
    for (u32 i = 0; i < weapon_data::attach_point_count; ++i)
        out.w_str(0, weapon_data::attach_point_keys[i], "stringz", attach_points[i]);
    if (auto section = out.do_w_section(0, "ad_scope_params", "section"))
        save_scope_params(*section, scope);
    for (const motions_field& field : aim_motions)
        w_motions(out, field.key, this->*field.set);
    for (const u32_field& field : timing_fields)
        out.w_u32(0, field.key, "u32", this->*field.value);
    w_motions(out, "anim_idle", anim_idle);
    out.w_str(0, "seq_idle", "stringz", seq_idle);
    // anim_idle and seq_idle have to be out before this group, because load reads them in that
    // order.
    for (const motions_field& field : state_motions)
        w_motions(out, field.key, this->*field.set);
    out.w_u32(0, "delay_friend_on", "u32", delay_friend_on);
    out.w_u32(0, "delay_friend_off", "u32", delay_friend_off);
    out.w_u16(0, "item_priority", "u16", item_priority);
    w_motions(out, "anim_idle_long_prefix", anim_idle_long_prefix);
    out.w_fp32(0, "time_before_long_idle", "fp32", time_before_long_idle);
    for (const name_field& field : tag_names)
        out.w_str(0, field.key, "stringz", this->*field.name);
    out.w_bool(0, "can_lh_fire", "bool", can_lh_fire);
    out.w_u32(0, "cost", "u32", cost);
    out.w_u32(0, "shell_snd_delay", "u32", shell_snd_delay);
    out.w_pose_43T(0, "trade_offset", "pose, matrix_43T", trade_offset);
    out.w_str(0, "trade_camera_track", "camera_track, str_shared", trade_camera_track);
}
