/*
 * Reads and writes a magazine firearm's parameters and those of its view model. Most fields are
 * listed in tables that pair an archive key with a pointer to member, and load and save walk the
 * same tables, so both directions keep the same keys in the same order. Each part handles its base
 * part first, and names of motions, bones and parts are then resolved on the view model. Textures
 * are created from names, which are kept so that save can write them back. The cartridge bones are
 * not stored but worked out from two name strings once these have been read.
 */
#include "game/weapons/magazined/weapon_magazined_params.h"

#include <cstdio>
#include <cstring>

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "sound/sound_fields.h"

namespace {

using firearm = weapon_magazined_static_params;
using firearm_hud = magazined_hud_static_params;
using motions_t = firearm::motions_t;
using model_ptr = gtl::intrusive_ptr<urender::model>;

// Runs parallel to shot_motion_keys: entry i here is loaded from key i there, so an insertion or a
// swap has to be made in both arrays at the same position.
constexpr motions_t firearm::*shot_motions[] = {
    &firearm::anim_shoot,        &firearm::anim_gc_shoot,          &firearm::anim_shoot_aim,
    &firearm::anim_reload_short, &firearm::anim_short_reload_empty,
};
constexpr const char* shot_motion_keys[] = {"anim_shoot", "anim_gc_shoot", "anim_shoot_aim", "anim_reload_short",
                                            "anim_short_reload_empty"};
// Catches arrays of different length only; two entries in a different order still compile and
// would load motions into the wrong set.
static_assert(std::size(shot_motions) == std::size(shot_motion_keys));

// The pointer to member lets one row serve both directions: load assigns through it and save reads
// through it.
struct firearm_bool {
    const char* key;
    bool firearm::*value;
};
// Rows are read and written in this order, so moving one changes the layout of the archive for
// both load and save.
constexpr firearm_bool reload_flags[] = {{"auto_reload", &firearm::auto_reload},
                                         {"need_clip_out", &firearm::need_clip_out},
                                         {"auto_spawn_ammo", &firearm::auto_spawn_ammo}};

// Templated on the owning struct so that the weapon part and the view-model part can share the row
// type.
template <class Part>
struct firearm_float {
    const char* key;
    float Part::*value;
};
constexpr firearm_float<firearm> track_weights[] = {
    {"track_shot_weight", &firearm::track_shot_weight},
    {"track_shot_weight_surv", &firearm::track_shot_weight_surv},
};
// Kept apart from track_weights because the two groups sit at different places in the archive: the
// track weights follow the sounds, these follow activate_addon_interval.
constexpr firearm_float<firearm> shot_weights[] = {
    {"shot_weight", &firearm::shot_weight},
    {"shot_weight_surv", &firearm::shot_weight_surv},
    {"aim_shot_weight", &firearm::aim_shot_weight},
    {"aim_shot_weight_surv", &firearm::aim_shot_weight_surv},
};

// The firearm's sounds and their slots in the weapon's sound table.
struct sound_key {
    const char* key;
    u32 slot;
};
// Row order is the archive's order and the slot is independent of it: snd_net_reload_prefix is
// read straight after snd_reload_prefix but lands in slot 15, ahead of the row for slot 12. Slots
// 2 and 9 to 11 have no row here.
constexpr sound_key sound_keys[] = {
    {"snd_shoot_prefix", 1},       {"snd_shoot_echo_prefix", 3}, {"snd_shell_drop_prefix", 4},
    {"snd_show_prefix", 5},        {"snd_hide_prefix", 6},       {"snd_empty_prefix", 7},
    {"snd_reload_prefix", 8},      {"snd_net_reload_prefix", 15}, {"snd_unload_prefix", 12},
    {"snd_unload_money_prefix", 13}, {"snd_fly_by_prefix", 14},  {"snd_aim_in_prefix", 16},
    {"snd_aim_out_prefix", 17},    {"snd_deafening_prefix", 18},
};

template <class Part>
struct firearm_name {
    const char* key;
    str_shared Part::*name;
};
constexpr firearm_name<firearm> event_names[] = {
    {"start_mech_reload", &firearm::start_mech_reload},
    {"start_oboyma_reload", &firearm::start_oboyma_reload},
    {"shells_reload", &firearm::shells_reload},
    {"finish_reload", &firearm::finish_reload},
    {"bolt", &firearm::bolt},
    {"bolt_reload", &firearm::bolt_reload},
    {"clip_in", &firearm::clip_in},
    {"clip_out", &firearm::clip_out},
    {"mech_up", &firearm::mech_up},
    {"hturn_name", &firearm::hturn_name},
    {"hturn_aim_name", &firearm::hturn_aim_name},
    {"hturn_lh_name", &firearm::hturn_lh_name},
};

// These type strings are handed to the reader and the writer alike, so a reference is written
// under the same type it is later asked for.
constexpr const char* track_type = "camera_track, str_shared";
constexpr const char* texture_type = "texture, str_shared";


// The archive holds only the set's name, and load_motions fills the set from it on the view model.
// Saving therefore needs no more than the name.
void r_firearm_motions(u_archive& in, const char* key, motions_t& set, const model_ptr& view)
{
    chud_item_container::load_motions(set, in.r_str(0, key), view);
}

void load_spawners(u_archive& in, u_vector<firearm::spawn_record>& out)
{
    // Cleared before the array is looked up, so a second load does not append to the first and an
    // archive without the array leaves the list empty.
    out.clear();
    auto records = in.r_array(0, "weapon_items_spawner", "rec_%04d");
    if (!records)
        return;
    // The loop ends at the first null element. A failed push ends it as well and keeps the records
    // that did fit.
    for (auto* record = records->next(); *record; record = records->next())
        if (!out.push_back({(*record)->r_u32(0, "att_sdata_key")}))
            break;
}

void save_spawners(u_archive& out, const u_vector<firearm::spawn_record>& records)
{
    // The count is given to w_array up front, so it has to be the size of the very list that is
    // walked below.
    auto array = out.w_array(0, "weapon_items_spawner", "rec_%04d", records.size());
    for (const firearm::spawn_record& record : records)
        if (auto* element = array->next(); *element)
            (*element)->w_u32(0, "att_sdata_key", "u32", record.att_sdata_key);
}

void load_left_hand(u_archive& in, u_vector<firearm::left_hand_record>& out, const model_ptr& view)
{
    out.clear();
    auto records = in.r_array(0, "left_hand_stuff", "rec_%04d");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        // The record is created in the vector first and filled in place, so the motion set is
        // loaded straight into its final element. A null result means there was no room, and
        // loading stops.
        firearm::left_hand_record* added = out.emplace_back();
        if (!added)
            break;
        added->id = (*record)->r_u32(0, "id");
        r_firearm_motions(**record, "motions", added->motions, view);
    }
}

void save_left_hand(u_archive& out, const u_vector<firearm::left_hand_record>& records)
{
    auto array = out.w_array(0, "left_hand_stuff", "rec_%04d", records.size());
    for (const firearm::left_hand_record& record : records)
        if (auto* element = array->next(); *element) {
            (*element)->w_u32(0, "id", "u32", record.id);
            (*element)->w_str(0, "motions", "stringz", record.motions.name);
        }
}

// One conversion of a printf format at `at` (past its '%'): flags, a
// width, then the conversion character, which the pointer is left on.
char conversion(const char*& at)
{
    // The test of *at has to come first, because strchr also finds the terminating zero and the
    // loop would run past the end of the text. For "%-08d" this skips "-0", the next loop skips
    // "8", and 'd' is returned.
    while (*at && std::strchr("-+ #0", *at))
        ++at;
    while (*at >= '0' && *at <= '9')
        ++at;
    // Precision and length modifiers are not skipped: "%.3s" gives '.' and "%ld" gives 'l', which
    // the caller rejects. A format that ends after '%' gives the terminating zero.
    return *at;
}

} // namespace

// Guards the snprintf in derive_patron_bones, where a conversion that does not fit the arguments
// would be undefined behaviour. "%s_%02d" passes; "%d_%s", with the order reversed, and "%s", with
// no integer, do not.
bool string_then_integer_format(const char* format)
{
    if (!format)
        return false;
    const char wanted[] = {'s', 'd'};
    u32 seen = 0;
    for (const char* at = format; *at; ++at) {
        if (*at != '%')
            continue;
        // Both characters of "%%" are consumed, otherwise the second one would be taken for the
        // start of a conversion.
        if (at[1] == '%') {
            ++at;
            continue;
        }
        ++at;
        char kind = conversion(at);
        // These conversions also take one int-sized argument, so they count as 'd'.
        if (kind == 'i' || kind == 'u' || kind == 'x' || kind == 'X')
            kind = 'd';
        // The count is tested first, which keeps a third conversion from reading past `wanted`. A
        // zero from a cut-off conversion matches neither letter and returns here, so the loop
        // never steps beyond the end of the text.
        if (seen >= 2 || kind != wanted[seen])
            return false;
        ++seen;
    }
    return seen == 2;
}

// Builds the name of each cartridge bone and looks it up on hud_model. With the prefix "round" and
// the format "%s_%02d", index 7 asks for "round_07" and the last index, 54, for "round_54".
void weapon_magazined_static_params::derive_patron_bones()
{
    // Reset before the early returns, so a missing or unusable format leaves no bones from an
    // earlier call. An empty format is accepted silently; a malformed one is logged.
    for (u16& bone : patron_bones)
        bone = none;
    if (s_bone_format.size() == 0)
        return;
    if (!string_then_integer_format(s_bone_format.c_str())) {
        rlog("!G weapon \"s_bone_format\" \"%s\" is not a format of one string and one integer: no cartridge bones",
             s_bone_format.c_str());
        return;
    }
    char name[256];
    for (u32 i = 0; i < patron_bone_count; ++i) {
        // snprintf cuts a longer name to 255 characters and a terminator. The cast makes the index
        // the int that the checked format expects.
        std::snprintf(name, sizeof(name), s_bone_format.c_str(), bone_patron_prefix.c_str(), int(i));
        patron_bones[i] = bone_named(hud_model, str_shared(name));
    }
}

weapon_magazined_static_params::weapon_magazined_static_params()
{
    // The array has no initializer in the struct, so without this a record that was never loaded
    // would hold indeterminate bone ids.
    for (u16& bone : patron_bones)
        bone = none;
}

// Keys are read in the order save writes them. The base part goes first and hud_model is used as
// the view after that, since the motions, parts and bones below are resolved on it.
void weapon_magazined_static_params::load(u_archive& in, u16 version)
{
    weapons_stuff_static_params::load(in, version);
    const model_ptr& view = hud_model;
    for (const firearm_bool& field : reload_flags)
        this->*field.value = in.r_bool(0, field.key);
    delay_soft_destroy = in.r_u32(0, "delay_soft_destroy");
    // The key "ammo_class" is used twice, once for the cartridge's static-data key and once for
    // the section with its parameters.
    const u32 ammo_class = read_static_data_key(in, "ammo_class", version);
    if (auto section = in.do_r_section(0, "ammo_class"))
        cartridge.load(*section);
    // Assigned after the section has been loaded, so the separately read key stands whatever
    // cartridge.load did, and also when there is no section.
    cartridge.ammo_class = ammo_class;
    max_bullets_in_burrel = in.r_u8(0, "max_bullets_in_burrel");
    snd_shoot_ai_type = in.r_u32(0, "snd_shoot_ai_type");
    snd_reload_ai_type = in.r_u32(0, "snd_reload_ai_type");
    for (const sound_key& sound : sound_keys)
        sounds[sound.slot] = r_sound(in, 0, sound.key);
    for (const auto& field : track_weights)
        this->*field.value = in.r_fp32(0, field.key);
    r_firearm_motions(in, "anim_reload", anim_reload, view);
    // Depends on max_bullets_in_burrel having been read above. At 0 the key is not asked for and
    // the ordinary reload motions serve for the empty reload too; save leaves the key out under
    // the same condition.
    if (max_bullets_in_burrel != 0)
        r_firearm_motions(in, "anim_reload_empty", anim_reload_empty, view);
    else
        anim_reload_empty = anim_reload;
    for (u32 i = 0; i < std::size(shot_motions); ++i)
        r_firearm_motions(in, shot_motion_keys[i], this->*shot_motions[i], view);
    anim_mainspring_pos = r_anim(in, 0, "anim_mainspring_pos", view);
    load_left_hand(in, left_hand_stuff, view);
    load_spawners(in, weapon_items_spawner);
    mag_size = in.r_u32(0, "mag_size");
    for (const auto& field : event_names)
        this->*field.name = in.r_str(0, field.key);
    reload_special_interval = in.r_u32(0, "reload_special_interval");
    activate_addon_interval = in.r_u32(0, "activate_addon_interval");
    for (const auto& field : shot_weights)
        this->*field.value = in.r_fp32(0, field.key);
    bone_part_clip = r_part(in, 0, "bone_part_clip", view);
    bone_patron_prefix = in.r_str(0, "bone_patron_prefix");
    bone_optika = r_bone(in, 0, "bone_optika", view);
    bone_laser = r_bone(in, 0, "bone_laser", view);
    s_anim_format = in.r_str(0, "s_anim_format");
    s_bone_format = in.r_str(0, "s_bone_format");
    // Stays after the reads of bone_patron_prefix and s_bone_format, both of which it combines.
    derive_patron_bones();
}

// Mirrors load key for key; a field added to one has to be added to the other at the same place.
// The patron_bones are left out because load derives them again.
void weapon_magazined_static_params::save(u_archive& out) const
{
    weapons_stuff_static_params::save(out);
    // The ids below were resolved on this model, so they are written with the same one.
    const model_ptr& view = hud_model;
    for (const firearm_bool& field : reload_flags)
        out.w_bool(0, field.key, "bool", this->*field.value);
    out.w_u32(0, "delay_soft_destroy", "u32", delay_soft_destroy);
    // Written as a number, a form that read_static_data_key expects only for versions above
    // last_named_keys.
    out.w_u32(0, "ammo_class", "u32", cartridge.ammo_class);
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        cartridge.save(*section);
    out.w_u8(0, "max_bullets_in_burrel", "u8", max_bullets_in_burrel);
    out.w_u32(0, "snd_shoot_ai_type", "u32", snd_shoot_ai_type);
    out.w_u32(0, "snd_reload_ai_type", "u32", snd_reload_ai_type);
    for (const sound_key& sound : sound_keys)
        out.w_str(0, sound.key, "sound", sounds[sound.slot].name());
    for (const auto& field : track_weights)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    out.w_str(0, "anim_reload", "stringz", anim_reload.name);
    // Without a barrel count the empty set is just a copy of anim_reload, and load would not ask
    // for this key.
    if (max_bullets_in_burrel != 0)
        out.w_str(0, "anim_reload_empty", "stringz", anim_reload_empty.name);
    for (u32 i = 0; i < std::size(shot_motions); ++i)
        out.w_str(0, shot_motion_keys[i], "stringz", (this->*shot_motions[i]).name);
    w_anim(out, 0, "anim_mainspring_pos", "animation_str", view, anim_mainspring_pos);
    save_left_hand(out, left_hand_stuff);
    save_spawners(out, weapon_items_spawner);
    out.w_u32(0, "mag_size", "u32", mag_size);
    for (const auto& field : event_names)
        out.w_str(0, field.key, "stringz", this->*field.name);
    out.w_u32(0, "reload_special_interval", "u32", reload_special_interval);
    out.w_u32(0, "activate_addon_interval", "u32", activate_addon_interval);
    for (const auto& field : shot_weights)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    w_part(out, 0, "bone_part_clip", "part_id", view, bone_part_clip);
    out.w_str(0, "bone_patron_prefix", "stringz", bone_patron_prefix);
    w_bone(out, 0, "bone_optika", "bone_id", view, bone_optika);
    w_bone(out, 0, "bone_laser", "bone_id", view, bone_laser);
    out.w_str(0, "s_anim_format", "stringz", s_anim_format);
    out.w_str(0, "s_bone_format", "stringz", s_bone_format);
}

// ---- the firearm's view model ---------------------------------------------------------------

namespace {

constexpr firearm_name<firearm_hud> reload_tracks[] = {
    {"reload_camera_track", &firearm_hud::reload_camera_track},
    {"reload_empty_camera_track", &firearm_hud::reload_empty_camera_track},
    {"short_reload_camera_track", &firearm_hud::short_reload_camera_track},
};
// Tables are grouped by where they stand in the archive, not by their order here: these tracks
// come first, then the aim speeds, and only then the reload and gas-mask tracks.
constexpr firearm_name<firearm_hud> aim_tracks[] = {
    {"aim_idle_camera_track", &firearm_hud::aim_idle_camera_track},
    {"aim_idle_comp_camera_track", &firearm_hud::aim_idle_comp_camera_track},
    {"aim_noobe_camera_track", &firearm_hud::aim_noobe_camera_track},
};
constexpr firearm_name<firearm_hud> gasmask_tracks[] = {
    {"gasmask_clear_track", &firearm_hud::gasmask_clear_track},
    {"gasmask_clear_track_lighter", &firearm_hud::gasmask_clear_track_lighter},
};
constexpr firearm_float<firearm_hud> aim_track_speeds[] = {
    {"aim_track_accrue", &firearm_hud::aim_track_accrue},
    {"aim_track_falloff", &firearm_hud::aim_track_falloff},
    {"noobe_aim_track_accrue", &firearm_hud::noobe_aim_track_accrue},
    {"noobe_aim_track_falloff", &firearm_hud::noobe_aim_track_falloff},
};
struct firearm_texture {
    const char* key;
    urender::texture_ptr firearm_hud::*texture;
};
// The row index also selects the element of grenade_texture_names, which has six entries; a
// further row needs that array to grow with it.
constexpr firearm_texture grenade_textures[] = {
    {"dynamite_texture", &firearm_hud::dynamite_texture}, {"dynamite_bump", &firearm_hud::dynamite_bump},
    {"sticky_texture", &firearm_hud::sticky_texture},     {"sticky_bump", &firearm_hud::sticky_bump},
    {"flame_texture", &firearm_hud::flame_texture},       {"flame_bump", &firearm_hud::flame_bump},
};

// Taking the table by reference keeps its array type and length, which the range loop needs;
// tables of two and of three rows both fit.
template <class Fields>
void r_tracks(u_archive& in, firearm_hud& part, const Fields& fields)
{
    for (const auto& field : fields)
        part.*field.name = archive_fields::r_reference(in, 0, field.key, track_type);
}

template <class Fields>
void w_tracks(u_archive& out, const firearm_hud& part, const Fields& fields)
{
    for (const auto& field : fields)
        out.w_str(0, field.key, track_type, part.*field.name);
}

// An empty name gives a null texture and no file is asked for.
urender::texture_ptr texture_named(const str_shared& name)
{
    urender::texture_ptr texture;
    if (name.size())
        urender::create_as_file(texture, name.c_str());
    return texture;
}

// Clamps rather than wraps: 300 becomes 255, where a bare cast to u8 would give 44, and -5 becomes
// 0.
u8 channel(s32 value)
{
    return u8(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The vector is r, g, b, a in x, y, z, w, while alpha goes into the top byte: {255, 128, 0, 255}
// becomes 0xFFFF8000.
u32 packed_color(const _vec4<s32>& rgba)
{
    return u32(channel(rgba.w)) << 24 | u32(channel(rgba.x)) << 16 | u32(channel(rgba.y)) << 8 | channel(rgba.z);
}

// The inverse of packed_color: 0xFFFF8000 gives {255, 128, 0, 255} again. Channels outside 0 to
// 255 were clamped when packed, so those come back as the clamped value.
_vec4<s32> color_channels(u32 argb)
{
    return {s32((argb >> 16) & 0xFF), s32((argb >> 8) & 0xFF), s32(argb & 0xFF), s32(argb >> 24)};
}

} // namespace

// Unlike the weapon part, this one is handed its view model by the caller; the bones, locators and
// motions at the end are resolved on it.
void magazined_hud_static_params::load(u_archive& in, const model_ptr& view, u16 version)
{
    weapons_stuff_hud_item::static_params::load(in, view, version);
    r_tracks(in, *this, aim_tracks);
    for (const auto& field : aim_track_speeds)
        this->*field.value = in.r_fp32(0, field.key);
    r_tracks(in, *this, reload_tracks);
    if (reload_empty_camera_track.size() == 0)
        reload_empty_camera_track = reload_camera_track;
    r_tracks(in, *this, gasmask_tracks);
    rangefinder_available = in.r_bool(0, "rangefinder_available");
    rangefinder_position = in.r_vec2f(0, "rangefinder_position");
    rangefinder_h_alignment = in.r_u8(0, "rangefinder_h_alignment");
    rangefinder_v_alignment = in.r_u8(0, "rangefinder_v_alignment");
    rangefinder_font_size = in.r_fp32(0, "rangefinder_font_size");
    rangefinder_font_color = packed_color(in.r_vec4i(0, "rangefinder_font_color"));
    rangefinder_font_name = in.r_str(0, "rangefinder_font_name");
    // These two come from fixed names, not from keys, so save has nothing to write for them.
    bomb_texture = texture_named(str_shared("_bomb"));
    patron_bump_texture = texture_named(str_shared("_patron_bump"));
    for (u32 i = 0; i < std::size(grenade_textures); ++i) {
        // The name is kept beside the texture because save writes names and does not go back to
        // the texture for one.
        grenade_texture_names[i] = archive_fields::r_reference(in, 0, grenade_textures[i].key, texture_type);
        this->*grenade_textures[i].texture = texture_named(grenade_texture_names[i]);
    }
    bone_clip = r_bone(in, 0, "bone_clip", view);
    fire_bone_launcher = r_locator(in, 0, "fire_bone_launcher", view);
    fire_bone_shotgun = r_locator(in, 0, "fire_bone_shotgun", view);
    bone_patron_bomb = r_bone(in, 0, "bone_patron_bomb", view);
    anim_bolt_shoot = r_anim(in, 0, "anim_bolt_shoot", view);
    anim_bolt_reload = r_anim(in, 0, "anim_bolt_reload", view);
    bone_part_bolt = r_part(in, 0, "bone_part_bolt", view);
}

// Follows the order of load. The colour is split into its four channels again, and the grenade
// textures go out as the names they were read with.
void magazined_hud_static_params::save(u_archive& out, const model_ptr& view) const
{
    weapons_stuff_hud_item::static_params::save(out, view);
    w_tracks(out, *this, aim_tracks);
    for (const auto& field : aim_track_speeds)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    w_tracks(out, *this, reload_tracks);
    w_tracks(out, *this, gasmask_tracks);
    out.w_bool(0, "rangefinder_available", "bool", rangefinder_available);
    out.w_vec2f(0, "rangefinder_position", "vec2f", rangefinder_position);
    out.w_u8(0, "rangefinder_h_alignment", "u8", rangefinder_h_alignment);
    out.w_u8(0, "rangefinder_v_alignment", "u8", rangefinder_v_alignment);
    out.w_fp32(0, "rangefinder_font_size", "fp32", rangefinder_font_size);
    out.w_vec4i(0, "rangefinder_font_color", "vec4i", color_channels(rangefinder_font_color));
    out.w_str(0, "rangefinder_font_name", "stringz", rangefinder_font_name);
    for (u32 i = 0; i < std::size(grenade_textures); ++i)
        out.w_str(0, grenade_textures[i].key, texture_type, grenade_texture_names[i]);
    w_bone(out, 0, "bone_clip", "bone_id", view, bone_clip);
    w_locator(out, 0, "fire_bone_launcher", "locator_id", view, fire_bone_launcher);
    w_locator(out, 0, "fire_bone_shotgun", "locator_id", view, fire_bone_shotgun);
    w_bone(out, 0, "bone_patron_bomb", "bone_id", view, bone_patron_bomb);
    w_anim(out, 0, "anim_bolt_shoot", "animation_str", view, anim_bolt_shoot);
    w_anim(out, 0, "anim_bolt_reload", "animation_str", view, anim_bolt_reload);
    w_part(out, 0, "bone_part_bolt", "part_id", view, bone_part_bolt);
}

u32 read_static_data_key(u_archive& in, const char* key, u16 version)
{
    // The limit is inclusive: a version 26 record still holds a name, and version 27 is the first
    // to hold the identifier.
    return ccartridge::read_class_key(in, key, version, weapon_magazined_static_params::last_named_keys);
}
